#include "lib/command_table.hpp"

namespace vaxel {

std::vector<CommandSpec> account_commands() { return {}; }

}  // namespace vaxel
