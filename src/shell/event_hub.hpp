#pragma once
// Which page handlers listen to which native event ("plugin:event|listen" and
// "plugin:event|unlisten"), and the script that delivers one event to them.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.hpp"

namespace vaxel {

class EventHub {
public:
    // Returns the new subscription's id.
    std::uint32_t listen(std::string_view event, std::uint32_t handler);
    void unlisten(std::string_view event, std::uint32_t id);

    // The script that hands the event to every subscribed page handler, or none
    // when nobody listens. The page runs it as
    //   window.__VAXEL_IPC__.deliver({event, payload, targets: [{handler, id}, ...]})
    std::optional<std::string> delivery_script(std::string_view event, const Json& payload) const;

private:
    struct Subscription {
        std::string event;
        std::uint32_t id;
        std::uint32_t handler;
    };
    mutable std::mutex mutex_;
    std::vector<Subscription> subscriptions_;
    std::uint32_t next_id_ = 1;
};

}  // namespace vaxel
