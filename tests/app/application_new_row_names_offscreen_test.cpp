// The application started in-process on the offscreen platform: in every
// window whose list makes a row and lets the user name it, the keys typed
// right after the command that makes the row land in that row's name field,
// as real key events into whatever widget holds the keyboard focus; a new
// selection set, named in a question first, takes the keys typed into it.
#include "app/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "console/module_registry.h"
#include "console/scenes/scene_set.h"
#include "console/window/console_win.h"
#include "cuesheet/model/cue_schemas.h"
#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/window/cue_seq_win.h"
#include "cuesheet/window/cue_sheet_win.h"
#include "engine/selsets/sel_set_list.h"
#include "engine/selsets/sel_set_suite.h"
#include "equipment/module_registry.h"
#include "equipment/window/equipment_win.h"
#include "levels/attenuator/attenuator_win.h"
#include "levels/lookout/field_view.h"
#include "levels/lookout/lookout_win.h"
#include "remote/serctlr/ser_ctlr_win.h"
#include "sequencing/chaser_win/chaser_win.h"
#include "sequencing/module_registry.h"
#include "tests/support/offscreen/app_in_process.h"
#include "ui/dialogs/naming_dialog.h"
#include "ui/windows/window.h"
#include "platform/qt/desktop_qt.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_new_row_names_offscreen_test {

namespace {

// Opens windows in a running application, issues the command that makes a row, and sends key
// events to whichever widget has the focus at that moment. Nothing in the tests points the keys at
// a name field, so a wrong focus shows up as a wrong list of names. The first test runs a table of
// window kinds through one shared loop; the second deals with a modal question, which has to be
// answered from a timer while the command is still running. Both read the result from the
// documents behind the windows, not from the widgets.
class ApplicationNewRowNames : public app_test::InProcessApp {
 protected:
  void SetUp() override {
    UseFreshHome("quorvane-app-new-rows-");
    app_test::RegisterForApp({RegisterConsoleModules, RegisterLevelsModules, RegisterRemoteModules,
                              RegisterSequencingModules, RegisterEquipmentModules});
  }

