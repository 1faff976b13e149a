#pragma once
// The service commands' rows, by kind.
#include <vector>

#include "core/command.hpp"

namespace vaxel {

std::vector<CommandSpec> service_commands();   // plain service commands
std::vector<CommandSpec> stream_commands();    // streamed answers
std::vector<CommandSpec> transfer_commands();  // exports, downloads, uploads
std::vector<CommandSpec> link_commands();      // external links and previews

}  // namespace vaxel
