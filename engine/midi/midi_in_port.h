// MIDI input: the message handed to an input listener, and the splitting of
// the byte packets a MIDI source delivers into those messages.
// A packet is scanned from its first byte: a channel status (0x80-0xEF)
// takes two data bytes, or one for program change and channel pressure
// (0xC0-0xDF); 0xF1 and 0xF3 take one, 0xF2 two, the other one-byte system
// messages (0xF6, 0xF8, 0xFA-0xFC, 0xFE, 0xFF) none. 0xF4, 0xF5, 0xF9 and
// 0xFD end the whole packet list. Any other byte (0xF0, 0xF7, or a data byte
// where a status byte belongs) starts a long message that runs to the end of
// its packet. Running status is not supported: the ALSA sequencer hands over
// whole messages.
// A message cut short (by the end of its packet, or by a status byte where a
// data byte belongs) is dropped; the scan goes on at that status byte.
// Nothing is read past a packet.
// Parsing runs on the caller's thread (the MIDI thread for a port).
#pragma once

#include <cstdint>
#include <span>

// One complete MIDI message.
struct MidiInEvent {
  // The status byte; for a long message, its first byte (0xF0, or the stray
  // data byte that started it).
  uint8_t status = 0;
  // The data bytes the status takes; a byte it does not take is 0.
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  // A long message, from its first byte to the end of its packet; empty for
  // channel and system common messages. Valid only during the callback.
  std::span<const uint8_t> long_bytes;
};

// Called once per message, in arrival order.
using MidiInFn = void (*)(void* context, const MidiInEvent& event);

// Delivers the messages of one packet. False when the packet held a byte
// that ends the whole packet list (later packets must not be read).
bool ParseMidiPacket(std::span<const uint8_t> packet, void* context, MidiInFn callback);

// Delivers the messages of each packet in order, up to a byte that ends the
// list.
void ParseMidiPackets(std::span<const std::span<const uint8_t>> packets, void* context,
                      MidiInFn callback);
