#include "platform/qt/native_menu_qt.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QVariant>
#include <vector>

#include "platform/qt/desktop_qt.h"
#include "platform/qt/qt_strings.h"
#include "platform/system/nested_loop.h"

namespace platform::qt {

namespace {

constexpr char kOwnerProperty[] = "quorvane_native_menu";

// While a context menu is up its choice is the popup's answer alone.
bool g_in_popup = false;

// The live bars, and the window of the bar a menu last opened from.
std::vector<QtNativeMenuBar*> g_bars;
QtWindow* g_bar_window = nullptr;

// Notes the bar `menu` opens from, if it opens from one.
void NoteOpeningBar(const QMenu& menu) {
  for (QtNativeMenuBar* bar : g_bars) {
    if (bar->Bar() && bar->Bar()->activeAction() == menu.menuAction()) {
      g_bar_window = &bar->Window();
      return;
    }
  }
}

QImage::Format QtFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat::kArgb32Premultiplied: return QImage::Format_ARGB32_Premultiplied;
    case PixelFormat::kRgb32: return QImage::Format_RGB32;
    case PixelFormat::kRgb555: return QImage::Format_RGB555;
    case PixelFormat::kGrey8: return QImage::Format_Grayscale8;
  }
  return QImage::Format_ARGB32_Premultiplied;
}

QIcon IconOf(const PixelBuffer& image) {
  if (image.IsEmpty()) return {};
  const QImage view(image.pixels, image.width, image.height, image.bytes_per_row, QtFormat(image.format));
  return QIcon(QPixmap::fromImage(view.copy()));
}

}  // namespace

