/*
 * Controls MPRIS media players over the D-Bus session bus without making the main thread wait for
 * them. Each public method packs its arguments into a request and queues it; the connection thread
 * in Serve takes requests in order, makes the blocking bus calls and gets back a completion
 * holding the result. Completions go into a second queue, an eventfd wakes the event loop, and
 * RunAnswers calls them on the loop's thread. One mutex guards both queues and the stop flag,
 * while the connection is used by the worker alone until it has been joined.
 */
#include "platform/linux/music_player_dbus.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/dbus_support.h"

namespace platform::dbus {

namespace {

constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
constexpr char kRootInterface[] = "org.mpris.MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
constexpr char kTrackListInterface[] = "org.mpris.MediaPlayer2.TrackList";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr size_t kMaxTracks = 10'000;  // a longer list is not a play list we can walk

// The fields of an MPRIS metadata map we use; false when a used field has
// another type than MPRIS gives it.
bool ReadMetadata(DBusMessageIter* iter, std::string& track_id, int64_t& length_us) {
  return ForEachEntry(iter, [&](const std::string& key, DBusMessageIter* value) {
    if (key == "mpris:trackid") {
      std::optional<std::string> id = ReadText(value, true);
      if (!id) return false;
      track_id = *id;
    } else if (key == "mpris:length") {
      const int type = dbus_message_iter_get_arg_type(value);
      if (type == DBUS_TYPE_INT64) {
        length_us = *ReadInt64(value);
      } else if (type == DBUS_TYPE_UINT64) {  // a common slip of players
        dbus_uint64_t length = 0;
        dbus_message_iter_get_basic(value, &length);
        // An unsigned length above INT64_MAX would turn negative in an arbitrary way, so it
        // becomes -1.
        length_us = length > static_cast<dbus_uint64_t>(INT64_MAX) ? -1 : static_cast<int64_t>(length);
      } else {
        return false;
      }
    }
    return true;
  });
}

class DbusMusicPlayers final : public MusicPlayerSystem {
 public:
  DbusMusicPlayers(EventLoop& loop, DBusConnection* connection, int answer_fd)
      : m_loop(loop), m_connection(connection), m_answer_fd(answer_fd) {
    // The watch and the thread are set up in the body, when all members exist. The mutex and the
    // queues are declared after m_thread, so a thread started in the initializer list could use
    // them before they were constructed.
    m_watch = m_loop.WatchFd(m_answer_fd, POLLIN, [this](short) { RunAnswers(); });
    m_thread = std::thread([this] { Serve(); });
  }

