// A cue sheet on a flow's modules, shared by the checks in which the user
// drops a module's cue-sheet operation on a cue: the sheet's document, its
// player on the check's host, and the sheet's target grid in a window of its
// own, cue rows of kRowHeight in one column of kColumnWidth. Drops come from
// outside, through the headless platform's drag and drop.
// The test's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/playback/cue_sheet_player.h"
#include "cuesheet/window/cue_target_grid.h"
#include "engine/modules/module_mgr.h"
#include "engine/timecode/sync_source.h"
#include "foundation/records/undo_strm.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/system/clipboard.h"
#include "ui/frames/frame.h"

namespace cue_sheet_grid_test {

// The grid window's owner: the undo steps of the drops.
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (undo.AnswerFind(in)) return LMessage::Empty();
    if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
    return LMessage::Empty();
  }
  CUndoBuffer undo{1024 * 1024};
};

class CueSheetGrid {
 public:
  static constexpr int32_t kColumnWidth = 120;
  static constexpr int32_t kRowHeight = 40;

  // The sheet plays on the modules of `manager`, on `host`.
  CueSheetGrid(CModuleMgr& manager, LAsyncHost& host)
      : doc(&manager), player(nullptr, &host, &sources, nullptr, &manager) {}

  // Shows the window in front with the grid, four rows high, and attaches
  // the player to the sheet.
  void Open() {
    window->SetBounds({100, 100, 500, 300});
    window->SelectWindow();
    grid = std::make_unique<CCsTgtCueList>(window.get(), window.get(), doc);
    grid->SetFrame({0, 0, kColumnWidth, 4 * kRowHeight});
    grid->SetCellExtent(kColumnWidth, kRowHeight);
    player.AttachDoc(&doc);
  }
  // Detaches the player, closes the grid and its window, and forgets the
  // platform's drags.
  void Close() {
    player.AttachDoc(nullptr);
    grid.reset();
    window.reset();
    platform::headless::SystemHeadlessDragDrop().Reset();
  }

  // The 'CSOP' item dropped from outside onto the grid's cell of cue `row`;
  // whether the grid took it.
  bool DropOnCue(const std::vector<uint8_t>& item, int32_t row) {
    const std::span<const uint8_t> view(item);
    platform::ClipboardContent content;
    content.entries.emplace_back(platform::ClipboardMimeType("CSOP"),
                                 platform::FrameClipboardItems(std::span<const std::span<const uint8_t>>(&view, 1)));
    const platform::MemoryDropData data(content);
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
    if (!listener) return false;
    const CLPoint origin = grid->GlobalToLocal({0, 0});
    const platform::DropEvent event{
        {grid->Frame().left + kColumnWidth / 2 - origin.x, grid->Frame().top + row * kRowHeight + kRowHeight / 2 - origin.y},
        platform::kDragOpCopy,
        0,
        &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event);
  }

  Owner owner;
  CSyncSourceSet sources;
  CCueSheetDoc doc;
  CCueSheetPlayer player;
  std::unique_ptr<LFrame> window =
      std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  std::unique_ptr<CCsTgtCueList> grid;
};

}  // namespace cue_sheet_grid_test
