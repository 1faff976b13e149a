#pragma once
// Which page handlers listen to which native event ("plugin:event|listen" and
// "plugin:event|unlisten"), and the script that delivers one event to them.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_handle.hpp"
#include "core/json.hpp"

namespace vaxel {

class PluginRegistry;

class EventHub {
public:
    // Returns the new subscription's id.
    std::uint32_t listen(std::string_view event, std::uint32_t handler);
    // Ends the subscription at once: no delivery script built after this
    // returns names it. An unknown id is ignored.
    void unlisten(std::string_view event, std::uint32_t id);
    // Ends every subscription and channel: a page that loads again starts with
    // none, and ids keep counting, so no old id can name a new subscription.
    void forget_all();

    // The channel of the page callback `id` of the page shown now.
    PageChannel open_channel(std::uint32_t id) const;
    // The script that hands one message to the channel's callback, or none when
    // its page is gone. The page runs it as
    //   window.__VAXEL_IPC__.deliver({channel, message})
    std::optional<std::string> channel_script(PageChannel channel, const Json& message) const;

    // The script that hands the event to every subscribed page handler, or none
    // when nobody listens. The page runs it as
    //   window.__VAXEL_IPC__.deliver({event, payload, targets: [{handler, id}, ...]})
    std::optional<std::string> delivery_script(std::string_view event, const Json& payload) const;
    // The same for a payload already written as compact JSON text (records keep
    // their declared member order this way).
    std::optional<std::string> delivery_script_text(std::string_view event, std::string_view payload_json) const;

private:
    struct Subscription {
        std::string event;
        std::uint32_t id;
        std::uint32_t handler;
    };
    mutable std::mutex mutex_;
    std::vector<Subscription> subscriptions_;
    std::uint32_t next_id_ = 1;
    std::uint64_t page_ = 0;  // counts the pages forgotten
};

// Registers the shell's event commands: "plugin:event|listen" with
// {event, target, handler} answering the subscription id, "plugin:event|unlisten"
// with {event, eventId} answering null, and "plugin:event|emit" with
// {event, payload?} sending the event to every window. "plugin:event|emit_to"
// is not offered: the program has one window.
void add_event_commands(PluginRegistry& registry);

}  // namespace vaxel
