#include "ui/dnd/drop.h"

#include <algorithm>

#include "foundation/four_cc.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/system/clipboard.h"
#include "platform/input/key_event.h"
#include "ui/frames/frame.h"
#include "ui/windows/window.h"

namespace {

// The LDrop of every registered window.
std::vector<std::unique_ptr<LDrop>>& Registered() {
  static std::vector<std::unique_ptr<LDrop>> drops;
  return drops;
}

// LDrops unregistered while one of their reports ran, until it is over.
std::vector<std::unique_ptr<LDrop>>& Retired() {
  static std::vector<std::unique_ptr<LDrop>> drops;
  return drops;
}

}  // namespace

// One report of the platform. The outermost one, when it is over, forgets
// the platform's data, carries out a leave that came meanwhile and deletes
// its LDrop when the window gave it up meanwhile: declare it first in a
// report, so that nothing of the LDrop is touched after it.
class LDrop::Report {
 public:
  explicit Report(LDrop& drop) noexcept : m_drop(drop), m_nested(drop.m_reporting > 0) { ++drop.m_reporting; }
  ~Report() {
    LDrop& drop = m_drop;
    if (drop.m_reporting > 1) {
      --drop.m_reporting;
      return;
    }
    drop.m_data = nullptr;
    // Still counted as reporting: a report that the leave sets off waits,
    // and a leave among them has nothing left to do.
    if (drop.m_leave_pending) drop.LeaveNow();
    drop.m_leave_pending = false;
    drop.m_reporting = 0;
    if (drop.m_retired) {
      std::erase_if(Retired(), [&drop](const std::unique_ptr<LDrop>& entry) { return entry.get() == &drop; });
    }
  }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  bool Nested() const noexcept { return m_nested; }

 private:
  LDrop& m_drop;
  const bool m_nested;
};

std::string LScrapFlavor::TypeText() const {
  if (!name.View().empty()) return name.ToString();
  return FourCCToText(code).ToString();
}

std::string LScrapFlavor::MimeType() const { return platform::ClipboardMimeType(TypeText()); }

LDrop::~LDrop() = default;

void LDrop::SetTarget(LHandler* handler) {
  m_sense_answered = true;
  if (handler != m_target) {
    LHandler* const previous = m_target;
    m_target = handler;
    if (previous) LMessage(LDrop_Leave, this, previous).Send();
    if (m_target != handler) return;  // the leave picked another target
    if (handler) LMessage(LDrop_Enter, this, handler).Send();
  }
  if (m_target) LMessage(LDrop_Drag, this, m_target).Send();
}

void LDrop::Leave(LHandler* handler) {
  if (!handler || handler != m_target) return;
  m_target = nullptr;
  LMessage(LDrop_Leave, this, handler).Send();
}

void LDrop::Forget(LHandler* handler) noexcept {
  if (handler == m_target) m_target = nullptr;
}

uint32_t LDrop::PlatformAnswer() const noexcept {
  switch (m_operation) {
    case kDropAsOffered: return m_source_ops;
    case kDropMove: return platform::kDragOpMove;
    case kDropCopy:
    case kDropAdd: return platform::kDragOpCopy;
    case kDropLink: return platform::kDragOpLink;
    default: return platform::kDragOpNone;
  }
}

bool LDrop::IsCopyOnly() const noexcept {
  return (m_source_ops & platform::kDragOpsLocal) == platform::kDragOpCopy;
}

CLPoint LDrop::WindowPoint() const {
  const CLRect content = m_window ? m_window->GetContentRectGlobal() : CLRect{};
  return {m_where.x - content.left, m_where.y - content.top};
}

LMessage LDrop::Handle(const LMessage& in) {
  if (in.Origin() == this) {
    if (in.Is(LDrop_EnterWin)) {
      m_accepted = true;
      return LMessage::Empty();
    }
    if (in.Is(LDrop_Sense) || in.Is(LDrop_Enter)) {
      NobodyWants();
      return LMessage::Empty();
    }
    if (in.Is(LDrop_Drag) || in.Is(LDrop_Leave) || in.Is(LDrop_Drop)) return LMessage::Empty();
  }
  return LHandler::Handle(in);
}

