/*
 * Registers three notification commands. The two about permission answer at once with fixed
 * replies, while notify checks its arguments through read_message and shows the message from a
 * spawned task. Each path responds once.
 */
#include "shell/plugin_notification.hpp"

#include "core/app_handle.hpp"
#include "core/args.hpp"
#include "core/reply.hpp"
#include "shell/plugin_registry.hpp"
#include "shell/router.hpp"

namespace vaxel {
namespace {

struct Message {
    std::string title;
    std::string body;
};

// The title must be a string but may be empty. A missing or null body becomes empty text, while a
// body of another type fails the call.
Result<Message> read_message(const std::optional<Json>& args) {
    const auto bad = [](std::string_view reason) { return fail(invoke_error_text("options", "notify", reason)); };
    if (!args || !args->is_object()) return bad("expected an object");
    auto it = args->find("options");
    if (it == args->end() || !it->is_object()) return bad("expected an object with a title");
    auto title = it->find("title");
    if (title == it->end() || !title->is_string()) return bad("title must be a string");
    Message message{title->get<std::string>(), {}};
    if (auto body = it->find("body"); body != it->end() && !body->is_null()) {
        if (!body->is_string()) return bad("body must be a string");
        message.body = body->get<std::string>();
    }
    return message;
}

}  // namespace

void add_notification_plugin(PluginRegistry& registry, std::shared_ptr<platform::Notifier> notifier) {
    registry.add("plugin:notification|is_permission_granted",
                 [](ShellServices&, IpcCall call) { call.respond(ipc_ok(reply_json(true))); });
    registry.add("plugin:notification|request_permission",
                 [](ShellServices&, IpcCall call) { call.respond(ipc_ok(reply_json("granted"))); });
    // The handler and each task share ownership of the notifier, so it lives until the last
    // message is done. Bad arguments are answered before a task is started.
    registry.add("plugin:notification|notify", [notifier](ShellServices& shell, IpcCall call) {
        auto message = read_message(call.args);
        if (!message) return call.respond(ipc_error(message.error()));
        // A bus call: off the window's thread.
        shell.app.spawn_task([notifier, message = std::move(*message), call = std::move(call)]() mutable {
            // The page gets null on success or the notifier's own error text.
            auto shown = notifier->notify(message.title, message.body);
            call.respond(shown ? ipc_ok(reply_null()) : ipc_error(shown.error()));
        });
    });
}

}  // namespace vaxel
