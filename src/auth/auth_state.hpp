#pragma once
// The managed sign-in state: three independent mutex-guarded slots.
#include <condition_variable>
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

// What the page shows of the signed-in user; each text trimmed and never empty.
struct UserProfile {
    std::optional<std::string> name;
    std::optional<std::string> email;
    std::optional<std::string> avatar_url;

    bool operator==(const UserProfile&) const = default;
};

template <class T>
struct Slot {
    std::mutex mutex;
    std::optional<T> value;
};

// One token refresh at a time: callers that find a refresh due while one is
// under way wait for it and share its outcome (an access token or an error
// text), so a refresh token that the identity provider accepts only once is
// sent once.
struct RefreshFlight {
    std::mutex mutex;
    std::condition_variable finished;
    bool running = false;
    std::uint64_t generation = 0;  // counts finished refreshes
    std::optional<std::string> token;  // outcome of the latest finished refresh
    std::string error;
};

// The signed-in tokens, with a count of sessions: sign-out and a completed
// sign-in each start a new one, so a refresh begun in an earlier session can
// tell that its tokens no longer belong and stores nothing.
struct TokenSlot : Slot<StoredTokens> {
    std::uint64_t session = 0;
};

struct AuthState {
    TokenSlot tokens;
    Slot<UserProfile> profile;
    Slot<PendingSignIn> pending;
    RefreshFlight refresh;  // coordination only: never held with a slot's lock
};

}  // namespace vaxel
