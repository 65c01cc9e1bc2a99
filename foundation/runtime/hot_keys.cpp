#include "foundation/runtime/hot_keys.h"

#include <algorithm>

#include "foundation/log.h"

LHotKeys& LHotKeys::Global() {
  static LHotKeys table(platform::SystemHotKeyBackend());
  return table;
}

LHotKeys::LHotKeys(platform::HotKeyBackend& backend) : m_backend(backend) {
  m_backend.OnGlobalLost([this](uint32_t id) { GlobalLost(id); });
}

LHotKeys::~LHotKeys() {
  m_backend.OnGlobalLost({});
  Clear();
}

void LHotKeys::LogInFrontOnce() {
  if (m_in_front_logged) return;
  m_in_front_logged = true;
  LogLine(
      "Hot keys: no global key grab could be made (no X11 key grab and no global shortcut of the desktop "
      "portal, or another program holds the key); function keys act only while Quorvane is in front");
}

void LHotKeys::GlobalLost(uint32_t id) {
  for (const auto& entry : m_entries) {
    if (entry->id == id && entry->global) {
      entry->global = false;
      LogInFrontOnce();
    }
  }
}

bool LHotKeys::IdInUse(uint32_t id) const {
  return std::any_of(m_entries.begin(), m_entries.end(), [id](const auto& entry) { return entry->id == id; });
}

bool LHotKeys::Register(uint32_t key_code, uint32_t modifiers, HotKeyCallback callback, void* context) {
  if (callback == nullptr) return false;
  const Handler handler{callback, context};
  for (const auto& entry : m_entries) {
    if (entry->key_code == key_code && entry->modifiers == modifiers) {
      if (std::find(entry->handlers.begin(), entry->handlers.end(), handler) == entry->handlers.end()) {
        entry->handlers.push_back(handler);
      }
      return entry->global;
    }
  }
  while (IdInUse(m_next_id)) ++m_next_id;
  const uint32_t id = m_next_id;
  const platform::HotKeyGrab grab =
      m_backend.Grab(id, key_code, modifiers, [this, id] { Pressed(id); });
  if (grab == platform::HotKeyGrab::kFailed) return false;
  ++m_next_id;
  auto entry = std::make_unique<Entry>();
  entry->key_code = key_code;
  entry->modifiers = modifiers;
  entry->id = id;
  entry->global = grab == platform::HotKeyGrab::kGlobal;
  entry->handlers.push_back(handler);
  m_entries.push_back(std::move(entry));
  if (grab == platform::HotKeyGrab::kInFront) {
    LogInFrontOnce();
    return false;
  }
  return true;
}

void LHotKeys::Unregister(uint32_t key_code, uint32_t modifiers, HotKeyCallback callback, void* context,
                          bool all) {
  const Handler handler{callback, context};
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    Entry& entry = **it;
    if (all || (entry.key_code == key_code && entry.modifiers == modifiers)) {
      std::erase(entry.handlers, handler);
      if (entry.handlers.empty()) {
        m_backend.Release(entry.id);
        it = m_entries.erase(it);
        continue;
      }
    }
    ++it;
  }
}

void LHotKeys::Clear() {
  for (const auto& entry : m_entries) m_backend.Release(entry->id);
  m_entries.clear();
}

void LHotKeys::Pressed(uint32_t id) {
  const auto find = [this, id]() -> Entry* {
    for (const auto& entry : m_entries) {
      if (entry->id == id) return entry.get();
    }
    return nullptr;
  };
  const Entry* entry = find();
  if (entry == nullptr) return;
  // A handler may change the table: walk a copy, and skip a handler an
  // earlier one has removed.
  const std::vector<Handler> handlers = entry->handlers;
  const uint32_t key_code = entry->key_code;
  const uint32_t modifiers = entry->modifiers;
  for (const Handler& handler : handlers) {
    entry = find();
    if (entry == nullptr) return;
    if (std::find(entry->handlers.begin(), entry->handlers.end(), handler) == entry->handlers.end()) continue;
    handler.callback(handler.context, key_code, modifiers);
  }
}
