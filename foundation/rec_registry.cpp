#include "foundation/rec_registry.h"

#include "foundation/prefs/app_settings.h"
#include "foundation/records/param_list.h"

void RegisterFoundationSchemas() {
  RegisterParamListSchemas();
  RegisterSettingsSchemas();
}
