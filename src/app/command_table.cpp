#include "app/command_table.hpp"

#include "api/commands.hpp"
#include "auth/commands.hpp"

namespace vaxel {

std::span<const CommandSpec> command_table() {
    static const std::vector<CommandSpec> table = [] {
        std::vector<CommandSpec> rows;
        for (auto part : {account_commands(), service_commands(), stream_commands(), transfer_commands(),
                          link_commands()}) {
            for (auto& row : part) rows.push_back(std::move(row));
        }
        return rows;
    }();
    return table;
}

const Dispatcher& program_dispatcher() {
    static const Dispatcher dispatcher(command_table());
    return dispatcher;
}

}  // namespace vaxel
