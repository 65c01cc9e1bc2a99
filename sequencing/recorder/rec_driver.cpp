/*
 * Plays a recording out of a scratch file, records incoming DMX frames into a pass file and merges
 * a finished pass into a new recording. Transport commands and timer messages both go through two
 * state tables. In playback, data run from PumpRead through ReadDone and DecodeNext into a single
 * frame, which OnTime sends when its stamp is due and PlayFrameHome takes back for the next one.
 * Merges, edits and document reads write the recording file that is not current, and
 * ExchangeRecordings then makes it current. Main-thread methods change the state they share with
 * the worker under the host lock.
 */
#include "sequencing/recorder/rec_driver.h"

#include <sys/stat.h>

#include <algorithm>
#include <span>

#include "sequencing/recorder/rec_file.h"

namespace {

constexpr char kScratchPurpose[] = "dmxr";

// (next state, action) of one transport command in one state.
enum class EAction : uint8_t { kNone, kStopPlayback, kStartIfRunning, kStartPlayback, kArm, kEndPass };
struct STransition {
  // Cast straight to EPlay or ERecord, so the numbers and the columns of both tables depend on the
  // order of those enumerators.
  uint32_t next;
  EAction action;
};

// Rows: stop, play, record, the timer started, the timer stopped (outside
// source); columns: the state.
constexpr STransition kPlayTable[5][3] = {
    {{0, EAction::kNone}, {0, EAction::kNone}, {0, EAction::kStopPlayback}},
    {{1, EAction::kStartIfRunning}, {1, EAction::kNone}, {2, EAction::kNone}},
    {{0, EAction::kNone}, {0, EAction::kNone}, {0, EAction::kStopPlayback}},
    {{0, EAction::kNone}, {2, EAction::kStartPlayback}, {2, EAction::kNone}},
    {{0, EAction::kNone}, {1, EAction::kNone}, {1, EAction::kStopPlayback}},
};
// Example: Record with the timer at rest takes column 0 of the third row, so the state becomes 1
// and the pass is armed; the timer's start message then moves 1 to 2. A stop in state 1 goes back
// to 0 without kEndPass, as nothing was recorded that would need a merge.
constexpr STransition kRecordTable[5][3] = {
    {{0, EAction::kNone}, {0, EAction::kNone}, {0, EAction::kEndPass}},
    {{0, EAction::kNone}, {1, EAction::kNone}, {0, EAction::kEndPass}},
    {{1, EAction::kArm}, {1, EAction::kNone}, {2, EAction::kNone}},
    {{0, EAction::kNone}, {2, EAction::kNone}, {2, EAction::kNone}},
    {{0, EAction::kNone}, {1, EAction::kNone}, {0, EAction::kEndPass}},
};

// A missing descriptor or a failed fstat counts as an empty file.
uint64_t DescriptorSize(int descriptor) {
  struct stat info {};
  if (descriptor < 0 || fstat(descriptor, &info) != 0 || info.st_size < 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

// Forces a timer time into the 28 bits a record can hold: -5 becomes 0, and anything above
// kRecMaxTimeMs becomes kRecMaxTimeMs.
uint32_t StampOf(int64_t ms) { return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, kRecMaxTimeMs)); }

}  // namespace

