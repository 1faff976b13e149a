#pragma once
// Test builds only: file dialogs answered from a script instead of the user.
// The script is a file of answers, one JSON value a line, used first line
// first (a used line is removed, so a test may append answers while the
// program runs): null cancels, a string is one path, a list is several. No
// line left also cancels. Each request is appended to "<script>.log" as one
// JSON line ({"dialog":"open","multiple":..,"filters":[..]} or
// {"dialog":"save","name":..}), so a test can see what was asked.
#include "build_settings.hpp"

#if VAXEL_TEST_BUILD
#include <filesystem>
#include <mutex>

#include "platform/save_dialog.hpp"
#include "shell/plugin_dialog.hpp"

namespace vaxel {

// The environment variable that names the script in a test build.
inline constexpr const char* kDialogScriptVariable = "VAXEL_TEST_DIALOG_ANSWERS";

class ScriptedDialogs final : public OpenDialog, public platform::SaveDialog {
public:
    explicit ScriptedDialogs(std::filesystem::path script);

    Result<std::vector<std::string>> open_file_dialog(const OpenDialogOptions& options) override;
    std::optional<std::string> save_file_dialog(std::string_view suggested_name) override;

private:
    // The next answer (null when none is left), after logging the request.
    Json next_answer(const Json& request);

    std::filesystem::path script_;
    std::mutex mutex_;
};

}  // namespace vaxel
#endif
