/*
 * Sends and receives MIDI through one ALSA sequencer handle, converting between raw MIDI bytes and
 * sequencer events. OpenAlsaMidi opens the handle, and CreateClient must succeed before a port can
 * be made, since it also starts the input thread. Incoming events go from RunInput to Dispatch,
 * which finds the destination in the port table and calls that port's function. Outgoing bytes go
 * through Send to the port's subscribers. Callers and the input thread share the handle and the
 * port table under one recursive mutex.
 */
#include "platform/linux/midi_alsa.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::alsa {

namespace {

constexpr unsigned kSourceCaps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
constexpr unsigned kDestinationCaps = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
constexpr size_t kShortMax = 16;    // bytes of any decoded non-SysEx event
constexpr size_t kEncodeRoom = 256;  // the encoder's SysEx buffer: one packet

void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// A sequencer address. A client of -1 means no peer, which is what Drop and IsConnected test for.
struct Address {
  int client = -1;
  int port = -1;
};

class AlsaMidi final : public MidiSystem {
 public:
  // Takes over the handle, which the destructor closes. A codec or eventfd that can't be made
  // isn't reported here; CreateClient checks for it and returns false.
  explicit AlsaMidi(snd_seq_t* seq) : m_seq(seq) {
    // RunInput reads until the queue is empty while it holds the mutex. In blocking mode that last
    // read would wait inside the lock and stop every other call.
    snd_seq_nonblock(m_seq, 1);
    snd_midi_event_new(kShortMax, &m_decoder);
    snd_midi_event_new(kEncodeRoom, &m_encoder);
    // With running status off, the second of two equal note-ons still starts with its status byte,
    // so a receiver can read each packet by itself.
    if (m_decoder) snd_midi_event_no_status(m_decoder, 1);
    m_stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  }

  ~AlsaMidi() override {
    // The thread must have ended before the codecs and the handle it uses are freed. The write
    // makes the stop descriptor readable, which ends the poll in RunInput.
    if (m_thread.joinable()) {
      const uint64_t one = 1;
      (void)!write(m_stop_fd, &one, sizeof one);
      m_thread.join();
    }
    if (m_stop_fd >= 0) close(m_stop_fd);
    if (m_decoder) snd_midi_event_free(m_decoder);
    if (m_encoder) snd_midi_event_free(m_encoder);
    snd_seq_close(m_seq);
  }

  bool CreateClient(std::string_view name) override {
    std::lock_guard lock(m_mutex);
    // A second call changes nothing and returns true, so a new name is ignored once the client
    // exists.
    if (m_client >= 0 || !m_decoder || !m_encoder || m_stop_fd < 0) return m_client >= 0;
    const std::string text(name);
    if (snd_seq_set_client_name(m_seq, text.c_str()) < 0) return false;
    m_client = snd_seq_client_id(m_seq);
    if (m_client < 0) return false;
    // The new thread first takes the mutex held here, so it touches the handle only after this
    // call has let go of it.
    m_thread = std::thread([this] { RunInput(); });
    return true;
  }

