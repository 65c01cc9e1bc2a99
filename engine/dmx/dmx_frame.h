// DMX frames and the ports that lend them from stage to stage.
// A frame is a length (1..513, counting the start code) and 513 bytes: byte 0
// the start code, bytes 1..512 the slots. Frames are lent, never copied: the
// owner sends its frame through a connected out-port, the in-port at the other
// end becomes its holder and tells its owner; whoever finishes with it calls
// Complete, which clears the holder and calls the owner's completion function.
// An owner takes a lent frame back early with Withdraw: the holder's owner is
// told to forget it and the completion function is not called.
// A connection always joins one out-port and one in-port, recorded on both
// ends; a port has at most one peer. Fan-out and merging are drivers' work.
// Worker thread, or another thread holding the engine lock. Nothing here
// locks; callbacks run synchronously inside Send, Complete and Withdraw.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "foundation/containers/link_list.h"

class CDmxInPort;

class CDmxFrame : public SSLink {
 public:
  // Told when the frame comes home; either part may be null.
  using CompleteFn = void (*)(void* context, CDmxFrame& frame);

  static constexpr uint32_t kMaxLength = 513;  // start code + 512 slots
  static constexpr uint32_t kMaxSlots = 512;

  // A frame at home, without completion function, length 1, start code 0 and
  // every slot byte 0.
  CDmxFrame() noexcept = default;
  // Frames are lent by identity; Assign copies the levels.
  CDmxFrame(const CDmxFrame&) = delete;
  CDmxFrame& operator=(const CDmxFrame&) = delete;
  ~CDmxFrame() override = default;

  // Clears the holder, stores the completion, sets length 1 and start code 0.
  // Slot bytes stay; the length keeps them invisible. The frame must be at
  // home and in no list.
  void Init(void* context = nullptr, CompleteFn complete = nullptr) noexcept;

  // Copies the length and all 513 data bytes; link, holder and completion stay.
  void Assign(const CDmxFrame& other) noexcept;
  // Equal lengths and equal bytes up to the length, start code included.
  bool Equals(const CDmxFrame& other) const noexcept;

  uint32_t Length() const noexcept { return m_length; }
  // Clamped to 1..513; growing zeroes the newly covered bytes.
  void SetLength(uint32_t length) noexcept;
  uint32_t SlotCount() const noexcept { return m_length - 1; }

  uint8_t StartCode() const noexcept { return m_data[0]; }
  void SetStartCode(uint8_t code) noexcept { m_data[0] = code; }
  // All 513 bytes; those at or past the length are not meaningful.
  std::span<uint8_t, kMaxLength> Data() noexcept { return m_data; }
  std::span<const uint8_t, kMaxLength> Data() const noexcept { return m_data; }
  // Slot 1..512 (unchecked; index 0 is the start code).
  uint8_t& operator[](uint32_t index) noexcept { return m_data[index]; }
  uint8_t operator[](uint32_t index) const noexcept { return m_data[index]; }
  // Slot `index`, 0 at or past the length.
  uint8_t LevelAt(uint32_t index) const noexcept { return index < m_length ? m_data[index] : 0; }

  // Reads count bytes at start, start + stride, ... big-endian (the first
  // byte most significant; with more than four only the last four count).
  // Bytes at or past the length read 0; 0 when the last index does not fit in
  // 32 bits.
  uint32_t GetValue(uint32_t start, uint32_t count, uint32_t stride) const noexcept;
  // Writes the value big-endian into the same bytes, growing the length to
  // cover the last index first; indices above 512 are skipped.
  void SetValue(uint32_t start, uint32_t count, uint32_t stride, uint32_t value) noexcept;

  // The in-port holding the frame on loan, or null while it is at home.
  CDmxInPort* Holder() const noexcept { return m_holder; }
  bool IsLent() const noexcept { return m_holder != nullptr; }

  // The holder is done: clears the holder and tells the owner.
  void Complete() noexcept;
  // The owner takes the frame back: a holder is cleared and its owner told to
  // forget the frame; the completion function is not called.
  void Withdraw() noexcept;

 private:
  friend class CDmxInPort;

  CDmxInPort* m_holder = nullptr;
  void* m_context = nullptr;
  CompleteFn m_complete = nullptr;
  uint32_t m_length = 1;
  std::array<uint8_t, kMaxLength> m_data{};
};

// The common base of both port kinds. Destroying a port detaches it first.
class CDmxPort {
 public:
  enum class Direction : uint8_t { kIn = 0, kOut = 1 };

  CDmxPort() noexcept = default;
  CDmxPort(const CDmxPort&) = delete;
  CDmxPort& operator=(const CDmxPort&) = delete;
  virtual ~CDmxPort();

  virtual Direction Accept() const noexcept = 0;

  // Joins this port to a port of the other direction, on both ends. True when
  // they are already joined; false when the peer is null or of the same
  // direction, or when either end already has another peer.
  bool Connect(CDmxPort* peer) noexcept;
  // Disconnects both ends when `peer` is this port's peer; otherwise nothing.
  void Detach(CDmxPort* peer) noexcept;

  CDmxPort* Peer() const noexcept { return m_peer; }
  bool IsConnected() const noexcept { return m_peer != nullptr; }

 private:
  CDmxPort* m_peer = nullptr;
};

// The receiving end. Its owner is told of every frame that arrives (it is now
// on loan to the owner) and of a held frame that its owner withdraws.
class CDmxInPort final : public CDmxPort {
 public:
  enum class Note : uint32_t { kArrived = 0, kWithdrawn = 1 };
  using OwnerFn = void (*)(void* context, Note note, CDmxInPort& port, CDmxFrame& frame);

  CDmxInPort(void* context, OwnerFn owner) noexcept : m_context(context), m_owner(owner) {}

  Direction Accept() const noexcept override { return Direction::kIn; }

  // Records this port as the frame's holder and tells the owner.
  void Deliver(CDmxFrame& frame) noexcept;
  // Tells the owner that the frame it holds has been withdrawn.
  void NotifyOwner(CDmxFrame& frame) noexcept;

 private:
  void* m_context;
  OwnerFn m_owner;
};

// The sending end.
class CDmxOutPort final : public CDmxPort {
 public:
  Direction Accept() const noexcept override { return Direction::kOut; }

  // Lends the frame to the connected in-port; with nothing connected the
  // frame is completed at once, so the sender keeps running.
  void Send(CDmxFrame& frame) noexcept;
};
