// The headless desktop: stacking, the key window and the events its
// listeners get, window lookups and the window records tests read.
#include "platform/headless/desktop_headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace desktop_headless_test {

namespace {

using platform::NativeWindow;
using platform::NativeWindowSpec;
using platform::Rect;
using platform::Size;
using platform::WindowEvent;
using platform::headless::HeadlessDesktop;
using platform::headless::HeadlessWindow;

// Writes every event as "<name>:<event>" into one shared journal.
class JournalListener final : public platform::WindowListener {
 public:
  // The journal is held by reference and shared by the listeners, which is how events of different
  // windows keep their common order. It has to outlive the listener.
  JournalListener(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal) {}

  void OnWindowEvent(WindowEvent event) override {
    // Indexed by the event's numeric value, so the names must stay in the order of the WindowEvent
    // values, and a new event needs an entry here.
    static const char* const kNames[] = {"close", "activate", "deactivate", "update", "click",   "cursor",
                                         "wheel", "place",    "bkgnd",      "context", "focus", "unfocus"};
    m_journal.push_back(m_name + ":" + kNames[static_cast<int>(event)]);
  }
  // Sets a floor of 200 by 100 and no upper limit: a proposed 50 by 300 becomes 200 by 300.
  Size ConstrainContentSize(Size proposed) override {
    return {std::max(proposed.width, 200), std::max(proposed.height, 100)};
  }

 private:
  std::string m_name;
  std::vector<std::string>& m_journal;
};

// The windows are locals of the tests, so they are gone before the fixture's listeners, journal
// and desktop. The journal is declared ahead of the listeners and so outlives them.
class HeadlessDesktopTest : public ::testing::Test {
 protected:
  std::unique_ptr<NativeWindow> Make(const char* name, uint32_t kind, int32_t style = 6) {
    // Each listener has its own allocation because the window is given a reference to it. Its
    // address must hold when the vector grows with later windows.
    listeners.push_back(std::make_unique<JournalListener>(name, journal));
    NativeWindowSpec desc;
    desc.kind = kind;
    desc.style = platform::WindowStyle(style);
    desc.title = name;
    return desktop.CreateWindow(desc, nullptr, *listeners.back());
  }
  // Hands out the events and leaves the journal empty, so each check sees only what happened since
  // the last one.
  std::vector<std::string> TakeJournal() { return std::exchange(journal, {}); }

