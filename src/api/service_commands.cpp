#include "lib/command_table.hpp"

namespace vaxel {

std::vector<CommandSpec> service_commands() { return {}; }

}  // namespace vaxel
