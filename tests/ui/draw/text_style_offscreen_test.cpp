// Fonts and text styles on the Qt backend: the font registry's records and
// sizes, families the desktop lacks, the fonts changing, line counts, and
// text drawn into a bitmap in each layout mode.
#include "ui/draw/text_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <cstring>

#include "platform/qt/qt_text_metrics.h"
#include "ui/draw/bitmap.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace text_style_offscreen_test {

namespace {

using platform::FontKind;
using platform::TextAlign;
using platform::TextLayoutMode;

// Records are compared by address: two fonts built from one key must share a single record. The
// two registry counts are compared as a difference, so records already in the registry do not
// upset the test.
TEST(Font, SameKeyGivesTheSameRecordAndRelativeSizesScaleThePointSize) {
  LFont small(FontKind::kSmallSystem);
  const LFont again(FontKind::kSmallSystem);
  EXPECT_EQ(small.Data(), again.Data());
  // Exactly one record may be added between this count and the last one. A step that interns
  // another new key in between has to raise the expected number.
  const size_t records = LFont::RegistrySize();

  // The copy starts on the record of small and moves to another one when its size changes. The
  // shared record is not edited in place, which is why small still answers its old size below.
  LFont larger = small;
  larger.WithRelativeSize(150);
  EXPECT_NE(larger.Data(), small.Data());
  EXPECT_DOUBLE_EQ(larger.PointSize(), small.PointSize() * 1.5);
  EXPECT_LT(small.PointSize(), LFont(FontKind::kSystem).PointSize());
  larger.WithRelativeSize(150);  // already that: the same record
  // The percentage applies to the base size and does not compound: 150 set twice stays 150, not
  // 225, which would have added a second record.
  EXPECT_EQ(LFont::RegistrySize(), records + 1);

  LFont bold = small;
  bold.WithTrait(LFont::kBold);
  bold.WithSlant(LFont::kItalic);
  EXPECT_TRUE(bold.Data()->Key().bold && bold.Data()->Key().italic);
  EXPECT_EQ(bold.PointSize(), small.PointSize());

  // A default font has no record. Changing it does nothing and leaves it equal to a fresh LFont,
  // yet it still answers a point size of 12, so callers need no null check to read one.
  LFont none;
  none.WithRelativeSize(150);
  EXPECT_TRUE(none.IsNull());
  EXPECT_EQ(none.PointSize(), 12.0);
  EXPECT_EQ(none, LFont());
}

TEST(Font, UnknownFamilyFallsBackToTheUserFontAtTheSameSize) {
  platform::FontSpec key;
  key.kind = FontKind::kNamed;
  key.size = 17;
  key.family = "No Such Family Anywhere";
  const LFont missing = LFont::Intern(key);
  // Only the family is replaced. The size stays the 17 points of the key and is not taken from the
  // user font.
  EXPECT_EQ(missing.FamilyName(), LFont(FontKind::kUser).FamilyName());
  EXPECT_EQ(missing.PointSize(), 17.0);

  // The counter-check that a family the desktop does have is kept. It needs DejaVu Serif installed
  // where the test runs.
  key.family = "DejaVu Serif";
  const LFont serif = LFont::Intern(key);
  EXPECT_EQ(serif.FamilyName(), "DejaVu Serif");
  EXPECT_EQ(serif.PointSize(), 17.0);
}

TEST(Font, RecordsFollowThePreferredFontsAndTheApplicationFont) {
  // This one font is held through every change below, so the checks show its existing record being
  // read afresh, not a new font being looked up.
  const LFont system(FontKind::kSystem);
  EXPECT_EQ(system.PointSize(), 10.0);  // the test program's application font

  // The query fills in family and points only for the kind it answers. By returning false for the
  // others it leaves them to their usual font.
  LFont::SetPreferredFontQuery([](FontKind kind, std::string& family, double& points) {
    if (kind != FontKind::kSystem) return false;
    family = "DejaVu Serif";
    points = 15;
    return true;
  });
  LFont::InvalidateAll();
  EXPECT_EQ(system.FamilyName(), "DejaVu Serif");
  EXPECT_EQ(system.PointSize(), 15.0);
  // The query is shared by the whole process, so it is taken out again. Otherwise later tests
  // would get 15 point serif as their system font.
  LFont::SetPreferredFontQuery(nullptr);
  LFont::InvalidateAll();
  EXPECT_EQ(system.PointSize(), 10.0);

  // The desktop's font changing reaches every record without InvalidateAll.
  const QFont original = QApplication::font();
  // No events are processed between setFont and the check, so the new size has to show at once.
  // The original font is put back because it too belongs to the whole application.
  QApplication::setFont(QFont("DejaVu Sans", 14));
  EXPECT_EQ(system.PointSize(), 14.0);
  QApplication::setFont(original);
  EXPECT_EQ(system.PointSize(), 10.0);
}

TEST(TextStyle, LinesEndAtLineFeedsReturnsAndTheirPairs) {
  LTextStyle style;
  // The setter answers whether the text changed, so the same string given twice is true and then
  // false. The pair after a is one break and the lone return after b another, which makes three
  // lines.
  EXPECT_TRUE(style.SetText("a\r\nb\rc"));
  EXPECT_FALSE(style.SetText("a\r\nb\rc"));
  EXPECT_EQ(LTextStyle::CountLines(style.Text()), 3);
  EXPECT_EQ(style.TextHeight(), 3 * style.LineHeight());
  EXPECT_EQ(style.GetHeight(), 3 * style.LineHeight());
  // Empty text counts as one line here, while HeightForWidth gives it no height at all, as the
  // last check shows.
  EXPECT_EQ(LTextStyle::CountLines(""), 1);
  EXPECT_EQ(LTextStyle::CountLines("a\n\rb"), 3);  // LF then CR: two breaks
  EXPECT_EQ(style.BaselineOffset(), style.LineBottom() - style.Ascent());

  style.SetText("one two three four");
  EXPECT_GT(style.GetWidth(), 0);
  EXPECT_EQ(style.HeightForWidth(100000), style.LineHeight());
  // Half the natural width cannot hold the text on one line. The check asks for at least two
  // lines, since breaking between words may need a third.
  EXPECT_GE(style.HeightForWidth(style.GetWidth() / 2), 2 * style.LineHeight());
  style.SetText("");
  EXPECT_EQ(style.HeightForWidth(100), 0);
}

// Every pixel painted at all, in a 32-bit white bitmap.
CLRect Ink(const LHandle<LBitmap>& bitmap) {
  // The box starts inside out, left and top at the far edges and right and bottom at 0, so the
  // first inked pixel sets all four sides. A blank 200 by 80 bitmap gives {200, 80, 0, 0}.
  CLRect box{bitmap->Width(), bitmap->Height(), 0, 0};
  for (int32_t y = 0; y < bitmap->Height(); ++y) {
    for (int32_t x = 0; x < bitmap->Width(); ++x) {
      uint32_t word = 0;
      // Rows are stepped by BytesPerRow, not by width times 4, because a row may end in padding.
      // The copy reads the word without relying on its alignment.
      std::memcpy(&word, bitmap->Pixels() + y * bitmap->BytesPerRow() + x * 4, 4);
      // One colour channel decides, which is enough for black text on white: a faint antialiased
      // pixel is already below 0xFF. Ink of a colour that is full in this channel would be missed.
      if (((word >> 16) & 0xFF) == 0xFF) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
             std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

// The wanted box comes from fractional font measures and the found one from whole pixels, so each
// side may be one pixel off.
void ExpectNear(const CLRect& got, const QRectF& want, const char* what) {
  EXPECT_NEAR(got.left, want.left(), 1.0) << what;
  EXPECT_NEAR(got.top, want.top(), 1.0) << what;
  EXPECT_NEAR(got.right, want.right(), 1.0) << what;
  EXPECT_NEAR(got.bottom, want.bottom(), 1.0) << what;
}

TEST(TextStyle, EachLayoutModePlacesTheTextWhereItSays) {
  LTextStyle style;
  style.SetColor(LColorSpec::FromIndex(4));  // black
  // The expectations are measured with the very font the style resolves to. The tight box is
  // relative to the pen position on the baseline, so its top is negative, and moving it by (x,
  // baseline) gives the expected ink.
  const QFont font = platform::qt::QtSystemTextMetrics().FontFor(style.Font().PlatformFont());
  const QFontMetricsF measures(font);
  const QRectF ink = measures.tightBoundingRect("Hx");
  const double advance = measures.horizontalAdvance("Hx");
  const double ascent = style.Ascent();

  struct Case {
    const char* what;
    const char* text;
    TextLayoutMode mode;
    TextAlign align;
    CLRect rect;
    QRectF want;
  };
  // Hanging, clipped and wrapped text put the baseline one ascent below the top of the rectangle;
  // baseline mode puts it on the top itself, here 40. With an advance of 20, right alignment
  // starts the pen at 190 - 20 = 170 and centring at 10 + (180 - 20) / 2 = 90. The wrapped
  // rectangle is 4 pixels wider than one word, so the second word goes one line height lower.
  const Case cases[] = {
      {"hanging", "Hx", TextLayoutMode::kHanging, TextAlign::kLeft, {10, 10, 190, 70},
       ink.translated(10, 10 + ascent)},
      {"baseline", "Hx", TextLayoutMode::kBaseline, TextAlign::kRight, {10, 40, 190, 70},
       ink.translated(190 - advance, 40)},
      {"clipped, centred", "Hx", TextLayoutMode::kClipped, TextAlign::kCenter, {10, 10, 190, 70},
       ink.translated(10 + (180 - advance) / 2, 10 + ascent)},
      {"wrapped", "Hx Hx", TextLayoutMode::kWrapped, TextAlign::kLeft,
       {10, 10, 10 + int32_t(advance) + 4, 70},
       ink.translated(10, 10 + ascent).united(ink.translated(10, 10 + ascent + style.LineHeight()))},
  };
  for (const Case& c : cases) {
    LHandle<LBitmap> bitmap;
    LBitmap::CreateOpaque(bitmap, 200, 80);
    {
      // The context lives in its own block so that drawing has ended before Ink reads the pixels.
      LBitmapContext context(bitmap);
      context.FillRect({0, 0, 200, 80}, LColor::FromGrey(4).Get(), 0);
      // One style serves all the cases, so text, mode, alignment and rectangle are each set anew
      // and nothing carries over from the case before.
      style.SetText(c.text);
      style.SetMode(c.mode);
      style.SetAlignment(c.align);
      style.SetRect(c.rect);
      style.Draw(context);
    }
    ExpectNear(Ink(bitmap), c.want, c.what);
  }

  // Clipped text is cut at the rectangle's edges.
  LHandle<LBitmap> bitmap;
  LBitmap::CreateOpaque(bitmap, 200, 80);
  {
    LBitmapContext context(bitmap);
    context.FillRect({0, 0, 200, 80}, LColor::FromGrey(4).Get(), 0);
    style.SetText("Hx Hx Hx");
    style.SetMode(TextLayoutMode::kClipped);
    style.SetAlignment(TextAlign::kLeft);
    // Ten pixels are too narrow for the three words, so the right edge has to cut them.
    style.SetRect({10, 10, 20, 70});
    style.Draw(context);
  }
  EXPECT_LE(Ink(bitmap).right, 20);
  // Adding 0.5 before the cast rounds to the nearest pixel: a left bearing of 1.2 gives 11.7 and
  // so 11. The text still starts at its usual place, and only its end is lost.
  EXPECT_EQ(Ink(bitmap).left, int32_t(10 + ink.left() + 0.5));
}

}  // namespace

}  // namespace text_style_offscreen_test