  HeadlessDesktop desktop;
  std::vector<std::string> journal;
  std::vector<std::unique_ptr<JournalListener>> listeners;
};

using Order = std::vector<NativeWindow*>;
using Journal = std::vector<std::string>;

TEST_F(HeadlessDesktopTest, SelectingMovesTheKeyAndActivationInOrder) {
  auto a = Make("a", platform::kWindowKindModule);
  auto b = Make("b", platform::kWindowKindModule);
  EXPECT_FALSE(a->IsVisible());
  EXPECT_TRUE(desktop.FrontToBack().empty()) << "windows are created hidden";

  desktop.SelectWindow(*a);
  EXPECT_EQ(TakeJournal(), (Journal{"a:activate", "a:focus"}));
  desktop.SelectWindow(*b);
  // The old window loses first the keys and then its activation before the new one gets anything.
  // The new one gets them in the opposite order, activation before keys.
  EXPECT_EQ(TakeJournal(), (Journal{"a:unfocus", "a:deactivate", "b:activate", "b:focus"}));
  EXPECT_EQ(desktop.FrontToBack(), (Order{b.get(), a.get()}));
  EXPECT_EQ(desktop.KeyWindow(), b.get());

  desktop.SelectWindow(*b);
  EXPECT_TRUE(TakeJournal().empty()) << "selecting the key window again changes nothing";
}

TEST_F(HeadlessDesktopTest, AuxiliaryWindowFloatsInFrontWithoutTakingTheKeys) {
  auto tool = Make("tool", platform::kWindowKindAuxiliary, 8);
  auto doc = Make("doc", platform::kWindowKindModule, 8);
  desktop.SelectWindow(*tool);
  desktop.SelectWindow(*doc);
  // The tool is activated but gets no focus, and selecting the document sends it no deactivate.
  EXPECT_EQ(TakeJournal(), (Journal{"tool:activate", "doc:activate", "doc:focus"}));
  EXPECT_EQ(desktop.FrontToBack(), (Order{tool.get(), doc.get()})) << "the tool floats above the document";
  EXPECT_EQ(desktop.KeyWindow(), doc.get());

  // Moves the keys alone, so from here on the key window and the active window are two different
  // ones.
  desktop.MakeKey(*tool);
  EXPECT_EQ(TakeJournal(), (Journal{"doc:unfocus", "tool:focus"})) << "the document stays the active window";
  EXPECT_EQ(desktop.ActiveWindow(), doc.get());
}

TEST_F(HeadlessDesktopTest, ShowingPutsAWindowBehindTheFrontWindowOfItsKind) {
  auto first = Make("first", platform::kWindowKindModule);
  auto second = Make("second", platform::kWindowKindModule);
  auto shown = Make("shown", platform::kWindowKindModule);
  auto dialog = Make("dialog", platform::kWindowKindDialog);
  // Selecting second and then first stacks them as first, second. The shown window then has to
  // land between the two, which neither plain front nor plain back would give.
  desktop.SelectWindow(*second);
  desktop.SelectWindow(*first);
  // Drops the events of the setup, so that the empty journal below speaks for the two ShowWindow
  // calls alone.
  TakeJournal();

  desktop.ShowWindow(*shown);
  EXPECT_EQ(desktop.FrontToBack(), (Order{first.get(), shown.get(), second.get()}));
  desktop.ShowWindow(*dialog);
  EXPECT_EQ(desktop.FrontToBack(), (Order{dialog.get(), first.get(), shown.get(), second.get()}))
      << "no window of its kind: in front";
  EXPECT_TRUE(TakeJournal().empty()) << "showing makes nothing key";
  EXPECT_EQ(desktop.KeyWindow(), first.get());
}

TEST_F(HeadlessDesktopTest, HidingOrClosingTheKeyWindowPassesTheKeysToTheFrontWindow) {
  auto back = Make("back", platform::kWindowKindModule);
  auto tool = Make("tool", platform::kWindowKindAuxiliary);
  auto front = Make("front", platform::kWindowKindModule);
  desktop.SelectWindow(*back);
  desktop.SelectWindow(*tool);
  desktop.SelectWindow(*front);
  TakeJournal();

  // The order here is tool, front, back. With front gone the tool is foremost, but being auxiliary
  // it is skipped and back gets the keys.
  desktop.HideWindow(*front);
  EXPECT_EQ(TakeJournal(), (Journal{"front:unfocus", "front:deactivate", "back:activate", "back:focus"}))
      << "the floating tool window is passed over";
  EXPECT_EQ(desktop.FrontToBack(), (Order{tool.get(), back.get()}));
  // Hiding a window that is already hidden sends no events.
  desktop.HideWindow(*front);
  EXPECT_TRUE(TakeJournal().empty());

  back.reset();
  EXPECT_TRUE(TakeJournal().empty()) << "a destroyed window hears nothing and nobody else can take the keys";
  // The tool is still visible, yet it does not inherit the keys, so there is no key window at all.
  EXPECT_EQ(desktop.KeyWindow(), nullptr);
  EXPECT_EQ(desktop.FrontToBack(), (Order{tool.get()}));
  // AllWindows counts hidden windows too: the tool and the hidden front remain, while FrontToBack
  // lists just the tool.
  EXPECT_EQ(desktop.AllWindows().size(), 2u);
}

TEST_F(HeadlessDesktopTest, WindowAtFindsTheFrontWindowUnderThePoint) {
  auto under = Make("under", platform::kWindowKindModule);
  auto over = Make("over", platform::kWindowKindModule);
  // Rectangles are left, top, right, bottom. The two windows share the square from 100 to 200, so
  // (150, 150) lies in both and the stacking order decides.
  under->SetContentRect({0, 0, 200, 200});
  over->SetContentRect({100, 100, 300, 300});
  desktop.SelectWindow(*under);
  desktop.SelectWindow(*over);
  EXPECT_EQ(desktop.WindowAt({150, 150}), over.get());
  EXPECT_EQ(desktop.WindowAt({50, 50}), under.get());
  EXPECT_EQ(desktop.WindowAt({300, 300}), nullptr) << "right and bottom edges lie outside";
  // A hidden window is no longer found, so the same point now reaches the one below.
  desktop.HideWindow(*over);
  EXPECT_EQ(desktop.WindowAt({150, 150}), under.get());
}

TEST_F(HeadlessDesktopTest, WindowRecordsPlacesDrawingAndSizeDrags) {
  auto window = Make("w", platform::kWindowKindModule, 6);
  EXPECT_EQ(window->ContentRect(), platform::kDefaultContentRect);
  EXPECT_EQ(window->Title(), "w");
  window->SetContentRect({10, 50, 110, 150});
  // The frame adds the title bar above the content, and the other three edges coincide.
  EXPECT_EQ(window->FrameRect(), (Rect{10, 50 - HeadlessWindow::kTitleBarHeight, 110, 150}));
  window->SetContentRect({10, 50, 110, 150});
  EXPECT_EQ(TakeJournal(), (Journal{"w:place"})) << "setting the same rectangle is no move";

  // The desktop creates HeadlessWindow objects, which this unchecked cast relies on. It gives
  // access to the calls that play the user or read the records.
  auto& headless = static_cast<HeadlessWindow&>(*window);
  // The listener raises the width of 50 to 200 and leaves the height of 300. With the top left
  // corner fixed at (10, 50), that puts the right edge at 210 and the bottom at 350.
  headless.DragSize({50, 300});
  EXPECT_EQ(window->ContentRect(), (Rect{10, 50, 210, 350})) << "the listener's answer is taken";

  // This rectangle has no width, so it covers nothing and must not count as invalid.
  window->InvalRect({0, 0, 0, 10});
  window->UpdateNow();
  EXPECT_EQ(TakeJournal(), (Journal{"w:place"})) << "the drag moved it; nothing invalid, so no update";
  window->InvalRect({0, 0, 5, 5});
  EXPECT_EQ(headless.InvalidRects(), (std::vector<Rect>{{0, 0, 5, 5}}));
  // Sends the update event and clears the invalid rectangles, so a second call would have nothing
  // left to report.
  window->UpdateNow();
  EXPECT_EQ(TakeJournal(), (Journal{"w:update"}));
  EXPECT_TRUE(headless.InvalidRects().empty());

  const platform::WindowStyle borderless(5);
  NativeWindowSpec desc;
  desc.style = borderless;
  // Declared before the window that reports to it, so it is destroyed after that window.
  JournalListener quiet("q", journal);
  auto untitled = desktop.CreateWindow(desc, window.get(), quiet);
  // This style has no title bar, so frame and content are the same rectangle.
  EXPECT_EQ(untitled->FrameRect(), untitled->ContentRect());
  EXPECT_EQ(static_cast<HeadlessWindow&>(*untitled).Parent(), window.get());
}

}  // namespace

}  // namespace desktop_headless_test
