// A stand-in for the application root while a modal dialog runs: at each
// modal step of a dialog of type D it plays the user through a test's
// function (given the dialog and the step's number, from 1), and ends a run
// that goes on past a limit with Escape; every message box it meets is
// answered with OK and its text kept.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/runtime/message.h"
#include "ui/dialogs/dialog.h"
#include "ui/dialogs/message_dialog.h"

namespace modal_support {

template <class D>
class ModalRoot : public LHandler {
 public:
  static constexpr int kStepLimit = 50;

  LMessage Handle(const LMessage& in) override {
    if (!in.Is(LHandler_Mode)) return LHandler::Handle(in);  // back to its origin
    if (auto* dialog = dynamic_cast<D*>(in.Origin())) {
      ++steps;
      if (steps > kStepLimit) {
        LMessage(LDialog_Escape, dialog, dialog).Send();
      } else if (on_step) {
        on_step(*dialog, steps);
      }
    } else if (auto* box = dynamic_cast<CSimpleMessageDialog*>(in.Origin())) {
      messages.push_back(box->Message());
      LMessage(LDialog_Default, box, box).Send();
    }
    return LMessage::Empty();
  }

  // Presses OK (Return) or Cancel (Escape) of a dialog.
  static void Ok(LDialog& dialog) { LMessage(LDialog_Default, &dialog, &dialog).Send(); }
  static void Cancel(LDialog& dialog) { LMessage(LDialog_Escape, &dialog, &dialog).Send(); }

  std::function<void(D&, int step)> on_step;
  int steps = 0;
  std::vector<std::string> messages;
};

}  // namespace modal_support
