#include "platform/input/global_shortcuts.h"

#include <utility>

namespace platform {
namespace {

GlobalShortcutsOpener& Opener() {
  static GlobalShortcutsOpener opener;
  return opener;
}

}  // namespace

void SetGlobalShortcutsOpener(GlobalShortcutsOpener opener) { Opener() = std::move(opener); }

const GlobalShortcutsOpener& InstalledGlobalShortcutsOpener() { return Opener(); }

}  // namespace platform
