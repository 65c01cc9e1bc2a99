// Chase documents and pasted chases come from disks and other programs.
// Reading any byte string must neither crash nor hang nor leak; a refused
// document leaves the set as it was; a document that was read writes out and
// reads back to the same bytes; and the sequencer, run over whatever was
// read, at any rate and after a long stall, ends each frame promptly.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "engine/dmx/dmx_frame.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/threads/async.h"
#include "sequencing/chaser/chase_seq.h"
#include "sequencing/chaser/chase_set.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

class ClockHost final : public LAsyncHost {
 public:
  void Wake() override {}
  void RequestMainDelivery() override {}
  uint32_t Now() const override { return now; }
  uint32_t now = 0xFFFFFF00u;
};

std::vector<uint8_t> Written(const CChaseSet& set) {
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  set.Write(stream);
  Check(stream.Error() == 0);
  return {buffer.Data(), buffer.Data() + stream.Length()};
}

void RunSequencer(ClockHost& host, CChaseSet& set, int32_t select) {
  CPlomChaseSeq seq(nullptr, &host, set, 1u);
  seq.SelectChase(select, 0);
  CDmxFrame frame;
  frame.SetLength(CDmxFrame::kMaxLength);
  for (uint32_t i = 1; i <= 512; ++i) frame[i] = 255;
  const uint32_t stalls[] = {23, 0x7FFFFFFFu, 23};
  for (const uint32_t stall : stalls) {
    host.now += stall;
    LHostLock lock(host);
    seq.Generate(frame, true);
    Check(frame.Length() == CDmxFrame::kMaxLength);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  ClockHost host;
  CChaseSet set(&host);
  set.InsertChase(0, std::make_unique<CChase>());
  set.SetName(0, "kept");
  const std::vector<uint8_t> before = Written(set);
  LMemStrm in(bytes);
  if (!set.Read(in)) {
    Check(Written(set) == before);
  } else {
    const std::vector<uint8_t> once = Written(set);
    CChaseSet again(nullptr);
    LMemStrm back(once);
    Check(again.Read(back));
    Check(again.Count() == set.Count());
    Check(Written(again) == once);
  }
  if (set.Count() > 0) {
    RunSequencer(host, set, 0);
    RunSequencer(host, set, CPlomChaseSeq::kChaseMix);
  }

  CChase chase;
  LMemStrm item(bytes);
  if (chase.ReadSingle(item)) {
    CChaseSet single(&host);
    single.InsertChase(0, std::make_unique<CChase>());
    single.SetFields(0, chase);
    for (uint32_t s = 0; s < chase.StepCount(); ++s) single.InsertStep(0, s, *chase.Step(s));
    RunSequencer(host, single, 0);
  }
  return 0;
}
