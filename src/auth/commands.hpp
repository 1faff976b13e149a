#pragma once
// The sign-in and account commands' rows.
#include <vector>

#include "core/command.hpp"

namespace vaxel {

std::vector<CommandSpec> account_commands();

}  // namespace vaxel
