#pragma once
// The operating system's credential store: one text per entry, addressed by
// service and account.
#include <expected>
#include <string>
#include <string_view>

namespace vaxel::platform {

struct CredentialError {
    enum class Kind { NoEntry, BadEncoding, Unreachable, TooLong, Other };
    Kind kind;
    std::string text;  // the store's own text, shown after "keychain: " on a failed save
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual std::expected<std::string, CredentialError> get(std::string_view service, std::string_view account) = 0;
    // Creates or replaces the entry; a failure leaves the earlier entry as it was.
    virtual std::expected<void, CredentialError> set(std::string_view service, std::string_view account,
                                                     std::string_view secret) = 0;
    // A missing entry is a NoEntry failure.
    virtual std::expected<void, CredentialError> remove(std::string_view service, std::string_view account) = 0;
};

}  // namespace vaxel::platform
