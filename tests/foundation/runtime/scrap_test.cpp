/*
 * Drives LScrap on a clipboard in memory to show when a provider hears that it lost the scrap and
 * when the clipboard is really read. Put makes a provider the current one and writes its items to
 * the clipboard; later questions are answered from the current provider's kind or from the
 * clipboard's content. Provider logs each loss, and CountingClipboard counts its reads. Tests that
 * check the count set it to 0 after Put, so that only the reads of the question itself are
 * counted.
 */
#include "foundation/runtime/scrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/four_cc.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace scrap_test {

namespace {

using Bytes = std::vector<uint8_t>;

// A clipboard in memory that counts how often it was read.
class CountingClipboard : public platform::Clipboard {
 public:
  // Replaces the whole content and leaves the count alone, as only reads are of interest.
  void SetContent(const platform::ClipboardContent& new_content) override { content = new_content; }
  std::vector<std::string> Formats() const override {
    ++reads;
    std::vector<std::string> formats;
    for (const auto& entry : content.entries) formats.push_back(entry.first);
    return formats;
  }
  std::optional<std::vector<uint8_t>> Data(std::string_view mime_type) const override {
    ++reads;
    for (const auto& entry : content.entries) {
      if (entry.first == mime_type) return entry.second;
    }
    return std::nullopt;
  }
  std::optional<std::string> Text() const override {
    ++reads;
    return content.text;
  }

  // Public, so that a test can change the content behind LScrap's back, as another program would.
  platform::ClipboardContent content;
  // Mutable because the reading methods are const.
  mutable int reads = 0;
};

// A provider of a kind that logs what it hears.
class Provider : public LScrapProvider {
 public:
  Provider(std::string_view kind, std::vector<std::string>& log) : m_kind(kind), m_log(log) {
    // The item goes by its name, the kind, with a type code of 0.
    AddScrapItem(m_items, m_kind.View(), 0, Bytes{1, 2}, 0);
  }
  LStr ScrapKind() const override { return m_kind; }
  const SSLinkList& ScrapItems() const override { return m_items; }
  bool AcceptsClipboard(const platform::Clipboard& clipboard) const override {
    // A malformed entry counts 0 items, so it is declined just like an absent one.
    return platform::ClipboardItemCount(clipboard, m_kind.View()) > 0;
  }
  void LostScrap(LScrapProvider* next) override {
    // There is no next provider when the scrap is cleared or the LScrap object goes, hence the
    // test for null.
    m_log.push_back(m_kind.ToString() + " lost to " + (next ? next->ScrapKind().ToString() : "none"));
  }

