// The sound input chooser: the capture devices the platform lists, the data
// sources of the one selected, and the choice it answers.
#include "cuesheet/timecode/sound_in_sel_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/layout_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sound_in_sel_dialog_test {

namespace {

using Items = std::vector<std::string>;

Items ItemsOf(LPopupList& popup) {
  Items items;
  for (int32_t i = 0; i < popup.CountItems(); ++i) items.emplace_back(popup.GetItemText(i).View());
  return items;
}

// The first entry is listed by its description; the second has none and is listed by its device
// name instead. Tests rely on the order, since the first device is the fallback.
const std::vector<platform::AudioInputDevice> kDevices = {
    {"hw:CARD=PCH,DEV=0", "Built-in Audio", {"Mic", "Line"}},
    {"hw:CARD=USB,DEV=0", "", {}},  // no data sources, no description
};

class SoundInSelDialog : public window_support::WindowTest {
 protected:
  void SetUp() override { layout_support::UseAppResources(); }
  // Each dialog takes a pointer to this owner. The dialogs are locals of the tests, so they are
  // gone before the fixture and its owner are.
  window_support::WindowOwner owner;
};

// Device and source fall back separately. With "gone" and "Line" the device becomes the first one,
// but "Line" is still looked up by name among its sources and found, so the answer is "Line" and
// not "Mic".
TEST_F(SoundInSelDialog, SelectsByNameAndListsOnlyTheChosenDevicesSources) {
  const struct {
    const char* what;
    platform::AudioInputChoice preset;
    Items sources;
    bool sources_enabled;
    platform::AudioInputChoice answer;
  } kCases[] = {
      {"device and source by name", {"hw:CARD=PCH,DEV=0", "Line"}, {"Mic", "Line"}, true, {"hw:CARD=PCH,DEV=0", "Line"}},
      {"a source not there: the first", {"hw:CARD=PCH,DEV=0", "Aux"}, {"Mic", "Line"}, true, {"hw:CARD=PCH,DEV=0", "Mic"}},
      {"a device without sources: an empty pop-up", {"hw:CARD=USB,DEV=0", "Line"}, {}, false, {"hw:CARD=USB,DEV=0", ""}},
      {"a device not there: the first", {"gone", "Line"}, {"Mic", "Line"}, true, {"hw:CARD=PCH,DEV=0", "Line"}},
  };
  for (const auto& row : kCases) {
    // A new dialog for each row, so no selection carries over from the row before.
    CSoundInSelDialog dialog(&owner, nullptr, kDevices);
    // Checked before SetChoice: the constructor alone has to fill the device list.
    EXPECT_EQ(ItemsOf(dialog.DevicePopup()), (Items{"Built-in Audio", "hw:CARD=USB,DEV=0"})) << row.what;
    dialog.SetChoice(row.preset);
    EXPECT_EQ(ItemsOf(dialog.SourcePopup()), row.sources) << row.what;
    EXPECT_EQ(dialog.SourcePopup().IsEnabled(), row.sources_enabled) << row.what;
    EXPECT_EQ(dialog.GetChoice().device, row.answer.device) << row.what;
    EXPECT_EQ(dialog.GetChoice().source, row.answer.source) << row.what;
  }
}

TEST_F(SoundInSelDialog, ChoosingAnotherDeviceRefillsTheSources) {
  CSoundInSelDialog dialog(&owner, nullptr, kDevices);
  EXPECT_EQ(ItemsOf(dialog.SourcePopup()), (Items{"Mic", "Line"})) << "the first device is selected at first";
  dialog.DevicePopup().Select(1);
  // The test sends the change message itself, after Select, so that the dialog finds the new
  // selection in place when it handles it.
  LMessage(LPopupList_Changed, &dialog.DevicePopup(), &dialog).Send();
  EXPECT_EQ(ItemsOf(dialog.SourcePopup()), Items{});
  EXPECT_EQ(dialog.GetChoice().device, "hw:CARD=USB,DEV=0");
  dialog.DevicePopup().Select(0);
  LMessage(LPopupList_Changed, &dialog.DevicePopup(), &dialog).Send();
  EXPECT_EQ(ItemsOf(dialog.SourcePopup()), (Items{"Mic", "Line"}));
  // Nothing was picked in the refilled list, so the answer is its first source.
  EXPECT_EQ(dialog.GetChoice().source, "Mic");
}

TEST_F(SoundInSelDialog, WithoutADeviceBothPopupsAreEmptyAndTheChoiceIsTheDefault) {
  CSoundInSelDialog dialog(&owner, nullptr, {});
  // The preset names a device that the empty list cannot hold. The answer must come back empty
  // rather than repeat the preset.
  dialog.SetChoice({"hw:CARD=PCH,DEV=0", "Line"});
  EXPECT_EQ(dialog.DevicePopup().CountItems(), 0);
  EXPECT_FALSE(dialog.DevicePopup().IsEnabled());
  EXPECT_EQ(dialog.SourcePopup().CountItems(), 0);
  EXPECT_EQ(dialog.GetChoice().device, "");
  EXPECT_EQ(dialog.GetChoice().source, "");
  EXPECT_TRUE(dialog.Note().IsVisible()) << "the dialog says why it is empty";
  EXPECT_FALSE(dialog.Note().Text().empty());
  // The counterpart: with devices to list, the note stays hidden.
  CSoundInSelDialog with_devices(&owner, nullptr, kDevices);
  EXPECT_FALSE(with_devices.Note().IsVisible());
}

}  // namespace
}  // namespace sound_in_sel_dialog_test