CRecDriver::CRecDriver(LHandler* parent, LAsyncHost* host, CSyncSourceSet* sources)
    : CPacedDriver(parent, host),
      m_pass_event(this, host),
      m_note(this, host),
      m_timer(this, host, sources) {
  const std::optional<std::string> folder = CacheFolderPath();
  const std::string folder_path = folder.value_or(std::string());
  auto make_file = [&] { return std::make_unique<LScratchFile>(kScratchPurpose, folder_path); };
  // Stays true only if all three files and their asynchronous access open. When it is false,
  // arming, reading, edits and documents are refused, while live input can still be passed
  // through.
  m_ready = true;
  for (int i = 0; i < 2; ++i) {
    m_recordings[i] = make_file();
    m_readers[i] = std::make_unique<CMacAsyncPB>(host);
    m_ready = m_ready && m_recordings[i]->IsOpen() &&
              m_readers[i]->OpenDescriptor(m_recordings[i]->Descriptor(), 0) == CMacAsyncPB::kOpened;
  }
  m_pass_file = make_file();
  m_pass_io = std::make_unique<CMacAsyncPB>(host);
  m_ready = m_ready && m_pass_file->IsOpen() &&
            m_pass_io->OpenDescriptor(m_pass_file->Descriptor(), CMacAsyncPB::kOpenForWriting) ==
                CMacAsyncPB::kOpened;
  m_writer = std::make_unique<CRecPassWriter>(*m_pass_io);
  // The callback only posts an event; the merge itself runs in FinishPass when Handle receives
  // that event, not inside the write completion.
  m_writer->SetFinishedCallback([](void* context) { static_cast<CRecDriver*>(context)->m_pass_event.Post(); },
                                this);
  m_play_frame.Init(this, &CRecDriver::PlayFrameHome);
  m_output.SetLength(CDmxFrame::kMaxLength);
  AttachIndex();
  m_turn_gen.Start();
}

CRecDriver::~CRecDriver() {
  // Ends playback or a running pass before the timer and the files go away. A pass ended here is
  // not merged by this call, since the merge waits for an event.
  Transport(ECommand::kStop);
  {
    LHostLock lock(*m_host);
    m_timer.Stop();
  }
  Shutdown();
  LHostLock lock(*m_host);
  m_play_frame.Withdraw();
  // The files wait for their transfers in flight; under the lock no
  // completion is being delivered to them meanwhile. The pass file goes
  // before its writer: a write in flight still reads the writer's buffer.
  m_pass_io.reset();
  m_writer.reset();
  for (auto& reader : m_readers) reader.reset();
}

bool CRecDriver::FilesInMemory() const noexcept {
  return m_pass_file && m_pass_file->InMemory();
}

int64_t CRecDriver::Now() {
  LHostLock lock(*m_host);
  return m_timer.GetTime();
}

int64_t CRecDriver::CurrentTime() { return Now(); }

bool CRecDriver::TimerRunning() {
  LHostLock lock(*m_host);
  return m_timer.IsRunning();
}

// ---- Transport (main thread) ----

void CRecDriver::Play() {
  // The state changes before the timer starts, so that the timer's start message finds playback
  // waiting (state 1) and moves it to playing. If the timer already runs, Transport starts
  // playback at once.
  Transport(ECommand::kPlay);
  LHostLock lock(*m_host);
  m_timer.Start();
}

void CRecDriver::Record() {
  Transport(ECommand::kRecord);
  LHostLock lock(*m_host);
  m_timer.Start();
}

void CRecDriver::Stop() {
  Transport(ECommand::kStop);
  LHostLock lock(*m_host);
  m_timer.Stop();
}

void CRecDriver::Locate(int64_t ms) {
  {
    LHostLock lock(*m_host);
    m_timer.Locate(ms);
  }
  if (m_edit_mode) ShowFrameAt();
}

// Looks up both tables with the states held on entry, then carries out the playback side before
// the recording side, so that a Record command stops playback before it arms. The new play state
// is set before StartPlayback because DecodeNext and PumpRead do nothing in any other state than
// kPlaying.
void CRecDriver::Transport(ECommand command) {
  const auto row = static_cast<uint32_t>(command);
  const STransition play = kPlayTable[row][static_cast<uint32_t>(m_play_state)];
  const STransition record = kRecordTable[row][static_cast<uint32_t>(m_record_state)];
  const EPlay old_play = m_play_state;
  const ERecord old_record = m_record_state;
  bool pass_ended = false;

  SetStates(static_cast<EPlay>(play.next), m_record_state);
  switch (play.action) {
    case EAction::kStopPlayback:
      StopPlayback();
      break;
    case EAction::kStartIfRunning:
      if (TimerRunning()) {
        SetStates(EPlay::kPlaying, m_record_state);
        StartPlayback();
      }
      break;
    case EAction::kStartPlayback:
      StartPlayback();
      break;
    default:
      break;
  }

  SetStates(m_play_state, static_cast<ERecord>(record.next));
  if (record.action == EAction::kArm) {
    if (!ArmPass()) {
      SetStates(m_play_state, ERecord::kIdle);  // the last pass is still being written
    } else if (TimerRunning()) {
      // With the timer already running no start message will follow to move the armed state on, so
      // recording begins here.
      SetStates(m_play_state, ERecord::kRecording);
    }
  } else if (record.action == EAction::kEndPass) {
    EndPass();
    pass_ended = true;
  }
  if (old_play != m_play_state || old_record != m_record_state || pass_ended) Notify(kChanged);
}

