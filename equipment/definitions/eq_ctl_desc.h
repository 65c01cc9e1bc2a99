// The control description base of fixture profiles and effect descriptions:
// it owns their control items, in definition order, and writes the three
// layout scripts that size and place the items' panes in a column.
// Item i uses pane number k + i, k being the first pane number given to
// BuildLayout. The scripts, run in this order by the pane that holds the
// item panes:
//   variables  "hspc=kItemHSpc-2;vspc=kItemVSpc-1;"
//   size       "cw=spc+max(<w0>,<w1>,...,0) + hspc;ch=vspc+<h0>+vspc+...+0;
//               pp(0,0,0,cw,ch);"
//   placement  "hc = w(0) / 2; t1 = vspc;" then per item its placement text
//              and "t1=b(<pane>)+vspc;"
// where <wi>, <hi> are the items' width and height texts.
// Main thread only, while a layout is built and its panes are used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/text/lstr.h"
#include "script/control_layout_text.h"

class LPane;

class CEqCtlDesc {
 public:
  CEqCtlDesc() = default;
  virtual ~CEqCtlDesc() = default;
  CEqCtlDesc(const CEqCtlDesc&) = delete;
  CEqCtlDesc& operator=(const CEqCtlDesc&) = delete;

  size_t ItemCount() const noexcept { return m_items.size(); }
  // Item `index`, or null.
  const LPlaceHelper* ItemAt(size_t index) const noexcept {
    return index < m_items.size() ? m_items[index].get() : nullptr;
  }

  // Writes the three scripts again for panes numbered from `first_pane`.
  void BuildLayout(uint32_t first_pane);
  uint32_t FirstPane() const noexcept { return m_first_pane; }
  const LStr& VariablesScript() const noexcept { return m_variables; }
  const LStr& SizeScript() const noexcept { return m_size; }
  const LStr& PlaceScript() const noexcept { return m_place; }

  // Every item's pane in `parent`, in item order (null for an item without
  // one, so that index i is item i's).
  std::vector<std::unique_ptr<LPane>> CreatePanes(LPane* parent) const;

 protected:
  void AppendItem(std::unique_ptr<LPlaceHelper> item) { m_items.push_back(std::move(item)); }
  // The pane of item `index` (an item of the derived description's kind).
  virtual std::unique_ptr<LPane> CreateItemPane(size_t index, LPane* parent) const = 0;

 private:
  std::vector<std::unique_ptr<LPlaceHelper>> m_items;
  uint32_t m_first_pane = 0;
  LStr m_variables;
  LStr m_size;
  LStr m_place;
};
