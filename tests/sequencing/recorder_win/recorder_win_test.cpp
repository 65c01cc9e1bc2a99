/*
 * Drives whole Recorder windows, each over a driver of its own, through opening, saving, playing
 * and restoring their state. Most tests write a recording into the test's folder, open it through
 * the window and then call Settle, because file transfers finish later and the driver's answers
 * count only after that. Playback is started and stopped by button messages or named operations
 * and read back from the driver. Saved state goes out of one window as preference keys or a chunk
 * and into a freshly made one, whose place, document and playback are then compared.
 */
#include "sequencing/recorder_win/recorder_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "platform/headless/file_panel_headless.h"
#include "tests/support/modal_support.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "tests/sequencing/recorder_win/recorder_over_driver.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace recorder_win_test {

namespace {

using Bytes = std::vector<uint8_t>;

const std::string kSample = "tests/sequencing/recorder/chase_10s.dmx";

using Recorder = recorder_win_support::RecorderOverDriver;

// Holds the window under test together with its driver. Tests that need more windows make them
// locally under the same manager.
class RecorderWin : public recorder_win_support::RecorderWinTest {
 protected:
  void SetUp() override {
    RecorderWinTest::SetUp();
    // Made after the base set-up, so that the window finds the application's resources and the
    // test's cache folder in place.
    recorder = std::make_unique<Recorder>(&manager);
  }
  void TearDown() override {
    // The window and driver go first, while the surroundings made by the base class still stand.
    recorder.reset();
    RecorderWinTest::TearDown();
  }
  CRecorderWin& Window() { return *recorder->window; }
  CRecDriver& Driver() { return *recorder->driver; }

