// Pane test helpers: a frame stand-in that keeps its children, its focused
// child and the areas invalidated in it, and a pane that logs its state
// notifications.
// TestFrame acts as the frame of a window: its drawing environment starts at
// its own top-left with its whole area as the clip. Focus requests of its
// children make the child its focused child and go on as its own request;
// the focus state it receives runs down to the focused child.
#pragma once

#include <string>
#include <vector>

#include "foundation/containers/link_list.h"
#include "ui/panes/pane.h"

namespace pane_support {

struct Invalidation {
  CLRegion redraw;
  CLRegion erase;
};

class TestFrame : public LPane {
 public:
  TestFrame(LHandler* owner, const CLRect& frame) : LPane(owner, nullptr) { SetFrame(frame); }
  ~TestFrame() override { children.UnlinkAll(); }

  LMessage Handle(const LMessage& in) override {
    auto* child = in.Origin() != this ? dynamic_cast<LPane*>(in.Origin()) : nullptr;
    if (child && child->ParentPane() == this) {
      if (in.Is(LPane_Constructing)) {
        children.PushBack(child);
        return LMessage::Empty();
      }
      if (in.Is(LPane_Destructing)) {
        children.Remove(child);
        if (focused_child == child) focused_child = nullptr;
        return LMessage::Empty();
      }
      if (in.Is(LPane_Unfocus) && focused_child == child) focused_child = nullptr;
      if (in.Is(LPane_ReqFocus)) {
        LPane* previous = focused_child;
        focused_child = child;
        if (previous && previous != child) previous->ChangeState(LPaneState::kUnfocus);
        if (HasFlags(kFocused)) child->ChangeState(LPaneState::kFocus);
        return LMessage(LPane_ReqFocus, this, Parent());
      }
    }
    return LPane::Handle(in);
  }

  void FillDrawEnv(LDrawEnv& env) override {
    const CLRect frame = Frame();
    env.clip = CLRegion::Create({0, 0, frame.right - frame.left, frame.bottom - frame.top});
    env.origin = {frame.left, frame.top};
  }

  void InvalRect(const CLRegion& redraw, const CLRegion& erase) override {
    invalidations.push_back({redraw, erase});
  }

  void StateChanged(LPaneState state) override {
    if (focused_child && (state == LPaneState::kFocus || state == LPaneState::kUnfocus)) {
      focused_child->ChangeState(state);
    }
    LPane::StateChanged(state);
  }

  SSLinkList children;
  LPane* focused_child = nullptr;
  std::vector<Invalidation> invalidations;
};

// Logs every StateChanged code and every message it sends to its owner.
class LoggingPane : public LPane {
 public:
  using LPane::LPane;
  using LPane::SetOpaque;

  void StateChanged(LPaneState state) override {
    states.push_back(static_cast<uint32_t>(state));
    LPane::StateChanged(state);
  }

  std::vector<uint32_t> states;
};

// The messages its children send, with the sender's flags at that moment.
class RecordingOwner : public LHandler {
 public:
  struct Seen {
    std::string id;
    uint32_t flags;
  };

  LMessage Handle(const LMessage& in) override {
    if (auto* pane = dynamic_cast<LPane*>(in.Origin())) seen.push_back({in.Id(), pane->Flags()});
    return LMessage::Empty();
  }

  std::vector<Seen> seen;
};

}  // namespace pane_support