void CRecDriver::SetStates(EPlay play, ERecord record) {
  LHostLock lock(*m_host);
  m_play_state = play;
  m_record_state = record;
}

// Starts the fade back to the input and drops everything read ahead. m_output keeps the last frame
// played, which Arrived and Turn hand to the fade as the side to come from.
void CRecDriver::StopPlayback() {
  LHostLock lock(*m_host);
  m_fade.Start(false, m_host->Now());
  m_play_frame.Withdraw();
  m_frame_state = EFrame::kNone;
  // A read in flight finishes into its buffer and is then dropped as stale.
  ++m_read_generation;
  for (int& filled : m_filled) {
    if (filled != kNoBuffer) m_free[filled] = true;
    filled = kNoBuffer;
  }
}

// Starts reading at the timer's present time. Deltas need the frame before them, so the index
// supplies a decoder that has already worked up to that position, along with the frame as it stood
// there. Also used to restart running playback after a locate or an exchange of files, hence the
// same clearing of buffers as in StopPlayback.
void CRecDriver::StartPlayback() {
  // The index reads the current recording, which only this thread swaps.
  const CRecIndex::SPosition position = m_index.DecodeAt(StampOf(Now()));
  LHostLock lock(*m_host);
  // A read still in flight keeps m_reading set, so PumpRead cannot queue another yet. When it
  // ends, ReadDone sees the old generation, frees its buffer and pumps from the new position.
  ++m_read_generation;
  for (int& filled : m_filled) {
    if (filled != kNoBuffer) m_free[filled] = true;
    filled = kNoBuffer;
  }
  m_play_frame.Withdraw();
  m_frame_state = EFrame::kNone;
  m_read_position = position.offset < m_index.Size() ? position.offset : kAtEnd;
  m_decoder = position.decoder;
  // Shows the levels in force at this time at once, without waiting for the next record to fall
  // due.
  if (position.frame_length > 0) {
    m_output.SetLength(position.frame_length);
    std::copy_n(position.frame.begin(), position.frame_length, m_output.Data().begin());
  }
  m_fade.Start(true, m_host->Now());
  DecodeNext();
}

bool CRecDriver::ArmPass() {
  LHostLock lock(*m_host);
  // While a finished pass awaits its merge, the pass file still holds its data, so a new pass must
  // not start writing over it.
  if (!m_ready || m_pass_ending) return false;
  return m_writer->Arm();
}

void CRecDriver::EndPass() {
  LHostLock lock(*m_host);
  m_pass_ending = true;
  m_writer->Finish();  // the merge follows once its last write is done
}

// Runs on the writer's event and returns early if no pass is ending or a write is still out. The
// merge runs outside the lock, but m_pass_ending stays set until it is over, which keeps arming,
// edits, swaps and document reads off the files. If writing or merging failed, the current
// recording stays current.
void CRecDriver::FinishPass() {
  bool failed = false;
  {
    LHostLock lock(*m_host);
    if (!m_pass_ending || !m_writer->IsIdle()) return;
    failed = m_writer->Failed();
  }
  bool merged = false;
  if (!failed) {
    LForkStrm pass(m_pass_file->Descriptor(), 0);
    LForkStrm current(m_recordings[CurrentFile()]->Descriptor(), 0);
    LForkStrm previous(m_recordings[PreviousFile()]->Descriptor(), 1);
    merged = MergePass(pass, current, previous);
  }
  {
    LHostLock lock(*m_host);
    m_pass_ending = false;
  }
  if (merged) {
    ExchangeRecordings();
    Notify(kMerged);
  } else {
    Notify(kFailed);
  }
}

