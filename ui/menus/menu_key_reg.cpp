#include "ui/menus/menu_key_reg.h"

#include <vector>

#include "foundation/records/param_list.h"
#include "foundation/text/key_texts.h"
#include "foundation/text/text_stream.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr std::string_view kPrefKey = "menukey";

struct KeyEntry {
  LMenuItem* item;
  bool exact;
  LStr key;
  uint32_t row;
};

void ForEachBarItem(const LMenuBar& bar, const std::function<void(LMenuItem&)>& visit) {
  for (LMenu* menu : bar.MenuList()) menu->ForEachItem(visit);
}

}  // namespace

bool MenuKeyForDialog(uint32_t character, uint32_t modifier_flags, LStr& key_text, LStr& display) {
  LMenuKey key;
  LInlineTextStream shown;
  if (!MenuKeyFromEvent(character, modifier_flags, key, shown)) return false;
  LInlineTextStream text;
  if (!MenuKeyText(key, text)) return false;
  key_text = text.ToStr();
  display = shown.ToStr();
  return true;
}

CMenuKeyReg::CMenuKeyReg(LHandler* owner) : m_owner(owner) {
  RegisterParamListSchemas();
  m_table = LRec::Create(&ParamTableSchema());
}

uint32_t CMenuKeyReg::RowCount() const {
  uint32_t columns = 0, rows = 0;
  LParamTable::GetSize(m_table.get(), columns, rows);
  return columns == 0 ? 0 : rows;
}

LStr CMenuKeyReg::Cell(uint32_t row, std::string_view key) const {
  LStr value;
  if (!LParamTable::GetCell(m_table.get(), 0, row, key, value)) return LStr();
  return value;
}

void CMenuKeyReg::SetRowKey(uint32_t row, std::string_view key) {
  LParamTable::SetCell(m_table.get(), nullptr, 0, row, "key", key);
}

void CMenuKeyReg::AddRow(std::string_view command, std::string_view text, std::string_view key) {
  uint32_t columns = 0, rows = 0;
  LParamTable::GetSize(m_table.get(), columns, rows);
  if (columns == 0) {
    LParamTable::AppendColumn(m_table.get(), nullptr);
    LParamTable::GetSize(m_table.get(), columns, rows);
  }
  LParamTable::AppendRow(m_table.get(), nullptr);
  const uint32_t row = RowCount() - 1;
  LParamTable::SetCell(m_table.get(), nullptr, 0, row, "cmd", command);
  LParamTable::SetCell(m_table.get(), nullptr, 0, row, "text", text);
  LParamTable::SetCell(m_table.get(), nullptr, 0, row, "key", key);
}

void CMenuKeyReg::Load(LPrefNode& prefs) {
  LPrefNode node(prefs, kPrefKey, LPrefOpen::kFindOnly);
  if (node.IsOpen()) LRec::LoadFromPrefs(node, m_table.get());
  Clean();
  if (LMenuBar* bar = LMenuBar::Main()) ApplyTo(*bar);
}

void CMenuKeyReg::Save(LPrefNode& prefs) const {
  LPrefNode node(prefs, kPrefKey);
  if (node.IsOpen()) LRec::SaveToPrefs(node, m_table.get());
}

void CMenuKeyReg::Clean() {
  int64_t row = static_cast<int64_t>(RowCount()) - 1;
  for (; row >= 0; --row) {
    const auto r = static_cast<uint32_t>(row);
    const LStr command = Cell(r, "cmd");
    if (command.IsEmpty()) {
      LParamTable::DeleteRow(m_table.get(), nullptr, r);
      continue;
    }
    const LStr text = Cell(r, "text");
    bool shared = false;
    uint32_t removed = 0;
    for (int64_t earlier = row - 1; earlier >= 0; --earlier) {
      const auto e = static_cast<uint32_t>(earlier);
      if (Cell(e, "cmd") != command) continue;
      if (Cell(e, "text") == text) {
        LParamTable::DeleteRow(m_table.get(), nullptr, e);
        ++removed;
      } else {
        shared = true;
      }
    }
    row -= removed;
    if (!shared && Cell(static_cast<uint32_t>(row), "key").IsEmpty())
      LParamTable::DeleteRow(m_table.get(), nullptr, static_cast<uint32_t>(row));
  }
}

