#include "app/linux_start_parts.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/linux/desktop_entry.hpp"
#include "platform/linux/single_instance.hpp"

namespace vaxel {
namespace {

using platform::DesktopEntrySchemeRegistrar;
using platform::Handover;
using platform::SingleInstance;
using platform::single_instance_folder;

std::string working_directory() {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

// First in the plug-in order: a second copy hands its command line to the
// running copy and ends here with status 0, before anything else starts.
Plugin single_instance_plugin(SecondInstanceCallback on_second_instance) {
    return {"single-instance", [cb = std::move(on_second_instance)](ShellApp& app) -> Result<void> {
                const auto folder = single_instance_folder(app.context().app_config.identifier);
                auto role = SingleInstance::acquire(folder, {app.args(), working_directory()});
                if (!role) return fail("single instance: " + role.error());
                if (std::holds_alternative<SingleInstance::HandedOver>(*role)) {
                    std::fflush(stdout);
                    std::_Exit(0);
                }
                // Kept for the life of the process; its destructor would stop the listener.
                auto* first = std::get<0>(*role).release();
                first->start([&app, cb](Handover handover) {
                    app.post_to_main([&app, cb, h = std::move(handover)]() mutable {
                        cb(app.handle(), std::move(h.args), std::move(h.working_directory));
                    });
                });
                return {};
            }};
}

}  // namespace

StartParts linux_start_parts() {
    StartParts parts;
    parts.single_instance = single_instance_plugin;
    parts.scheme_registrar = [](const AppConfig& config) -> std::unique_ptr<platform::SchemeRegistrar> {
        return std::make_unique<DesktopEntrySchemeRegistrar>(
            DesktopEntrySchemeRegistrar::for_current_user(config.identifier, config.product_name));
    };
    return parts;
}

}  // namespace vaxel