// Playback has to stop first, since its buffers and decoder belong to the old file, and the index
// must be attached to the new file before StartPlayback asks it for a position.
void CRecDriver::ExchangeRecordings() {
  const bool playing = m_play_state == EPlay::kPlaying;
  if (playing) StopPlayback();
  {
    LHostLock lock(*m_host);
    m_current = PreviousFile();
  }
  AttachIndex();
  if (playing) StartPlayback();
  if (m_edit_mode) ShowFrameAt();
}

// The index is given the file's size at this moment, so it has to be attached anew whenever a file
// was rewritten and made current. It is detached before the stream it reads is destroyed.
void CRecDriver::AttachIndex() {
  const int descriptor = m_recordings[CurrentFile()] ? m_recordings[CurrentFile()]->Descriptor() : -1;
  m_index.Detach();
  m_index_stream.reset();
  if (descriptor < 0) return;
  m_index_stream = std::make_unique<LForkStrm>(descriptor, 0);
  m_index.Attach(m_index_stream.get(), DescriptorSize(descriptor));
}

// Goes back to the recording before the last change; a second call returns to the later one, as
// the two files just trade places. If Stop has just ended a running pass, its merge is still due
// and the call returns false.
bool CRecDriver::SwapRecording() {
  Stop();
  {
    LHostLock lock(*m_host);
    if (m_pass_ending) return false;
  }
  ExchangeRecordings();
  Notify(kChanged);
  return true;
}

// Lets `rewrite` read the current recording and write its result to the other file, then exchanges
// them, so a failed edit leaves the current one in use. A false result comes with kFailed, except
// while a pass awaits its merge, when nothing is notified. `edit` is used only during the call.
bool CRecDriver::Rewrite(bool (*rewrite)(LStrm& in, LStrm& out, const void* edit), const void* edit) {
  Stop();
  bool written = false;
  if (m_ready) {
    LHostLock lock(*m_host);
    if (m_pass_ending) return false;
  }
  if (m_ready) {
    LForkStrm current(m_recordings[CurrentFile()]->Descriptor(), 0);
    LForkStrm previous(m_recordings[PreviousFile()]->Descriptor(), 1);
    written = rewrite(current, previous, edit);
  }
  if (!written) {
    Notify(kFailed);
    return false;
  }
  ExchangeRecordings();
  Notify(kChanged);
  return true;
}

bool CRecDriver::EditLevels(const SRecLevelEdit& edit) {
  return Rewrite(
      [](LStrm& in, LStrm& out, const void* what) {
        return RecEditLevels(in, out, *static_cast<const SRecLevelEdit*>(what));
      },
      &edit);
}

bool CRecDriver::EditTimes(const SRecTimeEdit& edit) {
  return Rewrite(
      [](LStrm& in, LStrm& out, const void* what) {
        return RecEditTimes(in, out, *static_cast<const SRecTimeEdit*>(what));
      },
      &edit);
}

void CRecDriver::ShowFrameAt() {
  const CRecIndex::SPosition position = m_index.DecodeAt(StampOf(Now()));
  LHostLock lock(*m_host);
  // Channel 0 means no level is being edited; without this, Turn would put the level set for the
  // earlier frame onto the new one.
  m_edit_channel = 0;
  m_output.SetLength(std::max<uint32_t>(position.frame_length, 1));
  std::copy_n(position.frame.begin(), position.frame_length, m_output.Data().begin());
}

void CRecDriver::SetSyncOffset(int64_t ms) {
  LHostLock lock(*m_host);
  m_timer.SetSyncOffset(ms);
}

void CRecDriver::SetLoopRange(int64_t start_ms, int64_t end_ms) {
  LHostLock lock(*m_host);
  m_timer.SetLoopRange(start_ms, end_ms);
}

void CRecDriver::SetLoop(uint32_t loop) {
  LHostLock lock(*m_host);
  m_timer.SetLoop(loop);
}

void CRecDriver::SetSyncSource(uint32_t source) {
  LHostLock lock(*m_host);
  m_timer.SetSyncSource(source);
}

