#include "lib/command_table.hpp"

namespace vaxel {

std::vector<CommandSpec> stream_commands() { return {}; }

}  // namespace vaxel
