#pragma once
// The system file dialogs on GTK's native file chooser (the desktop portal's
// dialog where a portal is present): the page's open picker and the save
// dialog of exports and downloads. Callers wait on a worker thread; the
// dialog itself runs on the main thread, which keeps drawing and handling the
// window while the user chooses.
#include <memory>

#include "platform/save_dialog.hpp"
#include "shell/plugin_dialog.hpp"

namespace vaxel::gtk {

class GtkFileDialogs final : public OpenDialog, public platform::SaveDialog {
public:
    Result<std::vector<std::string>> open_file_dialog(const OpenDialogOptions& options) override;
    // The suggested name is cut to a bare file name; the answer is a path, or
    // a file URL when the chooser knows no local path.
    std::optional<std::string> save_file_dialog(std::string_view suggested_name) override;
};

// Glob patterns for one extension in any letter case: "pdf" → "*.[pP][dD][fF]".
std::string extension_pattern(std::string_view extension);

struct FileDialogs {
    std::shared_ptr<OpenDialog> open;
    std::shared_ptr<platform::SaveDialog> save;
};

// The GTK dialogs; in a test build, the scripted answers of the file named by
// VAXEL_TEST_DIALOG_ANSWERS when that is set.
FileDialogs make_file_dialogs();

}  // namespace vaxel::gtk
