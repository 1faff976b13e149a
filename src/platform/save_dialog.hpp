#pragma once
// The native save-file dialog used by exports and downloads.
#include <optional>
#include <string>
#include <string_view>

namespace vaxel::platform {

class SaveDialog {
public:
    virtual ~SaveDialog() = default;
    // Blocks the calling (non-main) thread until the user answers. Returns the
    // chosen path or a file URL (portals answer with URLs), or none on cancel.
    virtual std::optional<std::string> save_file_dialog(std::string_view suggested_name) = 0;
};

}  // namespace vaxel::platform
