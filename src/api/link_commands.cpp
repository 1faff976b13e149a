#include "lib/command_table.hpp"

namespace vaxel {

std::vector<CommandSpec> link_commands() { return {}; }

}  // namespace vaxel
