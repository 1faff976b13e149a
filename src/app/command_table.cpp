/*
 * Joins the command rows of the domains into one table and builds the dispatcher over it. Both are
 * local statics, made on first use and only once even when threads race; the dispatcher asks for
 * the table first, so the rows outlive it.
 */
#include "app/command_table.hpp"

#include "api/commands.hpp"
#include "auth/commands.hpp"
#include "build_settings.hpp"
#if VAXEL_TEST_BUILD
#include "app/bench_commands.hpp"
#endif

namespace vaxel {

std::span<const CommandSpec> command_table() {
    static const std::vector<CommandSpec> table = [] {
        std::vector<CommandSpec> rows;
        for (auto part : {account_commands(), service_commands(), stream_commands(), transfer_commands(),
                          link_commands()}) {
            for (auto& row : part) rows.push_back(std::move(row));
        }
#if VAXEL_TEST_BUILD
        for (auto& row : bench_commands()) rows.push_back(std::move(row));
#endif
        return rows;
    }();
    return table;
}

const Dispatcher& program_dispatcher() {
    static const Dispatcher dispatcher(command_table());
    return dispatcher;
}

}  // namespace vaxel
