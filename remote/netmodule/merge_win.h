// The merge map of a network module window and the window that edits it
// ("MRGWIN").
// The merge map is a record of class 'ZOZO' and type 'CHMG' with one field,
// 'mgmp': an array of bytes, empty by default. Bit i of byte i / 8 (least
// significant bit first) stands for channel i + 1, so 64 bytes cover
// channels 1 to 512 and a shorter array fewer; bits past channel 512 are not
// used. The channels it marks follow the latest change (LTP) when the hub
// merges two senders; the others take the higher level.
// The merge list (CMergeList) shows the 512 channels as a grid of cells
// ("MRGCELL": the channel number, and "LTP" while the cell is selected):
// columns = list width / cell width (at least 1), rows = ceil(512 /
// columns); cell (c, r) stands for channel columns x r + c + 1, and cells
// past channel 512 stay empty. Selecting cells writes a 64-byte mask with
// the selected channels' bits to the record as one undoable edit; a change
// of the record from elsewhere (a document read, an undo) selects its
// channels again.
// The window's title is the first text of "MRGWIN", a space and the module
// window's name; it ignores the window placer's requests to grow, and every
// move or resize stores its content rectangle as the setting
// "mrgwinlastplace".
// Texts: 'CST#' "MRGWIN": 0 the title, 1 the "LTP" mark. Layouts 'LAYO'
// "MRGWIN" (pane 1 the scroll frame around the list) and "MRGCELL" (1 the
// channel number, 2 the mark).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/dmx/dmx_mask.h"
#include "foundation/four_cc.h"
#include "foundation/records/rec.h"
#include "foundation/res/str_list_res.h"
#include "ui/frames/frame.h"
#include "ui/frames/scroll_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/text_pane.h"

class CAppSettings;

inline constexpr uint32_t kMergeMapClass = FourCC("ZOZO");
inline constexpr uint32_t kMergeMapType = FourCC("CHMG");
inline constexpr uint8_t kMergeMapBytes = 0;  // 'mgmp'
inline constexpr std::string_view kMergeWinPlaceKey = "mrgwinlastplace";

const LRecSchema& MergeMapSchema();
// The schemas of the network modules (the merge map).
void RegisterNetModuleSchemas();

// The mask a merge-map record gives (at most its first 64 bytes).
DmxMask MergeMapMask(const LRec* record);
// Whether channel 1..512 is marked.
bool MergeMapHas(const LRec* record, int32_t channel);

class CMergeCell final : public CCellFrame {
 public:
  explicit CMergeCell(CCellListPane* list);
  ~CMergeCell() override;

  void Show(int32_t channel, bool selected);
  LTextPane& Channel() noexcept { return m_channel; }
  LTextPane& Mark() noexcept { return m_mark; }

 private:
  LTextPane m_channel;
  LTextPane m_mark;
};

class CMergeList final : public CCellListPane {
 public:
  static constexpr int32_t kChannels = 512;

  // Inside `scroll`, which is its owner and parent; `map` holds the record.
  CMergeList(LScrollFrame* scroll, CRecNotifier& map, LHandler* undo_parent);
  ~CMergeList() override;

  // The grid for that many columns (at least 1).
  void SetColumnCount(int32_t columns);
  // Channel 1..512 of a cell, 0 for an empty one.
  int32_t ChannelAt(CLPoint cell) const noexcept;
  CLPoint CellOf(int32_t channel) const noexcept;
  // Selects the record's channels (the record changed from elsewhere).
  void SelectFromRecord();

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) override;
  void SelectionChanged(const CLRegion& changed, const CLRegion& previous) override;
  void FrameChanged(const CLRect& old_frame) override;

 private:
  void FitColumns();

  CRecNotifier& m_map;
  LHandler* const m_undo_parent;
  bool m_syncing = false;
};

class CMergeWin final : public LFrame {
 public:
  // Resource name of its texts and layout; where it first opens.
  static constexpr char kWindowName[] = "MRGWIN";
  static constexpr CLRect kDefaultPlace{120, 120, 120 + 420, 120 + 300};
  // `owner` is the module window; `module_name` its name for the title.
  CMergeWin(LHandler* owner, LPane* parent, CRecNotifier& map, std::string_view module_name,
            CAppSettings* settings);
  ~CMergeWin() override;

  CMergeList& List() noexcept { return m_list; }
  void SetModuleName(std::string_view module_name);
  const std::string& Title() const noexcept { return m_title; }

  LMessage Handle(const LMessage& in) override;

 private:
  static void OnMapChanged(void* self, LRecChange& change);

  CRecNotifier& m_map;
  CAppSettings* const m_settings;
  std::string m_title;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LScrollFrame m_scroll;
  CMergeList m_list;
};