  int CreateInputPort(std::string_view name, void* context, InputFn input) override {
    std::lock_guard lock(m_mutex);
    // Capabilities are seen from the other clients: they write into our input port, and they read
    // from our output port.
    const int port = MakePort(name, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
    if (port != kMidiNoPort) m_ports[port] = {true, context, input, {}};
    return port;
  }

  int CreateOutputPort(std::string_view name) override {
    std::lock_guard lock(m_mutex);
    const int port = MakePort(name, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
    if (port != kMidiNoPort) m_ports[port] = {false, nullptr, nullptr, {}};
    return port;
  }

  void DeletePort(int port) override {
    std::lock_guard lock(m_mutex);
    // Events still queued for the port find no entry in Dispatch afterwards and are dropped, so
    // its function isn't called again.
    if (m_ports.erase(port) != 0) snd_seq_delete_simple_port(m_seq, port);
  }

  std::vector<std::string> Sources() override { return Endpoints(kSourceCaps, nullptr); }
  std::vector<std::string> Destinations() override { return Endpoints(kDestinationCaps, nullptr); }

  // Aims the port at the first endpoint with exactly this name. The old subscription goes first,
  // so after kMissing or kRefused for a known port it is left without a peer.
  MidiConnectResult Connect(int port, std::string_view endpoint) override {
    std::lock_guard lock(m_mutex);
    const auto at = m_ports.find(port);
    if (at == m_ports.end()) return MidiConnectResult::kRefused;
    Drop(port, at->second);
    Address address;
    const unsigned caps = at->second.input ? kSourceCaps : kDestinationCaps;
    // Endpoints locks the mutex again on this thread, which works because it is recursive. With a
    // wanted name it returns one entry, or none if nothing matched.
    if (Endpoints(caps, &endpoint, &address).empty()) return MidiConnectResult::kMissing;
    const int err = at->second.input ? snd_seq_connect_from(m_seq, port, address.client, address.port)
                                     : snd_seq_connect_to(m_seq, port, address.client, address.port);
    if (err < 0) return MidiConnectResult::kRefused;
    at->second.peer = address;
    return MidiConnectResult::kConnected;
  }

  void Disconnect(int port) override {
    std::lock_guard lock(m_mutex);
    const auto at = m_ports.find(port);
    if (at != m_ports.end()) Drop(port, at->second);
  }

  // True while a peer is recorded and its port still exists. When the device goes away the query
  // fails and this turns false, though the record stays until the next Drop.
  bool IsConnected(int port) override {
    std::lock_guard lock(m_mutex);
    const auto at = m_ports.find(port);
    if (at == m_ports.end() || at->second.peer.client < 0) return false;
    snd_seq_port_info_t* info = nullptr;
    snd_seq_port_info_alloca(&info);
    return snd_seq_get_any_port_info(m_seq, at->second.peer.client, at->second.peer.port, info) == 0;
  }

  // Encodes the bytes into one or more events and sends each at once. It refuses an input port, an
  // empty packet and more than 255 bytes; the result is true if at least one event went out.
  bool Send(int port, std::span<const uint8_t> bytes) override {
    std::lock_guard lock(m_mutex);
    const auto at = m_ports.find(port);
    if (at == m_ports.end() || at->second.input || bytes.empty() || bytes.size() > 255) return false;
    snd_midi_event_reset_encode(m_encoder);
    bool sent = false;
    size_t done = 0;
    while (done < bytes.size()) {
      snd_seq_event_t event;
      snd_seq_ev_clear(&event);
      // The encoder stops after each complete event and returns the bytes it used. For 90 3C 64 80
      // 3C 00 the first pass uses 3 bytes and sends the note-on, and the second starts at offset 3
      // and sends the note-off.
      const long used = snd_midi_event_encode(m_encoder, bytes.data() + done,
                                              static_cast<long>(bytes.size() - done), &event);
      if (used <= 0) break;
      done += static_cast<size_t>(used);
      if (event.type == SND_SEQ_EVENT_NONE) continue;  // incomplete so far
      snd_seq_ev_set_source(&event, static_cast<unsigned char>(port));
      snd_seq_ev_set_subs(&event);
      snd_seq_ev_set_direct(&event);
      // Direct output bypasses the library's output buffer, so no drain call is needed afterwards.
      if (snd_seq_event_output_direct(m_seq, &event) >= 0) sent = true;
    }
    return sent;
  }

 private:
  struct Port {
    bool input = false;
    void* context = nullptr;
    InputFn fn = nullptr;
    Address peer;
  };

  int MakePort(std::string_view name, unsigned caps) {
    if (m_client < 0) return kMidiNoPort;
    const std::string text(name);
    const int port = snd_seq_create_simple_port(m_seq, text.c_str(), caps,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    return port < 0 ? kMidiNoPort : port;
  }

  // Ends the port's subscription, if it has one, and clears the record. Calling it again does
  // nothing. The mutex must be held.
  void Drop(int port, Port& entry) {
    if (entry.peer.client < 0) return;
    if (entry.input)
      snd_seq_disconnect_from(m_seq, port, entry.peer.client, entry.peer.port);
    else
      snd_seq_disconnect_to(m_seq, port, entry.peer.client, entry.peer.port);
    entry.peer = {};
  }

  // Display names of the other clients' ports with the capabilities; with
  // `wanted`, only the first of that name, its address in `found`.
  std::vector<std::string> Endpoints(unsigned caps, const std::string_view* wanted,
                                     Address* found = nullptr) {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // Both queries return the next number above the one set, so starting at -1 includes client 0
    // and port 0.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(m_seq, client) >= 0) {
      const int id = snd_seq_client_info_get_client(client);
      if (id == SND_SEQ_CLIENT_SYSTEM || id == m_client) continue;
      snd_seq_port_info_set_client(port, id);
      snd_seq_port_info_set_port(port, -1);
      while (snd_seq_query_next_port(m_seq, port) >= 0) {
        // All the bits must be present: a port that can be read but not subscribed to is left out.
        if ((snd_seq_port_info_get_capability(port) & caps) != caps) continue;
        std::string name = snd_seq_client_info_get_name(client);
        name += ' ';
        name += snd_seq_port_info_get_name(port);
        if (wanted) {
          // Names need not be unique. Two equal devices are both listed, but a lookup by name gets
          // the first.
          if (name != *wanted) continue;
          if (found) *found = {id, snd_seq_port_info_get_port(port)};
          return {std::move(name)};
        }
        names.push_back(std::move(name));
      }
    }
    return names;
  }

  void RunInput() {
    std::vector<pollfd> fds;
    {
      std::lock_guard lock(m_mutex);
      const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
      fds.resize(static_cast<size_t>(count > 0 ? count : 0) + 1);
      snd_seq_poll_descriptors(m_seq, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
    }
    // Slot 0 is the stop descriptor and the sequencer's own descriptors follow from slot 1, which
    // is why the vector has one more entry than ALSA asked for.
    fds[0] = {m_stop_fd, POLLIN, 0};
    for (;;) {
      if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
      if (fds[0].revents) return;
      std::lock_guard lock(m_mutex);
      // Empties the queue on each wake: in non-blocking mode the read returns an error once
      // nothing is left, and the loop goes back to poll.
      snd_seq_event_t* event = nullptr;
      while (snd_seq_event_input(m_seq, &event) >= 0 && event) Dispatch(*event);
    }
  }

  // Under the mutex, on the input thread.
  void Dispatch(const snd_seq_event_t& event) {
    const auto at = m_ports.find(event.dest.port);
    if (at == m_ports.end() || !at->second.input || !at->second.fn) return;
    std::span<const uint8_t> packet;
    uint8_t bytes[kShortMax];
    if (event.type == SND_SEQ_EVENT_SYSEX) {
      // A SysEx packet points into the event's own data, without a copy, so it is valid only
      // during the call below.
      packet = {static_cast<const uint8_t*>(event.data.ext.ptr), event.data.ext.len};
    } else {
      snd_midi_event_reset_decode(m_decoder);
      const long size = snd_midi_event_decode(m_decoder, bytes, sizeof bytes, &event);
      if (size <= 0) return;  // not a MIDI message (port and client notes)
      packet = {bytes, static_cast<size_t>(size)};
    }
    const std::span<const uint8_t> packets[1] = {packet};
    at->second.fn(at->second.context, std::span<const std::span<const uint8_t>>(packets));
  }

  // Recursive because Connect calls Endpoints with it held, and because a port's function runs
  // under it and may call back into this object on the same thread.
  std::recursive_mutex m_mutex;
  snd_seq_t* m_seq = nullptr;
  snd_midi_event_t* m_decoder = nullptr;
  snd_midi_event_t* m_encoder = nullptr;
  int m_client = -1;
  int m_stop_fd = -1;
  // Keyed by our own sequencer port number, the value handed to callers and found in an event's
  // destination.
  std::map<int, Port> m_ports;
  std::thread m_thread;
};

}  // namespace

std::unique_ptr<MidiSystem> OpenAlsaMidi(std::string& error) {
  // The library's own error printing would add lines of its own; the caller
  // logs the one line below.
  snd_lib_error_set_handler(QuietAlsaErrors);
  snd_seq_t* seq = nullptr;
  const int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0);
  if (err < 0) {
    std::string why = snd_strerror(err);
    // If the device node itself can't be opened for reading and writing, that reason (such as
    // "Permission denied") replaces ALSA's more general one. The errno is read straight after
    // access, before another call can change it.
    if (access(kSequencerDevice, R_OK | W_OK) != 0) why = std::strerror(errno);
    error = std::string("no ALSA sequencer: ") + kSequencerDevice + ": " + why;
    return nullptr;
  }
  return std::make_unique<AlsaMidi>(seq);
}

}  // namespace platform::alsa
