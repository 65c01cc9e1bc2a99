#include "ui/menus/menu_bar.h"

#include <algorithm>

#include "foundation/res/str_list_res.h"
#include "foundation/runtime/main_loop.h"
#include "foundation/text/key_texts.h"
#include "foundation/text/text_stream.h"
#include "ui/menus/window_menu_bar.h"

namespace {

LMenuBar* g_main_bar = nullptr;
LHandler* g_command_target = nullptr;
bool g_submenu_pass = false;  // a ready pass for a submenu is running

}  // namespace

LMenuBar::LMenuBar(LHandler* parent) : LHandler(parent), m_added_timer(this) {
  if (!g_main_bar) g_main_bar = this;
}

LMenuBar::LMenuBar(LHandler* parent, NotMain) : LHandler(parent), m_added_timer(this) {}

LMenuBar::LMenuBar(LHandler* parent, const LResKey& bar_resource, LResSource* source) : LMenuBar(parent) {
  ReadBar(bar_resource, source);
}

LMenuBar::LMenuBar(LHandler* parent, const LResKey& bar_resource, LResSource* source, NotMain not_main)
    : LMenuBar(parent, not_main) {
  ReadBar(bar_resource, source);
}

void LMenuBar::ReadBar(const LResKey& bar_resource, LResSource* source) {
  const LMenuSyncBatch batch;
  LStrListRes list(bar_resource, source, kResTypeMenuBar);
  for (uint32_t i = 0; i < list.Count(); ++i) {
    const LStr name = list.GetString(i);
    if (name.IsEmpty()) continue;
    auto menu = std::make_unique<LMenu>(this, LResKey(name), source);
    menu->SetOwner(this);
    AddMenu(std::move(menu));
  }
  m_added_timer.Start(0);
}

LMenuBar::~LMenuBar() {
  m_added_timer.Stop();
  const bool was_main = g_main_bar == this;
  {
    // The bars let go of the menus once, before the menus go.
    const LMenuSyncBatch batch;
    while (LMenu* menu = static_cast<LMenu*>(m_menus.First())) RemoveMenu(menu);
  }
  for (const std::unique_ptr<LMenu>& menu : m_owned) {
    if (menu->Owner() == this) menu->SetOwner(nullptr);
    if (menu->Parent() == this) menu->SetParent(Parent());
  }
  m_owned.clear();
  if (was_main) {
    g_main_bar = nullptr;
    SyncWindowMenuBars();
  }
}

LMenuBar* LMenuBar::Main() noexcept { return g_main_bar; }

void LMenuBar::SetCommandTarget(LHandler* target) noexcept { g_command_target = target; }
LHandler* LMenuBar::CommandTarget() noexcept { return g_command_target; }

void LMenuBar::AddMenu(LMenu* menu) { InsertMenu(menu, nullptr); }

void LMenuBar::AddMenu(std::unique_ptr<LMenu> menu) {
  if (!menu) return;
  LMenu* const added = menu.get();
  m_owned.push_back(std::move(menu));
  InsertMenu(added, nullptr);
}

void LMenuBar::InsertMenu(LMenu* menu, LMenu* before) {
  if (!menu || menu->IsLinked()) return;
  if (!menu->Owner()) menu->SetOwner(this);
  SSLink* after = nullptr;
  bool found = false;
  if (before && before->m_bar == this) {
    for (SSLink& link : m_menus) {
      if (&link == before) {
        found = true;
        break;
      }
      after = &link;
    }
  }
  if (found) {
    m_menus.InsertAfter(menu, after);
  } else {
    m_menus.PushBack(menu);
  }
  menu->m_bar = this;
  if (ShowsInWindows()) SyncWindowMenuBars();
}

void LMenuBar::RemoveMenu(LMenu* menu) {
  if (!menu || menu->m_bar != this) return;
  m_menus.Remove(menu);
  menu->m_bar = nullptr;
  if (menu->Owner() == this) menu->SetOwner(nullptr);
  if (ShowsInWindows()) SyncWindowMenuBars();
}

std::vector<LMenu*> LMenuBar::MenuList() const {
  std::vector<LMenu*> menus;
  for (LMenu& menu : m_menus.Items<LMenu>()) menus.push_back(&menu);
  return menus;
}

bool LMenuBar::Contains(const LMenu* menu) const noexcept { return menu && menu->m_bar == this; }

void LMenuBar::ResetStates() {
  for (LMenu& menu : m_menus.Items<LMenu>()) menu.ResetStates();
}

void LMenuBar::EnableCommand(std::string_view command, std::string_view title, bool keep_disabled) {
  for (LMenu& menu : m_menus.Items<LMenu>()) menu.EnableCommand(command, title, keep_disabled);
}

bool LMenuBar::CheckCommand(std::string_view command, std::string_view value) {
  bool any = false;
  for (LMenu& menu : m_menus.Items<LMenu>()) {
    if (menu.CheckCommand(command, value)) any = true;
  }
  return any;
}

void LMenuBar::ApplyStates() {
  for (LMenu& menu : m_menus.Items<LMenu>()) menu.ApplyStates();
}