QKeySequence KeySequenceFor(uint32_t key_character, uint32_t key_flags) {
  if (key_character < 32 || key_character > 126 || (key_flags & kMenuKeyFlagNone)) return {};
  uint32_t key = key_character >= 'a' && key_character <= 'z' ? key_character - 'a' + 'A' : key_character;
  Qt::KeyboardModifiers modifiers;
  if (!(key_flags & kMenuKeyFlagNoCommand)) modifiers |= Qt::ControlModifier;
  if (key_flags & kMenuKeyFlagOption) modifiers |= Qt::AltModifier;
  if (key_flags & kMenuKeyFlagShift) modifiers |= Qt::ShiftModifier;
  if (key_flags & kMenuKeyFlagControl) modifiers |= Qt::MetaModifier;
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

std::string ApplicationMenuName() {
  const std::string name = FromQString(QGuiApplication::applicationDisplayName());
  return name.empty() ? std::string("App") : name;
}

// ---- QtNativeMenu

QtNativeMenu::QtNativeMenu(std::string_view title, MenuRole role, NativeMenuListener& listener)
    : m_role(role), m_listener(listener), m_menu(std::make_unique<QMenu>()) {
  m_menu->setProperty(kOwnerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
  m_menu->setTitle(Text(std::string(title)));
  m_menu->setToolTipsVisible(false);
  QObject::connect(m_menu.get(), &QMenu::aboutToShow, [this] {
    if (g_in_popup) return;
    NoteOpeningBar(*m_menu);
    m_listener.OnMenuAboutToShow();
  });
  if (m_role == MenuRole::kApplication) {
    m_quit_separator = m_menu->addSeparator();
    m_quit = m_menu->addAction(Text("Quit %0") + QStringLiteral("\t") + KeySequenceFor('Q', 0).toString(QKeySequence::NativeText));
    m_quit->setEnabled(false);
    QObject::connect(m_quit, &QAction::triggered, [this] {
      if (!g_in_popup) m_listener.OnMenuItemChosen(kQuitIndex);
    });
  }
}

QtNativeMenu::~QtNativeMenu() {
  m_menu->setProperty(kOwnerProperty, QVariant());
  // Bars that show the menu drop its action when the menu goes.
}

QtNativeMenu* QtNativeMenu::FromQMenu(const QMenu* menu) {
  if (!menu) return nullptr;
  const QVariant owner = menu->property(kOwnerProperty);
  return owner.isValid() ? reinterpret_cast<QtNativeMenu*>(owner.value<quintptr>()) : nullptr;
}

int32_t QtNativeMenu::ItemCount() const {
  const auto count = static_cast<int32_t>(m_menu->actions().size());
  return m_role == MenuRole::kApplication ? count - 2 : count;
}

QString QtNativeMenu::Text(const std::string& title) const {
  const std::string shown = m_role == MenuRole::kApplication ? FormatMenuTitle(title, ApplicationMenuName()) : title;
  QString text = ToQString(shown);
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return text;
}

QAction* QtNativeMenu::MakeAction(const MenuItemState& state) {
  auto* action = new QAction(m_menu.get());
  if (state.IsSeparator()) {
    action->setSeparator(true);
    return action;
  }
  QObject::connect(action, &QAction::triggered, [this, action] {
    if (g_in_popup) return;
    const auto index = static_cast<int32_t>(m_menu->actions().indexOf(action));
    if (index >= 0) m_listener.OnMenuItemChosen(index);
  });
  Apply(*action, state);
  return action;
}

void QtNativeMenu::Apply(QAction& action, const MenuItemState& state) {
  QString text = Text(state.title);
  const QKeySequence keys = KeySequenceFor(state.key_character, state.key_flags);
  if (!keys.isEmpty() && !state.submenu) text += QStringLiteral("\t") + keys.toString(QKeySequence::NativeText);
  action.setText(text);
  action.setEnabled(state.enabled);
  action.setCheckable(state.checked);
  action.setChecked(state.checked);
  action.setIcon(IconOf(state.image));
  auto* native_submenu = dynamic_cast<QtNativeMenu*>(state.submenu);
  QMenu* const submenu = native_submenu ? native_submenu->Menu() : nullptr;
  if (action.menu<QMenu*>() != submenu) action.setMenu(submenu);
}

void QtNativeMenu::InsertItem(int32_t index, const MenuItemState& state) {
  const QList<QAction*> actions = m_menu->actions();
  QAction* before = index >= 0 && index < ItemCount() ? actions[index] : m_quit_separator;
  m_menu->insertAction(before, MakeAction(state));
}

void QtNativeMenu::RemoveItem(int32_t index) {
  if (index < 0 || index >= ItemCount()) return;
  QAction* const action = m_menu->actions()[index];
  m_menu->removeAction(action);
  delete action;
}

void QtNativeMenu::SyncItem(int32_t index, const MenuItemState& state) {
  if (index < 0 || index >= ItemCount()) return;
  QAction* const action = m_menu->actions()[index];
  if (action->isSeparator() != state.IsSeparator()) {
    // A text item where a separator stands, or the reverse: a new action of
    // the right sort takes its place.
    QAction* const replacement = MakeAction(state);
    m_menu->insertAction(action, replacement);
    m_menu->removeAction(action);
    delete action;
    return;
  }
  if (!state.IsSeparator()) Apply(*action, state);
}

std::string QtNativeMenu::Title() const {
  QString title = m_menu->title();
  title.replace(QStringLiteral("&&"), QStringLiteral("&"));
  return FromQString(title);
}

void QtNativeMenu::SetQuitEnabled(bool enabled) {
  if (m_quit) m_quit->setEnabled(enabled);
}

// ---- QtNativeMenuBar

QtNativeMenuBar::QtNativeMenuBar(QtWindow& window) : m_window(window) { g_bars.push_back(this); }

QtNativeMenuBar::~QtNativeMenuBar() {
  std::erase(g_bars, this);
  if (g_bar_window == &m_window) g_bar_window = nullptr;
  SetMenus({});
}

void QtNativeMenuBar::SetMenus(std::span<NativeMenu* const> menus) {
  if (menus.empty()) {
    // No bar at all while there is nothing to show.
    if (!m_bar) return;
    m_window.SetMenuBarWidget(nullptr);
    delete m_bar.data();
    return;
  }
  QList<QAction*> wanted;
  for (NativeMenu* menu : menus) {
    if (auto* native = dynamic_cast<QtNativeMenu*>(menu)) wanted.push_back(native->Menu()->menuAction());
  }
  // The same menus again: the bar is left alone rather than emptied, filled
  // and laid out anew.
  if (m_bar && m_bar->actions() == wanted) return;
  if (!m_bar) {
    m_bar = new QMenuBar(m_window.Widget());
    m_bar->setNativeMenuBar(false);
  }
  for (QAction* action : m_bar->actions()) m_bar->removeAction(action);
  m_bar->addActions(wanted);
  m_window.SetMenuBarWidget(m_bar.data());
}

std::vector<std::string> QtNativeMenuBar::Titles() const {
  std::vector<std::string> titles;
  if (!m_bar) return titles;
  for (const QAction* action : m_bar->actions()) {
    QString title = action->text();
    title.replace(QStringLiteral("&&"), QStringLiteral("&"));
    titles.push_back(FromQString(title));
  }
  return titles;
}

// ---- QtNativeMenus

std::unique_ptr<NativeMenu> QtNativeMenus::CreateMenu(std::string_view title, MenuRole role,
                                                      NativeMenuListener& listener) {
  return std::make_unique<QtNativeMenu>(title, role, listener);
}

std::unique_ptr<NativeMenuBar> QtNativeMenus::CreateMenuBar(NativeWindow& window) {
  auto* qt_window = dynamic_cast<QtWindow*>(&window);
  if (!qt_window) return nullptr;
  return std::make_unique<QtNativeMenuBar>(*qt_window);
}

std::optional<ChosenMenuItem> QtNativeMenus::PopupContextMenu(NativeMenu& menu, NativeWindow*, Point where) {
  auto* native = dynamic_cast<QtNativeMenu*>(&menu);
  if (!native) return std::nullopt;
  g_in_popup = true;
  QAction* chosen = nullptr;
  {
    const NestedLoop nested;
    chosen = native->Menu()->exec(QPoint(where.x, where.y));
  }
  g_in_popup = false;
  if (!chosen || chosen->menu<QMenu*>()) return std::nullopt;
  auto* const holder = QtNativeMenu::FromQMenu(qobject_cast<QMenu*>(chosen->parent()));
  if (!holder) return std::nullopt;
  const auto index = static_cast<int32_t>(holder->Menu()->actions().indexOf(chosen));
  if (index < 0 || index >= holder->ItemCount()) return std::nullopt;
  return ChosenMenuItem{holder, index};
}

bool QtNativeMenus::IsTracking() const { return QApplication::activePopupWidget() != nullptr; }

NativeWindow* QtNativeMenus::MenuBarWindow() const { return g_bar_window; }

}  // namespace platform::qt

namespace platform {
NativeMenus& SystemNativeMenus() {
  static qt::QtNativeMenus menus;
  return menus;
}
}  // namespace platform
