#pragma once
// Registers the application's URL schemes for the current user so that the
// desktop starts this executable with a URL of the scheme as its only argument.
#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace vaxel::platform {

class SchemeRegistrar {
public:
    virtual ~SchemeRegistrar() = default;
    // Written afresh at every start, naming the running executable.
    virtual Result<void> register_scheme(std::string_view scheme, const std::filesystem::path& executable) = 0;
};

}  // namespace vaxel::platform
