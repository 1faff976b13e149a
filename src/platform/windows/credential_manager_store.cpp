/*
 * Stores, reads and deletes secrets through the Windows credential calls, translating between the
 * callers' UTF-8 and the UTF-16 that Windows uses. The three operations build their key with
 * target_name, so an entry written by set is found by get and remove. A missing entry gets its own
 * error kind; other Windows failures go through credential_error, which sorts them by code.
 */
#include "platform/windows/credential_manager_store.hpp"

#include <windows.h>
#include <wincred.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "platform/windows/wide_text.hpp"

namespace vaxel::platform::windows {
namespace {

using Kind = CredentialError::Kind;

// CredReadW allocates the credential, and it must be given back with CredFree rather than delete.
struct CredFreer {
    void operator()(PCREDENTIALW cred) const { CredFree(cred); }
};

struct NamedCode {
    DWORD code;
    const char* name;
};

// Errors the store names; any other code is given by number.
constexpr std::array named_codes{
    NamedCode{ERROR_NO_SUCH_LOGON_SESSION, "ERROR_NO_SUCH_LOGON_SESSION"},
    NamedCode{ERROR_NOT_FOUND, "ERROR_NOT_FOUND"},
    NamedCode{ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
    NamedCode{ERROR_INVALID_FLAGS, "ERROR_INVALID_FLAGS"},
    NamedCode{ERROR_BAD_USERNAME, "ERROR_BAD_USERNAME"},
};

std::string windows_error_name(DWORD code) {
    for (const auto& named : named_codes) {
        if (named.code == code) return std::string("Windows ") + named.name;
    }
    return "Windows error code " + std::to_string(code);
}

CredentialError no_entry() { return {Kind::NoEntry, "No matching entry found in secure storage"}; }

std::expected<std::wstring, CredentialError> target_name(std::string_view service, std::string_view account) {
    // Account "bob" and service "mail" give "bob.mail". Changing the order or the separator would
    // make existing entries unreachable.
    auto target = widen(std::string(account) + "." + std::string(service));
    // Windows was not called here; text that is not valid UTF-8 is reported under the code for a
    // bad parameter.
    if (!target) return std::unexpected(credential_error(ERROR_INVALID_PARAMETER));
    return *target;
}

}  // namespace

// Only a missing logon session counts as an unreachable store; other codes become Kind::Other.
CredentialError credential_error(unsigned long code) {
    if (code == ERROR_NO_SUCH_LOGON_SESSION) {
        return {Kind::Unreachable, "Couldn't access platform secure storage: " + windows_error_name(code)};
    }
    return {Kind::Other, "Platform secure storage failure: " + windows_error_name(code)};
}

std::expected<std::string, CredentialError> CredentialManagerStore::get(std::string_view service,
                                                                        std::string_view account) {
    auto target = target_name(service, account);
    if (!target) return std::unexpected(target.error());
    PCREDENTIALW raw = nullptr;
    if (!CredReadW(target->c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
        // Read straight away, since a later Windows call may overwrite the last error.
        const DWORD code = GetLastError();
        if (code == ERROR_NOT_FOUND) return std::unexpected(no_entry());
        return std::unexpected(credential_error(code));
    }
    std::unique_ptr<CREDENTIALW, CredFreer> cred(raw);
    const DWORD size = cred->CredentialBlobSize;
    // The size is in bytes. An odd one, such as 7, cannot be whole UTF-16 units, so another
    // program may have written the secret in a different form.
    if (size % sizeof(wchar_t) != 0) return std::unexpected(CredentialError{Kind::BadEncoding, "Data is not UTF-8 encoded"});
    std::wstring blob(size / sizeof(wchar_t), L'\0');
    // An empty secret has no bytes to copy, and its pointer may be null.
    if (size) std::memcpy(blob.data(), cred->CredentialBlob, size);
    auto text = narrow(blob);
    if (!text) return std::unexpected(CredentialError{Kind::BadEncoding, "Data is not UTF-8 encoded"});
    return *text;
}

std::expected<void, CredentialError> CredentialManagerStore::set(std::string_view service, std::string_view account,
                                                                 std::string_view secret) {
    auto target = target_name(service, account);
    if (!target) return std::unexpected(target.error());
    auto user = widen(account);
    auto blob = widen(secret);
    if (!user || !blob) return std::unexpected(credential_error(ERROR_INVALID_PARAMETER));
    // 1280 UTF-16 units make 2560 bytes and just fit; 1281 make 2562 and are refused.
    const std::size_t blob_bytes = blob->size() * sizeof(wchar_t);
    // Checked here, not left to the store: some stores accept larger secrets
    // that Windows itself would refuse.
    if (blob_bytes > max_credential_blob_bytes) {
        return std::unexpected(CredentialError{
            Kind::TooLong, "Attribute 'password encoded as UTF-16' is longer than platform limit of " +
                               std::to_string(max_credential_blob_bytes) + " chars"});
    }
    // The structure only points into target, user and blob, so these must outlive the write call.
    CREDENTIALW cred{};
    cred.Type = CRED_TYPE_GENERIC;
    cred.TargetName = target->data();
    cred.UserName = user->data();
    cred.CredentialBlobSize = static_cast<DWORD>(blob_bytes);
    cred.CredentialBlob = reinterpret_cast<LPBYTE>(blob->data());
    cred.Persist = CRED_PERSIST_ENTERPRISE;
    // An existing credential with the same target and type is replaced.
    if (!CredWriteW(&cred, 0)) return std::unexpected(credential_error(GetLastError()));
    return {};
}

std::expected<void, CredentialError> CredentialManagerStore::remove(std::string_view service,
                                                                    std::string_view account) {
    auto target = target_name(service, account);
    if (!target) return std::unexpected(target.error());
    if (!CredDeleteW(target->c_str(), CRED_TYPE_GENERIC, 0)) {
        const DWORD code = GetLastError();
        // Removing an entry that does not exist is an error, which callers can tell apart by its
        // kind.
        if (code == ERROR_NOT_FOUND) return std::unexpected(no_entry());
        return std::unexpected(credential_error(code));
    }
    return {};
}

}  // namespace vaxel::platform::windows
