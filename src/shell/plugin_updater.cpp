/*
 * Runs the update check and the installation in spawned tasks, with one shared UpdaterState behind
 * both handlers. A check stores the offer it finds and gives the page a number for it, rid; an
 * install looks that number up, so a check must come first and the page does not supply the
 * address or signature itself. Progress messages and the final answer leave from the install task.
 */
#include "shell/plugin_updater.hpp"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "core/app_handle.hpp"
#include "core/args.hpp"
#include "core/reply.hpp"
#include "shell/plugin_registry.hpp"
#include "shell/router.hpp"

namespace vaxel {
namespace {

// Offers the page may still hold; older ones are forgotten.
constexpr std::size_t kKeptOffers = 16;

constexpr std::array kInstallArgs{ArgSpec{"rid", ArgKind::U32}, ArgSpec{"onEvent", ArgKind::U32}};

class UpdaterState {
public:
    explicit UpdaterState(UpdaterSettings settings) : settings_(std::move(settings)) {}

    const UpdaterSettings& settings() const { return settings_; }

    // Numbers the offer and stores it. Rids count up from 1, so the map's first entry is the
    // oldest: keeping offer 17 drops rid 1.
    std::uint32_t keep(UpdateOffer offer) {
        std::lock_guard lock(mutex_);
        const std::uint32_t rid = next_rid_++;
        offers_.emplace(rid, std::move(offer));
        while (offers_.size() > kKeptOffers) offers_.erase(offers_.begin());
        return rid;
    }

    // Hands out a copy, so an install goes on with its offer even if later checks push it out of
    // the map. None for a rid that was not given out or is already dropped.
    std::optional<UpdateOffer> offer(std::uint32_t rid) const {
        std::lock_guard lock(mutex_);
        auto it = offers_.find(rid);
        if (it == offers_.end()) return std::nullopt;
        return it->second;
    }

    // True for the one caller that may install now.
    bool begin_install() { return !installing_.exchange(true); }
    void end_install() { installing_ = false; }

private:
    const UpdaterSettings settings_;
    mutable std::mutex mutex_;
    std::map<std::uint32_t, UpdateOffer> offers_;
    std::uint32_t next_rid_ = 1;
    // Claimed by an atomic exchange, so of two simultaneous requests just one sees false and goes
    // on.
    std::atomic<bool> installing_{false};
};

void check(const std::shared_ptr<UpdaterState>& state, ShellServices& shell, IpcCall call) {
    shell.app.spawn_task([state, call = std::move(call)]() mutable {
        auto found = check_for_update(state->settings());
        if (!found) return call.respond(ipc_error(found.error()));
        if (!*found) return call.respond(ipc_ok(reply_null()));
        // Built before keep moves the offer out of `found`, which by now holds neither an error
        // nor "no update".
        Json answer = offer_json(**found, state->settings().current_version);
        answer["rid"] = state->keep(std::move(**found));
        call.respond(ipc_ok(reply_json(answer)));
    });
}

void install(const std::shared_ptr<UpdaterState>& state, ShellServices& shell, IpcCall call) {
    auto args = decode_args("download_and_install", kInstallArgs, call.args);
    if (!args) return call.respond(ipc_error(args.error()));
    auto offer = state->offer(args->u32("rid"));
    if (!offer) return call.respond(ipc_error("this update offer is no longer available; check for updates again"));
    // Claimed after the arguments and the offer are checked, so those early returns leave the flag
    // clear.
    if (!state->begin_install()) return call.respond(ipc_error("an update is already being installed"));
    // The task holds this by reference, so the app must outlive it.
    AppHandle& app = shell.app;
    const PageChannel channel = app.open_channel(args->u32("onEvent"));
    app.spawn_task([state, &app, channel, offer = std::move(*offer), call = std::move(call)]() mutable {
        // The flag is cleared however the install ends, a throw included.
        const std::unique_ptr<UpdaterState, void (*)(UpdaterState*)> installing(state.get(),
                                                                                [](UpdaterState* s) { s->end_install(); });
        auto installed = download_and_install(state->settings(), offer, [&app, channel](const Json& message) {
            app.deliver_channel_message(channel, message);
        });
        call.respond(installed ? ipc_ok(reply_null()) : ipc_error(installed.error()));
    });
}

}  // namespace

void add_updater_plugin(PluginRegistry& registry, UpdaterSettings settings) {
    auto state = std::make_shared<UpdaterState>(std::move(settings));
    registry.add("plugin:updater|check", [state](ShellServices& shell, IpcCall call) { check(state, shell, std::move(call)); });
    registry.add("plugin:updater|download_and_install",
                 [state](ShellServices& shell, IpcCall call) { install(state, shell, std::move(call)); });
}

}  // namespace vaxel
