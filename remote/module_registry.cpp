#include "remote/module_registry.h"

void RegisterRemoteModules() {
  // No remote module kind is built yet: the Art-Net and sACN ports run
  // without windows of their own.
}