void CRecDriver::SetFadeTime(float seconds) {
  LHostLock lock(*m_host);
  m_fade.SetFadeTime(seconds);
}

void CRecDriver::SetEditMode(bool edit) {
  {
    LHostLock lock(*m_host);
    m_edit_mode = edit;
    if (!edit) m_edit_channel = 0;
  }
  if (edit && m_play_state == EPlay::kStopped && m_record_state == ERecord::kIdle) ShowFrameAt();
}

void CRecDriver::SetEditLevel(bool fine, uint32_t channel, uint16_t value) {
  LHostLock lock(*m_host);
  if (!m_edit_mode) return;
  m_edit_fine = fine;
  // A channel out of range turns the override off, and Turn sends the frame as it is.
  m_edit_channel = channel <= CDmxFrame::kMaxSlots ? channel : 0;
  m_edit_value = value;
}

// The levels of `channel` and the one after it. The last slot has no successor and gives 0 for the
// second, and a channel beyond it gives two zeros.
std::pair<uint8_t, uint8_t> CRecDriver::GetLevels(uint32_t channel) {
  LHostLock lock(*m_host);
  if (channel > CDmxFrame::kMaxSlots) return {0, 0};
  return {m_output.LevelAt(channel), channel < CDmxFrame::kMaxSlots ? m_output.LevelAt(channel + 1) : uint8_t{0}};
}

uint32_t CRecDriver::DroppedFrames() {
  LHostLock lock(*m_host);
  return m_writer->DroppedFrames();
}

// True when no read or write is in flight and no ended pass still awaits its merge.
bool CRecDriver::IsIdle() {
  LHostLock lock(*m_host);
  return m_reading == kNoBuffer && !m_writer->WriteInFlight() && !m_pass_ending;
}

void CRecDriver::AddListener(void* context, ListenerFn callback) {
  m_listeners.push_back({context, callback});
}

void CRecDriver::RemoveListener(void* context, ListenerFn callback) {
  // Both context and callback must match, and every matching entry goes, including one added
  // twice.
  std::erase_if(m_listeners,
                [&](const SListener& each) { return each.context == context && each.callback == callback; });
}

// Since the round runs over a copy, a listener removed by an earlier one is still called once more
// in that round, so its context must last until the round ends.
void CRecDriver::Notify(uint32_t change) {
  // A copy: a listener may remove itself.
  const std::vector<SListener> listeners = m_listeners;
  for (const SListener& each : listeners) each.callback(each.context, change);
}

// ---- Documents (main thread) ----

ERecDocRead CRecDriver::ReadDocument(LStrm& in, SRecSettings& settings) {
  Stop();
  if (!m_ready) return ERecDocRead::kFailed;
  {
    LHostLock lock(*m_host);
    if (m_pass_ending) return ERecDocRead::kFailed;
  }
  LForkStrm previous(m_recordings[PreviousFile()]->Descriptor(), 1);
  SRecSettings read_settings = settings;
  const ERecDocRead result = ReadRecDocument(in, previous, read_settings);
  // Only kRead changes anything here: a document with settings but no recording (kEmpty) leaves
  // the caller's settings and the current recording alone.
  if (result != ERecDocRead::kRead) return result;
  settings = read_settings;
  ExchangeRecordings();
  Notify(kChanged);
  return result;
}

bool CRecDriver::WriteDocument(LStrm& out, const SRecSettings& settings) {
  if (!m_ready) return false;
  LForkStrm current(m_recordings[CurrentFile()]->Descriptor(), 0);
  return WriteRecDocument(out, current, settings);
}

uint32_t CRecDriver::SaveDocument(const LStr& location, const SRecSettings& settings) {
  if (!m_ready) return 1;
  LForkStrm current(m_recordings[CurrentFile()]->Descriptor(), 0);
  return SaveRecDocument(location, current, settings);
}

// ---- Worker ----

