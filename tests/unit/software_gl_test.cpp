// When the web engine's painting is moved to the CPU: only where OpenGL can
// be nothing but Mesa's software rasterizer.
#include <gtest/gtest.h>

#include <map>

#include "platform/linux/software_gl.hpp"

namespace {

using vaxel::platform::gl_is_software;

// Without a usable render node the answer is software whatever the variables say. With one, it
// takes a truthy LIBGL_ALWAYS_SOFTWARE or a GALLIUM_DRIVER naming a software rasterizer.
TEST(SoftwareGl, decided_by_the_render_node_and_mesas_switches) {
    struct Case {
        std::map<std::string, std::string> env;
        bool render_node_usable;
        bool software;
    };
    // "0", "no", an empty value and "FALSE" in capitals all count as switched off; the last row
    // shows that "0" cannot outweigh a missing node.
    const Case cases[] = {
        {{}, true, false},
        {{}, false, true},
        {{{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true, true},
        {{{"LIBGL_ALWAYS_SOFTWARE", "true"}}, true, true},
        {{{"LIBGL_ALWAYS_SOFTWARE", "0"}}, true, false},
        {{{"LIBGL_ALWAYS_SOFTWARE", "FALSE"}}, true, false},
        {{{"LIBGL_ALWAYS_SOFTWARE", "no"}}, true, false},
        {{{"LIBGL_ALWAYS_SOFTWARE", ""}}, true, false},
        {{{"GALLIUM_DRIVER", "llvmpipe"}}, true, true},
        {{{"GALLIUM_DRIVER", "softpipe"}}, true, true},
        {{{"GALLIUM_DRIVER", "zink"}}, true, false},
        {{{"LIBGL_ALWAYS_SOFTWARE", "0"}}, false, true},
    };
    for (const auto& c : cases) {
        // Reads the case's map instead of the process environment, so the machine's own variables
        // have no influence. Unset and empty remain distinguishable.
        const auto env = [&](const std::string& name) -> std::optional<std::string> {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional(it->second);
        };
        std::string shown;
        for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
        EXPECT_EQ(gl_is_software(env, c.render_node_usable), c.software) << shown << "node " << c.render_node_usable;
    }
}

}  // namespace