  // Yields null both when the module cannot be added and when no window of the requested type is
  // found, so callers have one failure to test for.
  template <class Window>
  static Window* Add(CApplication& application, uint32_t kind, std::string_view document = {}) {
    if (!application.AddModuleFromMenu(kind, document)) return nullptr;
    return FindWindow<Window>(application);
  }
};

// A missing owner gives an empty list, and a missing item gives "?" so that the names after it
// keep their positions.
std::vector<std::string> RecordNames(const LRec* list_owner, uint8_t list, uint8_t name_field) {
  std::vector<std::string> names;
  if (!list_owner) return names;
  for (uint32_t n = 0; n < list_owner->ItemCount(list); ++n) {
    const LRec* item = list_owner->Item(list, n);
    names.emplace_back(item ? item->GetString(name_field).View() : std::string_view("?"));
  }
  return names;
}

// The cases share one application and run in table order, so windows opened by earlier cases are
// still around when a later one types. That makes the explicit window selection in the loop
// necessary.
TEST_F(ApplicationNewRowNames, ANameTypedRightAfterTheNewRowCommandLandsInTheNewRow) {
  CApplication& application = StartApp();
  // One window kind a case: it opens the window (made ready for the command)
  // and reads the names of its rows in order.
  struct Case {
    const char* what;
    const char* command;
    // Stores the window in one of the locals below, which the matching names function then
    // dereferences without a check; it must therefore run first and succeed.
    std::function<LFrame*()> open;
    std::function<std::vector<std::string>()> names;
  };
  // The functions in the table capture these by reference, so an assignment made in one is seen by
  // the other.
  CEquipmentWin* equipment = nullptr;
  CChaserWin* chaser = nullptr;
  CSerCtlrWin* serial = nullptr;
  CConsoleWin* console = nullptr;
  CAttenuatorWin* attenuator = nullptr;
  CLookoutWin* lookout = nullptr;
  CCueSheetWin* cue_sheet = nullptr;
  const Case cases[] = {
      {"Equipment > New Scene", "CAppCmd_Create",
       [&]() -> LFrame* {
         equipment = Add<CEquipmentWin>(application, kModuleKindEquipment, "sample-moving-head.qvdef");
         if (equipment) equipment->SetSceneMode(true);
         return equipment;
       },
       [&] {
         std::vector<std::string> names;
         for (size_t n = 0; n < equipment->Scenes().SceneCount(); ++n) {
           names.emplace_back(equipment->Scenes().Scene(n)->Name().View());
         }
         return names;
       }},
      {"Chaser > New Chase", "CAppCmd_Create",
       [&]() -> LFrame* { return chaser = Add<CChaserWin>(application, CChaserWin::kKind); },
       [&] {
         std::vector<std::string> names;
         for (uint32_t n = 0; n < chaser->Chases().Count(); ++n) names.emplace_back(chaser->Chases().Chase(n)->Name().View());
         return names;
       }},
      {"Serial Controller > New Scene", "CAppCmd_Create",
       [&]() -> LFrame* { return serial = Add<CSerCtlrWin>(application, CSerCtlrWin::kKind); },
       [&] {
         std::vector<std::string> names;
         for (uint32_t n = 0; n < serial->Doc().Count(); ++n) names.emplace_back(serial->Doc().Scene(n)->name.View());
         return names;
       }},
      {"Console > Record Scene", "CAppCmd_Create",
       [&]() -> LFrame* {
         console = Add<CConsoleWin>(application, CConsoleWin::kKind);
         if (console) app_test::ChooseCommand(*console, "CCslCmd_ScnMode");  // the scene list shows
         return console;
       },
       [&] {
         std::vector<std::string> names;
         for (uint32_t n = 0; n < console->Scenes().Count(); ++n) {
           names.emplace_back(console->Scenes().Scene(n)->GetString(kScnName).View());
         }
         return names;
       }},
      {"Fader > New Curve", "CAppCmd_Create",
       [&]() -> LFrame* { return attenuator = Add<CAttenuatorWin>(application, CAttenuatorWin::kKind); },
       [&] {
         std::vector<std::string> names;
         for (uint32_t n = 0; n < attenuator->Curves().CurveCount(); ++n) {
           names.emplace_back(attenuator->Curves().GetCurve(n)->Name().View());
         }
         return names;
       }},
      {"Lookout > New Block (field view, edit mode)", "CAppCmd_Create",
       [&]() -> LFrame* {
         lookout = Add<CLookoutWin>(application, CLookoutWin::kKind);
         // The field view is chosen before its edit mode, the state in which this case issues the
         // new-block command.
         if (lookout) {
           app_test::ChooseCommand(*lookout, "CLkoCmd_FvMode");
           app_test::ChooseCommand(*lookout, "CLkoCmd_FvEdit");
         }
         return lookout;
       },
       [&] { return RecordNames(lookout->Set(), kFvSetBlocks, kFvBlockName); }},
      {"Cue sheet > New Cue", "CAppCmd_Create",
       [&]() -> LFrame* { return cue_sheet = &application.ShowCueSheet(); },
       [&] {
         std::vector<std::string> names;
         for (uint32_t n = 0; n < cue_sheet->Doc().CueCount(); ++n) {
           names.emplace_back(cue_sheet->Doc().CueAt(n)->GetString(kCueName).View());
         }
         return names;
       }},
      {"Cue sheet > Sequences > New Sequence", "CAppCmd_Create",
       [&]() -> LFrame* {
         // Uses the same cue sheet as the case before, but returns its sequences window, so the
         // command and the keys go to that window instead.
         cue_sheet = &application.ShowCueSheet();
         app_test::ChooseCommand(*cue_sheet, "cCsSeq");
         return cue_sheet->SequencesWindow();
       },
       [&] { return RecordNames(cue_sheet->Doc().Sequences(), kCsqsSequences, kCsqName); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LFrame* window = c.open();
    // A null here ends the whole test, later cases included, before any names function can follow
    // a null pointer.
    ASSERT_NE(window, nullptr);
    window->SelectWindow();
    QApplication::processEvents();
    // Rows a window already has are taken as the baseline, so the check works whatever the window
    // starts with. With one row "A", the loop expects "A", "Intro" and then "A", "Intro",
    // "Ballad", which also requires new rows to come last.
    std::vector<std::string> expected = c.names();
    // The second name is typed with no Return after the first, so the command must move the naming
    // on to the new row; otherwise "Ballad" would end up in the row of "Intro".
    for (const std::string name : {"Intro", "Ballad"}) {
      SCOPED_TRACE(name);
      app_test::ChooseCommand(*window, c.command);
      QApplication::processEvents();
      for (const char key : name) {
        // Looked up again for each key, because handling the previous one may have moved the focus
        // or replaced the widget.
        QWidget* focus = QApplication::focusWidget();
        if (!focus) {
          ADD_FAILURE() << "no field holds the keys before '" << key << "'";
          // Leaves only the key loop; the comparison below still runs and shows which names the
          // rows ended up with.
          break;
        }
        QTest::keyClick(focus, key);
        QApplication::processEvents();
      }
      expected.push_back(name);
      // The typed text must already be in the document, since no key has confirmed the edit.
      EXPECT_EQ(c.names(), expected) << "the new row's name field took the keys";
    }
  }
}

// A selection set is named in a question before its row is made: the keys
// typed right after the command land in the question's field.
TEST_F(ApplicationNewRowNames, ANameTypedRightAfterAddSelectionSetNamesTheNewSet) {
  CApplication& application = StartApp();
  auto* console = Add<CConsoleWin>(application, CConsoleWin::kKind);
  ASSERT_NE(console, nullptr);
  console->SelectWindow();
  QApplication::processEvents();
  bool asked = false;
  int turns = 0;
  // Runs inside the question's modal loop, once the question holds the
  // window activation the platform gives a new window.
  std::function<void()> answer = [&] {
    // Looked up afresh on each turn, because the question may not exist yet when the timer first
    // fires.
    CNamingDialog* question = nullptr;
    for (LWindow* window = LWindow::NextInOrder(nullptr); window; window = LWindow::NextInOrder(window)) {
      if (auto* naming = dynamic_cast<CNamingDialog*>(window->GetFrame()); naming && window->IsVisible()) question = naming;
    }
    QWidget* widget = question ? static_cast<platform::qt::QtWindow*>(question->Window()->Native())->Widget() : nullptr;
    // Polls every 5 ms for at most 2000 turns, roughly ten seconds, so a question that never
    // appears cannot keep the timer going forever. The counter advances only while the question is
    // missing or inactive.
    if ((!widget || QApplication::activeWindow() != widget) && ++turns < 2000) {
      // The timer gets its own copy of the function, but the copy still refers to the test's
      // locals, including answer itself.
      QTimer::singleShot(5, answer);
      return;
    }
    // Reached without a question once the turns run out; asked stays false and the test reports
    // it.
    if (!question) return;
    asked = true;
    if (QWidget* focus = QApplication::focusWidget()) {
      QTest::keyClicks(focus, "Front truss");
      QTest::keyClick(focus, Qt::Key_Return);
    }
    // Keys that went elsewhere leave the question up: it is cancelled.
    if (question->Result() != LModalDialog::kResultDefault) QTest::keyClick(widget, Qt::Key_Escape);
  };
  // Must be queued before the command, which does not return until the question closes; a timer
  // set afterwards would never get to answer it.
  QTimer::singleShot(0, answer);
  app_test::ChooseCommand(*console, "CSelCmd_Add");
  ASSERT_TRUE(asked) << "the naming question came up";
  CSelSetList& sets = console->SelectionSets().Sets();
  // The fresh home starts with no sets, so a count of one means the answer made exactly one, and
  // index 0 below is that set.
  ASSERT_EQ(sets.Count(), 1);
  CSelSetRec set;
  ASSERT_TRUE(sets.GetSet(0, set));
  EXPECT_EQ(set.name.View(), "Front truss");
}

}  // namespace

}  // namespace application_new_row_names_offscreen_test
