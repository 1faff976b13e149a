#pragma once
// The dialog plug-in's file-open picker ("plugin:dialog|open"). The page asks
// with {options: {multiple, filters: [{name, extensions}], title, defaultPath}}
// and gets a list of paths (multiple), one path, or null when nothing was
// picked. Every path handed to the page is recorded in the platform's
// picked-files registry: uploads read only those.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"

namespace vaxel {

class PluginRegistry;

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot: "pdf"
};

struct OpenDialogOptions {
    bool multiple = false;
    std::vector<FileFilter> filters;
    std::string title;         // empty: the chooser's own
    std::string default_path;  // empty: the chooser's own starting place
};

class OpenDialog {
public:
    virtual ~OpenDialog() = default;
    // Blocks the calling (non-main) thread until the user answers. The chosen
    // local paths; empty when the user cancels.
    virtual Result<std::vector<std::string>> open_file_dialog(const OpenDialogOptions& options) = 0;
};

// Reads the call's arguments; anything but the keys above is ignored.
Result<OpenDialogOptions> parse_open_dialog_args(const std::optional<Json>& args);

// The page's answer: a list when `multiple`, else the first path; null when none.
Json open_dialog_answer(const std::vector<std::string>& paths, bool multiple);

// Registers "plugin:dialog|open". The dialog runs on the blocking pool while
// a worker waits, so the window's thread never waits for the user.
void add_dialog_plugin(PluginRegistry& registry, std::shared_ptr<OpenDialog> dialog);

}  // namespace vaxel
