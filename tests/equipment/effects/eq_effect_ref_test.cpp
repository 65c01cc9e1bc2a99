/*
 * Checks how a stored effect record turns into a live effect, either from its own text or from a
 * library file of the same name. EffectText builds definition texts of a chosen parameter count
 * and script length, and Stored wraps one in a record. Most tests write a rival text into a
 * temporary folder, call Resolve on the record, and tell from the text or parameter count which
 * side won. The rest call the parser and the library lookup directly.
 */
#include "equipment/effects/eq_effect_ref.h"

#include <gtest/gtest.h>

#include <string>

#include "equipment/model/eq_effect.h"
#include "tests/support/file_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace eq_effect_ref_test {

namespace {

using file_test::TempTree;

// An effect text with `params` numeric parameters and a script of exactly
// `calc_length` characters; `origin` only tells the texts apart.
std::string EffectText(int params, size_t calc_length, const char* origin = "stored") {
  // These are 13 characters, so `calc_length` must be at least 13: the unsigned subtraction below
  // would otherwise wrap to a huge padding count. For 20, seven spaces are added.
  std::string calc = "OUT[0]=IN[0];";
  calc.append(calc_length - calc.size(), ' ');
  std::string text = std::string("# ") + origin + "\neffect: { calc: \"" + calc + "\"; controls: DIMMER };\ncontrols: ";
  // With `params` 0 the loop adds nothing and the text ends in "controls: ;", which must still
  // parse as an effect without parameters.
  for (int i = 0; i < params; ++i) {
    if (i > 0) text += ", ";
    text += "{ name: P" + std::to_string(i) + "; arg: " + std::to_string(i) + "; ini: " + std::to_string(i) + " }";
  }
  return text + ";\n";
}

// The flag is 0 because a freshly parsed effect has 1: a Resolve that forgot to carry the record's
// flag over would show.
CEqEffectRef Stored(const std::string& text) {
  CEqEffectRef ref;
  ref.name = "Chase";
  ref.text = text;
  ref.instruments = {0, 2};
  ref.active = 0;
  return ref;
}

TEST(EqEffectRef, ParseEffectKeepsNameAndTextAndRefusesWhatDoesNotParse) {
  const std::unique_ptr<CEqEffect> effect = ParseEffect("Chase", EffectText(2, 20));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->Name().View(), "Chase");
  EXPECT_EQ(effect->Text().View(), EffectText(2, 20));
  EXPECT_EQ(effect->ParamCount(), 2u);
  EXPECT_EQ(effect->Active(), 1) << "a new effect runs";
  EXPECT_TRUE(effect->Instruments().empty());
  // Neither text may give an effect: the first never closes its quoted script, the second is no
  // effect definition.
  EXPECT_EQ(ParseEffect("Chase", "effect: { calc: \"unterminated };"), nullptr);
  EXPECT_EQ(ParseEffect("Chase", "a b;"), nullptr);
}

TEST(EqEffectRef, LibraryOrStoredWinsByParametersThenScriptLength) {
  struct Case {
    const char* what;
    int stored_params;
    size_t stored_calc;
    int library_params;
    size_t library_calc;
    bool library_wins;
  };
  // The first two rows give the side with fewer parameters the longer script, so the count must be
  // compared before the length. The fourth row is a full tie, which the stored text keeps.
  const Case cases[] = {
      {"more parameters in the library", 3, 200, 4, 100, true},
      {"more parameters stored", 4, 20, 3, 100, false},
      {"equal counts, the stored script longer", 4, 120, 4, 100, false},
      {"equal counts, equal scripts", 4, 100, 4, 100, false},
      {"equal counts, the library script longer", 4, 80, 4, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree library;
    library.WriteFile("Chase", EffectText(c.library_params, c.library_calc, "library"));
    const CEqEffectRef ref = Stored(EffectText(c.stored_params, c.stored_calc));
    const std::unique_ptr<CEqEffect> effect = ref.Resolve(true, library.Location());
    ASSERT_NE(effect, nullptr);
    const std::string expected = c.library_wins ? EffectText(c.library_params, c.library_calc, "library")
                                                : EffectText(c.stored_params, c.stored_calc);
    EXPECT_EQ(effect->Text().View(), expected);
    EXPECT_EQ(effect->Active(), 0) << "the record's flag";
    EXPECT_EQ(effect->Instruments(), (std::vector<uint16_t>{0, 2}));

    // Without the library flag the stored text is used in all five cases, even where the library
    // file would have won.
    const std::unique_ptr<CEqEffect> stored_only = ref.Resolve(false, library.Location());
    ASSERT_NE(stored_only, nullptr);
    EXPECT_EQ(stored_only->Text().View(), ref.text.View());
  }
}

TEST(EqEffectRef, EitherSideThatDoesNotParseDropsOut) {
  TempTree library;
  library.WriteFile("Chase", EffectText(1, 20));
  const std::unique_ptr<CEqEffect> from_library = Stored("a b;").Resolve(true, library.Location());
  ASSERT_NE(from_library, nullptr);
  EXPECT_EQ(from_library->ParamCount(), 1u);
  EXPECT_EQ(Stored("a b;").Resolve(false, library.Location()), nullptr);

  // The same file is overwritten, so now the library side is the broken one and the stored effect
  // wins even with no parameters.
  library.WriteFile("Chase", "a b;");
  const std::unique_ptr<CEqEffect> stored = Stored(EffectText(0, 20)).Resolve(true, library.Location());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->ParamCount(), 0u);

  TempTree empty;
  EXPECT_EQ(Stored("a b;").Resolve(true, empty.Location()), nullptr);
}

TEST(EqEffectRef, LibraryFileIsFoundInASubFolderIgnoringLetterCase) {
  TempTree library;
  library.WriteFile("Moves/Slow/CHASE", EffectText(5, 30));
  // A near miss: "Chaser" starts with the wanted name, so a lookup by prefix could pick it. Asking
  // for "Chas" further down tries the same from the other side.
  library.WriteFile("Moves/Chaser", EffectText(6, 30));
  LStr text;
  ASSERT_TRUE(ReadLibraryEffect(library.Location(), "Chase", text));
  EXPECT_EQ(text.View(), EffectText(5, 30));
  EXPECT_FALSE(ReadLibraryEffect(library.Location(), "Chas", text));
  EXPECT_FALSE(ReadLibraryEffect(library.Location(), "", text));

  // Five parameters against one let the library text win, yet the name comes from the record and
  // not from the file's "CHASE".
  const std::unique_ptr<CEqEffect> effect = Stored(EffectText(1, 30)).Resolve(true, library.Location());
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->ParamCount(), 5u);
  EXPECT_EQ(effect->Name().View(), "Chase") << "the record's name stays";
}

TEST(EqEffectRef, ShippedLibraryIsTheSharedEffectsFolder) {
  const std::string folder = LocationToPath(EffectsLibraryFolder()).value_or("");
  EXPECT_TRUE(folder.ends_with("/Effects")) << folder;
}

}  // namespace

}  // namespace eq_effect_ref_test
