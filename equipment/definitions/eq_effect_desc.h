// The description of an effect: the script that moves the controls of every
// instrument the effect applies to, the words naming the fixture controls
// it drives, and its parameters with the items that edit them in the
// effect frame.
// Text: an "effect" member whose first block holds "calc" (the script) and
// "controls" (words such as PAN, TILT, DIMMER, COLORCOMPO separated by
// blanks); a "controls" member whose blocks are the parameters, in order:
// "type" "numeric" or empty (a numeric parameter, num_vol_place_helper.h)
// or "selector" (param_selector_item.h); a parameter of another type is
// skipped. The layout is built for panes numbered from 1.
// Main thread only, while a layout is built and its panes are used; the
// values (script, words, defaults) may be read from any thread once built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "equipment/definitions/eq_ctl_desc.h"
#include "foundation/text/lstr.h"
#include "ui/numeric/param_ctl_item.h"

class LMessage;
class LNodeTree;

class CEqEffectDesc final : public CEqCtlDesc {
 public:
  static constexpr uint32_t kFirstPane = 1;

  explicit CEqEffectDesc(const LNodeTree& tree);

  const LStr& Calc() const noexcept { return m_calc; }
  const LStr& Controls() const noexcept { return m_controls; }

  size_t ParamCount() const noexcept { return ItemCount(); }
  // Parameter `index`, or null.
  const CParamCtlItem* Param(size_t index) const noexcept {
    return static_cast<const CParamCtlItem*>(ItemAt(index));
  }
  // The default value of parameter `index`; 0 when there is none.
  float DefaultValue(size_t index) const noexcept;
  LStr ParamName(size_t index) const;

  // Forwarded to parameter `index` (nothing, or false, when out of range).
  void ShowValue(size_t index, LPane* pane, double value) const;
  bool TakeValue(size_t index, const LMessage& message, double& value) const;

 protected:
  std::unique_ptr<LPane> CreateItemPane(size_t index, LPane* parent) const override;

 private:
  LStr m_calc;
  LStr m_controls;
};
