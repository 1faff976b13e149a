#pragma once
#include <chrono>
#include <cstdint>

namespace vaxel::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the Unix epoch; negative when the clock is before 1970.
    virtual std::int64_t now_unix_seconds() = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t now_unix_seconds() override {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace vaxel::platform