  // Waits for the request in progress, which can take up to the call timeout for each bus call it
  // makes. Requests still queued are dropped, and completions not yet run are never called. The
  // connection and the descriptor are closed only after the thread and the watch that use them are
  // gone.
  ~DbusMusicPlayers() override {
    {
      // Set under the mutex so that the worker can't miss the wake between testing the flag and
      // going to sleep.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_loop.UnwatchFd(m_watch);
    CloseSessionBus(m_connection);
    close(m_answer_fd);
  }

  // Asks the bus daemon for all names and keeps those with the MPRIS prefix. The answer gets no
  // value if the call failed, and an empty list if it worked but no player is running.
  void ListPlayers(Answer<std::vector<std::string>> answer) override {
    Submit([answer = std::move(answer)](DbusMusicPlayers& self) {
      MessageRef call(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus", "ListNames"));
      std::optional<std::vector<std::string>> names;
      MessageRef reply = self.Call(call);
      DBusMessageIter iter;
      if (reply.message && dbus_message_iter_init(reply.message, &iter) &&
          dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY &&
          dbus_message_iter_get_element_type(&iter) == DBUS_TYPE_STRING) {
        names.emplace();
        DBusMessageIter item;
        dbus_message_iter_recurse(&iter, &item);
        for (; dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_STRING; dbus_message_iter_next(&item)) {
          std::string name = *ReadText(&item, false);
          if (name.starts_with(kMprisNamePrefix)) names->push_back(std::move(name));
        }
      }
      return [answer, names = std::move(names)] { answer(names); };
    });
  }

  // One GetAll fetches the playback state and the metadata in a single reply, so they needn't be
  // pieced together from two calls. The answer has a value only if PlaybackStatus was there and
  // each field used had its expected type; Metadata may be missing, and has_metadata tells.
  void GetStatus(std::string_view player, Answer<MusicPlayerStatus> answer) override {
    // The player name is copied because the request runs later on another thread, when the
    // caller's string_view may no longer be valid.
    Submit([answer = std::move(answer), player = std::string(player)](DbusMusicPlayers& self) {
      std::optional<MusicPlayerStatus> status;
      MessageRef reply = self.GetAll(player, kPlayerInterface);
      DBusMessageIter iter;
      if (reply.message && dbus_message_iter_init(reply.message, &iter)) {
        MusicPlayerStatus read;
        bool has_playback = false;
        const bool ok = ForEachEntry(&iter, [&](const std::string& key, DBusMessageIter* value) {
          if (key == "PlaybackStatus") {
            std::optional<std::string> playback = ReadText(value, false);
            if (!playback) return false;
            read.playback = *playback;
            has_playback = true;
          } else if (key == "Metadata") {
            read.has_metadata = true;
            return ReadMetadata(value, read.track_id, read.length_us);
          }
          return true;
        });
        if (ok && has_playback) status = std::move(read);
      }
      return [answer, status = std::move(status)] { answer(status); };
    });
  }

  void GetPosition(std::string_view player, Answer<int64_t> answer) override {
    Submit([answer = std::move(answer), player = std::string(player)](DbusMusicPlayers& self) {
      std::optional<int64_t> position;
      MessageRef reply = self.GetProperty(player, kPlayerInterface, "Position");
      DBusMessageIter iter, value;
      // Properties.Get wraps the value in a variant, which has to be entered before the integer
      // can be read.
      if (reply.message && dbus_message_iter_init(reply.message, &iter) && EnterVariant(&iter, &value))
        position = ReadInt64(&value);
      return [answer, position] { answer(position); };
    });
  }

  void GetTrackList(std::string_view player, Answer<MusicTrackList> answer) override {
    Submit([answer = std::move(answer), player = std::string(player)](DbusMusicPlayers& self) {
      std::optional<MusicTrackList> list = self.ReadTrackList(player);
      return [answer, list = std::move(list)] { answer(list); };
    });
  }

  void Play(std::string_view player, Done done) override { Command(player, "Play", std::move(done)); }
  void Pause(std::string_view player, Done done) override { Command(player, "Pause", std::move(done)); }
  void Next(std::string_view player, Done done) override { Command(player, "Next", std::move(done)); }
  void Previous(std::string_view player, Done done) override {
    Command(player, "Previous", std::move(done));
  }

  // Reports true when the player replied without an error, which doesn't prove that the position
  // changed. An invalid bus name or track path sends nothing and reports false.
  void SetPosition(std::string_view player, std::string_view track_id, int64_t position_us,
                   Done done) override {
    Submit([done = std::move(done), player = std::string(player), track = std::string(track_id),
            position_us](DbusMusicPlayers& self) {
      bool ok = false;
      // libdbus aborts on an invalid object path: check the player's text first.
      if (IsBusName(player) && dbus_validate_path(track.c_str(), nullptr)) {
        MessageRef call(dbus_message_new_method_call(player.c_str(), kObjectPath, kPlayerInterface,
                                                     "SetPosition"));
        const char* path = track.c_str();
        // libdbus reads each argument through its address, so the value needs a local of exactly
        // the D-Bus type.
        const dbus_int64_t position = position_us;
        if (call.message && dbus_message_append_args(call.message, DBUS_TYPE_OBJECT_PATH, &path,
                                                     DBUS_TYPE_INT64, &position, DBUS_TYPE_INVALID))
          ok = self.Call(call).message != nullptr;
      }
      return [done, ok] {
        if (done) done(ok);
      };
    });
  }

 private:
  using Completion = std::function<void()>;
  using Request = std::function<Completion(DbusMusicPlayers&)>;

  // Requests are served in the order they were queued, so a Pause given after a Play also reaches
  // the bus after it.
  void Submit(Request request) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_requests.push_back(std::move(request));
    }
    m_wake.notify_one();
  }