namespace {

LMenu* FindMenuIn(const SSLinkList& menus, std::string_view name);

LMenu* FindInSubmenus(const LMenu& menu, std::string_view name) {
  for (const LMenuItem& item : menu.Items().Items<LMenuItem>()) {
    LMenu* const submenu = item.Submenu();
    if (!submenu) continue;
    if (submenu->Name().View() == name) return submenu;
    if (LMenu* found = FindInSubmenus(*submenu, name)) return found;
  }
  return nullptr;
}

LMenu* FindMenuIn(const SSLinkList& menus, std::string_view name) {
  for (LMenu& menu : menus.Items<LMenu>()) {
    if (menu.Name().View() == name) return &menu;
    if (LMenu* found = FindInSubmenus(menu, name)) return found;
  }
  return nullptr;
}

}  // namespace

LMenu* LMenuBar::FindMenu(std::string_view name) const { return FindMenuIn(m_menus, name); }

bool LMenuBar::LocateItem(const LMenuItem* item, LMenu*& menu, int32_t& index) const {
  for (const LMenu& top : m_menus.Items<LMenu>()) {
    if (top.LocateItem(item, menu, index)) return true;
  }
  return false;
}

void LMenuBar::ForEachItem(const std::function<void(LMenuItem&)>& visit) const {
  for (const LMenu& menu : m_menus.Items<LMenu>()) menu.ForEachItem(visit);
}

LMenuItem* LMenuBar::Found(LMenuItem* item) {
  if (item && g_command_target) {
    LMessage(LMenuItem_Selected, item, g_command_target).Send();
    return nullptr;
  }
  return item;
}

LMenuItem* LMenuBar::SelectNative(const platform::NativeMenu* native, int32_t index) {
  for (const LMenu& menu : m_menus.Items<LMenu>()) {
    LMenuItem* const item = menu.FindItemForNative(native, index);
    if (!item) continue;
    if (!item->IsEnabled() || item->Submenu()) return nullptr;
    return Found(item);
  }
  return nullptr;
}

LMenuItem* LMenuBar::FindEnabledByCommand(std::string_view command) const {
  for (const LMenu& menu : m_menus.Items<LMenu>()) {
    if (LMenuItem* item = menu.FindEnabledByCommand(command)) return item;
  }
  return nullptr;
}

LMenuItem* LMenuBar::FindEnabledByKey(std::string_view key_text) const {
  for (const LMenu& menu : m_menus.Items<LMenu>()) {
    if (LMenuItem* item = menu.FindEnabledByKey(key_text)) return item;
  }
  return nullptr;
}

LMenuItem* LMenuBar::PerformCommand(std::string_view command) { return Found(FindEnabledByCommand(command)); }

LMenuItem* LMenuBar::PerformKey(std::string_view key_text) { return Found(FindEnabledByKey(key_text)); }

LMessage LMenuBar::Handle(const LMessage& in) {
  LHandler* const origin = in.Origin();
  if (in.Is(LMenu_ItemAdded)) {
    m_added_timer.Start(0);
    return LMessage::Empty();
  }
  if (origin == &m_added_timer && in.Is(LTimer_Expire)) {
    return LMessage(LMenuBar_Added, this, Parent() ? Parent() : this);
  }
  if (origin == this && (in.Is(LMenuBar_Ready) || in.Is(LMenuBar_Added))) {
    ApplyStates();
    return LMessage::Empty();
  }
  if (in.Is(LMenu_Destructing)) {
    if (auto* menu = dynamic_cast<LMenu*>(origin)) RemoveMenu(menu);
  }
  if (in.Is(LMenuTracer_Trace)) {
    if (auto* tracer = dynamic_cast<LMenuTracer*>(origin)) {
      if (!tracer->FoundBar()) tracer->SetFoundBar(this);
      return LMessage::Empty();
    }
  }
  return LHandler::Handle(in);
}

LHandler* MenuCommandTarget() {
  if (CMainLoopBase::Current()) return CMainLoopBase::Current()->GetCommandTarget();
  return LMenuBar::Main();
}

void RunMenuReadyPass(LHandler* target, bool for_submenu) {
  LMenuBar* const bar = LMenuBar::Main();
  if (!bar) return;
  bar->ResetStates();
  const bool outer = g_submenu_pass;
  g_submenu_pass = for_submenu;
  LMessage(LMenuBar_Ready, bar, target ? target : bar).Send();
  g_submenu_pass = outer;
}

bool IsSubmenuReadyPass() noexcept { return g_submenu_pass; }

bool PerformMenuKey(uint32_t character, uint32_t modifier_flags) {
  if (!LMenuBar::Main()) return false;
  LInlineTextStream key_text;
  const bool delete_key = IsMenuDeleteKey(character);
  if (!delete_key) {
    LMenuKey key;
    LInlineTextStream shown;
    MenuKeyFromEvent(character, modifier_flags, key, shown);
    if (!MenuKeyText(key, key_text)) return false;
  }
  LHandler* const target = MenuCommandTarget();
  RunMenuReadyPass(target);
  LMenuBar* const bar = LMenuBar::Main();  // a handler of the pass may have gone with it
  if (!bar) return false;
  LMenuItem* const item =
      delete_key ? bar->FindEnabledByCommand(LStdCmd_Delete) : bar->FindEnabledByKey(key_text.View());
  if (!item) return false;
  LHandler* const captor = LMenuBar::CommandTarget();
  LMessage(LMenuItem_Selected, item, captor ? captor : (target ? target : bar)).Send();
  return true;
}
