// The sign-in and account commands. None takes an argument from the page.
#include "auth/account.hpp"
#include "auth/commands.hpp"
#include "auth/records.hpp"
#include "auth/sign_in.hpp"
#include "core/reply.hpp"

namespace vaxel {
namespace {

// Adapts an action with nothing to return to a command's text reply: success becomes reply_null(),
// and a failure passes its error text on unchanged.
Result<std::string> null_or_error(Result<void> outcome) {
    if (!outcome) return fail(outcome.error());
    return reply_null();
}

}  // namespace

// Each row pairs a command name with its mode and handler, and the handlers ignore their Args. The
// two Task rows can lead to an HTTP request and may also wait for a token refresh shared with
// other callers.
std::vector<CommandSpec> account_commands() {
    return {
        {"start_sign_in", Mode::Sync, {}, [](AppHandle& app, const Args&) { return null_or_error(start_sign_in(app)); }},
        {"auth_status", Mode::Sync, {},
         [](AppHandle& app, const Args&) -> Result<std::string> { return serialize_auth_status(auth_status(app)); }},
        {"sign_out", Mode::Sync, {},
         [](AppHandle& app, const Args&) { return null_or_error(sign_out(app)); }},
        {"open_sign_up", Mode::Sync, {}, [](AppHandle& app, const Args&) { return null_or_error(open_sign_up(app)); }},
        {"open_help", Mode::Sync, {}, [](AppHandle& app, const Args&) { return null_or_error(open_help(app)); }},
        {"user_profile", Mode::Task, {},
         [](AppHandle& app, const Args&) -> Result<std::string> {
             // With a cached profile this returns without needing a token or a request.
             auto profile = user_profile(app);
             if (!profile) return fail(profile.error());
             return reply_record(serialize_user_profile(*profile));
         }},
        {"whoami", Mode::Task, {},
         [](AppHandle& app, const Args&) -> Result<std::string> {
             // Asks the service on each call, unlike user_profile.
             auto session = whoami(app);
             if (!session) return fail(session.error());
             return reply_record(serialize_session_info(*session));
         }},
    };
}

}  // namespace vaxel
