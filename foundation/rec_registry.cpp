#include "foundation/rec_registry.h"

#include "foundation/app_settings.h"
#include "foundation/param_list.h"

void RegisterFoundationSchemas() {
  RegisterParamListSchemas();
  RegisterSettingsSchemas();
}
