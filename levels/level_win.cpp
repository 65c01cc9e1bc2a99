#include "levels/level_win.h"

#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "platform/windows/window_style.h"

namespace {

constexpr int32_t kWindowStyle = 3;  // titled, closable, miniaturizable; no menu bar

}  // namespace

CLevelWin::CLevelWin(LHandler* manager, LPane* window_parent, CLRect* saved_place, const char* texts_name)
    : CModuleWin(manager, window_parent, LWindowSpec(LWindowSpec::kModule, LWindowStyle(kWindowStyle)),
                 saved_place) {
  m_texts.Open(LResKey(texts_name), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(texts_name), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
}

CLevelWin::~CLevelWin() = default;

void CLevelWin::FinishLayout(const CLRect& default_place) {
  PlaceWindow(default_place);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CFieldLevelWin::CFieldLevelWin(LHandler* manager, LPane* window_parent, CLRect* saved_place,
                               const char* texts_name, uint32_t chunk_tag, std::span<const SLevelFieldInfo> fields)
    : CLevelWin(manager, window_parent, saved_place, texts_name), m_chunk_tag(chunk_tag), m_info(fields) {}

CFieldLevelWin::~CFieldLevelWin() = default;

void CFieldLevelWin::MakeFields(uint32_t first_label_text) {
  for (uint32_t field = 0; field < m_info.size(); ++field) {
    auto label = std::make_unique<LTextPane>(this, this);
    label->SetFont(LFont(platform::FontKind::kUser));
    label->SetText(Texts().GetString(first_label_text + field).View());
    m_labels.push_back(std::move(label));
  }
  for (const SLevelFieldInfo& info : m_info) {
    auto field = std::make_unique<CNumVol>(this, this, 0, 0);
    field->SetRange(info.min, info.max, 1);
    field->SetValue(info.initial);
    m_fields.push_back(std::move(field));
  }
}

uint32_t CFieldLevelWin::Value(uint32_t field) const noexcept {
  const float value = m_fields[field]->GetValue();
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}

void CFieldLevelWin::WriteKeys(LPrefNode& node) {
  for (uint32_t field = 0; field < m_fields.size(); ++field) {
    node.PutInt(m_info[field].key, static_cast<long>(Value(field)));
  }
  CModuleWin::WriteKeys(node);
}

void CFieldLevelWin::ReadKeys(LPrefNode& node) {
  for (uint32_t field = 0; field < m_fields.size(); ++field) {
    const long value = node.GetInt(m_info[field].key, static_cast<long>(Value(field)));
    m_fields[field]->SetValue(static_cast<float>(value));
  }
  CModuleWin::ReadKeys(node);
  AfterRead();
}

void CFieldLevelWin::WriteChunk(LChunkWriter& parent) {
  {
    LChunkWriter chunk(parent, m_chunk_tag);
    for (uint32_t field = 0; field < m_fields.size(); ++field) {
      chunk.PutU16(static_cast<uint16_t>(Value(field)));
    }
  }
  CModuleWin::WriteChunk(parent);
}

void CFieldLevelWin::ReadChunk(LChunkReader& parent) {
  {
    LChunkReader chunk(parent);
    if (chunk.Tag() == m_chunk_tag) {
      for (const auto& field : m_fields) {
        uint32_t value = 0;
        if (!chunk.GetU16(value)) break;
        field->SetValue(static_cast<float>(value));
      }
    }
  }
  CModuleWin::ReadChunk(parent);
  AfterRead();
}

LMessage CFieldLevelWin::Handle(const LMessage& in) {
  if (in.Is(CNumVol_Fix)) {
    for (const auto& field : m_fields) {
      if (in.Origin() == field.get()) {
        Apply();
        return LMessage::Empty();
      }
    }
  }
  return CModuleWin::Handle(in);
}
