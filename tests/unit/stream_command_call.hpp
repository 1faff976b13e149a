#pragma once
// Runs a streamed command's row the way the dispatcher does, for tests that
// call one directly against a headless application.
#include <string_view>

#include "api/commands.hpp"
#include "core/args.hpp"
#include "core/command.hpp"
#include "support/headless_app.hpp"

namespace vaxel {

inline Result<Json> call_stream_command(HeadlessApp& app, std::string_view name, const Json& args) {
    for (const auto& row : stream_commands()) {
        if (row.name != name) continue;
        auto decoded = decode_args(name, row.args, args);
        if (!decoded) return fail(decoded.error());
        auto reply = row.body(app, *decoded);
        if (!reply) return fail(reply.error());
        return Json::parse(*reply);
    }
    return fail("no such command");
}

}  // namespace vaxel
