// A module's request to hand channel patches to, or take them from, the
// Patch bay that follows it in its flow (message "CPatchConv_Req", sent to
// the module's parent handler with the request as data). Mode 0 puts the
// pairs into the Patch bay, creating one right after the requester when none
// follows and `create` is set; mode 1 fills `pairs` from the Patch bay's
// patch. A pair sends input slot `input` (1-512) to output slot `output`
// (0 for none).
// The message's origin is a CPatchConvSender, through which the handler
// reaches the request. A Patch bay window offers its patch through
// CPatchPairTarget.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/dmx/patch_pairs.h"
#include "foundation/runtime/message.h"

class CModule;

QV_EVENT(CPatchConv_Req);

struct CPatchConvReq {
  static constexpr uint32_t kPut = 0;
  static constexpr uint32_t kGet = 1;

  CModule* requester = nullptr;
  uint32_t mode = kPut;
  bool create = false;  // put: the file reset the patch, a missing Patch bay is made
  std::vector<SPatchPair> pairs;
};

class CPatchConvSender : public LHandler {
 public:
  explicit CPatchConvSender(CPatchConvReq& request) noexcept : LHandler(nullptr), m_request(request) {}
  CPatchConvReq& Request() const noexcept { return m_request; }

 private:
  CPatchConvReq& m_request;
};

// Sends "CPatchConv_Req" with `request` to `receiver` (nothing without one).
inline void SendPatchConvReq(CPatchConvReq& request, LHandler* receiver) {
  if (!receiver) return;
  CPatchConvSender sender(request);
  LMessage(CPatchConv_Req, &sender, receiver).Send();
}

class CPatchPairTarget {
 public:
  virtual ~CPatchPairTarget() = default;
  // Puts the pairs into the patch.
  virtual void PutPairs(const std::vector<SPatchPair>& pairs) = 0;
  // The patch as pairs.
  virtual std::vector<SPatchPair> GetPairs() const = 0;
};
