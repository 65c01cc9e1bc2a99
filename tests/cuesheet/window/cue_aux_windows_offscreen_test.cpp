// The cue sheet's MIDI controller window and sequences window laid out from
// the application's resources and drawn by the Qt backend: every pane inside
// the window and none overlapping another, the sequence rows as tall as
// their text. Set QUORVANE_CUE_SHOTS to a folder to keep the pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "cuesheet/model/cue_schemas.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/window/cue_midi_ctl.h"
#include "cuesheet/window/cue_midi_ctl_win.h"
#include "cuesheet/window/cue_seq_win.h"
#include "foundation/prefs/app_settings.h"
#include "platform/qt/desktop_qt.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"

namespace cue_aux_windows_offscreen_test {
namespace {

// Gathers the frames of the parent's visible direct children and tests each against the bounds,
// then each pair once. Only the width and height of the bounds are used, so a window's content
// rect or a cell's frame can be passed wherever it lies. Pane numbers in the messages count
// visible panes from 1.
void CheckPanes(LFrame& parent, const CLRect& bounds, const char* name) {
  std::vector<CLRect> frames;
  for (LPane& pane : parent.Children().Items<LPane>()) {
    if (pane.IsVisible()) frames.push_back(pane.Frame());
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    const CLRect& a = frames[i];
    EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= bounds.Width() && a.bottom <= bounds.Height())
        << name << " pane " << i + 1 << " leaves its frame";
    for (size_t j = i + 1; j < frames.size(); ++j) {
      const CLRect& b = frames[j];
      // One clear side is enough, and touching edges pass: a pane ending at x = 10 and another
      // starting at x = 10 do not overlap.
      EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
          << name << " panes " << i + 1 << " and " << j + 1 << " overlap";
    }
  }
}

// Grabs the window even when no folder is set, so a failed grab still fails the test. Pending Qt
// events run first, so that the picture follows what they change.
void Keep(LFrame& window, const char* name) {
  QApplication::processEvents();
  const QImage shot = static_cast<platform::qt::QtWindow*>(window.Window()->Native())->Widget()->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  if (const char* folder = std::getenv("QUORVANE_CUE_SHOTS")) {
    shot.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"), "PNG");
  }
}

TEST(CueAuxWindowsOffscreen, LayOutEveryPaneInsideTheWindowWithoutOverlap) {
  layout_support::UseAppResources();
  RegisterCueSheetSchemas();
  CAppSettings settings;
  engine_test::ManualHost host;
  LHandler root;
  {
    // Declared after the host and the root handler it is given, so it goes before them.
    CCsMidiCtlr control(&root, host);
    CCsMidiCtlrWin& window = control.ShowWindow(nullptr);
    CheckPanes(window, window.WindowContentRect(), "midi");
    Keep(window, "cue-midi");
  }
  CCueSheetDoc doc;
  for (const char* name : {"Preshow", "Act 1", "Act 2 with a long name that runs past the row", "Encore"}) {
    LRecPtr sequence = LRec::Create(&CueSequenceSchema());
    sequence->SetStringRaw(kCsqName, name);
    // Inserting at the current count appends, which keeps the rows in the order of the names
    // above.
    LRecRef(doc.Sequences()).InsertItem(nullptr, kCsqsSequences, doc.SequenceCount(), std::move(sequence));
  }
  {
    CCsSeqWin window(&root, nullptr, doc, nullptr);
    window.ShowWindow();
    window.List().MakeCurrent(1);
    window.List().SelectSequences(1, 1);
    CheckPanes(window, window.WindowContentRect(), "sequences");
    CCsSeqCell* cell = static_cast<CCsSeqCell*>(window.List().PrepareCellAt({0, 1}));
    ASSERT_NE(cell, nullptr);
    EXPECT_GE(cell->Name().Frame().Height(), cell->Name().PrefHeight(-1)) << "the name fits its row";
    // The cell's panes are placed relative to the cell, so only the size of its frame matters
    // here.
    CheckPanes(*cell, cell->Frame(), "sequence row");
    Keep(window, "cue-sequences");
  }
}

}  // namespace
}  // namespace cue_aux_windows_offscreen_test
