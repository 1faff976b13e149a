// The process's entry: the window shell on GTK, the Linux start-up parts, the
// page files embedded at build time.
#include "app/linux_start_parts.hpp"
#include "app/run.hpp"
#include "platform/clock.hpp"
#include "platform/linux/allocator.hpp"
#include "platform/linux/gio_opener.hpp"
#include "platform/linux/secret_service.hpp"
#include "platform/linux/software_gl.hpp"
#include "shell/gtk/gtk_app.hpp"
#include "shell/gtk/plugin_parts.hpp"

namespace vaxel {
extern const EmbeddedAssets embedded_assets;
}

int main(int argc, char** argv) {
    vaxel::platform::tune_allocator();
    vaxel::platform::paint_on_cpu_without_gpu();
    // The platform services that commands use are added here as they land.
    vaxel::Platform platform{
        .credentials = std::make_shared<vaxel::platform::SecretServiceStore>(),
        .opener = std::make_shared<vaxel::platform::GioOpener>(),
        .clock = std::make_shared<vaxel::platform::SystemClock>(),
    };
    vaxel::gtk::GtkShell shell(argc, argv, std::move(platform));
    auto parts = vaxel::linux_start_parts();
    vaxel::gtk::add_native_plugins(parts);
    vaxel::run(shell, std::move(parts), vaxel::embedded_assets);
}
