#include "ui/menus/menu.h"

#include <algorithm>
#include <string>

#include "foundation/res/str_list_res.h"
#include "foundation/text/key_texts.h"
#include "platform/controls/native_menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/windows/window.h"

namespace {

std::vector<LMenu*>& MenuRegistry() {
  static std::vector<LMenu*> registry;
  return registry;
}

// Line `index` of a text whose lines end in line ends (the last may not).
std::string_view LineOf(std::string_view text, uint32_t index) {
  for (uint32_t i = 0; i < index; ++i) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return {};
    text.remove_prefix(end + 1);
  }
  const size_t end = text.find('\n');
  return end == std::string_view::npos ? text : text.substr(0, end);
}

// The stored key's flags as an item's modifiers (see the header comment).
uint32_t ItemModifiers(uint32_t key_flags) {
  uint32_t modifiers = 0;
  if (key_flags & kMenuKeyShift) modifiers |= kMenuItemShift;
  if (key_flags & kMenuKeyOption) modifiers |= kMenuItemOption;
  if (key_flags & kMenuKeyControl) modifiers |= kMenuItemControl;
  if (!(key_flags & kMenuKeyCommand)) modifiers |= kMenuItemNoCommand;
  return modifiers;
}

bool ReadKey(std::string_view text, LMenuKey& key) {
  const std::string terminated(text);
  return MenuKeyFromText(terminated.c_str(), key);
}

bool IsShownNatively(const LMenuItem& item) { return !item.HasCommand(LStdCmd_Quit); }

}  // namespace

// ---- LMenuItem

LMenuItem::LMenuItem(LMenu* menu, std::string_view title, std::string_view command)
    : LHandler(menu), m_title(title), m_default_title(title) {
  if (!command.empty()) m_commands.emplace_back(command);
}

LMenuItem::~LMenuItem() = default;

LMenu* LMenuItem::Menu() const noexcept { return static_cast<LMenu*>(Parent()); }

void LMenuItem::SetCommand(std::string_view id) {
  m_commands.clear();
  if (!id.empty()) m_commands.emplace_back(id);
}

void LMenuItem::AddCommand(std::string_view id) {
  if (!id.empty() && !HasCommand(id)) m_commands.emplace_back(id);
}

bool LMenuItem::HasCommand(std::string_view id) const {
  return std::any_of(m_commands.begin(), m_commands.end(), [&](const LStr& command) { return command.View() == id; });
}

void LMenuItem::SetTitle(std::string_view title) {
  m_title = LStr(title);
  m_default_title = m_title;
}

void LMenuItem::SetKey(std::string_view key_text, bool from_resource) {
  m_key_text = LStr(key_text);
  LMenuKey key;
  if (!key_text.empty() && ReadKey(key_text, key)) {
    m_key_character = key.character >= 'a' && key.character <= 'z' ? key.character - 'a' + 'A' : key.character;
    m_key_modifiers = ItemModifiers(key.flags);
  } else {
    m_key_character = 0;
    m_key_modifiers = 0;
  }
  if (from_resource && !key_text.empty()) m_key_fixed = true;
}

