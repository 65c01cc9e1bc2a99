#include "platform/qt/app_bridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <utility>

#include "platform/input/input_timing.h"
#include "platform/input/key_repeat.h"

namespace platform::qt {

// Receives the application's signals and its QEvent::Quit.
class AppBridge::Receiver final : public QObject {
 public:
  explicit Receiver(AppBridge& bridge) : m_bridge(bridge) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
      event->ignore();
      if (m_bridge.m_hooks.request_quit) m_bridge.m_hooks.request_quit();
      return true;
    }
    return false;
  }

 private:
  AppBridge& m_bridge;
};

AppBridge::AppBridge(AppHooks hooks)
    : m_hooks(std::move(hooks)), m_receiver(std::make_unique<Receiver>(*this)) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  QGuiApplication::setQuitOnLastWindowClosed(false);
  app->installEventFilter(m_receiver.get());
  QObject::connect(app, &QGuiApplication::applicationStateChanged, m_receiver.get(),
                   [this](Qt::ApplicationState state) {
                     if (m_hooks.set_active) m_hooks.set_active(state == Qt::ApplicationActive);
                   });
  QObject::connect(app, &QCoreApplication::aboutToQuit, m_receiver.get(),
                   [this] { DeleteSingletons(); });
}

AppBridge::~AppBridge() {
  m_receiver.reset();  // no signal reaches the hooks any more
  DeleteSingletons();
}

void AppBridge::Launch(std::vector<std::string> paths) {
  if (m_launched) return;
  m_launched = true;
  if (m_hooks.create_singletons) m_hooks.create_singletons();
  m_singletons = true;
  if (m_hooks.set_active) {
    m_hooks.set_active(QGuiApplication::applicationState() == Qt::ApplicationActive);
  }
  QMetaObject::invokeMethod(
      m_receiver.get(),
      [this, paths = std::move(paths)] {
        if (m_singletons && m_hooks.finish_launching) m_hooks.finish_launching(paths);
      },
      Qt::QueuedConnection);
}

void AppBridge::DeleteSingletons() {
  if (!m_singletons) return;
  m_singletons = false;
  if (m_hooks.delete_singletons) m_hooks.delete_singletons();
}

namespace {

// Logical pixels stay whole device pixels: a desktop scaled 125 % or 150 %
// gets the nearest whole scale (fonts follow its dots per inch), so
// one-pixel frames and grid lines come out even. Set before the application
// object exists; passes `argc` through so that it can be called on the way
// to making it.
int& WithWholeScale(int& argc) {
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  return argc;
}

}  // namespace

class QtApplication::Impl {
 public:
  // QApplication takes its own options out of argv; what it leaves are the
  // documents, kept as bytes: Qt's text form of an argument turns a name
  // that is not UTF-8 (a Latin-1 "caf\xe9.dmc") into another name.
  Impl(int& argc, char** argv) : app(WithWholeScale(argc), argv) {
    for (int i = 1; i < argc; ++i) {
      if (argv[i] && argv[i][0] != '\0') documents.emplace_back(argv[i]);
    }
  }
  QApplication app;
  std::vector<std::string> documents;
};

QtApplication::QtApplication(int& argc, char** argv) : m_impl(std::make_unique<Impl>(argc, argv)) {
  SetKeyRepeatTimesFrom(SystemInputTiming());
}

QtApplication::~QtApplication() = default;

void QtApplication::SetDisplayName(std::string_view name) {
  QGuiApplication::setApplicationDisplayName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

std::vector<std::string> QtApplication::DocumentPaths() const { return m_impl->documents; }

}  // namespace platform::qt
