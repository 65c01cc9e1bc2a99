// The menu-key registry: cleaning the table, applying it to a bar (fixed
// keys, shared commands, contested keys), assign mode through the ready pass
// and a choice, and a round trip through the preference store.
#include "ui/menus/menu_key_reg.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "foundation/prefs/pref_node.h"
#include "foundation/runtime/mouse_state.h"
#include "tests/support/pref_support.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace menu_key_reg_test {

namespace {

using Row = std::tuple<std::string, std::string, std::string>;  // cmd, text, key

std::vector<Row> Rows(const CMenuKeyReg& reg) {
  std::vector<Row> rows;
  for (uint32_t r = 0; r < reg.RowCount(); ++r)
    rows.emplace_back(reg.Cell(r, "cmd").ToString(), reg.Cell(r, "text").ToString(),
                      reg.Cell(r, "key").ToString());
  return rows;
}

void Fill(CMenuKeyReg& reg, const std::vector<Row>& rows) {
  for (const auto& [cmd, text, key] : rows) reg.AddRow(cmd, text, key);
}

// Forwards every message to the registry first, as the application does.
class Owner : public LHandler {
 public:
  explicit Owner(LHandler* parent) : LHandler(parent) {}
  LMessage Handle(const LMessage& in) override {
    if (reg && reg->HandleMenuMsg(in)) return LMessage::Empty();
    return LHandler::Handle(in);
  }
  CMenuKeyReg* reg = nullptr;
};

// A main bar: Undo "Z" and Copy "C" from the resource (fixed), Mode A and
// Mode B sharing one command, Blackout and Save without keys.
class MenuKeyRegTest : public ::testing::Test {
 protected:
  MenuKeyRegTest() {
    auto edit = std::make_unique<LMenu>(&bar, "Edit");
    undo = Add(*edit, "Undo", "CUndo", "Z");
    copy = Add(*edit, "Copy", "CCopy", "C");
    mode_a = Add(*edit, "A", "CMode", "");
    mode_b = Add(*edit, "B", "CMode", "");
    blackout = Add(*edit, "Blackout", "CBlk", "");
    save = Add(*edit, "Save", "CSave", "");
    bar.AddMenu(std::move(edit));
    owner.reg = &reg;
  }
  ~MenuKeyRegTest() override { LMenuBar::SetCommandTarget(nullptr); }

  static LMenuItem* Add(LMenu& menu, const char* title, const char* command, const char* key) {
    LMenuItem* item = menu.AddItem(std::make_unique<LMenuItem>(&menu, title, command));
    item->SetKey(key, true);
    return item;
  }

  LHandler root;
  LMenuBar bar{&root};
  Owner owner{&root};
  CMenuKeyReg reg{&owner};
  LMenuItem* undo = nullptr;
  LMenuItem* copy = nullptr;
  LMenuItem* mode_a = nullptr;
  LMenuItem* mode_b = nullptr;
  LMenuItem* blackout = nullptr;
  LMenuItem* save = nullptr;
};

TEST_F(MenuKeyRegTest, CleaningDropsStaleDuplicatesAndLoneKeylessRowsButKeepsSharedOnes) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<Row> kept;
  };
  const std::vector<Case> cases = {
      {"stale duplicate", {{"CBlk", "Blackout", "oK"}, {"CBlk", "Blackout", "oB"}}, {{"CBlk", "Blackout", "oB"}}},
      {"shared row without key",
       {{"CMode", "B", "oM"}, {"CMode", "A", ""}},
       {{"CMode", "B", "oM"}, {"CMode", "A", ""}}},
      {"lone row without key", {{"CBlk", "Blackout", ""}, {"CSave", "Save", "oS"}}, {{"CSave", "Save", "oS"}}},
      {"row without command", {{"", "X", "oX"}}, {}},
      {"duplicate of a shared row",
       {{"CMode", "A", "oA"}, {"CMode", "B", "oM"}, {"CMode", "A", "oN"}},
       {{"CMode", "B", "oM"}, {"CMode", "A", "oN"}}},
      // Removing the stale row moves the later rows down by one: the kept
      // row is judged at its new index, not the keyless shared row that
      // moves into its old one.
      {"row after a removed duplicate",
       {{"CMode", "A", "oA"}, {"CBlk", "Blackout", ""}, {"CBlk", "Blackout", "oB"}, {"CMode", "B", ""}},
       {{"CMode", "A", "oA"}, {"CBlk", "Blackout", "oB"}, {"CMode", "B", ""}}},
  };
  for (const Case& c : cases) {
    CMenuKeyReg fresh(&owner);
    Fill(fresh, c.rows);
    fresh.Clean();
    EXPECT_EQ(Rows(fresh), c.kept) << c.what;
  }
}

TEST_F(MenuKeyRegTest, ApplyingGivesEachItemItsRowAndTheNewerRowAContestedKey) {
  Fill(reg, {
                {"CUndo", "Undo", "oU"},       // fixed: never overridden
                {"CMode", "A", "oA"},          // shared command, matched by title
                {"CMode", "B", "oB"},
                {"CBlk", "Blackout", "oK"},    // older claim on oK
                {"CSave", "Save", "oK"},       // newer claim on oK
            });
  reg.ApplyTo(bar);
  EXPECT_EQ(undo->KeyText().View(), "Z");
  EXPECT_TRUE(undo->IsKeyFixed());
  EXPECT_EQ(mode_a->KeyText().View(), "oA");
  EXPECT_EQ(mode_b->KeyText().View(), "oB");
  EXPECT_EQ(save->KeyText().View(), "oK");
  EXPECT_FALSE(save->IsKeyFixed());
  EXPECT_TRUE(blackout->KeyText().IsEmpty());
  EXPECT_TRUE(reg.Cell(3, "key").IsEmpty());  // cleared in the record too

  reg.Clean();  // the older row's claim disappears
  EXPECT_EQ(reg.RowCount(), 4u);
  for (const auto& [cmd, text, key] : Rows(reg)) EXPECT_NE(cmd, "CBlk");

  // Removing a row clears the key it gave.
  CMenuKeyReg empty(&owner);
  empty.ApplyTo(bar);
  EXPECT_TRUE(save->KeyText().IsEmpty());
  EXPECT_EQ(undo->KeyText().View(), "Z");
}

