// The desktop's music players through MPRIS on the D-Bus session bus.
// Calls go to a connection thread of our own, one at a time in the order
// they were made, each waiting at most platform::kMusicCallTimeoutMs for its
// reply; the thread checks the reply's types and hands the answer to the
// main thread through an eventfd that the main event loop watches, so the
// main thread never waits on a player.
// Players are the "org.mpris.MediaPlayer2.*" names on the bus; a player's
// state comes from the Player interface's properties (PlaybackStatus,
// Metadata, Position), its track list from the optional TrackList interface
// (Tracks, GetTracksMetadata) when the player says it has one.
// Names and track ids from elsewhere are checked before they go into a
// message; a reply of another type than MPRIS gives fails the call.
// Threads: as platform::MusicPlayerSystem (main thread); answers still
// waiting when the backend is destroyed are dropped.
#pragma once

#include <memory>
#include <string>

#include "platform/devices/music_player.h"
#include "platform/system/event_loop.h"

namespace platform::dbus {

// The session bus's players, answered through `loop`; null with one line in
// `error` saying why where there is no session bus (none named by
// DBUS_SESSION_BUS_ADDRESS nor at $XDG_RUNTIME_DIR/bus; none is launched).
std::unique_ptr<MusicPlayerSystem> OpenSessionMusicPlayers(EventLoop& loop, std::string& error);

}  // namespace platform::dbus
