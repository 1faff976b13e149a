#pragma once
// The Linux form of the per-user URL-scheme registration: an XDG desktop entry
// for the running executable that handles "x-scheme-handler/<scheme>", made the
// user's default handler in mimeapps.list. Rewritten at every start, so it
// always names the executable that ran last.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "platform/scheme_registrar.hpp"

namespace vaxel::platform {

// The Exec value: the executable quoted as one argument, then %u. Fails for a
// path the format cannot carry (control characters, not UTF-8, not absolute).
Result<std::string> desktop_exec_line(const std::filesystem::path& executable);

// The whole desktop entry.
Result<std::string> desktop_entry_text(std::string_view name, const std::filesystem::path& executable,
                                       std::span<const std::string> schemes);

// mimeapps.list with "x-scheme-handler/<scheme>=<desktop id>" under
// [Default Applications] for each scheme; every other line is kept as it was.
std::string mimeapps_with_defaults(std::string_view current, std::span<const std::string> schemes,
                                   std::string_view desktop_id);

class DesktopEntrySchemeRegistrar final : public SchemeRegistrar {
public:
    // data_home/applications/<app id>.desktop and config_home/mimeapps.list.
    DesktopEntrySchemeRegistrar(std::string app_id, std::string product_name, std::filesystem::path data_home,
                                std::filesystem::path config_home);
    // The folders of $XDG_DATA_HOME and $XDG_CONFIG_HOME (or their defaults under $HOME).
    static DesktopEntrySchemeRegistrar for_current_user(std::string app_id, std::string product_name);

    // Each call adds the scheme to those this process registered and rewrites both files.
    Result<void> register_scheme(std::string_view scheme, const std::filesystem::path& executable) override;

    std::filesystem::path desktop_file() const;
    std::filesystem::path mimeapps_file() const;

private:
    std::string app_id_;
    std::string product_name_;
    std::filesystem::path data_home_;
    std::filesystem::path config_home_;
    std::vector<std::string> schemes_;
};

}  // namespace vaxel::platform
