#pragma once
// What a command reaches through the running application: the managed sign-in
// state, the platform services, the event emitter and the worker pools.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/json.hpp"
#include "core/settings.hpp"

namespace vaxel {

struct AuthState;

namespace platform {
class CredentialStore;
class Opener;
class Clock;
class SaveDialog;
class PickedFiles;
}  // namespace platform

struct Platform {
    std::shared_ptr<platform::CredentialStore> credentials;
    std::shared_ptr<platform::Opener> opener;
    std::shared_ptr<platform::Clock> clock;
    std::shared_ptr<platform::SaveDialog> save_dialog;
    std::shared_ptr<platform::PickedFiles> picked_files;  // paths the file picker gave the page
};

// A page callback that receives a plug-in's messages (a progress channel),
// bound to the page that named it: a page that loads again numbers its
// callbacks from the start, so nothing sent to the old page's channel reaches it.
struct PageChannel {
    std::uint32_t id = 0;
    std::uint64_t page = 0;
};

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // Sends a named event with a JSON payload to every window; failures are ignored.
    // Events emitted from one thread reach the page in the order they were emitted.
    virtual void emit_event(std::string_view name, const Json& payload) = 0;
    // The same for a record whose members keep their declared order; a window
    // shell that can deliver ordered payloads overrides this.
    virtual void emit_record(std::string_view name, const OrderedJson& payload) {
        emit_event(name, Json::parse(compact(payload)));
    }

    // The channel of the page callback `id` of the page shown now.
    virtual PageChannel open_channel(std::uint32_t id) { return {id, 0}; }
    // Hands one message to the channel's callback, in order with events. No-op
    // without a page, or when the channel's page is gone.
    virtual void deliver_channel_message(PageChannel /*channel*/, const Json& /*message*/) {}

    virtual AuthState& auth_state() = 0;
    virtual const ServiceSettings& settings() const = 0;
    virtual Platform& platform() = 0;

    // Asks the window "main" to take the input focus; the outcome is ignored.
    virtual void focus_main_window() = 0;

    // Starts work on the worker pool and does not wait for it.
    virtual void spawn_task(std::function<void()> job) = 0;
    // Runs blocking file or dialog work on the blocking pool and waits for it.
    virtual void run_blocking(std::function<void()> job) = 0;
};

}  // namespace vaxel
