#pragma once
// The managed sign-in state: three independent mutex-guarded slots.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace vaxel {

struct StoredTokens {
    std::string access_token;
    std::optional<std::string> refresh_token;
    std::uint64_t expires_at = 0;  // seconds since the Unix epoch
};

struct PendingSignIn {
    std::string code_verifier;  // 43 characters, URL-safe base64
    std::string state;          // 22 characters, URL-safe base64
};

struct UserProfile {
    std::optional<std::string> id;
    std::optional<std::string> email;
    std::optional<std::string> name;
    std::optional<std::string> picture;
};

template <class T>
struct Slot {
    std::mutex mutex;
    std::optional<T> value;
};

struct AuthState {
    Slot<StoredTokens> tokens;
    Slot<UserProfile> profile;
    Slot<PendingSignIn> pending;
};

}  // namespace vaxel
