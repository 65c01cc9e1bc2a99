// The key state: what it records of a key event, and the delivery of a key
// press as "LKeyboard_Down" and, when a receiver lets it through,
// "LKeyboard_Char".
#include "ui/panes/key_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace key_state_test {

namespace {

platform::KeyEvent Key(std::string characters, uint32_t modifiers = 0, uint16_t code = 0) {
  platform::KeyEvent event;
  event.characters = characters;
  event.characters_ignoring_modifiers = characters;
  event.modifiers = modifiers;
  event.key_code = code;
  return event;
}

TEST(KeyState, RecordsTheFirstCharacterCodePointAndNavigation) {
  struct Case {
    const char* what;
    platform::KeyEvent event;
    uint8_t character;
    char32_t unicode;
    LKeyNavigation navigation;
  };
  Case cases[] = {
      {"plain letter", Key("a"), 'a', U'a', LKeyNavigation::kNone},
      {"back-tab with Shift reads as Tab", Key("\x19", platform::kEventShift), 9, 0x19,
       LKeyNavigation::kNone},
      {"back-tab without Shift stays", Key("\x19"), 0x19, 0x19, LKeyNavigation::kNone},
      {"a dead key gives nothing", Key(""), 0, 0, LKeyNavigation::kNone},
      {"first byte and code point of a UTF-8 letter", Key("\xC3\xA9"), 0xC3, 0xE9,
       LKeyNavigation::kNone},
      {"up arrow", Key("\xEF\x9C\x80"), 0xEF, platform::kUpArrowChar, LKeyNavigation::kUp},
      {"left arrow", Key("\xEF\x9C\x82"), 0xEF, platform::kLeftArrowChar, LKeyNavigation::kLeft},
      {"Return", Key("\r"), 13, 13, LKeyNavigation::kEnter},
      {"Enter", Key("\x03"), 3, 3, LKeyNavigation::kEnter},
  };
  LKeyState keys;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    keys.SetPassThrough(false);
    keys.Update(std::move(c.event));
    EXPECT_EQ(keys.Character(), c.character);
    EXPECT_EQ(keys.UnicodeChar(), c.unicode);
    EXPECT_EQ(keys.Navigation(), c.navigation);
    EXPECT_TRUE(keys.PassThrough());
  }
}

// Sees the keyboard messages; clears the pass-through flag on Down when told.
class Receiver : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    auto* keys = static_cast<LKeyState*>(in.Origin());
    seen.push_back(std::string(in.Id()) + (keys->PassThrough() ? " 1" : " 0"));
    if (in.Is(LKeyboard_Down) && take_as_character) keys->SetPassThrough(false);
    if (in.Is(LKeyboard_Down) && nested) {
      nested = false;
      nested_delivered = keys->DeliverKeyDown(Key("x"), nested_receiver ? nested_receiver : this, nested_source);
    }
    return LMessage::Empty();
  }
  std::vector<std::string> seen;
  bool take_as_character = false;
  bool nested = false;
  bool nested_delivered = true;
  LHandler* nested_receiver = nullptr;
  const void* nested_source = nullptr;
};

TEST(KeyState, CharFollowsDownOnlyWhenAReceiverLetTheKeyThrough) {
  LKeyState keys;
  Receiver receiver;
  EXPECT_TRUE(keys.DeliverKeyDown(Key("a"), &receiver));
  EXPECT_EQ(receiver.seen, (std::vector<std::string>{"LKeyboard_Down 1"}));

  receiver.seen.clear();
  receiver.take_as_character = true;
  keys.DeliverKeyDown(Key("a"), &receiver);
  // The flag reads 1 again when the character arrives.
  EXPECT_EQ(receiver.seen, (std::vector<std::string>{"LKeyboard_Down 1", "LKeyboard_Char 1"}));
  EXPECT_TRUE(keys.PassThrough());

  receiver.seen.clear();
  keys.DeliverKeyUp(Key("a"), &receiver);
  EXPECT_EQ(receiver.seen, (std::vector<std::string>{"LKeyboard_Up 1"}));
}

TEST(KeyState, PressFromTheSameWindowDuringItsDeliveryIsDroppedButAnotherWindowsGoesThrough) {
  const int window = 0;
  const int dialog = 0;
  {
    LKeyState keys;
    Receiver receiver;
    receiver.nested = true;
    receiver.nested_source = &window;
    keys.DeliverKeyDown(Key("a"), &receiver, &window);
    EXPECT_FALSE(receiver.nested_delivered);
    EXPECT_EQ(keys.Character(), 'a');
    EXPECT_EQ(receiver.seen.size(), 1u);
  }
  {
    // Return in a window opens a modal dialog from inside its delivery: the
    // dialog's keys reach its field, and the outer press reads as before.
    LKeyState keys;
    Receiver receiver;
    Receiver field;
    field.take_as_character = true;
    receiver.nested = true;
    receiver.nested_receiver = &field;
    receiver.nested_source = &dialog;
    keys.DeliverKeyDown(Key("a"), &receiver, &window);
    EXPECT_TRUE(receiver.nested_delivered);
    EXPECT_EQ(field.seen, (std::vector<std::string>{"LKeyboard_Down 1", "LKeyboard_Char 1"}));
    EXPECT_EQ(receiver.seen, (std::vector<std::string>{"LKeyboard_Down 1"})) << "the outer key was no character";
    EXPECT_EQ(keys.Character(), 'a');
  }
}

TEST(KeyState, FirstStateMadeIsTheInstance) {
  {
    LKeyState first;
    LKeyState second;
    EXPECT_EQ(LKeyState::Instance(), &first);
  }
  EXPECT_EQ(LKeyState::Instance(), nullptr);
}

}  // namespace

}  // namespace key_state_test
