// Drags on Qt windows: QDrag::exec does nothing offscreen, so a drag source
// is checked by the mime data it builds and targets are fed synthetic drag
// events.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/four_cc.h"
#include "foundation/runtime/pasteboard.h"
#include "platform/qt/desktop_qt.h"
#include "platform/qt/drag_drop_qt.h"
#include "tests/support/rec_support.h"
#include "tests/support/offscreen/drag_events.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/dnd/rec_list_edit.h"
#include "ui/frames/frame.h"
#include "ui/lists/list_pane.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace drag_drop_offscreen_test {

namespace {

using namespace rec_test;

// Stands in for the window's owner: it logs each message and accepts a drag by setting the copy
// effect when the pane reports that one has entered.
class Owner : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    ids.emplace_back(in.Id());
    // The underscore matters: the prefix matches LDrop_EnterWin but not LDropPane_Enter, which is
    // answered here instead of by the base.
    if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
    if (in.Is(LDropPane_Enter)) static_cast<LDropPane*>(in.Origin())->SetDropEffect(kDropCopy);
    return LMessage::Empty();
  }
  std::vector<std::string> ids;
};

// Logs a message before handling it, so the list keeps the order of arrival even if the handling
// sends further messages.
class LoggingDropPane : public LDropPane {
 public:
  using LDropPane::LDropPane;
  LMessage Handle(const LMessage& in) override {
    ids.emplace_back(in.Id());
    return LDropPane::Handle(in);
  }
  std::vector<std::string> ids;
};

QWidget* WidgetOf(const LFrame& frame) {
  // The cast holds only while the window runs on the Qt platform, as it does in these tests.
  return static_cast<platform::qt::QtWindow*>(frame.Window()->Native())->Widget();
}


TEST(DragDropQt, SyntheticDragEventsDeliverTheDropMessagesInOrder) {
  Owner owner;
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetBounds({100, 100, 400, 300});
  window.SelectWindow();
  {
    // The inner scope ends the pane before the window that is its parent.
    LoggingDropPane pane(&window, &window, 1);
    pane.SetFrame({0, 0, 200, 150});
    QMimeData mime;
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    mime.setData("application/x-quorvane-CSOP", QByteArray("\0\0\0\0", 4));
    drag_events::DragOnto(WidgetOf(window), {20, 20}, mime, Qt::CopyAction | Qt::MoveAction);

    // The window's message comes from the owner's log and the rest from the pane's, so
    // LDrop_EnterWin stands first by construction; only the order among the pane's own messages is
    // really tested.
    std::vector<std::string> protocol;
    for (const std::string& id : owner.ids) {
      if (id == "LDrop_EnterWin") protocol.push_back(id);
    }
    for (const std::string& id : pane.ids) protocol.push_back(id);
    // Sense and Drag come twice but Enter once, because the drag is already over the pane the
    // second time.
    EXPECT_EQ(protocol, (std::vector<std::string>{"LDrop_EnterWin", "LDrop_Sense", "LDrop_Enter", "LDrop_Drag",
                                                  "LDrop_Sense", "LDrop_Drag", "LDrop_Drop"}));
    EXPECT_EQ(owner.ids.back(), "LDropPane_Drop");
  }
}

TEST(DragDropQt, DragOfOneNamelessItemCarriesItsBytesUnderItsCode) {
  LHandle<LScrapData> scrap(new LScrapData);
  const uint8_t bytes[] = {0xCA, 0xFE, 0x00, 0x01};
  ASSERT_TRUE(AddScrapItem(*scrap, "", FourCC("CSOP"), bytes, 0));
  platform::DragContent content;
  content.local_only = WriteScrapItems(*scrap, content.data);
  const auto mime = platform::qt::MakeDragMimeData(content);
  // The item has no name, so the format ends in its four-letter code.
  EXPECT_EQ(mime->formats(), QStringList{"application/x-quorvane-CSOP"});
  const QByteArray data = mime->data("application/x-quorvane-CSOP");
  // Both numbers are 32 bits with the high byte first, so the four data bytes travel as twelve.
  const std::vector<uint8_t> expected{
      0x00, 0x00, 0x00, 0x01,  // one item
      0x00, 0x00, 0x00, 0x04,  // of four bytes
      0xCA, 0xFE, 0x00, 0x01,
  };
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected);
}

