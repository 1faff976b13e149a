#include "shell/dispatcher.hpp"

#include <fmt/format.h>

#include <cstring>
#include <exception>
#include <memory>
#include <utility>

#include "core/args.hpp"

namespace vaxel {
namespace {

// Holds a matched call until it is answered. A call that is dropped before it
// is answered (its task never ran) still gets an answer, so the page's call
// never hangs.
class PendingCall {
public:
    explicit PendingCall(IpcCall&& call) : call_(std::move(call)) {}
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;
    ~PendingCall() {
        if (call_.respond) answer(ipc_error(fmt::format("command {} ended without an answer", call_.name)));
    }

    const IpcCall& call() const { return call_; }

    void answer(IpcAnswer answer) {
        auto respond = std::exchange(call_.respond, nullptr);
        if (respond) respond(std::move(answer));
    }

private:
    IpcCall call_;
};

IpcAnswer run_row(const CommandSpec& row, AppHandle& app, const std::optional<Json>& args) {
    try {
        auto decoded = decode_args(row.name, row.args, args);
        if (!decoded) return ipc_error(decoded.error());
        auto reply = row.body(app, *decoded);
        if (!reply) return ipc_error(reply.error());
        return ipc_ok(std::move(*reply));
    } catch (const std::exception& e) {
        // Bodies report failures as values; this keeps a stray throw from
        // escaping the dispatcher and leaving the call unanswered.
        return ipc_error(fmt::format("command {} failed: {}", row.name, e.what()));
    } catch (...) {
        return ipc_error(fmt::format("command {} failed", row.name));
    }
}

}  // namespace

Dispatcher::Dispatcher(std::span<const CommandSpec> table) {
    for (const CommandSpec& row : table) {
        if (row.name.size() >= kMinNameLength && row.name.size() <= kMaxNameLength)
            by_length_[row.name.size()].push_back(&row);
    }
}

const CommandSpec* Dispatcher::find(std::string_view name) const noexcept {
    const std::size_t n = name.size();
    if (n < kMinNameLength || n > kMaxNameLength) return nullptr;
    for (const CommandSpec* row : by_length_[n]) {
        if (std::memcmp(row->name.data(), name.data(), n) == 0) return row;
    }
    return nullptr;
}

bool Dispatcher::dispatch(AppHandle& app, IpcCall&& call) const {
    const CommandSpec* row = find(call.name);
    if (row == nullptr) return false;

    if (row->mode == Mode::Sync) {
        PendingCall pending(std::move(call));
        pending.answer(run_row(*row, app, pending.call().args));
        return true;
    }

    auto pending = std::make_shared<PendingCall>(std::move(call));
    try {
        app.spawn_task([pending, row, &app] { pending->answer(run_row(*row, app, pending->call().args)); });
    } catch (const std::exception& e) {
        pending->answer(ipc_error(fmt::format("command {} could not start: {}", row->name, e.what())));
    }
    return true;
}
}  // namespace vaxel
