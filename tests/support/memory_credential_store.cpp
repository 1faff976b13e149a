/*
 * Keeps secrets in a map keyed by the pair of service and account. Each operation on an entry
 * takes the mutex and then looks at the injected failure before it touches the map, so a test can
 * simulate a broken store and find the contents intact afterwards.
 */
#include "support/memory_credential_store.hpp"

namespace vaxel::platform {

std::expected<std::string, CredentialError> MemoryCredentialStore::get(std::string_view service,
                                                                       std::string_view account) {
    std::lock_guard lock(mutex_);
    // The failure is copied, not consumed, so it repeats until set_failure receives nullopt.
    if (failure_) return std::unexpected(*failure_);
    auto it = entries_.find({std::string(service), std::string(account)});
    if (it == entries_.end()) return std::unexpected(CredentialError{CredentialError::Kind::NoEntry, "no entry"});
    return it->second;
}

std::expected<void, CredentialError> MemoryCredentialStore::set(std::string_view service, std::string_view account,
                                                                std::string_view secret) {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(*failure_);
    // A second set for the same pair replaces the secret and leaves the entry count unchanged.
    entries_.insert_or_assign({std::string(service), std::string(account)}, std::string(secret));
    return {};
}

std::expected<void, CredentialError> MemoryCredentialStore::remove(std::string_view service,
                                                                   std::string_view account) {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(*failure_);
    // erase returns how many entries went, so removing the same pair twice reports NoEntry the
    // second time.
    if (entries_.erase({std::string(service), std::string(account)}) == 0)
        return std::unexpected(CredentialError{CredentialError::Kind::NoEntry, "no entry"});
    return {};
}

void MemoryCredentialStore::set_failure(std::optional<CredentialError> failure) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
}

std::size_t MemoryCredentialStore::size() const {
    // The injected failure is not consulted, so the count can be read while operations fail.
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace vaxel::platform
