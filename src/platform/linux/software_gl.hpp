#pragma once
// Where the web engine paints when the machine has no usable graphics device.
#include <functional>
#include <optional>
#include <string>

namespace vaxel::platform {

// Reads one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// True when OpenGL here can only be Mesa's software rasterizer: no render
// node of a graphics device can be opened, or the environment forces Mesa's
// software drivers.
bool gl_is_software(const EnvLookup& env, bool render_node_usable);

// When OpenGL is the software rasterizer, WebKit's "GPU" painting is the CPU
// emulating a GPU: every new kind of drawing (a rounded corner, a shadow,
// text) first compiles a shader through LLVM, which costs hundreds of
// milliseconds on the first frame and leaves tens of megabytes of compiler
// memory in the web process. Skia's own CPU painting is the engine's path
// made for that case. Nothing changes where a graphics device is usable, or
// when the user chose the painting themselves. Sets an environment variable
// the web processes inherit: call before any thread starts.
void paint_on_cpu_without_gpu();

}  // namespace vaxel::platform
