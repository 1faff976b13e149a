#pragma once
// The program's own commands: the union of every domain's rows, and the
// dispatcher that runs them.
#include <span>

#include "core/command.hpp"
#include "shell/dispatcher.hpp"

namespace vaxel {

// The whole table, built once.
std::span<const CommandSpec> command_table();

// The dispatcher over that table, built once.
const Dispatcher& program_dispatcher();

}  // namespace vaxel
