// quorvane-tool's OSC commands, over the program's own OSC input and sender:
//   quorvane-tool osc listen PORT [--count N]   prints each message received on
//                                               127.0.0.1:PORT as "address ,tags args",
//                                               then "slot N = V" for each slot the
//                                               message sets as "/dmx" input would;
//                                               ends after N messages
//   quorvane-tool osc send HOST PORT ADDRESS [TAG VALUE]...
//                                               sends one message; tags i f s b (hex
//                                               bytes), and T F N I without a value
// Exit status: 0 done, 1 the port could not be opened or the send failed, 2 a
// usage error.
#include <condition_variable>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "engine/net/net_address.h"
#include "foundation/text/numbers.h"
#include "foundation/threads/run_loop_thread.h"
#include "remote/osc/osc_input.h"
#include "remote/osc/osc_sender.h"

namespace {

int OscUsage() {
  std::fputs(
      "usage: quorvane-tool osc listen PORT [--count N]\n"
      "       quorvane-tool osc send HOST PORT ADDRESS [TAG VALUE]...\n",
      stderr);
  return 2;
}

// The number must fill the whole text: "8000x" scans four of five characters and is refused. Port
// 0 is refused too, and the output is left untouched on failure.
bool ReadPort(const char* text, uint16_t& port) {
  const LNumScan<long> scan = ScanLong(text);
  if (scan.length == 0 || scan.length != std::strlen(text) || scan.value < 1 || scan.value > 65535) return false;
  port = static_cast<uint16_t>(scan.value);
  return true;
}

// Two digits a byte with no separator, so the bytes 1 and 16 give "0110", the form ReadHexBytes
// accepts.
std::string Hex(std::span<const uint8_t> bytes) {
  std::string out;
  for (uint8_t b : bytes) out += FormatHex(b, false, false, 2).View();
  return out;
}

// Prints each message and what it sets; counts them for the main thread.
struct Listener {
  std::mutex mutex;
  std::condition_variable changed;
  // Guarded by the mutex, as the callback raises it while the main thread waits on it.
  long heard = 0;

  // The context is the Listener given to AddListener. The line is built in two passes, all the
  // type tags first and then the values, so an integer 5 followed by a true reads ",iT 5 T".
  static void Heard(void* context, COscPattern& pattern, const COscArgList& args) {
    auto& self = *static_cast<Listener*>(context);
    std::string line = pattern.Text() + " ,";
    for (const COscArg& arg : args) line += static_cast<char>(arg.type);
    for (const COscArg& arg : args) {
      line += ' ';
      switch (arg.type) {
        case 'i':
          line += FormatLong(arg.int_value).View();
          break;
        case 'f':
          line += FormatNum(arg.float_value, 6).View();
          break;
        case 's':
          line += arg.text;
          break;
        case 'b':
          line += Hex(arg.blob);
          break;
        case 't':
          line += FormatHex(arg.time_tag, true, false, 16).View();
          break;
        default:
          // A type without a value of its own prints its tag letter again, which keeps one item
          // for each tag.
          line += static_cast<char>(arg.type);
      }
    }
    std::printf("%s\n", line.c_str());
    // The slots the message sets are those it gives the same level over
    // frames filled with 0 and with 1.
    SOscDmxFrames zeros;
    SOscDmxFrames ones;
    // One frame alone could not tell a slot set to 0 from one left alone. With two fills, a slot
    // set to 200 holds 200 in both, while an untouched slot holds 0 in one and 1 in the other.
    for (SOscDmxFrames* frames : {&zeros, &ones}) {
      (*frames)[0].length = SOscDmxFrame::kBytes;
      // Byte 0 is the start code and is left out of the fill, so a slot number is also its index
      // in the bytes.
      std::fill((*frames)[0].bytes.begin() + 1, (*frames)[0].bytes.end(), frames == &ones ? 1 : 0);
    }
    // Both runs get the same message, so the result of the first one decides what is printed.
    const int result = OscToDmx(zeros, pattern, args, "/dmx");
    OscToDmx(ones, pattern, args, "/dmx");
    if (result == 1) {
      for (uint32_t slot = 1; slot < zeros[0].length; ++slot) {
        if (zeros[0].bytes[slot] == ones[0].bytes[slot])
          std::printf("slot %u = %u\n", slot, static_cast<unsigned>(zeros[0].bytes[slot]));
      }
    } else if (result == 2) {
      // Result 2 is read from the second frame of the set, not the first that the slots come from.
      std::printf("start code %u, %u bytes\n", static_cast<unsigned>(zeros[1].bytes[0]),
                  static_cast<unsigned>(zeros[1].length));
    }
    std::fflush(stdout);
    // Counted only after the output is flushed, so when the main thread sees the last message its
    // lines are already out.
    std::lock_guard<std::mutex> lock(self.mutex);
    ++self.heard;
    self.changed.notify_all();
  }
};

int Listen(int argc, char** argv) {
  uint16_t port = 0;
  // -1 means no limit: the wait below then never ends by itself, and the command runs until it is
  // stopped from outside.
  long count = -1;
  if (argc != 1 && argc != 3) return OscUsage();
  if (!ReadPort(argv[0], port)) return OscUsage();
  if (argc == 3) {
    if (std::strcmp(argv[1], "--count") != 0) return OscUsage();
    count = ScanLong(argv[2]).value;
    if (count < 1) return OscUsage();
  }
  LRunLoopThread worker;
  COscInHub hub(&worker);
  Listener listener;
  // Added before the port opens, so the first message to arrive already has its listener.
  hub.AddListener(&listener, &Listener::Heard);
  COscReceiver receiver(nullptr, &worker, &hub);
  if (receiver.Open(port) != 0) {
    std::fprintf(stderr, "cannot listen on UDP port %u\n", static_cast<unsigned>(port));
    return 1;
  }
  std::unique_lock<std::mutex> lock(listener.mutex);
  // The condition is tested under the mutex before sleeping, so messages counted before this point
  // are not missed, and a spurious wake just tests it again.
  listener.changed.wait(lock, [&] { return count > 0 && listener.heard >= count; });
  // A callback in progress needs this mutex to finish, so it is released before the receiver
  // closes.
  lock.unlock();
  receiver.Close();
  hub.RemoveListener(&listener, &Listener::Heard);
  return 0;
}

// The port's "sent" comes on the worker: the main thread waits for it.
class SentWaiter : public LHandler {
 public:
  // The flag stays set once raised, so a completion that comes before Wait is called is not lost.
  // Other messages get an empty answer and are dropped.
  LMessage Handle(const LMessage& in) override {
    if (in.Is(COSCSender_UDP_SentA)) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_sent = true;
      m_changed.notify_all();
    }
    return LMessage::Empty();
  }
  // There is no time limit: it returns only once the completion has arrived.
  void Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_sent; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_sent = false;
};