// A list of the kids of a record that takes drops of them.
class KidsList : public LListPane {
 public:
  KidsList(LFrame& frame, LRecRef record) : LListPane(&frame, &frame, LListSelTracker::kModeMultiple), m_record(record) {}

  LMessage Handle(const LMessage& in) override {
    // Messages about destruction go straight to the base, so no drag tracking runs while the list
    // is being taken down.
    if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return LListPane::Handle(in);
    uint32_t index = 0;
    // A positive result is the number of records dropped, and only then is the index read. Zero
    // means the message was not used and goes on to the base; other results consume it.
    const int32_t result = TrackRecListDragDrop(&host, m_record, kKids, Selection(), kRows, kType, helper, in,
                                                &index, 0);
    if (result > 0) drops.push_back({result, index});
    if (in.Is(LDrop_Enter)) codes.push_back(CListDragDropHelper::kEntered);
    return result == 0 ? LListPane::Handle(in) : LMessage::Empty();
  }
  void DrawCell(LDrawContext&, CLPoint, const CLRect&) override {}

  struct Drop {
    int32_t count;
    uint32_t index;
  };
  // Source and target share this one flavor, so the payload built from it is the kind the target
  // looks for.
  static inline const LScrapFlavor kType{LStr(), FourCC("QNOD")};
  UndoHost host;
  CListDragDropHelper helper{this, kRows, 0};
  std::vector<Drop> drops;
  std::vector<int32_t> codes;

 private:
  LRecRef m_record;
};

// Builds a root record whose kids carry the given numbers, inserted at rising positions so that
// they keep the order of the list.
LRecPtr Kids(std::initializer_list<int32_t> numbers) {
  LRecPtr root = NewNode();
  uint32_t at = 0;
  for (const int32_t number : numbers) {
    LRecPtr kid = NewNode();
    kid->SetSlotRaw(kNum, static_cast<uint32_t>(number));
    LRecRef(root.get()).InsertItem(nullptr, kKids, at++, std::move(kid));
  }
  return root;
}

TEST(DragDropQt, DropFromAnotherListArrivesAtTheGapUnderThePointer) {
  Owner owner;
  LRecPtr source_doc = Kids({10, 11, 12});
  LRecPtr target_doc = Kids({0, 1, 2, 3, 4});
  LFrame source_window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  LFrame target_window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  target_window.SetBounds({400, 100, 700, 300});
  target_window.SelectWindow();
  {
    // Both lists live in this scope and end before the windows and records they were given.
    KidsList source(source_window, source_doc.get());
    KidsList target(target_window, target_doc.get());
    target.SetFrame({0, 0, 100, 100});
    // Rows ten pixels high put the gaps at 0, 10, 20 and so on, so the gap before row 3 lies at
    // 30.
    target.SetCellSize(100, 10);
    target.InsertColumns(0, 1);
    target.InsertRows(0, 5);

    // The source side: rows 0 and 2 of the source list, as its drag carries them.
    CLRegion selection = CLRegion::Create({0, 0, 1, 1});
    // Rectangles exclude their right and bottom edges, so this one is row 2 alone. Row 1 stays
    // out, and the drag carries 10 and 12.
    selection.Union(CLRect{0, 2, 1, 3});
    LHandle<LScrapData> payload = CopyRecListSelection(KidsList::kType, source_doc.get(), kKids, selection, 1);
    ASSERT_TRUE(payload);
    platform::DragContent content;
    WriteScrapItems(*payload, content.data);
    const auto mime = platform::qt::MakeDragMimeData(content);

    // Between rows 2 and 3 of the target (y 28 is nearest the gap at 30).
    drag_events::DragOnto(WidgetOf(target_window), {50, 28}, *mime, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    ASSERT_EQ(target.drops.size(), 1u) << "drop code 6 reached the owner";
    EXPECT_EQ(target.drops[0].count, 2);
    EXPECT_EQ(target.drops[0].index, 3u);
    std::vector<int32_t> numbers;
    for (uint32_t n = 0; n < target_doc->ItemCount(kKids); ++n) {
      numbers.push_back(static_cast<int32_t>(target_doc->Item(kKids, n)->Slot(kNum)));
    }
    // The pair goes in at index 3 in its source order, pushing 3 and 4 back to indexes 5 and 6.
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2, 10, 12, 3, 4}));
    EXPECT_EQ(source_doc->ItemCount(kKids), 3u) << "a drag from another list is copied";
  }
}

}  // namespace

}  // namespace drag_drop_offscreen_test