 private:
  // Private, so a Provider cannot be a local variable or be deleted through its own type; it ends
  // when its last reference is released.
  ~Provider() override { m_items.DeleteAll(); }
  LStr m_kind;
  std::vector<std::string>& m_log;
  SSLinkList m_items;
};

TEST(Scrap, APreviousProviderIsToldOnceAndTheCurrentOneNeverForItself) {
  CountingClipboard clipboard;
  std::vector<std::string> log;
  LHandle<LScrapProvider> first(new Provider("CUES", log));
  LHandle<LScrapProvider> second(new Provider("SCNE", log));
  {
    LScrap scrap(clipboard);
    scrap.Put(first);
    scrap.Put(first);  // again: the clipboard is written again, nobody lost it
    EXPECT_TRUE(log.empty());
    // One reference is the test's handle, the other is held by scrap; the second Put must not add
    // a third.
    EXPECT_EQ(first->RefCount(), 2);
    scrap.Put(second);
    scrap.Put(second);
    EXPECT_EQ(log, (std::vector<std::string>{"CUES lost to SCNE"}));
    EXPECT_EQ(first->RefCount(), 1) << "the clipboard let go of the first provider";
    EXPECT_TRUE(scrap.HasType("SCNE"));
    EXPECT_FALSE(scrap.HasType("CUES"));
    scrap.Clear();
    // The second call finds no provider to tell, so "SCNE lost to none" appears only once in the
    // log.
    scrap.Clear();
    EXPECT_EQ(scrap.Provider(), nullptr);
    EXPECT_TRUE(scrap.HasType("SCNE")) << "clearing the provider leaves the clipboard's content";
    // Gives scrap a provider again, so that its destructor has someone to tell.
    scrap.Put(first);
  }  // the clipboard object goes: the current provider hears it
  EXPECT_EQ(log, (std::vector<std::string>{"CUES lost to SCNE", "SCNE lost to none", "CUES lost to none"}));
}

TEST(Scrap, ThePasteQuestionForTheCurrentKindDoesNotReadTheClipboard) {
  CountingClipboard clipboard;
  std::vector<std::string> log;
  LScrap scrap(clipboard);
  const LHandle<LScrapProvider> copied(new Provider("CUES", log));
  const LHandle<LScrapProvider> same_kind(new Provider("CUES", log));
  const LHandle<LScrapProvider> other_kind(new Provider("SCNE", log));
  EXPECT_FALSE(scrap.CanPaste(*same_kind));  // nothing there yet: its own test
  scrap.Put(copied);
  clipboard.reads = 0;
  // The two providers are different objects with equal kinds; comparing the kinds is enough for a
  // yes.
  EXPECT_TRUE(scrap.CanPaste(*same_kind));
  EXPECT_EQ(clipboard.reads, 0);
  EXPECT_FALSE(scrap.CanPaste(*other_kind));
  EXPECT_GT(clipboard.reads, 0) << "another kind asks the clipboard";
}

TEST(Scrap, ScrapDataIsAProviderOfItsFirstItemsType) {
  CountingClipboard clipboard;
  LScrap scrap(clipboard);
  const LHandle<LScrapData> copied(new LScrapData);
  ASSERT_TRUE(AddScrapItem(*copied, "", FourCC("ATCV"), Bytes{1}, 0));
  ASSERT_TRUE(AddScrapItem(*copied, "", FourCC("ATCV"), Bytes{2, 3}, 0));
  // The item was added without a name, so its type code, written as text, becomes the kind.
  EXPECT_EQ(copied->ScrapKind().View(), "ATCV");
  scrap.Put(copied);
  EXPECT_EQ(scrap.Count("ATCV"), 2u);
  EXPECT_EQ(scrap.Read(FourCC("ATCV"), 1), (Bytes{2, 3}));
  EXPECT_FALSE(scrap.Read("ATCV", 2));

  // Another program's content: a paste target of that kind asks the clipboard.
  scrap.Clear();
  // Clear drops only the provider. Without emptying the content by hand, the target would accept
  // the items copied above.
  clipboard.content = {};
  // Has a kind but no items: it only serves to ask whether that kind can be pasted.
  const LHandle<LScrapData> target(new LScrapData("ATCV"));
  EXPECT_FALSE(scrap.CanPaste(*target));
  // The frame is a count of 1, a length of 1 and the byte 7. Further down only the count changes
  // to 2, so the second item is missing.
  clipboard.content.entries.emplace_back("application/x-quorvane-ATCV", Bytes{0, 0, 0, 1, 0, 0, 0, 1, 7});
  EXPECT_TRUE(scrap.CanPaste(*target));
  // A malformed entry reads as nothing.
  clipboard.content.entries.back().second = Bytes{0, 0, 0, 2, 0, 0, 0, 1, 7};
  EXPECT_FALSE(scrap.CanPaste(*target));
  EXPECT_FALSE(scrap.Read("ATCV", 0));
}

TEST(Scrap, EveryItemOfAnEntryComesFromOneReadOfTheClipboard) {
  CountingClipboard clipboard;
  LScrap scrap(clipboard);
  const LHandle<LScrapData> copied(new LScrapData);
  // The empty item in second place checks that a length of 0 neither ends the list nor shifts the
  // items after it.
  const std::vector<Bytes> items = {{1}, {}, {2, 3}, {4, 5, 6}};
  for (const Bytes& item : items) ASSERT_TRUE(AddScrapItem(*copied, "", FourCC("ATCV"), item, 0));
  scrap.Put(copied);
  clipboard.reads = 0;
  platform::ClipboardEntry read = scrap.ReadEntry("ATCV");
  const platform::ClipboardEntry entry = std::move(read);  // the items stay valid
  ASSERT_EQ(entry.Count(), items.size());
  for (size_t index = 0; index < items.size(); ++index) {
    ASSERT_TRUE(entry.Item(index)) << index;
    EXPECT_EQ(Bytes(entry.Item(index)->begin(), entry.Item(index)->end()), items[index]) << index;
  }
  EXPECT_FALSE(entry.Item(items.size()));
  // Only ReadEntry went to the clipboard; Count and Item were answered from the entry it returned.
  EXPECT_EQ(clipboard.reads, 1);

  // Absent, and malformed: no items.
  EXPECT_EQ(scrap.ReadEntry("SCNE").Count(), 0u);
  // The four items before the extra byte are intact, yet none is given out: an entry is valid as a
  // whole or not at all.
  clipboard.content.entries.back().second.push_back(0);  // a byte left over
  EXPECT_EQ(scrap.ReadEntry("ATCV").Count(), 0u);
  EXPECT_FALSE(scrap.ReadEntry("ATCV").Item(0));
}

TEST(Scrap, TheFirstClipboardObjectIsTheApplicationsOne) {
  CountingClipboard clipboard;
  // Holds only while no LScrap of another test is alive; the tests here keep theirs as locals.
  EXPECT_EQ(LScrap::Current(), nullptr);
  {
    // Made first, so it stays the current one when other is made. Locals are destroyed in reverse
    // order, so app goes last, and after that there is no current object.
    LScrap app(clipboard);
    LScrap other(clipboard);
    EXPECT_EQ(LScrap::Current(), &app);
  }
  EXPECT_EQ(LScrap::Current(), nullptr);
}

}  // namespace

}  // namespace scrap_test
