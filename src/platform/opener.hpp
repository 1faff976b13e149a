#pragma once
// Opens a URL with the system's default handler; the URL is passed as one
// argument, never through a shell.
#include <string_view>

#include "core/result.hpp"

namespace vaxel::platform {

class Opener {
public:
    virtual ~Opener() = default;
    virtual Result<void> open_url(std::string_view url) = 0;
};

}  // namespace vaxel::platform
