#include "platform/linux/software_gl.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace vaxel::platform {
namespace {

constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Mesa reads its switches as booleans: these spellings mean "off".
bool switched_on(const std::optional<std::string>& value) {
    if (!value || value->empty()) return false;
    std::string v = *value;
    std::ranges::transform(v, v.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 5> off{"0", "n", "no", "f", "false"};
    return std::ranges::find(off, v) == off.end();
}

// Render nodes are the devices a process draws through without a display
// server's help; a node the user may not open is as good as none.
bool any_render_node_usable() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("renderD") && ::access(entry.path().c_str(), R_OK | W_OK) == 0) return true;
    }
    return false;
}

}  // namespace

bool gl_is_software(const EnvLookup& env, bool render_node_usable) {
    if (switched_on(env("LIBGL_ALWAYS_SOFTWARE"))) return true;
    constexpr std::array<std::string_view, 3> software{"llvmpipe", "softpipe", "swrast"};
    if (const auto driver = env("GALLIUM_DRIVER"); driver && std::ranges::find(software, *driver) != software.end())
        return true;
    return !render_node_usable;
}

void paint_on_cpu_without_gpu() {
    const EnvLookup env = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    if (env(kCpuPainting)) return;  // the user's own choice stands
    if (gl_is_software(env, any_render_node_usable())) ::setenv(kCpuPainting, "1", 0);
}

}  // namespace vaxel::platform