void CRecDriver::Arrived(CDmxFrame& frame) {
  // Kept up to date even while playback holds the input back, so that a fade has the latest input
  // to work with. Frames with another start code carry no levels and are left out.
  if (frame.Length() <= 1 || frame.StartCode() == 0) m_last_input.Assign(frame);
  if (m_play_state != EPlay::kStopped) {
    frame.Complete();
    return;
  }
  if (m_record_state == ERecord::kRecording) {
    m_writer->Add(std::span<const uint8_t>(frame.Data().data(), frame.Length()), StampOf(m_timer.GetTime()));
    if (frame.StartCode() == 0) m_output.Assign(frame);
    frame.Complete();
    return;
  }
  if (m_edit_mode) {
    frame.Complete();
    return;
  }
  // Passing the input through, crossfaded from the last playback.
  m_turn_gen.LatchInput(frame);
  m_fade.Apply(frame, m_last_input, m_output, m_host->Now());
  PassOn(frame);
}

// Sends a frame of the driver's own, built in m_own so that neither an edited level nor the fade
// alters m_output.
bool CRecDriver::Turn() {
  m_own.Assign(m_output);
  if (m_edit_mode && m_edit_channel != 0) {
    RecApplyEditLevel(m_own, m_edit_fine, m_edit_channel, m_edit_value);
  } else {
    m_fade.Apply(m_own, m_last_input, m_output, m_host->Now());
  }
  SendOwn();
  return true;
}

void CRecDriver::OnTime() {
  if (m_frame_state == EFrame::kWaiting) {
    const int64_t now = m_timer.GetTime();
    if (int64_t{m_next_time} <= now) {
      m_frame_state = EFrame::kOut;
      if (m_play_frame.Length() <= 1 || m_play_frame.StartCode() == 0) {
        // Copied before the fade is applied, so m_output holds the recorded levels, not the faded
        // ones.
        m_output.Assign(m_play_frame);
        m_turn_gen.LatchInput(m_play_frame);
      }
      m_fade.Apply(m_play_frame, m_last_input, m_output, m_host->Now());
      PassOn(m_play_frame);
    } else {
      // Woken before the stamp was reached, so the wake is asked for again.
      m_timer.WakeAt(m_next_time);
    }
  }
  m_note.Post();
}

void CRecDriver::PlayFrameHome(void* context, CDmxFrame&) {
  auto* self = static_cast<CRecDriver*>(context);
  // DecodeNext returns at once unless the frame state is kNone, so the frame has to be marked free
  // first.
  self->m_frame_state = EFrame::kNone;
  self->DecodeNext();
}

int CRecDriver::FreeReadBuffer() const noexcept {
  for (int i = 0; i < 2; ++i) {
    if (m_free[i] && i != m_reading) return i;
  }
  return kNoBuffer;
}

// Queues the next read if playback wants one. At most one read is in flight, so pieces arrive in
// file order while the other buffer is being decoded.
void CRecDriver::PumpRead() {
  if (!m_ready || m_play_state != EPlay::kPlaying || m_reading != kNoBuffer || m_read_position == kAtEnd) return;
  const int buffer = FreeReadBuffer();
  if (buffer == kNoBuffer) return;
  SReadBuffer& read = m_read_buffers[buffer];
  m_free[buffer] = false;
  m_reading = buffer;
  read.generation = m_read_generation;
  read.size = 0;
  read.used = 0;
  m_readers[CurrentFile()]->QueueRead(read.request, read.bytes.data(), m_read_position, kReadBytes,
                                      &CRecDriver::ReadDone, this);
}

void CRecDriver::ReadDone(void* context, LAsyncFileRequest* request) {
  auto* self = static_cast<CRecDriver*>(context);
  const int buffer = self->m_reading;
  self->m_reading = kNoBuffer;
  if (buffer == kNoBuffer) return;
  SReadBuffer& read = self->m_read_buffers[buffer];
  if (read.generation != self->m_read_generation) {
    // Playback stopped or moved while this read was under way.
    self->m_free[buffer] = true;
    self->PumpRead();
    return;
  }
  if (!request->done || request->transferred == 0) {
    self->m_free[buffer] = true;
    // A failed or empty read ends the reading. No frame is lost at the end, because the lone final
    // marker of a recording completes its last record.
    self->m_read_position = kAtEnd;
    return;
  }
  self->m_read_position += request->transferred;
  read.size = request->transferred;
  read.used = 0;
  // m_filled is a queue of two: the buffer in [0] is decoded first, the one in [1] follows.
  if (self->m_filled[0] == kNoBuffer) {
    self->m_filled[0] = buffer;
  } else {
    self->m_filled[1] = buffer;
  }
  self->DecodeNext();
}

