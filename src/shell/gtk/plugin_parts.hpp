#pragma once
// The native plug-ins of start-up: the dialog (file-open picker, and the save
// dialog of exports and downloads), process and notification plug-ins in the
// start-up order, and the updater, which the set-up step adds.
#include "shell/shell_app.hpp"

namespace vaxel::gtk {

void add_native_plugins(StartParts& parts);

}  // namespace vaxel::gtk
