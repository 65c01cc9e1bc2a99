// OSC datagrams come from any program on the network: reading any bytes as
// a datagram, as the receiver does (streaming reader, pattern compile and
// dispatch), and converting every argument must neither crash nor hang, and
// the reader must never step past the bytes it was given.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "remote/osc/osc_format.h"
#include "remote/osc/osc_input.h"
#include "tests/support/manual_host.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

// Converts every argument and turns the message into levels, as listeners do.
void Listen(void*, COscPattern& pattern, const COscArgList& args) {
  for (const COscArg& arg : args) {
    (void)OscArgToInt(arg);
    (void)OscArgToFloat(arg);
    (void)OscArgToText(arg);
  }
  SOscDmxFrames frames;
  OscToDmx(frames, pattern, args, "/dmx");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of its own size, so that any read past it is caught.
  const std::vector<uint8_t> datagram(data, data + size);
  COscParser parser;
  parser.Reset();
  const uint8_t* cursor = datagram.data();
  const uint8_t* const end = datagram.data() + datagram.size();
  for (size_t events = 0;; ++events) {
    Check(events <= 4 * size + 16);  // every event moves on
    const COscParser::Event event = parser.Next(cursor, end);
    Check(cursor >= datagram.data() && cursor <= end);
    if (event == COscParser::kMore) {
      Check(cursor == end);
      break;
    }
    if (event == COscParser::kMalformed) break;
    if (event == COscParser::kArgument) {
      const COscArg& arg = parser.Arg();
      if (arg.type == 's') Check(arg.text.data() >= reinterpret_cast<const char*>(datagram.data()) &&
                                 arg.text.data() + arg.text.size() <= reinterpret_cast<const char*>(end));
      if (arg.type == 'b') Check(arg.blob.data() >= datagram.data() && arg.blob.data() + arg.blob.size() <= end);
    }
  }
  // The receiver's own walk, with a listener.
  static engine_test::ManualHost host;
  static COscInHub hub(&host);
  static bool listening = (hub.AddListener(nullptr, &Listen), true);
  (void)listening;
  static COscReceiver receiver(nullptr, &host, &hub);
  receiver.ReadPacket(datagram);
  return 0;
}
