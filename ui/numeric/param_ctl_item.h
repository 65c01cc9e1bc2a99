// The parameter item of an effect description: a control that edits one
// argument of an effect's script in the effect frame. It keeps the
// parameter's name (for the layout), the argument index ("arg", -1 when
// absent) and the default value a new scene takes. Each kind makes its own
// pane, shows a value in it and turns the pane's messages into values.
// Main thread only, while a layout is built and its panes are used.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "script/control_layout_text.h"

class LMessage;
class LPane;

class CParamCtlItem : public LPlaceHelper {
 public:
  CParamCtlItem(LStr name, int32_t arg, float default_value)
      : LPlaceHelper(std::move(name)), m_arg(arg), m_default(default_value) {}

  int32_t Arg() const noexcept { return m_arg; }
  float DefaultValue() const noexcept { return m_default; }

  // The item's pane in `parent`, which also receives its messages.
  virtual std::unique_ptr<LPane> CreatePane(LPane* parent) const = 0;
  // Shows `value` in a pane this item made; nothing for another pane or null.
  virtual void ShowValue(LPane* pane, double value) const = 0;
  // On the pane's final-value message: true with the value in `value`;
  // false for any other message.
  virtual bool TakeValue(const LMessage& message, double& value) const = 0;

 private:
  int32_t m_arg;
  float m_default;
};
