#include "lib/command_table.hpp"

namespace vaxel {

std::vector<CommandSpec> transfer_commands() { return {}; }

}  // namespace vaxel
