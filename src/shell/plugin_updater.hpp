#pragma once
// The updater plug-in:
//   "plugin:updater|check" → null when the program is current, else the offer
//     {rid, version, currentVersion, date, body};
//   "plugin:updater|download_and_install" with {rid, onEvent} → null once the
//     offer named by rid is installed; progress goes to the page's channel
//     `onEvent` (see update_client.hpp for the messages).
// One installation at a time: a second request while one runs is refused.
#include "update/update_client.hpp"

namespace vaxel {

class PluginRegistry;

void add_updater_plugin(PluginRegistry& registry, UpdaterSettings settings);

}  // namespace vaxel