void LDrop::Update(const platform::DropEvent& event) {
  m_data = event.data;
  m_formats = event.data ? event.data->Formats() : std::vector<std::string>{};
  m_over = true;
  m_where = {event.where.x, event.where.y};
  m_source_ops = event.source_ops;
  if (LMouseState* mouse = LMouseState::Instance()) {
    uint32_t flags = mouse->Flags() & ~(kModifierShift | kModifierControl | kModifierOption | kModifierCommand);
    flags |= event.modifiers & (kModifierShift | kModifierControl | kModifierOption | kModifierCommand);
    mouse->SetFlags(flags);
  }
}

bool LDrop::HasFormat(std::string_view mime_type) const {
  return std::find(m_formats.begin(), m_formats.end(), mime_type) != m_formats.end();
}

void LDrop::SensePass() {
  LFrame* const frame = m_window ? m_window->GetFrame() : nullptr;
  LPane* const pane = frame ? frame->HitTest(WindowPoint()) : nullptr;
  m_sense_answered = false;
  LMessage(LDrop_Sense, this, pane ? static_cast<LHandler*>(pane) : this).Send();
  if (!m_sense_answered) NobodyWants();
}

void LDrop::NobodyWants() {
  m_operation = kDropNone;
  LHandler* const previous = m_target;
  m_target = nullptr;
  if (previous) LMessage(LDrop_Leave, this, previous).Send();
}

void LDrop::EnterWindow(const platform::DropEvent& event) {
  Update(event);
  m_operation = kDropNone;
  m_accepted = false;
  LFrame* const frame = m_window ? m_window->GetFrame() : nullptr;
  if (frame) LMessage(LDrop_EnterWin, this, frame).Send();
  if (m_accepted) SensePass();
}

uint32_t LDrop::OnDragEnter(const platform::DropEvent& event) {
  const Report report(*this);
  if (!report.Nested()) EnterWindow(event);
  return PlatformAnswer();
}

uint32_t LDrop::OnDragMove(const platform::DropEvent& event) {
  const Report report(*this);
  if (report.Nested()) return PlatformAnswer();
  if (!m_over) {
    // The enter came while another report ran, or before a leave carried
    // out late: this move enters again.
    EnterWindow(event);
    return PlatformAnswer();
  }
  Update(event);
  m_operation = kDropNone;
  if (m_accepted) SensePass();
  return PlatformAnswer();
}

void LDrop::OnDragLeave() {
  const Report report(*this);
  if (report.Nested()) {
    m_leave_pending = true;
    return;
  }
  LeaveNow();
}

bool LDrop::OnDrop(const platform::DropEvent& event) {
  const Report report(*this);
  if (report.Nested()) {
    m_leave_pending = true;
    return false;
  }
  Update(event);
  bool performed = false;
  if (m_accepted && m_target) {
    LHandler* const previous = m_target;
    m_target = nullptr;
    LMessage(LDrop_Drop, this, previous).Send();
    performed = m_operation != kDropNone;
  }
  EndDrag();
  return performed;
}

void LDrop::LeaveNow() {
  if (m_accepted && m_target) {
    LHandler* const previous = m_target;
    m_target = nullptr;
    LMessage(LDrop_Leave, this, previous).Send();
  }
  EndDrag();
}

void LDrop::EndDrag() noexcept {
  m_target = nullptr;
  m_data = nullptr;
  m_formats.clear();
  m_over = false;
  m_accepted = false;
}

void LDropRegistry::Register(LWindow* window) {
  if (!window || !window->Native()) return;
  LDrop* drop = Find(window);
  if (!drop) {
    drop = Registered().emplace_back(std::make_unique<LDrop>(window)).get();
    platform::SystemDragDrop().SetDropListener(*window->Native(), drop);
  }
  ++drop->m_count;
}

void LDropRegistry::Unregister(LWindow* window) {
  LDrop* const drop = Find(window);
  if (!drop) return;
  if (--drop->m_count > 0) return;
  if (window->Native()) platform::SystemDragDrop().SetDropListener(*window->Native(), nullptr);
  auto& registered = Registered();
  const auto found = std::find_if(registered.begin(), registered.end(),
                                  [drop](const std::unique_ptr<LDrop>& entry) { return entry.get() == drop; });
  if (found == registered.end()) return;
  std::unique_ptr<LDrop> gone = std::move(*found);
  registered.erase(found);
  if (gone->m_reporting > 0) {
    // One of its reports is still running: it goes when that is over.
    gone->m_retired = true;
    gone->m_target = nullptr;
    Retired().push_back(std::move(gone));
  }
}