void CMenuKeyReg::ApplyTo(LMenuBar& bar) {
  const uint32_t rows = RowCount();
  std::vector<KeyEntry> table;
  ForEachBarItem(bar, [&](LMenuItem& item) {
    if (item.IsKeyFixed() || item.Submenu()) return;
    int64_t found = -1;
    bool exact = false;
    if (!item.Commands().empty()) {
      const LStr& command = item.Commands().front();
      for (uint32_t r = 0; r < rows; ++r) {
        if (Cell(r, "cmd") != command) continue;
        found = r;
        if (Cell(r, "text") == item.Title()) {
          exact = true;
          break;
        }
      }
    }
    const LStr key = found < 0 ? LStr() : Cell(static_cast<uint32_t>(found), "key");
    if (key.IsEmpty()) {
      item.SetKey("");
      return;
    }
    table.push_back({&item, exact, key, static_cast<uint32_t>(found)});
  });

  for (size_t i = 0; i < table.size(); ++i) {
    for (size_t j = i + 1; j < table.size() && !table[i].key.IsEmpty(); ++j) {
      if (table[j].key.IsEmpty() || table[j].key != table[i].key) continue;
      if (table[j].row < table[i].row) {
        table[j].key = LStr();
        SetRowKey(table[j].row, "");
      } else if (table[j].row > table[i].row) {
        table[i].key = LStr();
        SetRowKey(table[i].row, "");
      } else {
        if (!table[i].exact) table[i].key = LStr();
        if (!table[j].exact) table[j].key = LStr();
      }
    }
  }
  for (const KeyEntry& entry : table) entry.item->SetKey(entry.key.View());
  bar.ApplyStates();
}

void CMenuKeyReg::BeginAssign() {
  if (!m_table) return;
  m_armed = true;
  m_capturing = false;
  LMenuBar::SetCommandTarget(m_owner);
}

bool CMenuKeyReg::HandleMenuMsg(const LMessage& message) {
  if (message.Is(LMenuBar_Added)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(message.Origin())) ApplyTo(*bar);
    return false;
  }
  if (message.Is(LMenuBar_Ready)) {
    if (m_capturing && !IsSubmenuReadyPass()) {
      LMenuBar::SetCommandTarget(nullptr);
      m_armed = false;
      m_capturing = false;
    } else if (m_armed) {
      if (auto* bar = dynamic_cast<LMenuBar*>(message.Origin())) {
        bar->ResetStates();
        ForEachBarItem(*bar, [](LMenuItem& item) { item.SetEnabled(true); });
      }
      m_capturing = true;
    }
    return false;
  }
  if (message.Is(LMenuItem_Selected) && m_armed) {
    LMenuBar::SetCommandTarget(nullptr);
    m_armed = false;
    m_capturing = false;
    if (auto* item = dynamic_cast<LMenuItem*>(message.Origin())) Assign(*item);
    return true;
  }
  return false;
}

void CMenuKeyReg::ShowMessage(uint32_t message) const {
  if (m_shower) m_shower(message);
}

void CMenuKeyReg::Assign(LMenuItem& item) {
  if (item.IsKeyFixed()) {
    ShowMessage(kItemKeyFixed);
    return;
  }
  LMenuBar* bar = nullptr;
  LMenuBar* main = LMenuBar::Main();
  if (main) {
    for (LMenu* menu : main->MenuList()) {
      LMenu* holder = nullptr;
      int32_t index = -1;
      if (menu->LocateItem(&item, holder, index)) bar = main;
    }
  }
  if (!bar) {
    LMenuTracer tracer;
    tracer.Trace(&item);
    bar = tracer.FoundBar();
  }
  if (!bar || !m_asker) return;

  LStr key;
  for (;;) {
    key = LStr();
    if (!m_asker(item, key)) return;
    if (key.IsEmpty()) break;
    bool taken = false;
    ForEachBarItem(*bar, [&](LMenuItem& other) {
      if (other.IsKeyFixed() && other.KeyMatches(key.View())) taken = true;
    });
    if (!taken) break;
    ShowMessage(kKeyTakenByFixed);
  }
  const LStr command = item.Commands().empty() ? LStr() : item.Commands().front();
  AddRow(command.View(), item.Title().View(), key.View());
  Clean();
  if (main) ApplyTo(*main);
}
