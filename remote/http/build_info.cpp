/*
 * Supplies the bundle's version and the compilation date as text.
 */
#include "remote/http/build_info.h"

#include <string>

#include "foundation/files/xdg_folders.h"

std::string HttpVersionText() { return LBundleInfo().Version(); }

const char kHttpBuildDateText[] = __DATE__;