bool LMenuItem::KeyMatches(std::string_view key_text) const {
  if (key_text.empty() || m_key_text.IsEmpty()) return false;
  LMenuKey mine;
  LMenuKey theirs;
  if (ReadKey(m_key_text.View(), mine) && ReadKey(key_text, theirs)) {
    const auto upper = [](uint32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    return upper(mine.character) == upper(theirs.character) && mine.flags == theirs.flags;
  }
  return m_key_text.View() == key_text;
}

void LMenuItem::SetSubmenu(LMenu* menu) {
  m_owned_submenu.reset();
  m_submenu = menu;
}

void LMenuItem::SetSubmenu(std::unique_ptr<LMenu> menu) {
  m_submenu = menu.get();
  m_owned_submenu = std::move(menu);
}

std::unique_ptr<LMenu> LMenuItem::TakeSubmenu() {
  m_submenu = nullptr;
  return std::move(m_owned_submenu);
}

void LMenuItem::ResetState() {
  m_enabled = false;
  m_checked = false;
  m_title = m_default_title;
}

platform::MenuItemState LMenuItem::NativeState() const {
  platform::MenuItemState state;
  state.title = m_title.ToString();
  state.enabled = m_enabled;
  state.checked = m_checked;
  state.key_character = m_key_character;
  state.key_flags = m_key_character ? m_key_modifiers : platform::kMenuKeyFlagNone;
  if (m_image && m_image->IsValid() && m_image->Pixels()) {
    state.image.pixels = const_cast<uint8_t*>(m_image->Pixels());
    state.image.width = m_image->Width();
    state.image.height = m_image->Height();
    state.image.bytes_per_row = m_image->BytesPerRow();
    state.image.format = m_image->Format();
  }
  state.submenu = m_submenu ? m_submenu->Native() : nullptr;
  return state;
}

// ---- LMenu

LMenu::LMenu(LHandler* parent, std::string_view title) : LHandler(parent), m_title(title) {
  MenuRegistry().push_back(this);
  CreateNative();
}

LMenu::LMenu(LHandler* parent, const LResKey& resource, LResSource* source) : LHandler(parent) {
  MenuRegistry().push_back(this);
  ReadResource(resource, source);
}

LMenu::~LMenu() {
  LMessage(LMenu_Destructing, this, Parent() ? Parent() : this).Send();
  if (m_bar) m_bar->RemoveMenu(this);
  RemoveAll();
  m_native.reset();
  std::erase(MenuRegistry(), this);
}

bool LMenu::IsApplicationMenu() const noexcept { return m_title.View() == "%0"; }

void LMenu::CreateNative() {
  m_native = platform::SystemNativeMenus().CreateMenu(
      m_title.View(), IsApplicationMenu() ? platform::MenuRole::kApplication : platform::MenuRole::kNormal, *this);
}

void LMenu::ReadResource(const LResKey& resource, LResSource* source) {
  LStrListRes list(resource, source, kResTypeMenu);
  const LStr head = list.GetString(0);
  m_name = LStr(LineOf(head.View(), 0));
  m_title = LStr(LineOf(head.View(), 1));
  if (list.Count() == 0) m_name = resource.name;
  m_from_resource = list.Count() > 0;
  CreateNative();
  for (uint32_t i = 1; i < list.Count(); ++i) {
    const LStr text = list.GetString(i);
    auto item = std::make_unique<LMenuItem>(this);
    item->AddCommand(LineOf(text.View(), 0));
    item->SetTitle(LineOf(text.View(), 1));
    item->SetKey(LineOf(text.View(), 2), true);
    const std::string_view submenu_name = LineOf(text.View(), 3);
    if (!submenu_name.empty()) {
      auto submenu = std::make_unique<LMenu>(this, LResKey(LStr(submenu_name)), source);
      if (submenu->m_from_resource) {
        if (!submenu->Owner()) submenu->SetOwner(this);
        item->SetSubmenu(std::move(submenu));
      }
    }
    const bool quit = item->HasCommand(LStdCmd_Quit);
    AddItem(std::move(item));
    if (!quit) continue;
    // The separators just before Quit would end the menu with a line.
    while (Count() >= 2 && ItemAt(Count() - 2)->IsSeparator()) RemoveItemAt(Count() - 2);
    break;
  }
}

LMenuItem* LMenu::AddItem(std::unique_ptr<LMenuItem> item) { return InsertItemAt(std::move(item), Count()); }

LMenuItem* LMenu::InsertItemAt(std::unique_ptr<LMenuItem> item, uint32_t position) {
  if (!item) return nullptr;
  LMenuItem* const added = item.release();
  added->SetParent(this);
  if (position == 0) {
    m_items.PushFront(added);
  } else if (position >= Count()) {
    m_items.PushBack(added);
  } else {
    m_items.InsertAfter(added, m_items.At(position - 1));
  }
  added->m_inserted = true;
  if (IsShownNatively(*added)) InsertNative(*added);
  return added;
}

void LMenu::InsertNative(LMenuItem& item) {
  if (!m_native) return;
  int32_t index = static_cast<int32_t>(m_position_base);
  for (const LMenuItem& other : m_items.Items<LMenuItem>()) {
    if (&other == &item) break;
    if (other.m_native_index >= 0) ++index;
  }
  m_native->InsertItem(index, item.NativeState());
  item.m_native_index = index;
  RenumberNative();
  LMessage(LMenu_ItemAdded, this, Parent() ? Parent() : this).Send();
}

void LMenu::RenumberNative() {
  int32_t index = static_cast<int32_t>(m_position_base);
  for (LMenuItem& item : m_items.Items<LMenuItem>()) {
    if (item.m_native_index >= 0) item.m_native_index = index++;
  }
}

void LMenu::RemoveItem(LMenuItem* item) {
  if (!item || !m_items.Remove(item)) return;
  if (m_native && item->m_native_index >= 0) m_native->RemoveItem(item->m_native_index);
  item->m_native_index = -1;
  RenumberNative();
  // The item's handler base tells its parent it is going; the menu forwards
  // that to its owner like every message.
  std::unique_ptr<LMenuItem> gone(item);
}

void LMenu::RemoveItemAt(uint32_t position) { RemoveItem(ItemAt(position)); }

void LMenu::RemoveAll() {
  while (LMenuItem* item = static_cast<LMenuItem*>(m_items.Last())) RemoveItem(item);
}

int32_t LMenu::IndexOf(const LMenuItem* item) const noexcept {
  int32_t index = 0;
  for (const LMenuItem& other : m_items.Items<LMenuItem>()) {
    if (&other == item) return index;
    ++index;
  }
  return -1;
}

bool LMenu::LocateItem(const LMenuItem* item, LMenu*& menu, int32_t& index) const {
  const int32_t own = IndexOf(item);
  if (own >= 0) {
    menu = const_cast<LMenu*>(this);
    index = own;
    return true;
  }
  for (const LMenuItem& other : m_items.Items<LMenuItem>()) {
    if (other.m_submenu && other.m_submenu->LocateItem(item, menu, index)) return true;
  }
  return false;
}

LMenu* LMenu::CreateSubmenu(uint32_t index) {
  LMenuItem* const item = ItemAt(index);
  if (!item) return nullptr;
  // The native item lets go of the old submenu before that goes.
  std::unique_ptr<LMenu> old = item->TakeSubmenu();  // an unowned one is only let go
  SyncItem(*item);
  old.reset();
  auto submenu = std::make_unique<LMenu>(this, std::string_view());
  submenu->SetOwner(this);
  LMenu* const made = submenu.get();
  item->SetSubmenu(std::move(submenu));
  SyncItem(*item);
  return made;
}

void LMenu::EnableCommand(std::string_view command, std::string_view title, bool keep_disabled) {
  for (LMenuItem& item : m_items.Items<LMenuItem>()) {
    if (item.m_submenu) item.m_submenu->EnableCommand(command, title, keep_disabled);
    if (item.m_enabled || !item.HasCommand(command)) continue;
    if (!keep_disabled) item.m_enabled = true;
    if (!title.empty()) item.m_title = LStr(title);
  }
}

bool LMenu::CheckCommand(std::string_view command, std::string_view value) {
  bool any = false;
  for (LMenuItem& item : m_items.Items<LMenuItem>()) {
    if (item.m_submenu && item.m_submenu->CheckCommand(command, value)) any = true;
    if (!item.HasCommand(command)) continue;
    if (value.empty() || item.m_title.View() == value) {
      item.m_checked = true;
      any = true;
    }
  }
  return any;
}

void LMenu::ResetStates() {
  for (LMenuItem& item : m_items.Items<LMenuItem>()) {
    item.ResetState();
    if (item.m_submenu) item.m_submenu->ResetStates();
  }
}

namespace {

template <typename Match>
LMenuItem* FindEnabled(const SSLinkList& items, const Match& match) {
  for (LMenuItem& item : items.Items<LMenuItem>()) {
    if (item.IsEnabled() && !item.Submenu() && match(item)) return &item;
  }
  for (LMenuItem& item : items.Items<LMenuItem>()) {
    if (!item.IsEnabled() || !item.Submenu()) continue;
    if (LMenuItem* found = FindEnabled(item.Submenu()->Items(), match)) return found;
  }
  return nullptr;
}

}  // namespace

LMenuItem* LMenu::FindEnabledByCommand(std::string_view command) const {
  return FindEnabled(m_items, [&](const LMenuItem& item) { return item.HasCommand(command); });
}

LMenuItem* LMenu::FindEnabledByKey(std::string_view key_text) const {
  return FindEnabled(m_items, [&](const LMenuItem& item) { return item.KeyMatches(key_text); });
}

void LMenu::ForEachItem(const std::function<void(LMenuItem&)>& visit) const {
  for (LMenuItem& item : m_items.Items<LMenuItem>()) {
    visit(item);
    if (item.m_submenu) item.m_submenu->ForEachItem(visit);
  }
}

void LMenu::ApplyStates() {
  if (!m_native) return;
  for (LMenuItem& item : m_items.Items<LMenuItem>()) {
    if (item.m_submenu) item.m_submenu->ApplyStates();
    SyncItem(item);
  }
  if (IsApplicationMenu()) m_native->SetQuitEnabled(FindEnabledByCommand(LStdCmd_Quit) != nullptr);
}

void LMenu::SyncItem(LMenuItem& item) {
  if (m_native && item.m_native_index >= 0) m_native->SyncItem(item.m_native_index, item.NativeState());
}

LMenuItem* LMenu::FindItemForNative(const platform::NativeMenu* native, int32_t index) const {
  if (native == m_native.get()) {
    for (LMenuItem& item : m_items.Items<LMenuItem>()) {
      if (item.m_native_index == index) return &item;
    }
    return nullptr;
  }
  for (const LMenuItem& item : m_items.Items<LMenuItem>()) {
    if (!item.m_enabled || !item.m_submenu) continue;
    if (LMenuItem* found = item.m_submenu->FindItemForNative(native, index)) return found;
  }
  return nullptr;
}

const std::vector<LMenu*>& LMenu::Registry() { return MenuRegistry(); }

LMenu* LMenu::FromNative(const platform::NativeMenu* native) {
  if (!native) return nullptr;
  for (LMenu* menu : MenuRegistry()) {
    if (menu->m_native.get() == native) return menu;
  }
  return nullptr;
}

LMessage LMenu::Handle(const LMessage& in) {
  if (in.Is(LMenuTracer_Trace)) {
    if (auto* tracer = dynamic_cast<LMenuTracer*>(in.Origin())) {
      if (!tracer->FoundMenu() && (tracer->Name().IsEmpty() || tracer->Name().View() == m_name.View())) {
        tracer->SetFoundMenu(this);
      }
    }
  }
  if (m_owner) return LMessage::Retarget(in, m_owner);
  return LHandler::Handle(in);
}

namespace {

// The window whose menu bar the user works in, whichever window is key.
LWindow* MenuBarWindow() { return LWindow::FromNative(platform::SystemNativeMenus().MenuBarWindow()); }

}  // namespace

void LMenu::OnMenuItemChosen(int32_t index) {
  const LWindow::InputScope scope(MenuBarWindow());
  if (index == platform::NativeMenu::kQuitIndex) {
    // The platform's own Quit item stands for the program's Quit command.
    LHandler* const target = MenuCommandTarget();
    RunMenuReadyPass(target);
    if (LMenuBar* bar = LMenuBar::Main()) {
      if (LMenuItem* item = bar->PerformCommand(LStdCmd_Quit)) LMessage(LMenuItem_Selected, item, target).Send();
    }
    return;
  }
  LMenuItem* item = nullptr;
  if (LMenuBar* bar = LMenuBar::Main()) {
    item = bar->SelectNative(m_native.get(), index);
    if (!item) return;
  } else {
    item = FindItemForNative(m_native.get(), index);
    if (!item || item->Submenu() || !item->IsEnabled()) return;
  }
  LMessage(LMenuItem_Selected, item, MenuCommandTarget()).Send();
}

void LMenu::OnMenuAboutToShow() {
  // A menu in no bar that opens is the submenu of an open menu.
  const LWindow::InputScope scope(MenuBarWindow());
  RunMenuReadyPass(MenuCommandTarget(), m_bar == nullptr);
}

// ---- LMenuTracer

LMenu* LMenuTracer::Trace(LHandler* handler) {
  if (handler && handler->Parent()) LMessage(LMenuTracer_Trace, this, handler->Parent()).Send();
  return m_menu;
}
