#pragma once
// The Secret Service (gnome-keyring, KWallet's bridge, ...) as the credential
// store, through libsecret. Entries live in the default collection, found by
// the attributes "service" and "account".
#include "platform/credential_store.hpp"

namespace vaxel::platform {

class SecretServiceStore final : public CredentialStore {
public:
    std::expected<std::string, CredentialError> get(std::string_view service, std::string_view account) override;
    std::expected<void, CredentialError> set(std::string_view service, std::string_view account,
                                             std::string_view secret) override;
    std::expected<void, CredentialError> remove(std::string_view service, std::string_view account) override;
};

}  // namespace vaxel::platform