  std::unique_ptr<Recorder> recorder;
};

TEST_F(RecorderWin, TakesARecordingAndLeavesEveryOtherFileAlone) {
  const std::string sample = file_test::ReadSourceFile(kSample);
  ASSERT_EQ(sample.substr(0, 4), "DMXF");
  // Name and contents are varied separately: a real recording under another name and plain text
  // under a recording's name are both refused.
  const struct {
    const char* name;
    std::string contents;
    bool taken;
  } kCases[] = {
      {"show.txt", sample, false},                    // not a recording's name
      {"notes.dmx", "some text", false},             // named so, but no recording
      {"bare.dmx", std::string("\0\0\1", 3), true},  // a bare stream: the marker
      {"take.dmx", sample, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const LStr location = FileWith(c.name, c.contents);
    EXPECT_EQ(Window().TakeFile(location), c.taken);
    recorder->Settle();
    // This works both ways: a taken file becomes the window's document, and a refused one must
    // not.
    EXPECT_EQ(Window().DocumentLocation() == location, c.taken);
    EXPECT_EQ(file_test::ReadFile(files.Path(c.name)), c.contents) << "the file is left as it was";
  }
  EXPECT_TRUE(Driver().HasRecording());
  // The recording taken last starts playing a second later.
  EXPECT_TRUE(Window().IsPlayPending());
  EXPECT_EQ(Driver().PlayState(), CRecDriver::EPlay::kStopped);
}

TEST_F(RecorderWin, OpeningAFileThatIsNoRecordingKeepsTheRecording) {
  const LStr sample = FileWith("take.dmx", file_test::ReadSourceFile(kSample));
  ASSERT_TRUE(Window().OpenDocument(sample));
  recorder->Settle();
  // The base time stands in for the recording's identity: having some recording afterwards would
  // not show that it is still the same one.
  const uint32_t base = Driver().BaseTime();
  // Two ways to fail: a file with the wrong contents, and one that does not exist.
  EXPECT_FALSE(Window().OpenDocument(FileWith("wrong.dmx", "no recording at all")));
  EXPECT_FALSE(Window().OpenDocument(files.Location("missing.dmx")));
  recorder->Settle();
  EXPECT_TRUE(Driver().HasRecording());
  EXPECT_EQ(Driver().BaseTime(), base);
  EXPECT_EQ(Window().DocumentLocation(), sample);
}

TEST_F(RecorderWin, SavesADocumentThatReopensAndAFailedSaveChangesNothing) {
  const std::string sample = file_test::ReadSourceFile(kSample);
  ASSERT_TRUE(Window().OpenDocument(FileWith("take.dmx", sample)));
  recorder->Settle();
  const LStr copy = files.Location("copy.dmx");
  ASSERT_TRUE(Window().SaveDocumentTo(copy));
  // Saving to a new place makes that place the window's document.
  EXPECT_EQ(Window().DocumentLocation(), copy);
  EXPECT_EQ(file_test::ReadFile(files.Path("copy.dmx")).substr(0, 4), "DMXF");
  // The folder does not exist, so the file cannot be created, and the document must remain the
  // last good copy.
  EXPECT_FALSE(Window().SaveDocumentTo(files.Location("no/such/folder/x.dmx")));
  EXPECT_EQ(Window().DocumentLocation(), copy);
  ASSERT_TRUE(Window().OpenDocument(copy));
  recorder->Settle();
  EXPECT_TRUE(Driver().HasRecording());
}

TEST_F(RecorderWin, TheTitleNamesTheDocumentAndAFileThatCannotBeWrittenSaysSoBeforeThePanel) {
  modal_support::ModalRoot<CSaveChangesDialog> root;  // answers the file-error message with OK
  // This recorder sits under the modal root instead of the fixture's manager, so that its messages
  // arrive there. The root is declared first and so outlives it.
  Recorder r(&root);
  r.window->SetModuleName("Recorder #1", "Recorder", "", 1);
  EXPECT_EQ(r.window->ComposedTitle().View(), "Recorder #1");
  ASSERT_TRUE(r.window->OpenDocument(FileWith("take.dmx", file_test::ReadSourceFile(kSample))));
  r.Settle();
  EXPECT_EQ(r.window->ComposedTitle().View(), "Recorder #1-take.dmx");
  // The folder has to exist for this save to succeed; it is removed further down to make the next
  // one fail.
  std::filesystem::create_directories(files.Path("gone"));
  ASSERT_TRUE(r.window->SaveDocumentTo(files.Location("gone/copy.dmx")));
  EXPECT_EQ(r.window->ComposedTitle().View(), "Recorder #1-copy.dmx");
  EXPECT_FALSE(r.window->SaveDocumentTo(files.Location("no/such/folder/x.dmx")));
  EXPECT_EQ(r.window->ComposedTitle().View(), "Recorder #1-copy.dmx") << "a failed save keeps the name";

  // The document's folder is gone: Save says so first, then offers the panel.
  std::filesystem::remove_all(files.Path("gone"));
  std::vector<size_t> messages_when_asked;
  // Noting how many messages had been shown when the panel was asked for is what proves the order:
  // 1 means that the message came first, 0 would mean that the panel did.
  platform::headless::HeadlessFilePanel().SetUser([&](const platform::FilePanelRequest&) {
    messages_when_asked.push_back(root.messages.size());
    return platform::FilePanelAnswer{};  // cancelled
  });
  // The command counts as handled even though the user cancels the panel.
  EXPECT_TRUE(r.window->DoCommand(LStdCmd_Save));
  // The callback refers to this test's local variables and the panel is reached through a global
  // function, so it must be taken out before they go.
  platform::headless::HeadlessFilePanel().SetUser({});
  EXPECT_EQ(root.messages.size(), 1u) << "the file-error message";
  EXPECT_EQ(messages_when_asked, std::vector<size_t>{1u}) << "the message came before the panel";
  EXPECT_EQ(r.window->DocumentLocation(), files.Location("gone/copy.dmx"));
}

TEST_F(RecorderWin, ARestoredPlaceTakesTheHeightOfWhatTheWindowShows) {
  // Measured before an editor is shown: this is the size a restored window is expected to have.
  const CLRect plain = Window().WindowContentRect();
  Window().SetEditorMode(CRecorderWin::EEditor::kLevel);
  CLRect tall = Window().WindowContentRect();
  // Opposite edges move by the same amount, so the place changes and the size does not.
  tall = {tall.left + 40, tall.top + 30, tall.right + 40, tall.bottom + 30};  // moved away from where it opened
  Window().SetWindowContentRect(tall);
  ASSERT_EQ(Window().WindowContentRect().left, tall.left);
  // Were the heights equal, the comparisons below could not tell whether the stored height had
  // been wrongly kept.
  ASSERT_GT(tall.Height(), plain.Height()) << "the level editor makes the window taller";
  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode node(store, "module");
  // The same state is written in both of its forms, as keys and as a chunk, while the level editor
  // is still showing.
  Window().WriteKeys(node);
  Bytes chunk;
  {
    LVectorStrm out(chunk);
    LChunkWriter parent(out, FourCC("MDUI"));
    Window().WriteChunk(parent);
  }
  // The editor mode is not stored: a restored window shows the transport
  // alone, at the stored position and with no empty space below it.
  const auto same_place_no_editor = [&](Recorder& other) {
    EXPECT_EQ(other.window->EditorMode(), CRecorderWin::EEditor::kNone);
    const CLRect restored = other.window->WindowContentRect();
    // Left and top come from the moved window, but width and height from the plain one.
    EXPECT_EQ(restored.left, tall.left);
    EXPECT_EQ(restored.top, tall.top);
    EXPECT_EQ(restored.Width(), plain.Width());
    EXPECT_EQ(restored.Height(), plain.Height());
  };
  {
    SCOPED_TRACE("the window's keys");
    Recorder other(&manager);
    other.window->ReadKeys(node);
    same_place_no_editor(other);
  }
  {
    SCOPED_TRACE("the state chunk");
    Recorder other(&manager);
    LVectorStrm in(chunk, 0);
    LChunkReader parent(in);
    other.window->ReadChunk(parent);
    same_place_no_editor(other);
  }
}

TEST_F(RecorderWin, ButtonsAndCueSheetOperationsDriveTheTransport) {
  ASSERT_TRUE(Window().OpenDocument(FileWith("take.dmx", file_test::ReadSourceFile(kSample))));
  recorder->Settle();
  // The message goes straight to the window, as a click on the button would have it do.
  LMessage(LStdCtl_Selected, &Window().PlayButton(), &Window()).Send();
  recorder->Settle();
  // Anything but stopped is accepted, since the check is only that playback was started.
  EXPECT_NE(Driver().PlayState(), CRecDriver::EPlay::kStopped);
  LMessage(LStdCtl_Selected, &Window().StopButton(), &Window()).Send();
  recorder->Settle();
  EXPECT_EQ(Driver().PlayState(), CRecDriver::EPlay::kStopped);

  Window().RunOp("play");
  recorder->Settle();
  EXPECT_NE(Driver().PlayState(), CRecDriver::EPlay::kStopped);
  Window().RunOp("stop");
  recorder->Settle();
  EXPECT_EQ(Driver().PlayState(), CRecDriver::EPlay::kStopped);
  // Moves 4 s into the recording, so that the rewind has a distance to go back.
  Driver().Locate(Driver().BaseTime() + 4000);
  Window().RunOp("rewind");
  EXPECT_EQ(Driver().CurrentTime(), static_cast<int64_t>(Driver().BaseTime()));
  // An unknown operation is ignored and leaves the transport stopped.
  Window().RunOp("unknown");
  EXPECT_EQ(Driver().PlayState(), CRecDriver::EPlay::kStopped);
}

TEST_F(RecorderWin, WithControlAllPlayInOneWindowStartsEveryWindowThatHasItSet) {
  const LStr sample = FileWith("take.dmx", file_test::ReadSourceFile(kSample));
  Recorder second(&manager);
  Recorder third(&manager);
  // All three need a recording, or the third could stay silent merely for lack of one.
  for (Recorder* r : {recorder.get(), &second, &third}) {
    ASSERT_TRUE(r->window->OpenDocument(sample));
    r->Settle();
  }
  Window().SetControlAll(true);
  second.window->SetControlAll(true);
  const auto playing = [](Recorder& r) { return r.driver->PlayState() != CRecDriver::EPlay::kStopped; };
  // Play is pressed in the second window and stop is given to the first further down, so either
  // one can lead the other.
  LMessage(LStdCtl_Selected, &second.window->PlayButton(), second.window.get()).Send();
  // Each recorder has its own host and driver, so each has to be settled separately.
  for (Recorder* r : {recorder.get(), &second, &third}) r->Settle();
  EXPECT_TRUE(playing(*recorder));
  EXPECT_TRUE(playing(second));
  EXPECT_FALSE(playing(third)) << "control-all is not set there";
  Window().RunOp("stop");
  for (Recorder* r : {recorder.get(), &second, &third}) r->Settle();
  EXPECT_FALSE(playing(*recorder));
  EXPECT_FALSE(playing(second));
  // Without it, a window drives only itself.
  second.window->SetControlAll(false);
  second.window->RunOp("play");
  second.Settle();
  // The first window still has control-all set, yet stays stopped: the setting of the window being
  // operated decides whether others follow.
  EXPECT_FALSE(playing(*recorder));
  EXPECT_TRUE(playing(second));
  second.driver->Stop();
  second.Settle();
}

TEST_F(RecorderWin, ItsStateReopensTheRecordingAndPlaysOnWhereItPlayed) {
  const LStr sample = FileWith("take.dmx", file_test::ReadSourceFile(kSample));
  ASSERT_TRUE(Window().OpenDocument(sample));
  recorder->Settle();
  Driver().SetFadeTime(1.5f);
  // Playback must be running when the state is written, as that is what makes the restored window
  // play on.
  Window().RunOp("play");
  recorder->Settle();
  Bytes written;
  LVectorStrm out(written);
  {
    LChunkWriter parent(out, FourCC("MDUI"));
    Window().WriteChunk(parent);
  }
  // Guards the access to bytes 8 to 11 on the next line, where the window's own tag follows the
  // first eight bytes of the parent chunk.
  ASSERT_GT(written.size(), 16u);
  EXPECT_EQ(Bytes(written.begin() + 8, written.begin() + 12), (Bytes{'R', 'E', 'C', 'D'}));
  // Stopped only after the state was written, so the bytes still describe a playing window.
  Window().RunOp("stop");
  recorder->Settle();

  Recorder other(&manager);
  LVectorStrm in(written, 0);
  LChunkReader parent(in);
  other.window->ReadChunk(parent);
  // Lets the recording named in the state finish loading; playback still waits for its delay.
  other.Settle();
  EXPECT_EQ(other.window->DocumentLocation(), sample);
  EXPECT_TRUE(other.driver->HasRecording());
  EXPECT_FLOAT_EQ(other.driver->FadeTime(), 1.5f);
  EXPECT_EQ(other.driver->PlayState(), CRecDriver::EPlay::kStopped) << "playback starts 1 s later";
  // Only this recorder's clock is moved, by the full 1000 ms of the delay, and settling then lets
  // the start take effect.
  other.host.Advance(1000);
  other.Settle();
  EXPECT_NE(other.driver->PlayState(), CRecDriver::EPlay::kStopped);
  other.driver->Stop();
  other.Settle();
}

}  // namespace

}  // namespace recorder_win_test