TEST_F(MenuKeyRegTest, AChoiceInAssignModeTakesTheAskedKeyButNeverAFixedOne) {
  std::vector<uint32_t> shown;
  std::vector<std::string> answers = {"C", "oK"};  // Copy's fixed key first
  int asked = 0;
  reg.SetMessageShower([&](uint32_t message) { shown.push_back(message); });
  reg.SetKeyAsker([&](LMenuItem&, LStr& key) {
    key = LStr(answers[static_cast<size_t>(asked++)]);
    return true;
  });

  reg.BeginAssign();
  EXPECT_EQ(LMenuBar::CommandTarget(), &owner);
  RunMenuReadyPass(&owner);  // every item enabled, capturing
  EXPECT_TRUE(reg.IsCapturing());
  EXPECT_TRUE(blackout->IsEnabled());
  EXPECT_EQ(bar.PerformCommand("CBlk"), nullptr);  // the choice goes to the registry
  EXPECT_FALSE(reg.IsArmed());
  EXPECT_EQ(LMenuBar::CommandTarget(), nullptr);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(shown, std::vector<uint32_t>{CMenuKeyReg::kKeyTakenByFixed});
  EXPECT_EQ(blackout->KeyText().View(), "oK");
  EXPECT_EQ(Rows(reg), (std::vector<Row>{{"CBlk", "Blackout", "oK"}}));

  // Assigning the same key to another command takes it from the older row.
  answers = {"oK"};
  asked = 0;
  reg.Assign(*save);
  EXPECT_EQ(save->KeyText().View(), "oK");
  EXPECT_TRUE(blackout->KeyText().IsEmpty());
  reg.Clean();
  EXPECT_EQ(Rows(reg), (std::vector<Row>{{"CSave", "Save", "oK"}}));

  // An item with a resource key: the message, and nothing asked.
  shown.clear();
  asked = 0;
  reg.Assign(*undo);
  EXPECT_EQ(shown, std::vector<uint32_t>{CMenuKeyReg::kItemKeyFixed});
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(undo->KeyText().View(), "Z");
}

TEST_F(MenuKeyRegTest, AssignModeEndsAtTheNextReadyPassWithoutAChoice) {
  reg.BeginAssign();
  RunMenuReadyPass(&owner);
  EXPECT_TRUE(reg.IsCapturing());
  RunMenuReadyPass(&owner);
  EXPECT_FALSE(reg.IsArmed());
  EXPECT_FALSE(reg.IsCapturing());
  EXPECT_EQ(LMenuBar::CommandTarget(), nullptr);
}

TEST_F(MenuKeyRegTest, SavedShortcutsApplyAgainAfterTheStoreIsReopened) {
  Fill(reg, {{"CMode", "B", "oB"}, {"CMode", "A", ""}, {"CSave", "Save", "cnS"}});
  std::vector<uint8_t> bytes;
  {
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    reg.Save(store);
    ASSERT_EQ(store.Close(), 0u);
  }
  LVectorStrm stream(bytes, 0);
  LPrefStore store(stream);
  EXPECT_EQ(Children(store), std::vector<std::string>{"menukey"});
  CMenuKeyReg reopened(&owner);
  reopened.Load(store);
  EXPECT_EQ(Rows(reopened), Rows(reg));
  EXPECT_EQ(mode_b->KeyText().View(), "oB");
  EXPECT_TRUE(mode_a->KeyText().IsEmpty());
  EXPECT_EQ(save->KeyText().View(), "cnS");
  EXPECT_EQ(undo->KeyText().View(), "Z");
}

TEST(MenuKeyForDialog, TakesPrintableKeysInBothFormsAndLeavesTheRestToTheDialog) {
  struct Case {
    uint32_t character;
    uint32_t modifiers;
    bool taken;
    const char* text;
    const char* display;
  };
  const Case cases[] = {
      {'k', kModifierCommand | kModifierShift, true, "sK", "Ctrl+Shift+K"},
      {'k', kModifierControl, true, "cnK", "Meta+K"},
      {' ', kModifierCommand, true, " ", "Ctrl+Space"},
      {'~', kModifierCommand | kModifierOption, true, "o~", "Ctrl+Alt+~"},
      {'1', kModifierCommand | kModifierShift, true, "1", "Ctrl+1"},  // Shift only with a letter
      {'\r', 0, false, "", ""},
      {0x1B, 0, false, "", ""},
      {0x7F, kModifierCommand, false, "", ""},
      {0xE9, kModifierCommand, false, "", ""},
  };
  for (const Case& c : cases) {
    LStr text, display;
    EXPECT_EQ(MenuKeyForDialog(c.character, c.modifiers, text, display), c.taken) << c.character;
    EXPECT_EQ(text.View(), c.text) << c.character;
    EXPECT_EQ(display.View(), c.display) << c.character;
  }
}

}  // namespace

}  // namespace menu_key_reg_test
