// The Attenuator window on the headless platform, its driver on a manual
// host: frames through curves, gains, master and bypass; documents, the
// questions before one is replaced and files offered by the command line;
// the CSV import; keys and the module state; the lists, the selection sets
// and the curve editor's place inside the window; its sideways growing.
#include "levels/attenuator/attenuator_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/scrap.h"
#include "platform/headless/clipboard_headless.h"
#include "platform/headless/file_panel_headless.h"
#include "tests/support/console_win_support.h"
#include "tests/support/engine_support.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/window_menu_bar.h"
#include "ui/windows/window.h"
#include "ui/windows/window_placer.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace attenuator_win_test {

namespace {

// The document as a save would write it, for comparison with a file's contents or for planting a
// file. The length comes from the stream, not from the buffer.
std::string DocumentBytes(const CAttCurveSet& set) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  set.WriteFile(stream, nullptr);
  return {reinterpret_cast<const char*>(buffer.Data()), static_cast<size_t>(stream.Length())};
}

}  // namespace

// Answers the save-changes question as told and keeps the messages shown.
class Attenuator final : public CAttenuatorWin {
 public:
  using CAttenuatorWin::CAttenuatorWin;
  uint32_t AskSaveChanges(std::string_view, uint32_t) override {
    ++asked;
    return answer;
  }
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void ShowFileError(std::string_view text) override { file_errors.emplace_back(text); }
  // By default a changed document is given up without saving, so tests that do not care about the
  // question are not held up by it.
  uint32_t answer = CSaveChangesDialog::kAnswerDontSave;
  int asked = 0;
  std::vector<std::string> file_errors;  // the file messages, as shown
  std::vector<std::string> messages;
};

class AttenuatorWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    // Both are shared by the windows of the class and outlive them. They are cleared before the
    // window is made, so that it starts without what another test left there.
    CAttenuatorWin::SavedPlace() = {};
    CAttenuatorWin::LastSettings() = {};
    window = Make();
    panel().Reset();
    // Stands in for the user at the file panel: it counts the calls and answers with `chosen`,
    // read at the time of the call, so a test can change the path between commands.
    panel().SetUser([this](const platform::FilePanelRequest&) {
      ++panels;
      return platform::FilePanelAnswer{!chosen.empty(), chosen, 0};
    });
  }
  void TearDown() override {
    panel().Reset();
    window.reset();
    // Cleared again once the window is gone, so nothing it stored up to its end reaches the next
    // test.
    CAttenuatorWin::LastSettings() = {};
    window_support::WindowTest::TearDown();
  }
  // Tests that want a second window reset `window` first. In a plain `window = Make()` the new one
  // would be built on the same driver while the old one is still alive.
  std::unique_ptr<Attenuator> Make() {
    auto made = std::make_unique<Attenuator>(&root, nullptr, &host, &driver);
    made->SelectWindow();
    return made;
  }
  static platform::headless::RecordingFilePanel& panel() { return platform::headless::HeadlessFilePanel(); }
  // Sends the command straight to the window without asking whether the menu would offer it;
  // Offered checks that separately.
  void Command(std::string_view command) {
    LMenuItem item(nullptr, "", command);
    LMessage(LMenuItem_Selected, &item, window.get()).Send();
  }
  std::vector<uint8_t> Through(std::vector<uint8_t> slots, uint8_t start_code = 0) {
    // The host stays locked from the sending of the frame until the sink's copy has been taken.
    // The slots do not include the start code, so index 0 is channel 1.
    LHostLock lock(host);
    chain.source.Send(slots, start_code);
    return chain.sink.Last().slots;
  }
  // Whether the window's own menu offers `command` after a ready pass.
  bool Offered(std::string_view command) {
    CWindowMenuBar* bar = window->Window()->MenuBar();
    // The states are cleared first so that the answer comes from this ready pass and not from an
    // earlier one.
    bar->ResetStates();
    LMessage(LMenuBar_Ready, bar, window.get()).Send();
    for (LMenu* menu : bar->OwnMenus()) {
      if (LMenuItem* item = console_win_test::FindItem(*menu, command)) return item->IsEnabled();
    }
    // A command that is missing from the menus fails the test, so a misspelt name cannot pass for
    // a disabled item.
    ADD_FAILURE() << command << " is in no menu of the window";
    return false;
  }
  // A curve that doubles the lower half (64 -> 128) on channels 1-20.
  void Doubling() {
    Command("CAppCmd_Create");
    ASSERT_EQ(window->SelectedCurve(), 0);
    // The curve climbs from 0 to full by the middle: level 64 is 64 / 255 = 0.251, doubled to
    // 0.502, which is level 128. From the middle up the output stays full.
    window->Curves().GetCurve(0)->AddPoint({0.5f, 1.0f});
    // Curve numbers start at 1, so this is the curve at index 0. Passing the window records the
    // edits and leaves the document modified, which the tests of the save question rely on.
    for (uint32_t channel = 0; channel < 20; ++channel) window->Curves().SetChannelCurve(window.get(), channel, 1);
  }

  LKeyState keys;
  CUIRootHandler root;
  engine_test::ManualHost host;
  CAttDriver driver{nullptr, &host};
  engine_test::Chain chain{host, driver};
  // Declared after the host, the driver and the chain, so it is destroyed before them.
  std::unique_ptr<Attenuator> window;
  file_test::TempTree files;
  std::string chosen;  // what the file panel answers; empty: cancel
  int panels = 0;
};

