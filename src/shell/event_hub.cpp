/*
 * Keeps the list of event subscriptions and a page counter under one mutex, and writes the script
 * calls that carry events and channel messages to the page. The scripts are returned as text;
 * running them is left to the caller. forget_all empties the list and advances the counter, after
 * which channels opened earlier yield no script. The commands at the end let the page subscribe,
 * unsubscribe and emit.
 */
#include "shell/event_hub.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/args.hpp"
#include "core/reply.hpp"
#include "shell/plugin_registry.hpp"
#include "shell/router.hpp"

namespace vaxel {

// Listening twice with the same event and handler makes two subscriptions with separate ids, and a
// delivery then names both.
std::uint32_t EventHub::listen(std::string_view event, std::uint32_t handler) {
    std::lock_guard lock(mutex_);
    std::uint32_t id = next_id_++;
    subscriptions_.push_back({std::string(event), id, handler});
    return id;
}

void EventHub::unlisten(std::string_view event, std::uint32_t id) {
    std::lock_guard lock(mutex_);
    // Both must match: a valid id given with another event's name removes nothing.
    std::erase_if(subscriptions_, [&](const Subscription& s) { return s.id == id && s.event == event; });
}

void EventHub::forget_all() {
    std::lock_guard lock(mutex_);
    subscriptions_.clear();
    // Channels carry the number they were opened under, so one opened at page 0 is refused once
    // this makes it 1.
    ++page_;
}

PageChannel EventHub::open_channel(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    return {id, page_};
}

std::optional<std::string> EventHub::channel_script(PageChannel channel, const Json& message) const {
    {
        std::lock_guard lock(mutex_);
        // Only the comparison needs the lock; the message is turned into text after it is
        // released.
        if (channel.page != page_) return std::nullopt;
    }
    return "window.__VAXEL_IPC__.deliver(" + compact(Json{{"channel", channel.id}, {"message", message}}) + ")";
}

std::optional<std::string> EventHub::delivery_script(std::string_view event, const Json& payload) const {
    return delivery_script_text(event, compact(payload));
}

// payload_json goes into the script as it stands, so the caller must pass one complete JSON value.
std::optional<std::string> EventHub::delivery_script_text(std::string_view event, std::string_view payload_json) const {
    std::string targets;
    {
        std::lock_guard lock(mutex_);
        // Targets follow the order of subscription. Handlers 7 and 9 with ids 1 and 2 give
        // {"handler":7,"id":1},{"handler":9,"id":2}.
        for (const Subscription& s : subscriptions_) {
            if (s.event != event) continue;
            if (!targets.empty()) targets += ',';
            fmt::format_to(std::back_inserter(targets), R"({{"handler":{},"id":{}}})", s.handler, s.id);
        }
    }
    if (targets.empty()) return std::nullopt;
    // Event names and payloads are written as JSON, which is also a valid
    // script literal, so neither can break out of the call.
    return fmt::format(R"(window.__VAXEL_IPC__.deliver({{"event":{},"payload":{},"targets":[{}]}}))",
                       compact(Json(std::string(event))), payload_json, targets);
}

namespace {

using namespace std::string_view_literals;

// The registered handlers keep spans over these arrays, so the arrays must live as long as the
// program, not inside a function's frame.
constexpr std::array kListenArgs{ArgSpec{"event", ArgKind::Text}, ArgSpec{"handler", ArgKind::U32}};
constexpr std::array kUnlistenArgs{ArgSpec{"event", ArgKind::Text}, ArgSpec{"eventId", ArgKind::U32}};
constexpr std::array kEmitArgs{ArgSpec{"event", ArgKind::Text}, ArgSpec{"payload", ArgKind::OptJson}};

// Runs a quick handler on the calling thread and answers at once.
template <class Body>
PluginHandler answer_now(std::span<const ArgSpec> specs, Body body) {
    return [specs, body](ShellServices& shell, IpcCall call) {
        auto args = decode_args(call.name, specs, call.args);
        // Arguments that don't decode are answered with the error, and the body does not run.
        if (!args) return call.respond(ipc_error(args.error()));
        call.respond(ipc_ok(body(shell, *args)));
    };
}

}  // namespace

void add_event_commands(PluginRegistry& registry) {
    registry.add("plugin:event|listen", answer_now(kListenArgs, [](ShellServices& shell, const Args& args) {
                     return reply_json(shell.events.listen(args.text("event"), args.u32("handler")));
                 }));
    registry.add("plugin:event|unlisten", answer_now(kUnlistenArgs, [](ShellServices& shell, const Args& args) {
                     shell.events.unlisten(args.text("event"), args.u32("eventId"));
                     return reply_null();
                 }));
    registry.add("plugin:event|emit", answer_now(kEmitArgs, [](ShellServices& shell, const Args& args) {
                     shell.app.emit_event(args.text("event"), args.opt_json("payload").value_or(Json()));
                     return reply_null();
                 }));
}

}  // namespace vaxel