  // Sends a player method without arguments. The method pointer is kept, not copied, so it must
  // outlive the request; the callers above pass string literals.
  void Command(std::string_view player, const char* method, Done done) {
    Submit([done = std::move(done), player = std::string(player), method](DbusMusicPlayers& self) {
      bool ok = false;
      if (IsBusName(player)) {
        MessageRef call(dbus_message_new_method_call(player.c_str(), kObjectPath, kPlayerInterface, method));
        ok = self.Call(call).message != nullptr;
      }
      return [done, ok] {
        if (done) done(ok);
      };
    });
  }

  // The connection thread: one request at a time.
  void Serve() {
    for (;;) {
      Request request;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_stop || !m_requests.empty(); });
        // Tested before the queue is looked at, so stopping doesn't wait for the remaining
        // requests.
        if (m_stop) return;
        request = std::move(m_requests.front());
        m_requests.pop_front();
      }
      // Runs without the mutex. Otherwise Submit would block the main thread for as long as a
      // player takes to reply.
      Completion completion = request(*this);
      // Signals and other traffic nobody asked for are read and dropped.
      while (dbus_connection_dispatch(m_connection) == DBUS_DISPATCH_DATA_REMAINS) {
      }
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Queued before the eventfd is written, so the wake that follows can find it.
        m_answers.push_back(std::move(completion));
      }
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = write(m_answer_fd, &one, sizeof one);
    }
  }

  // Main thread: the answers that came.
  void RunAnswers() {
    // The counter is cleared before the queue is taken. In the other order, an answer added
    // between the two steps would lose its wake and lie there until the next one. Three answers
    // written before the loop gets here give one wake with count 3, and all three run below.
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(m_answer_fd, &count, sizeof count);
    std::deque<Completion> answers;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // The answers are moved out and run without the mutex, which isn't recursive: an answer may
      // submit a new request, and that takes the same lock.
      answers.swap(m_answers);
    }
    for (Completion& answer : answers) answer();
  }

  // The reply, or none on an error reply, a timeout or a lost bus.
  MessageRef Call(const MessageRef& call) {
    if (!call.message) return {};
    DBusError error;
    dbus_error_init(&error);
    MessageRef reply(dbus_connection_send_with_reply_and_block(
        m_connection, call.message, static_cast<int>(kMusicCallTimeoutMs), &error));
    dbus_error_free(&error);
    return reply;
  }

  // The reply's body is a variant; callers step into it with EnterVariant.
  MessageRef GetProperty(const std::string& player, const char* interface, const char* name) {
    if (!IsBusName(player)) return {};
    MessageRef call(dbus_message_new_method_call(player.c_str(), kObjectPath, kProperties, "Get"));
    if (!call.message || !dbus_message_append_args(call.message, DBUS_TYPE_STRING, &interface,
                                                   DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
      return {};
    return Call(call);
  }

  MessageRef GetAll(const std::string& player, const char* interface) {
    if (!IsBusName(player)) return {};
    MessageRef call(dbus_message_new_method_call(player.c_str(), kObjectPath, kProperties, "GetAll"));
    if (!call.message ||
        !dbus_message_append_args(call.message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID))
      return {};
    return Call(call);
  }

  // Reads the list in up to three calls: whether the player has one, the track ids, then the
  // metadata for those ids. No value means that a call failed or the replies didn't fit together;
  // a list with offered false means the player has no track list, which is a valid answer.
  std::optional<MusicTrackList> ReadTrackList(const std::string& player) {
    MessageRef has = GetProperty(player, kRootInterface, "HasTrackList");
    DBusMessageIter iter, value;
    if (!has.message || !dbus_message_iter_init(has.message, &iter) || !EnterVariant(&iter, &value) ||
        dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_BOOLEAN)
      return std::nullopt;
    // A D-Bus boolean is written as a 32-bit value, so it must not be read straight into a C++
    // bool.
    dbus_bool_t offered = false;
    dbus_message_iter_get_basic(&value, &offered);
    MusicTrackList list;
    if (!offered) return list;
    list.offered = true;

    MessageRef tracks = GetProperty(player, kTrackListInterface, "Tracks");
    if (!tracks.message || !dbus_message_iter_init(tracks.message, &iter) || !EnterVariant(&iter, &value) ||
        dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(&value) != DBUS_TYPE_OBJECT_PATH)
      return std::nullopt;
    std::vector<std::string> ids;
    DBusMessageIter item;
    dbus_message_iter_recurse(&value, &item);
    for (; dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_OBJECT_PATH; dbus_message_iter_next(&item)) {
      // A list of exactly 10,000 tracks passes; the 10,001st id makes the whole read fail, so a
      // shortened list is never returned as complete.
      if (ids.size() == kMaxTracks) return std::nullopt;
      ids.push_back(*ReadText(&item, true));
    }
    // An offered but empty list is complete here and needs no metadata call.
    if (ids.empty()) return list;

    MessageRef call(dbus_message_new_method_call(player.c_str(), kObjectPath, kTrackListInterface,
                                                 "GetTracksMetadata"));
    if (!call.message) return std::nullopt;
    DBusMessageIter args, array;
    dbus_message_iter_init_append(call.message, &args);
    if (!dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_OBJECT_PATH_AS_STRING, &array))
      return std::nullopt;
    for (const std::string& id : ids) {
      const char* path = id.c_str();
      dbus_message_iter_append_basic(&array, DBUS_TYPE_OBJECT_PATH, &path);
    }
    dbus_message_iter_close_container(&args, &array);
    MessageRef reply = Call(call);
    // The reply is an array of metadata maps, and a D-Bus map is itself an array of entries, hence
    // an array inside an array.
    if (!reply.message || !dbus_message_iter_init(reply.message, &iter) ||
        dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(&iter) != DBUS_TYPE_ARRAY)
      return std::nullopt;
    dbus_message_iter_recurse(&iter, &item);
    for (; dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_ARRAY; dbus_message_iter_next(&item)) {
      if (list.tracks.size() == kMaxTracks) return std::nullopt;
      MusicTrack track;
      // One track with a field of the wrong type fails the whole list, since leaving it out would
      // shift the positions of those after it.
      if (!ReadMetadata(&item, track.id, track.length_us)) return std::nullopt;
      list.tracks.push_back(std::move(track));
    }
    // The list the metadata describes must be the one asked about.
    if (list.tracks.size() != ids.size()) return std::nullopt;
    for (size_t i = 0; i < ids.size(); ++i) {
      // Order counts as well as content: ids A, B answered with metadata for B, A have equal sizes
      // but differ at index 0, so the list is refused. This also catches a list that changed
      // between the two calls.
      if (list.tracks[i].id != ids[i]) return std::nullopt;
    }
    return list;
  }

  EventLoop& m_loop;
  // Owned by this object and closed in the destructor.
  DBusConnection* const m_connection;
  // The eventfd that carries wakes from the connection thread to the loop; owned here as well.
  const int m_answer_fd;
  EventLoop::WatchId m_watch = 0;
  std::thread m_thread;
  std::mutex m_mutex;  // paired with m_wake
  std::condition_variable m_wake;
  std::deque<Request> m_requests;
  std::deque<Completion> m_answers;
  bool m_stop = false;
};

}  // namespace

// Returns null with the reason in error if the bus or the eventfd can't be had. On success the new
// object owns both, and the loop must outlive it because the destructor removes its watch there.
std::unique_ptr<MusicPlayerSystem> OpenSessionMusicPlayers(EventLoop& loop, std::string& error) {
  DBusConnection* connection = OpenSessionBus(error);
  if (!connection) return nullptr;
  const int answer_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (answer_fd < 0) {
    // The text is built before the connection is closed, since closing it may change errno.
    error = std::string("no music players: eventfd: ") + std::strerror(errno);
    CloseSessionBus(connection);
    return nullptr;
  }
  return std::make_unique<DbusMusicPlayers>(loop, connection, answer_fd);
}

}  // namespace platform::dbus
