#pragma once
// Per-user URL-scheme registration in the Windows registry (HKEY_CURRENT_USER).
#include "platform/scheme_registrar.hpp"

namespace vaxel::platform::windows {

class RegistrySchemeRegistrar final : public SchemeRegistrar {
public:
    Result<void> register_scheme(std::string_view scheme, const std::filesystem::path& executable) override;
};

}  // namespace vaxel::platform::windows