// "0aFF" gives 10 and 255, and an empty text gives no bytes and succeeds. An odd length is refused
// before anything is added, but a bad digit leaves the bytes read so far in the output.
bool ReadHexBytes(const char* text, std::vector<uint8_t>& out) {
  const size_t length = std::strlen(text);
  if (length % 2 != 0) return false;
  for (size_t k = 0; k < length; k += 2) {
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int high = digit(text[k]);
    const int low = digit(text[k + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return true;
}

int Send(int argc, char** argv) {
  if (argc < 3) return OscUsage();
  const uint32_t host = ParseIPv4(argv[0]);
  uint16_t port = 0;
  // A host value of 0 is taken as no usable address, which also rules out 0.0.0.0.
  if (host == 0 || !ReadPort(argv[1], port)) return OscUsage();
  const char* address = argv[2];
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> blobs;
  // The loop adds fewer than argc entries, so neither vector reallocates and an argument that
  // refers to an earlier entry stays valid.
  texts.reserve(static_cast<size_t>(argc));
  blobs.reserve(static_cast<size_t>(argc));
  COscArgList args;
  for (int k = 3; k < argc; ++k) {
    const std::string_view tag = argv[k];
    // These four stand alone, while the other tags take the next argument as their value: "i 5 T s
    // hi" makes three arguments.
    if (tag == "T" || tag == "F" || tag == "N" || tag == "I") {
      args.push_back(COscArg::Tag(tag[0]));
      continue;
    }
    // The size test also turns away an empty tag before its first character is read.
    if (k + 1 >= argc || tag.size() != 1) return OscUsage();
    const char* value = argv[++k];
    switch (tag[0]) {
      case 'i':
        args.push_back(COscArg::Int(static_cast<int32_t>(ScanLong(value).value)));
        break;
      case 'f':
        args.push_back(COscArg::Float(static_cast<float>(ScanDouble(value).value)));
        break;
      case 's':
        texts.emplace_back(value);
        args.push_back(COscArg::Text(texts.back()));
        break;
      case 'b':
        // The entry is created first and filled in place, so the argument is made from the
        // finished bytes in their final position.
        blobs.emplace_back();
        if (!ReadHexBytes(value, blobs.back())) return OscUsage();
        args.push_back(COscArg::Blob(blobs.back()));
        break;
      default:
        return OscUsage();
    }
  }
  LRunLoopThread worker;
  SentWaiter waiter;
  // Declared after the waiter and the worker it uses, so it is destroyed before them.
  COSCSender_UDP sender(&waiter, &worker);
  if (sender.Open() != 0) {
    std::fputs("cannot open a UDP port\n", stderr);
    return 1;
  }
  sender.Send(CNetAddr::IPv4(host, port), address, args, false);
  // Returning earlier would destroy the sender while the message might still be pending on the
  // worker.
  waiter.Wait();
  return 0;
}

}  // namespace

int OscCommand(int argc, char** argv) {
  // The verb is dropped, so each handler finds its own first argument at index 0.
  if (argc >= 1 && std::strcmp(argv[0], "listen") == 0) return Listen(argc - 1, argv + 1);
  if (argc >= 1 && std::strcmp(argv[0], "send") == 0) return Send(argc - 1, argv + 1);
  return OscUsage();
}