// Feeds buffers to the decoder until a frame is ready that is not too late, then parks it in
// m_play_frame and asks for a wake at its stamp. Only one frame is prepared at a time; the next
// call that gets past the first test comes after it was sent and returned.
void CRecDriver::DecodeNext() {
  if (m_play_state != EPlay::kPlaying || m_frame_state != EFrame::kNone) return;
  while (m_filled[0] != kNoBuffer) {
    SReadBuffer& read = m_read_buffers[m_filled[0]];
    read.used += static_cast<uint32_t>(
        m_decoder.Feed(std::span<const uint8_t>(read.bytes.data() + read.used, read.size - read.used)));
    if (read.used >= read.size) {
      // The buffer can be given up before the frame is used, because the decoder keeps the frame
      // in its own storage, as well as any record cut at the end of the buffer.
      m_free[m_filled[0]] = true;
      m_filled[0] = m_filled[1];
      m_filled[1] = kNoBuffer;
    }
    if (m_decoder.Event() != CRecDecoder::EEvent::kFrame) continue;
    const uint32_t time = m_decoder.FrameTime();
    // A late frame is skipped only after decoding, so the deltas that follow still build on it. A
    // frame exactly kLateMs behind the timer is still played.
    if (int64_t{time} + kLateMs < m_timer.GetTime()) continue;  // late: dropped
    const std::span<const uint8_t> frame = m_decoder.Frame();
    m_play_frame.SetLength(std::max<uint32_t>(static_cast<uint32_t>(frame.size()), 1));
    // Matters for an empty record, which becomes a single start code 0; otherwise the copy below
    // overwrites it with the recorded start code.
    m_play_frame.SetStartCode(0);
    std::copy(frame.begin(), frame.end(), m_play_frame.Data().begin());
    m_next_time = time;
    m_frame_state = EFrame::kWaiting;
    m_timer.WakeAt(time);
    PumpRead();
    return;
  }
  PumpRead();
}

LMessage CRecDriver::Handle(const LMessage& in) {
  if (in.Origin() == &m_timer) {
    if (in.Is(CPlomTimer_Time)) {
      OnTime();
    } else if (in.Is(CPlomTimer_Start)) {
      // Playback is set up before Go, and the wake for a frame already waiting is then requested
      // again.
      Transport(ECommand::kTimerStarted);
      LHostLock lock(*m_host);
      m_timer.Go();
      if (m_frame_state == EFrame::kWaiting) m_timer.WakeAt(m_next_time);
    } else if (in.Is(CPlomTimer_Stop)) {
      // With an outside source, playback falls back to waiting and resumes when the source runs
      // again; with the internal one a stop is final. A running pass ends in both cases.
      Transport(m_timer.SyncSource() != CPlomTimer::kInternal ? ECommand::kTimerStopped : ECommand::kStop);
    } else if (in.Is(CPlomTimer_Loop)) {
      // In the record table a play command ends a running pass, so a loop reached while recording
      // turns into playback. Once the pass is merged, ExchangeRecordings restarts that playback on
      // the new recording.
      Transport(ECommand::kPlay);
      LHostLock lock(*m_host);
      m_timer.Start();
    } else if (in.Is(CPlomTimer_Located)) {
      // Playback goes on from the new time, not from where reading stood.
      if (m_play_state == EPlay::kPlaying) StartPlayback();
      Notify(kChanged);
    } else {
      return CPacedDriver::Handle(in);
    }
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note)) {
    if (in.Origin() == &m_pass_event) {
      FinishPass();
      return LMessage::Empty();
    }
    if (in.Origin() == &m_note) {
      Notify(kChanged);
      return LMessage::Empty();
    }
  }
  return CPacedDriver::Handle(in);
}
