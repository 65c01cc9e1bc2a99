// The Switch and the Blackout over 513-byte frames, against a plain copy of
// 513 bytes in the same run. The Switch's turn: an input frame arrives whose
// switching channel alternates between 0 and 200, so that every frame
// changes the choice between its two live sources (its own input and a
// whole frame received over OSC): the choice, the driver's mode and the
// chosen source's frame put into the driver. With the Blackout behind it,
// each frame the Switch sends is then weighed by a Blackout fading to a
// held frame (an hour's fade: it is still fading when the run ends).
#include <array>
#include <cstdint>
#include <cstring>

#include "bench/ratio.h"
#include "engine/dmx/dmx_frame.h"
#include "engine/drivers/blackout_driver.h"
#include "engine/drivers/net_driver.h"
#include "levels/switch/sw_sources.h"
#include "remote/osc/osc_input.h"

namespace {

constexpr uint32_t kSwitchChannel = 12;

// A worker whose clock stands still: the benchmark runs its turns itself.
class StillHost final : public LAsyncHost {
 public:
  void Wake() override {}
  void RequestMainDelivery() override {}
};

void BM_Copy513(benchmark::State& state) {
  std::array<uint8_t, 513> source{};
  std::array<uint8_t, 513> frame{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(source.data());
    std::memcpy(frame.data(), source.data(), frame.size());
    benchmark::ClobberMemory();
  }
}

// range(0): 1 puts a fading Blackout behind the Switch.
void BM_SwitchTurn(benchmark::State& state) {
  StillHost host;
  CNetDriver driver(nullptr, &host);
  CBkoDriver blackout(nullptr, &host);
  COscInHub osc(&host);
  CSwCore core(nullptr, &host, &driver, nullptr, &osc, nullptr);
  core.ApplySource(1, {static_cast<uint8_t>(SwSourceType::kInput), "", 0, "/dmx"});
  core.ApplySource(2, {static_cast<uint8_t>(SwSourceType::kOsc), "", 0, "/dmx"});
  core.SetSwitchChannel(kSwitchChannel);
  {
    // Source 2's whole frame.
    std::array<uint8_t, 513> received{};
    for (size_t i = 1; i < received.size(); ++i) received[i] = static_cast<uint8_t>(i * 7);
    COscPattern pattern;
    pattern.Compile("/dmx");
    const COscArgList args = {COscArg::Blob(received)};
    LHostLock lock(host);
    osc.Dispatch(pattern, args);
  }
  // The input: 512 slots, completed at once by whoever ends the chain.
  CDmxOutPort input;
  CDmxFrame frame;
  frame.Init(nullptr, [](void*, CDmxFrame&) {});
  input.Connect(driver.GetInPort());
  CDmxInPort sink(nullptr, [](void*, CDmxInPort::Note note, CDmxInPort&, CDmxFrame& arrived) {
    if (note == CDmxInPort::Note::kArrived) arrived.Complete();
  });
  if (state.range(0) != 0) {
    CDmxFrame held;
    held.Init(nullptr, [](void*, CDmxFrame&) {});
    held.SetLength(513);
    for (uint32_t slot = 1; slot <= 512; ++slot) held[slot] = static_cast<uint8_t>(255 - slot % 256);
    blackout.SetHeldFrame(held);
    blackout.SetMode(CBkoDriver::Mode::kHeld);
    blackout.SetFadeTime(3600.0f);
    blackout.SetActive(true);
    driver.GetOutPort()->Connect(blackout.GetInPort());
    blackout.GetOutPort()->Connect(&sink);
  } else {
    driver.GetOutPort()->Connect(&sink);
  }
  frame.SetLength(513);
  for (uint32_t slot = 1; slot <= 512; ++slot) frame[slot] = static_cast<uint8_t>(slot);
  uint32_t turn = 0;
  for (auto _ : state) {
    frame[kSwitchChannel] = (++turn & 1) != 0 ? 200 : 0;
    LHostLock lock(host);
    input.Send(frame);
    host.RunTurn();
  }
  state.counters["active"] = core.ActiveSource();
  if (state.range(0) != 0) state.counters["fading"] = blackout.IsFading() ? 1 : 0;
}

BENCHMARK(BM_Copy513);
BENCHMARK(BM_SwitchTurn)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {
                                  {"BM_SwitchTurn/0", "BM_Copy513",
                                   "a Switch turn changing its source vs copying 513 bytes"},
                                  {"BM_SwitchTurn/1", "BM_Copy513",
                                   "a Switch turn, then a Blackout fade, vs copying 513 bytes"},
                              });
}
