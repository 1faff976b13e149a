/*
 * Defines the one benchmark command, which emits a numbered run of events back to back and then
 * answers null. Numbering starts at 0: a count of 3 gives steps 0, 1 and 2, and a count of 0 emits
 * nothing.
 */
#include "app/bench_commands.hpp"

#include <string>

#include "core/app_handle.hpp"
#include "core/reply.hpp"

namespace vaxel {

std::vector<CommandSpec> bench_commands() {
    return {{"bench_emit_burst", Mode::Task, {{"event", ArgKind::Text}, {"count", ArgKind::U32}},
             [](AppHandle& app, const Args& args) -> Result<std::string> {
                 const std::string& event = args.text("event");
                 // The same payloads as the bare window's floor: {"index":i,"message":"Step i: reading filings"}.
                 for (std::uint32_t i = 0; i < args.u32("count"); ++i)
                     app.emit_event(event, Json{{"index", i}, {"message", "Step " + std::to_string(i) + ": reading filings"}});
                 return reply_null();
             }}};
}

}  // namespace vaxel
