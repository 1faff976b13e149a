#pragma once
// Opens a URL with the desktop's default handler for its scheme (GIO), the URL
// handed over as one argument, never through a shell.
#include "platform/opener.hpp"

namespace vaxel::platform {

class GioOpener final : public Opener {
public:
    Result<void> open_url(std::string_view url) override;
};

}  // namespace vaxel::platform