LDrop* LDropRegistry::Find(const LWindow* window) noexcept {
  if (!window) return nullptr;
  for (const auto& drop : Registered()) {
    if (drop->Window() == window) return drop.get();
  }
  return nullptr;
}

bool LDropRegistry::AnyDragActive() noexcept {
  for (const auto& drop : Registered()) {
    if (drop->IsActive()) return true;
  }
  return false;
}

bool IsShiftKeyDown() noexcept {
  const LMouseState* mouse = LMouseState::Instance();
  return mouse && (mouse->Flags() & kModifierShift) != 0;
}

bool CScrapAcs_Cca::HasType(const LScrapFlavor& flavor) const {
  if (!m_data) return false;
  const std::string mime = flavor.MimeType();
  for (const std::string& format : m_data->Formats()) {
    if (format == mime) return true;
  }
  return false;
}

bool CScrapAcs_Cca::Read(const LScrapFlavor& flavor, std::vector<uint8_t>& buffer) const {
  if (!m_data) return false;
  auto bytes = m_data->Data(flavor.MimeType());
  if (!bytes) return false;
  buffer = std::move(*bytes);
  return true;
}

bool LDropReader::HasFlavor(const LScrapFlavor& flavor) const {
  return m_drop && m_drop->HasFormat(flavor.MimeType());
}

std::optional<std::span<const uint8_t>> LDropReader::GetFlavorData(const LScrapFlavor& flavor, uint32_t index) {
  const std::string mime = flavor.MimeType();
  for (const auto& received : m_received) {
    if (received->mime_type == mime && received->index == index) return std::span<const uint8_t>(received->bytes);
  }
  if (!m_drop) return std::nullopt;
  std::vector<uint8_t> entry;
  if (!CScrapAcs_Cca(m_drop->Data()).Read(flavor, entry)) return std::nullopt;
  const auto items = platform::UnframeClipboardItems(entry);
  if (!items || index >= items->size()) return std::nullopt;
  const auto item = (*items)[index];
  auto received = std::make_unique<Received>(Received{mime, index, {item.begin(), item.end()}});
  m_received.push_back(std::move(received));
  return std::span<const uint8_t>(m_received.back()->bytes);
}

std::vector<std::span<const uint8_t>> LDropReader::GetFlavorItems(const LScrapFlavor& flavor) {
  std::vector<std::span<const uint8_t>> result;
  if (!m_drop) return result;
  std::vector<uint8_t> entry;
  if (!CScrapAcs_Cca(m_drop->Data()).Read(flavor, entry)) return result;
  const auto items = platform::UnframeClipboardItems(entry);
  if (!items) return result;
  const std::string mime = flavor.MimeType();
  result.reserve(items->size());
  for (size_t index = 0; index < items->size(); ++index) {
    const auto item = (*items)[index];
    m_received.push_back(std::make_unique<Received>(
        Received{mime, static_cast<uint32_t>(index), {item.begin(), item.end()}}));
    result.emplace_back(m_received.back()->bytes);
  }
  return result;
}

std::optional<std::string> FileUrlToPath(std::string_view url) {
  constexpr std::string_view kPrefixes[] = {"file://localhost/", "file:///"};
  std::string_view rest;
  bool matched = false;
  for (const std::string_view prefix : kPrefixes) {
    if (url.substr(0, prefix.size()) == prefix) {
      rest = url.substr(prefix.size() - 1);  // keep the slash
      matched = true;
      break;
    }
  }
  if (!matched) return std::nullopt;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
      c = static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    path += c;
  }
  return path;
}

bool LFileDropReader::HasFiles() const {
  if (!m_drop || !m_drop->Data()) return false;
  for (const std::string& url : m_drop->Data()->Urls()) {
    if (FileUrlToPath(url)) return true;
  }
  return false;
}

bool LFileDropReader::GetFile(uint32_t index, std::string& path) const {
  if (!m_drop || !m_drop->Data()) return false;
  const std::vector<std::string> urls = m_drop->Data()->Urls();
  if (index >= urls.size()) return false;
  auto found = FileUrlToPath(urls[index]);
  if (!found) return false;
  path = std::move(*found);
  return true;
}
