#pragma once
// The Linux parts of start-up: the single-instance plug-in and the URL-scheme
// registrar (an XDG desktop entry).
#include "shell/shell_app.hpp"

namespace vaxel {

StartParts linux_start_parts();

}  // namespace vaxel