TEST_F(AttenuatorWin, FramesPassThroughGainsThenCurves) {
  Doubling();
  std::vector<uint8_t> level64(30, 64);
  std::vector<uint8_t> out = Through(level64);
  EXPECT_EQ(out[0], 128);
  EXPECT_EQ(out[19], 128);
  EXPECT_EQ(out[20], 64) << "channel 21 has no curve";

  struct Case {
    const char* what;
    uint16_t master;
    uint16_t gain21;  // channel 21's gain
    bool bypass;
    uint8_t start_code;
    uint8_t in21, out21;
    uint8_t out1;  // channel 1 (curve) for level 64
  };
  // A level is scaled by gain and master, each with 256 as unity, before it enters the curve. Gain
  // 300 gives 200 x 300 / 256 = 234. With 65535 the product is far above 16 bits and the result
  // far above 255, so it has to be capped and not cut to its low byte.
  const Case cases[] = {
      {"unity", 256, 256, false, 0, 200, 200, 128},
      {"master 128 halves", 128, 256, false, 0, 200, 100, 64},  // 64 -> 32 -> curve 64
      {"a gain above unity boosts, capped", 256, 300, false, 0, 200, 234, 128},
      {"a stored gain far above unity never wraps", 256, 65535, false, 0, 200, 255, 128},
      {"bypass passes everything", 128, 300, true, 0, 200, 200, 64},
      {"another start code passes everything", 128, 300, false, 0x17, 200, 200, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case sets master, gain and bypass anew, so none depends on the one before it. Index 20
    // is channel 21, which has no curve.
    window->Curves().SetMaster(window.get(), c.master);
    window->Curves().SetChannelGain(window.get(), 20, c.gain21);
    window->SetBypass(c.bypass);
    std::vector<uint8_t> slots(21, 64);
    slots[20] = c.in21;
    out = Through(slots, c.start_code);
    EXPECT_EQ(out[20], c.out21);
    EXPECT_EQ(out[0], c.out1);
  }
  // 128 is the master of the last case. Bypass and the other start code left it in place although
  // the frames ignored it.
  EXPECT_EQ(window->MasterSlider().GetIntValue(), 128) << "the slider follows the master";
}

TEST_F(AttenuatorWin, SavedDocumentOpensAgainAsItWasAndSavesTheSameBytes) {
  Doubling();
  window->Curves().RenameCurve(window.get(), 0, "Dimmer");
  window->Curves().SetChannelGain(window.get(), 4, 300);
  window->Curves().SetMaster(window.get(), 200);
  const std::string path = files.Path("a.dma");
  chosen = path;
  // With no file yet, Save has to ask for one. The document takes the chosen file's name and is no
  // longer modified.
  Command(LStdCmd_Save);  // untitled: through the panel
  EXPECT_EQ(panels, 1);
  EXPECT_FALSE(window->Curves().IsModified());
  EXPECT_EQ(window->DocName().View(), "a.dma");
  const std::string saved = file_test::ReadFile(path);
  EXPECT_EQ(saved, DocumentBytes(window->Curves()));

  window.reset();
  window = Make();
  // The new window knows nothing of the old one's edits, so the values checked below can only have
  // come from the file.
  ASSERT_TRUE(window->TakeFile(LocationFromPath(path)));
  EXPECT_EQ(window->Curves().CurveCount(), 1u);
  EXPECT_EQ(window->Curves().GetCurve(0)->Name().View(), "Dimmer");
  EXPECT_EQ(window->Curves().ChannelCurve(19), 1);
  EXPECT_EQ(window->Curves().Gains().gain[4], 300);
  // 64 x master 200 / 256 = 50, then the curve doubles it.
  EXPECT_EQ(Through(std::vector<uint8_t>(5, 64))[0], 100) << "the driver has the curves and gains read";
  EXPECT_FALSE(window->Curves().IsModified());
  Command(LStdCmd_Save);  // titled: straight to the file
  EXPECT_EQ(panels, 1);
  // The same bytes after a round trip through reading and writing: nothing was lost or reordered
  // on the way.
  EXPECT_EQ(file_test::ReadFile(path), saved);
}

TEST_F(AttenuatorWin, OfferedFilesAreTakenOnlyWhenTheyAreAttenuatorDocuments) {
  const std::string text = files.Path("notes.dma");
  files.WriteFile("notes.dma", "not chunks");
  const std::string other = files.Path("show.dmp");
  // The length is given because the text contains zero bytes, at the first of which a plain
  // literal would end.
  files.WriteFile("show.dmp", std::string("ZOZO\0\0\0\4DMXP", 12));
  Doubling();
  EXPECT_FALSE(window->TakeFile(LocationFromPath(text)));
  EXPECT_FALSE(window->TakeFile(LocationFromPath(other)));
  CAttCurveSet none(nullptr, nullptr);
  // The content is a proper document this time, so the name alone decides the refusal.
  files.WriteFile("curves.txt", DocumentBytes(none));
  EXPECT_FALSE(window->TakeFile(files.Location("curves.txt"))) << "only a .dma is offered its document";
  // Doubling left the document modified, so taking any of the three files would have raised the
  // question.
  EXPECT_EQ(window->asked, 0) << "declined untouched";
  EXPECT_EQ(window->Curves().CurveCount(), 1u);

  // A modified document asks first; Cancel keeps it.
  const std::string path = files.Path("b.dma");
  CAttCurveSet empty(nullptr, nullptr);
  files.WriteFile("b.dma", DocumentBytes(empty));
  window->answer = CSaveChangesDialog::kAnswerCancel;
  // The answer is true although Cancel kept the old document: the window recognised the file as
  // its own and dealt with the offer, whatever came of it.
  EXPECT_TRUE(window->TakeFile(LocationFromPath(path)));
  EXPECT_EQ(window->asked, 1);
  EXPECT_EQ(window->Curves().CurveCount(), 1u);
  window->answer = CSaveChangesDialog::kAnswerDontSave;
  EXPECT_TRUE(window->TakeFile(LocationFromPath(path)));
  EXPECT_EQ(window->Curves().CurveCount(), 0u);
  EXPECT_EQ(window->DocName().View(), "b.dma");
}

TEST_F(AttenuatorWin, FailedSaveReportsItAndKeepsTheChanges) {
  // A folder stands where the document is to go: the safe save refuses to
  // replace it (LFileSave's own tests cover the old file kept on a failed
  // write, sync or rename).
  std::filesystem::create_directory(files.Path("taken.dma"));
  // The file inside lets the check at the end show that the folder and its contents were left
  // alone.
  files.WriteFile("taken.dma/inside", "kept");
  chosen = files.Path("taken.dma");
  Doubling();
  Command(LStdCmd_SaveAs);
  ASSERT_EQ(window->file_errors.size(), 1u);
  EXPECT_NE(window->file_errors[0].find("taken.dma"), std::string::npos) << window->file_errors[0];
  EXPECT_TRUE(window->Curves().IsModified());
  // The failed save must not give the document the name it could not be saved under, or the next
  // Save would go there without asking.
  EXPECT_TRUE(window->DocFile().IsEmpty());
  EXPECT_EQ(file_test::ReadFile(files.Path("taken.dma/inside")), "kept");
}

TEST_F(AttenuatorWin, ImportReplacesTheSelectedCurveAsOneUndoStep) {
  EXPECT_EQ(window->ImportCurveText("128,64").points, 0u) << "no curve selected";
  Doubling();
  // The line with a third field still gives its point, then ends the import.
  const SCurveImport result = window->ImportCurveText("128,64\n300,-5\n1,2,3\n4,4\n");
  EXPECT_EQ(result.points, 3u);
  EXPECT_TRUE(result.stopped_early);
  const CAttCurve& curve = *window->Curves().GetCurve(0);
  ASSERT_EQ(curve.GetCount(), 4u);
  EXPECT_FLOAT_EQ(curve.GetPoint(2).x, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(curve.GetPoint(2).y, 64.0f / 255.0f);
  EXPECT_FLOAT_EQ(curve.GetPoint(3).y, 0.0f);
  // `curve` is a reference taken before the replay, so the undo has to restore the points in the
  // same curve object and not put a new one in its place.
  ASSERT_TRUE(window->UndoQueue().Buffer().Replay(false));
  ASSERT_EQ(curve.GetCount(), 3u);
  EXPECT_EQ(curve.GetPoint(1).x, 0.5f) << "the points before the import are back";
  EXPECT_EQ(curve.GetPoint(1).y, 1.0f);

  const std::string csv = files.Path("curve.csv");
  files.WriteFile("curve.csv", "\"0\",\"10\"\r\n\"255\",\"200\"\r\n");
  chosen = csv;
  Command("cImpCrv");
  ASSERT_EQ(window->messages.size(), 1u);
  EXPECT_EQ(window->messages[0], "2 points imported.");
  // The first line sets the output for input level 0, so the table starts at 10 and not at 0.
  // Quoted fields and CRLF line ends are read like plain ones.
  EXPECT_EQ(window->Curves().GetCurve(0)->Table()[0], 10);
}

TEST_F(AttenuatorWin, ImportIsOfferedOnlyWithASelectedCurve) {
  EXPECT_TRUE(Offered("CAppCmd_Create"));
  EXPECT_TRUE(Offered("CAttCmd_AllMax"));
  EXPECT_FALSE(Offered("cImpCrv"));
  Command("CAppCmd_Create");
  EXPECT_TRUE(Offered("cImpCrv"));
  window->Curves().SetChannelGain(window.get(), 3, 17);
  // Replaces the gains of all channels, among them the 17 just set on channel 4, with 256.
  Command("CAttCmd_AllMax");
  EXPECT_EQ(window->Curves().Gains().gain[3], 256);
  Command("CAppCmd_Create");  // after the selected curve, and selected
  EXPECT_EQ(window->SelectedCurve(), 1);
  // The first replay takes back the second curve, the next one All Max. The gain of 17 is an older
  // step and survives.
  ASSERT_TRUE(window->UndoQueue().Buffer().Replay(false));
  ASSERT_TRUE(window->UndoQueue().Buffer().Replay(false));
  EXPECT_EQ(window->Curves().Gains().gain[3], 17) << "All Max is one step";
}

TEST_F(AttenuatorWin, StateAndKeysRestoreTheCurvesGainsAndBypass) {
  Doubling();
  window->Curves().SetChannelGain(window.get(), 7, 1000);
  window->SetBypass(true);
  LGrowBuffer<uint8_t> buffer;
  {
    // The inner block ends the chunk writer and then its stream before anything reads the buffer.
    LMemStrm stream(buffer);
    LChunkWriter parent(stream, FourCC("MDUI"));
    window->WriteChunk(parent);
  }
  std::vector<uint8_t> prefs;
  LVectorStrm pref_stream(prefs);
  LPrefStore store(pref_stream);
  LPrefNode node(store, "module");
  // The same state a second time, as preference keys. The store and its stream are locals of the
  // test, so they outlast the windows that are replaced below.
  window->WriteKeys(node);

  window.reset();
  window = Make();
  {
    LMemStrm stream(std::span<const uint8_t>(buffer.Data(), buffer.Capacity()));
    LChunkReader parent(stream);
    window->ReadChunk(parent);
  }
  EXPECT_TRUE(window->Bypass());
  EXPECT_EQ(window->Curves().ChannelCurve(0), 1);
  EXPECT_EQ(window->Curves().Gains().gain[7], 1000);
  EXPECT_FALSE(window->Curves().IsModified());

  // Another fresh window, so that the keys are tested alone and not on top of what the chunk has
  // already restored.
  window.reset();
  window = Make();
  window->ReadKeys(node);
  EXPECT_TRUE(window->Bypass());
  EXPECT_EQ(window->Curves().Gains().gain[7], 1000);
  // Restoring a state is not an edit: a window that has just come back must not ask to save
  // changes.
  EXPECT_FALSE(window->Curves().IsModified());
}

TEST_F(AttenuatorWin, ItsListsEditTheWindowsCurvesAndFollowTheSelectionSets) {
  Command("CAppCmd_Create");
  Command("CAppCmd_Create");
  CAttCurveList& curves = window->CurveList();
  CAttFaderList& faders = window->FaderList();
  EXPECT_EQ(curves.Rows(), 2);
  EXPECT_EQ(faders.Columns(), static_cast<int32_t>(kAttChannels));
  EXPECT_EQ(window->SelectedCurve(), 1) << "the new curve is the curve list's selected row";
  EXPECT_EQ(window->FaderScroll().Frame().left, window->CurveScroll().Frame().right) << "side by side";

  const CLRegion channels = CLRegion::Create(CLRect{0, 0, 20, 1});  // 1-20
  faders.SetSelection(channels);
  EXPECT_EQ(window->SelectionSets().GetSelection(), channels) << "the suite follows the fader selection";
  // Channel index 4 lies within the selection, so curve 2 goes to all 20 channels; channel 21
  // shows where it stops.
  faders.SetCurves(4, 2);
  for (uint32_t channel = 0; channel < 21; ++channel) {
    EXPECT_EQ(window->Curves().ChannelCurve(channel), channel < 20 ? 2 : 0) << channel;
  }
  ASSERT_TRUE(window->UndoQueue().Buffer().Replay(false)) << "the list's step is in the window's queue";
  EXPECT_EQ(window->Curves().ChannelCurve(0), 0);

  EXPECT_TRUE(Offered("CSelCmd_Add")) << "the suite's menu is under Selection Sets";
  const CLRegion chosen = CLRegion::Create(CLRect{30, 0, 33, 1});
  // The suite's selection is set by hand and then announced with the message that a user's choice
  // would send. The window passes it on to the fader list.
  window->SelectionSets().SetSelection(chosen);
  LMessage(CPlomSelSetSuit_Select, &window->SelectionSets(), window.get()).Send();
  EXPECT_EQ(faders.SelectedChannels(), chosen) << "a set chosen in the suite selects its channels";

  LMouseState mouse;
  // Sent to the window, not to a list. It clears the selected channels.
  LMessage(LMouse_Click, &mouse, window.get()).Send();
  EXPECT_EQ(faders.SelectedChannels(), CLRegion()) << "a click on the window itself";

  // Copy and Paste reach the curve list through its handler chain.
  platform::headless::MemoryClipboard clipboard;
  LScrap scrap(clipboard);
  // Both rows are selected, so the copy takes two curves and the paste turns two into four.
  curves.SetSelection(CLRegion::Create(CLRect{0, 0, 1, 2}));
  LMenu menu(nullptr, "Edit");
  for (const char* command : {LStdCmd_Copy, LStdCmd_Paste}) {
    LMenuItem item(&menu, "item", command);
    LMessage(LMenuItem_Selected, &item, &curves).Send();
  }
  EXPECT_EQ(window->Curves().CurveCount(), 4u);
  EXPECT_TRUE(window->Curves().IsModified());
}

TEST_F(AttenuatorWin, TheWindowGrowsOnlySideways) {
  const CLPoint least = window->LayoutSize(CAttenuatorWin::kLeastColumns);
  const CLPoint fresh = window->LayoutSize(CAttenuatorWin::kNewColumns);
  ASSERT_GT(least.x, 0);
  EXPECT_LT(least.x, fresh.x);
  EXPECT_EQ(least.y, fresh.y);
  struct Case {
    int32_t width, height, want_width;
  };
  // A width below the least is raised to it and a larger one is kept. The heights asked for, 10,
  // 900 and 20, lie on both sides of the fixed one and make no difference.
  for (const Case& c : {Case{10, 10, least.x}, Case{1200, 900, 1200}, Case{least.x + 50, 20, least.x + 50}}) {
    LWindowPlacer placer(window->Window(), false);
    placer.Negotiate(c.width, c.height);
    EXPECT_EQ(placer.Width(), c.want_width) << c.width;
    EXPECT_EQ(placer.Height(), least.y) << c.height;
  }
}

TEST_F(AttenuatorWin, TheEditorsPlaceIsKeptInTheStateAndTheKeys) {
  // The left edge is negative on purpose: a value stored in fewer bits and read back without its
  // sign would come out as a large positive number.
  const CLRect place{-20, 60, 380, 330};
  window->CurveList().SetEditorPlace(place);
  LGrowBuffer<uint8_t> buffer;
  {
    LMemStrm stream(buffer);
    LChunkWriter parent(stream, FourCC("MDUI"));
    window->WriteChunk(parent);
  }
  std::vector<uint8_t> prefs;
  LVectorStrm pref_stream(prefs);
  LPrefStore store(pref_stream);
  LPrefNode node(store, "module");
  window->WriteKeys(node);

  window.reset();
  window = Make();
  {
    LMemStrm stream(std::span<const uint8_t>(buffer.Data(), buffer.Capacity()));
    LChunkReader parent(stream);
    window->ReadChunk(parent);
  }
  EXPECT_EQ(window->CurveList().EditorPlace(), place) << "'CVED', read back sign-extended";

  // A new window again, so the place read below must come from the keys and not from the chunk.
  window.reset();
  window = Make();
  window->ReadKeys(node);
  EXPECT_EQ(window->CurveList().EditorPlace(), place) << "\"crvedit\" \"wp\"";
}

}  // namespace attenuator_win_test
