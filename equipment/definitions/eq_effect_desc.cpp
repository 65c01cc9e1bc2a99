/*
 * Reads an effect's script and control words, makes one item per known parameter type, then builds
 * the layout. Later calls go through Param, which answers null out of range, and are passed on to
 * the item found there.
 */
#include "equipment/definitions/eq_effect_desc.h"

#include "equipment/definitions/param_selector_item.h"
#include "foundation/text/brace_text.h"
#include "ui/numeric/num_vol_place_helper.h"
#include "ui/panes/pane.h"

CEqEffectDesc::CEqEffectDesc(const LNodeTree& tree) {
  // Without an "effect" block both texts stay empty, and the parameters are still read.
  if (const LNode* effect = LNode::FindChild(tree, "effect"); effect != nullptr && !effect->Blocks().empty()) {
    const LNodeTree& body = *effect->Blocks().front();
    m_calc = LNode::GetChildValue(body, "calc");
    m_controls = LNode::GetChildValue(body, "controls");
  }
  if (const LNode* params = LNode::FindChild(tree, "controls")) {
    for (const auto& param : params->Blocks()) {
      const LStr type = LNode::GetChildValue(*param, "type");
      if (type.IsEmpty() || type.View() == "numeric") {
        AppendItem(std::make_unique<CNumVolPlaceHelper>(*param));
      } else if (type.View() == "selector") {
        // Param casts items to CParamCtlItem unchecked, so each kind appended here must derive
        // from it. A skipped type takes no index: after numeric, unknown, selector, the selector
        // is parameter 1.
        AppendItem(std::make_unique<CParamSelectorItem>(*param));
      }
    }
  }
  BuildLayout(kFirstPane);
}

float CEqEffectDesc::DefaultValue(size_t index) const noexcept {
  const CParamCtlItem* param = Param(index);
  return param != nullptr ? param->DefaultValue() : 0.0f;
}

LStr CEqEffectDesc::ParamName(size_t index) const {
  const CParamCtlItem* param = Param(index);
  return param != nullptr ? param->Name() : LStr();
}

void CEqEffectDesc::ShowValue(size_t index, LPane* pane, double value) const {
  if (const CParamCtlItem* param = Param(index)) param->ShowValue(pane, value);
}

bool CEqEffectDesc::TakeValue(size_t index, const LMessage& message, double& value) const {
  const CParamCtlItem* param = Param(index);
  return param != nullptr && param->TakeValue(message, value);
}

std::unique_ptr<LPane> CEqEffectDesc::CreateItemPane(size_t index, LPane* parent) const {
  // No null test is needed for CreatePanes, which passes only indices below the item count.
  return Param(index)->CreatePane(parent);
}
