// The view preferences: what a stored font reads as, which changes are
// announced, and the standard fonts following the stored choice.
#include "ui/dialogs/view_prefs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/records/param_list.h"
#include "tests/support/window_support.h"
#include "ui/draw/font.h"
#include "ui/frames/frame.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace view_prefs_test {

namespace {

// A window frame counting the announcements that reach it.
class ListeningFrame : public LFrame {
 public:
  // Every LFrame built here has a window of its own, so two of these under one owner stand for two
  // windows hearing the same announcement.
  explicit ListeningFrame(LHandler* owner) : LFrame(owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6))) {}
  LMessage Handle(const LMessage& in) override {
    // The origin must be the shared preferences object itself. The message is counted and still
    // passed on, so the frame reacts as a plain LFrame would.
    if (in.Is(CViewPrefs_Changed) && in.Origin() == &CViewPrefs::Instance()) ++changes;
    return LFrame::Handle(in);
  }
  int changes = 0;
};

class ViewPrefs : public window_support::WindowTest {
 protected:
  ViewPrefs() { RegisterParamListSchemas(); }
  // The preferences object outlives each test while the list dies with the fixture, so the store
  // is cleared here, before the members are destroyed.
  ~ViewPrefs() override { prefs.SetStore(nullptr); }

  // Stores font n's entry as given, bypassing SetFont.
  void Store(const char* n, std::optional<std::string> family, std::optional<std::string> points) {
    LRec* fonts = LParamList::OpenSublist(list.get(), nullptr, "fonts");
    LRec* entry = LParamList::OpenSublist(fonts, nullptr, n);
    // An absent optional writes no key at all, which is how the cases get an entry with only a
    // family or only a size.
    if (family) LParamList::SetString(entry, nullptr, "fam", *family);
    if (points) LParamList::SetString(entry, nullptr, "pts", *points);
  }
  // Reads the raw text from the list instead of going through GetFont, so a test sees exactly what
  // SetFont wrote.
  LStr Stored(const char* n, const char* key) {
    LStr value;
    LParamList::Find(LParamList::GetSublist(LParamList::GetSublist(list.get(), "fonts"), n), key, &value);
    return value;
  }

  CViewPrefs& prefs = CViewPrefs::Instance();
  LRecPtr list = LParamList::NewList();
  window_support::WindowOwner owner;
};

TEST_F(ViewPrefs, AStoredFontReadsAsItsFamilyAndSizeWithTwelvePointsWhenTheSizeIsMissing) {
  struct Case {
    const char* what;
    bool store;
    const char* entry;  // null: no "fonts" sublist
    std::optional<std::string> family;
    std::optional<std::string> points;
    bool found;
    float size;  // read into the record, found or not
  };
  // Font 1 is asked for in each case. An entry under "2" therefore counts as nothing stored, "1e9"
  // is held to 288, "nan" falls back to 12, and a lone size of 14.0 is read although the font is
  // not found.
  const Case cases[] = {
      {"no store", false, nullptr, {}, {}, false, -1.0f},
      {"no fonts", true, nullptr, {}, {}, false, -1.0f},
      {"another font's entry", true, "2", "DejaVu Serif", "9.0", false, -1.0f},
      {"family and size", true, "1", "DejaVu Serif", "9.5", true, 9.5f},
      {"no size", true, "1", "DejaVu Serif", {}, true, 12.0f},
      {"a size without a family", true, "1", {}, "14.0", false, 14.0f},
      {"a size past the largest", true, "1", "DejaVu Serif", "1e9", true, 288.0f},
      {"a size that is no number", true, "1", "DejaVu Serif", "nan", true, 12.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh list keeps one case's entries out of the next, so the store has to be set again each
    // time round.
    list = LParamList::NewList();
    if (c.entry) Store(c.entry, c.family, c.points);
    prefs.SetStore(c.store ? list.get() : nullptr);
    platform::PanelFont font;
    // No case stores -1, so finding it afterwards shows that GetFont left the size alone.
    font.size = -1.0f;
    EXPECT_EQ(prefs.GetFont(1, font), c.found);
    EXPECT_FLOAT_EQ(font.size, c.size);
    if (c.found) {
      EXPECT_EQ(font.family, *c.family);
    }
  }
}

TEST_F(ViewPrefs, OnlyAChangedFontIsStoredAndAnnouncedToEveryWindow) {
  ListeningFrame first(&owner);
  ListeningFrame second(&owner);
  prefs.SetFont(1, {"", "DejaVu Serif", 10.0f, false, false});
  EXPECT_EQ(first.changes, 0) << "without a store nothing happens";
  platform::PanelFont font;
  EXPECT_FALSE(prefs.GetFont(1, font));

  prefs.SetStore(list.get());
  EXPECT_EQ(first.changes, 1) << "a new store is announced";
  struct Step {
    const char* what;
    const char* family;
    float size;
    int announced;
    const char* stored_points;
  };
  // The steps build on each other, so their order matters. 10.54 is written as "10.5", equal to
  // the text already stored, and is not announced; 11.0 is written as "11". The last step changes
  // the family alone.
  const Step steps[] = {
      {"a first choice", "DejaVu Serif", 10.5f, 1, "10.5"},
      {"the same font", "DejaVu Serif", 10.5f, 0, "10.5"},
      {"a size that writes the same", "DejaVu Serif", 10.54f, 0, "10.5"},
      {"another size", "DejaVu Serif", 11.0f, 1, "11"},
      {"another family", "DejaVu Sans", 11.0f, 1, "11"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The count already includes the new store and the earlier steps, so each step is judged by
    // its difference.
    const int before = second.changes;
    prefs.SetFont(1, {"", step.family, step.size, false, false});
    EXPECT_EQ(second.changes - before, step.announced);
    EXPECT_EQ(first.changes, second.changes);
    EXPECT_EQ(Stored("1", "fam").View(), step.family);
    EXPECT_EQ(Stored("1", "pts").View(), step.stored_points);
  }
}

TEST_F(ViewPrefs, StandardFontsFollowTheStoredChoiceAndAnEmptyFamilyResetsIt) {
  prefs.SetStore(list.get());
  // Both fonts are made before any choice is stored and are asked again later, which shows that an
  // existing LFont follows the preference.
  const LFont user(platform::FontKind::kUser);
  const LFont system(platform::FontKind::kSystem);
  // The list is still empty here, so these are the defaults that the reset must bring back.
  const std::string default_family = user.FamilyName();
  const double default_points = user.PointSize();

  // Made after SetStore, so the frame misses that announcement: the 2 expected below are the
  // choice and its reset.
  ListeningFrame frame(&owner);
  prefs.SetFont(1, {"", "DejaVu Serif", 18.0f, false, false});
  EXPECT_EQ(user.FamilyName(), "DejaVu Serif");
  EXPECT_EQ(user.PointSize(), 18.0);
  EXPECT_NE(system.FamilyName(), "DejaVu Serif") << "font 0 keeps its own";

  prefs.SetFont(1, platform::PanelFont{});
  EXPECT_EQ(frame.changes, 2);
  platform::PanelFont font;
  EXPECT_FALSE(prefs.GetFont(1, font));
  EXPECT_EQ(user.FamilyName(), default_family);
  EXPECT_EQ(user.PointSize(), default_points);
}

}  // namespace

}  // namespace view_prefs_test
