#pragma once
// The Windows Credential Manager as the credential store: one generic
// credential per entry, target "<account>.<service>", user name <account>,
// the secret kept as UTF-16 code units.
#include "platform/credential_store.hpp"

namespace vaxel::platform::windows {

// The Windows SDK's limit on a generic credential's secret, in bytes. Defined
// here because mingw-w64's header carries a smaller, outdated value.
inline constexpr std::size_t max_credential_blob_bytes = 5 * 512;

class CredentialManagerStore final : public CredentialStore {
public:
    std::expected<std::string, CredentialError> get(std::string_view service, std::string_view account) override;
    std::expected<void, CredentialError> set(std::string_view service, std::string_view account,
                                             std::string_view secret) override;
    std::expected<void, CredentialError> remove(std::string_view service, std::string_view account) override;
};

// The store's text for a Windows error code.
CredentialError credential_error(unsigned long code);

}  // namespace vaxel::platform::windows
