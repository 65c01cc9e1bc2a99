// A demo cell list for screenshots (quorvane-shot scene celllist) and the
// offscreen tests: one column of channel rows (40 unless asked otherwise),
// each a cell frame with a colour swatch, the channel's name and its level.
// The column is as wide as the list (kCellWidth is the cell's preferred
// width), so a selected row is highlighted across the whole list.
// Row kSelectedRow is selected, and the data of row kMissingRow cannot be
// loaded (the list's background shows there). The list's background is standard colour 6.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/text/text_metrics.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/fill_rect.h"
#include "ui/lists/cell_list.h"

namespace cell_list_demo {

constexpr int32_t kCellWidth = 200;
constexpr int32_t kCellHeight = 20;
constexpr int32_t kRowCount = 40;
constexpr int32_t kSelectedRow = 2;
constexpr int32_t kMissingRow = 4;
constexpr CLRect kSwatch{6, 4, 18, 16};  // in the cell

// The swatch colour of a row.
inline LRGB SwatchColor(int32_t row) {
  const uint8_t step = static_cast<uint8_t>((row * 53) % 200);
  return {static_cast<uint8_t>(220 - step), static_cast<uint8_t>(40 + step), 120};
}

class Swatch final : public LPane {
 public:
  Swatch(LPane& cell, const CLRect& rect) : LPane(&cell, &cell) { SetFrame(rect); }
  void SetColor(LRGB rgb) { m_color = LColorSpec::FromRGB(rgb.red, rgb.green, rgb.blue); }
  void Draw(LDrawContext& context) override { LFillRect(Frame(), m_color).Draw(context); }

 private:
  LHandle<LColorSpec> m_color;
};

class Label final : public LPane {
 public:
  Label(LPane& cell, const CLRect& rect, platform::TextAlign align) : LPane(&cell, &cell), m_align(align) {
    SetFrame(rect);
  }
  void SetText(std::string text) { m_text = std::move(text); }
  void Draw(LDrawContext& context) override {
    platform::TextRun run;
    run.text = m_text;
    run.align = m_align;
    run.rect = {Frame().left, Frame().top, Frame().right, Frame().bottom};
    context.DrawText(run);
  }

 private:
  std::string m_text;
  platform::TextAlign m_align;
};

class DemoCell final : public CCellFrame {
 public:
  explicit DemoCell(LPane* list) : CCellFrame(list) {}
  ~DemoCell() override = default;  // the panes go before the frame

  int32_t PrefWidth(int32_t) override { return kCellWidth; }
  int32_t PrefHeight(int32_t) override { return kCellHeight; }

  Swatch swatch{*this, kSwatch};
  Label name{*this, {24, 3, 130, 17}, platform::TextAlign::kLeft};
  Label level{*this, {130, 3, 194, 17}, platform::TextAlign::kRight};
};

class DemoList final : public CCellListPane {
 public:
  // `parent` is also the owner.
  DemoList(LPane& parent, const CLRect& frame, int32_t rows = kRowCount)
      : CCellListPane(&parent, &parent, LListSelTracker::kModeRange, false, false) {
    SetFrame(frame);
    SetBackColor(LColorSpec::FromIndex(6));
    InsertColumns(0, 1);
    InsertRows(0, rows);
    PrototypeCell();
    FitWidth();
    SelectCell({0, kSelectedRow});
  }

  std::unique_ptr<CCellFrame> CreateCell() override { return std::make_unique<DemoCell>(this); }
  int32_t CellSizePolicy(int32_t&, int32_t&) override { return 1; }  // as wide as the list
  void FrameChanged(const CLRect& old_frame) override {
    CCellListPane::FrameChanged(old_frame);
    FitWidth();
  }
  bool LoadCell(CCellFrame& frame, CLPoint position) override {
    if (position.y == kMissingRow) return false;
    auto& cell = static_cast<DemoCell&>(frame);
    cell.swatch.SetColor(SwatchColor(position.y));
    cell.name.SetText("Channel " + std::to_string(position.y + 1));
    cell.level.SetText(std::to_string((position.y * 37) % 101) + " %");
    return true;
  }

 private:
  void FitWidth() {
    const int32_t width = Frame().right - Frame().left;
    if (width > 0 && width != CellWidth()) SetCellSize(width, CellHeight());
  }
};

}  // namespace cell_list_demo
