/*
 * Each dialog describes its request as JSON, passes it to next_answer and turns the JSON that
 * comes back into paths. The script file itself is the queue, with no position kept in memory.
 */
#include "core/json_read.hpp"
#include "shell/plugin_dialog_script.hpp"

#if VAXEL_TEST_BUILD
#include <fstream>
#include <sstream>

namespace vaxel {

ScriptedDialogs::ScriptedDialogs(std::filesystem::path script) : script_(std::move(script)) {}

Json ScriptedDialogs::next_answer(const Json& request) {
    // Held across the log, the read and the rewrite, so two dialogs at once cannot take the same
    // answer.
    std::lock_guard lock(mutex_);
    {
        std::ofstream log(script_.string() + ".log", std::ios::app);
        log << compact(request) << '\n';
    }
    std::ifstream in(script_);
    std::string first, line;
    std::stringstream rest;
    bool have_first = false;
    while (std::getline(in, line)) {
        if (!have_first) {
            // Blank lines ahead of the answer are dropped by the rewrite; later ones are kept.
            if (line.empty()) continue;
            first = line;
            have_first = true;
        } else {
            rest << line << '\n';
        }
    }
    in.close();
    if (!have_first) return nullptr;
    std::ofstream(script_, std::ios::trunc) << rest.str();
    // A line that does not parse is used up all the same and counts as null, a cancel.
    return parse_json(first).value_or(Json());
}

Result<std::vector<std::string>> ScriptedDialogs::open_file_dialog(const OpenDialogOptions& options) {
    Json filters = Json::array();
    for (const auto& f : options.filters) filters.push_back({{"name", f.name}, {"extensions", f.extensions}});
    const Json answer = next_answer({{"dialog", "open"}, {"multiple", options.multiple}, {"filters", filters}});
    std::vector<std::string> paths;
    if (answer.is_string()) paths.push_back(answer.get<std::string>());
    if (answer.is_array())
        for (const auto& p : answer)
            if (p.is_string()) paths.push_back(p.get<std::string>());
    return paths;
}

std::optional<std::string> ScriptedDialogs::save_file_dialog(std::string_view suggested_name) {
    const Json answer = next_answer({{"dialog", "save"}, {"name", suggested_name}});
    if (answer.is_string()) return answer.get<std::string>();
    return std::nullopt;
}

}  // namespace vaxel
#endif
