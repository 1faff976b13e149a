#include "shell/router.hpp"

#include <fmt/format.h>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "shell/dispatcher.hpp"
#include "shell/permissions.hpp"
#include "shell/plugin_registry.hpp"

namespace vaxel {

std::string command_not_found_text(std::string_view name) { return fmt::format("Command {} not found", name); }

std::string not_allowed_text(std::string_view name) { return fmt::format("Command {} not allowed by ACL", name); }

namespace {

// Every call is answered exactly once: the first answer goes to the page; a
// call whose every holder is gone unanswered (a task that threw, a handler
// that dropped it) is answered with an error when the last one goes.
class AnswerOnce {
public:
    AnswerOnce(std::string name, std::function<void(IpcAnswer)> respond)
        : name_(std::move(name)), respond_(std::move(respond)) {}
    AnswerOnce(const AnswerOnce&) = delete;
    AnswerOnce& operator=(const AnswerOnce&) = delete;
    ~AnswerOnce() { answer(ipc_error(fmt::format("command {} ended without an answer", name_))); }

    void answer(IpcAnswer answer) {
        std::function<void(IpcAnswer)> respond;
        {
            std::lock_guard lock(mutex_);
            respond = std::exchange(respond_, nullptr);
        }
        if (respond) respond(std::move(answer));
    }

private:
    std::string name_;
    std::mutex mutex_;
    std::function<void(IpcAnswer)> respond_;
};

void route(ShellServices& shell, IpcCall call) {
    const bool plugin = call.name.starts_with("plugin:");

    // The program's own commands need no grant from its own page; from any
    // other origin they go through the table, which names none of them.
    if (!plugin && call.local_origin) {
        const bool matched = shell.commands.dispatch(shell.app, std::move(call));
        // An unmatched call is left untouched by the dispatcher.
        // NOLINTNEXTLINE(bugprone-use-after-move)
        if (!matched) call.respond(ipc_error(command_not_found_text(call.name)));
        return;
    }

    const CallOrigin origin{call.local_origin, call.window_label, call.webview_label};
    if (!permission_admits(call.name, origin)) {
        call.respond(ipc_error(not_allowed_text(call.name)));
        return;
    }
    shell.plugins.invoke(shell, std::move(call));
}

}  // namespace

void route_ipc_call(ShellServices& shell, IpcCall call) {
    auto once = std::make_shared<AnswerOnce>(call.name, std::move(call.respond));
    call.respond = [once](IpcAnswer answer) { once->answer(std::move(answer)); };
    const std::string name = call.name;
    try {
        route(shell, std::move(call));
    } catch (const std::exception& e) {
        once->answer(ipc_error(fmt::format("command {} failed: {}", name, e.what())));
    } catch (...) {
        once->answer(ipc_error(fmt::format("command {} failed", name)));
    }
}

}  // namespace vaxel
