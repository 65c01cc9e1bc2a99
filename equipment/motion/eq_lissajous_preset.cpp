/*
 * Draws a small picture of each preset's figure and pairs it with the preset's button. A table row
 * gives the layout name and a sine's rate and phase for each axis; the preset frame hands the row
 * to its CLissajousFigure, which traces the curve within its own frame. The picture depends on
 * that row and the frame's size, not on the values in the dialog.
 */
#include "equipment/motion/eq_lissajous_preset.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/graphics/color_cache.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/str_list_res.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/fill_rect.h"
#include "ui/draw/painters.h"

namespace {

constexpr int32_t kInset = 3;

struct PresetFigure {
  const char* layout;
  int32_t pan_rate, pan_phase, tilt_rate, tilt_phase;
};

// In the order of EqLissajousPreset: the base axis at phase 0, the other at
// the preset's ratio and 90 degrees ahead.
constexpr PresetFigure kPresetFigures[] = {
    {"LJP1T1", 1, 0, 1, 90}, {"LJP1T2", 1, 0, 2, 90}, {"LJP2T1", 2, 90, 1, 0}};

// The enum value is used directly as the index, so each preset passed in must have its row in the
// table.
const PresetFigure& FigureOf(EqLissajousPreset preset) noexcept { return kPresetFigures[static_cast<size_t>(preset)]; }

}  // namespace

const char* EqLissajousPresetLayout(EqLissajousPreset preset) noexcept { return FigureOf(preset).layout; }

// ---- Figure

CLissajousFigure::CLissajousFigure(LHandler* owner, LPane* parent, int32_t pan_rate, int32_t pan_phase,
                                   int32_t tilt_rate, int32_t tilt_phase)
    : LPane(owner, parent),
      m_pan_rate(pan_rate),
      m_pan_phase(pan_phase),
      m_tilt_rate(tilt_rate),
      m_tilt_phase(tilt_phase) {}

CLPoint CLissajousFigure::PointAt(int32_t index) const {
  const CLRect frame = Frame();
  // Both insets and one pixel come off, so the extremes stay inside: a width of 47 gives a half
  // width of 20, and x runs from left + 3 to left + 43. A frame too small for the insets shrinks
  // the curve to a point.
  const double half_width = std::max<int64_t>(0, frame.Width() - 2 * kInset - 1) / 2.0;
  const double half_height = std::max<int64_t>(0, frame.Height() - 2 * kInset - 1) / 2.0;
  const double centre_x = frame.left + kInset + half_width;
  const double centre_y = frame.top + kInset + half_height;
  const double angle = 2.0 * std::numbers::pi * index / kSteps;
  constexpr double kRadians = std::numbers::pi / 180.0;
  const double pan = std::sin(m_pan_rate * angle + m_pan_phase * kRadians);
  const double tilt = std::sin(m_tilt_rate * angle + m_tilt_phase * kRadians);
  // Tilt is subtracted because y grows downwards. For rates 1 and 1 with tilt at 90 degrees, index
  // 0 has pan 0 and tilt 1, the top centre.
  return {static_cast<int32_t>(std::lround(centre_x + pan * half_width)),
          static_cast<int32_t>(std::lround(centre_y - tilt * half_height))};
}

void CLissajousFigure::Draw(LDrawContext& context) {
  LFillRect(Frame(), LColorSpec::FromRGB(0x20, 0x20, 0x24)).Draw(context);
  const LHandle<LColor> trace = LColor::FromRGB(LRGB{0xff, 0xd0, 0x40});
  CLPoint from = PointAt(0);
  // Goes up to kSteps itself: the rates are whole numbers, so that point falls on point 0 and
  // closes the curve.
  for (int32_t i = 1; i <= kSteps; ++i) {
    const CLPoint to = PointAt(i);
    LLine(from, to, trace).Draw(context);
    from = to;
  }
}

// ---- Preset entry

CEqLissajousPresetFrame::CEqLissajousPresetFrame(LHandler* owner, LPane* parent, EqLissajousPreset preset)
    : LFrame(owner, parent),
      m_preset(preset),
      m_figure(this, this, FigureOf(preset).pan_rate, FigureOf(preset).pan_phase, FigureOf(preset).tilt_rate,
               FigureOf(preset).tilt_phase),
      m_button(this) {
  LStrListResRef layout;
  // The layout's name comes from the same row as the figure's rates, so picture and layout belong
  // to the same preset.
  layout.Open(LResKey(FigureOf(preset).layout), nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CEqLissajousPresetFrame::~CEqLissajousPresetFrame() = default;
