#pragma once
// A credential store held in memory: for tests and the headless command runner.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/credential_store.hpp"

namespace vaxel::platform {

class MemoryCredentialStore final : public CredentialStore {
public:
    std::expected<std::string, CredentialError> get(std::string_view service, std::string_view account) override;
    std::expected<void, CredentialError> set(std::string_view service, std::string_view account,
                                             std::string_view secret) override;
    std::expected<void, CredentialError> remove(std::string_view service, std::string_view account) override;

    // While set, every operation fails with this error and changes nothing.
    void set_failure(std::optional<CredentialError> failure);

    // How many entries are held.
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> entries_;
    std::optional<CredentialError> failure_;
};

}  // namespace vaxel::platform
