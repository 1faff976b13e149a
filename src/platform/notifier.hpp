#pragma once
// The desktop's notification service.
#include <string_view>

#include "core/result.hpp"

namespace vaxel::platform {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows one notification; may block briefly on the session bus.
    virtual Result<void> notify(std::string_view title, std::string_view body) = 0;
};

}  // namespace vaxel::platform
