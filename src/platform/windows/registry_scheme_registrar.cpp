/*
 * Writes the registry values that make Windows start an executable for a URL scheme. A fixed table
 * of entries is built from the scheme and the path, and each is written under the current user's
 * Software\Classes key.
 */
#include "platform/windows/registry_scheme_registrar.hpp"

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

#include "platform/windows/wide_text.hpp"

namespace vaxel::platform::windows {
namespace {

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// One string value to write. Two entries may share a key, since each write opens or creates it
// anew.
struct Entry {
    std::wstring subkey;      // below the scheme's key; empty for the key itself
    const wchar_t* value;     // nullptr: the default (unnamed) value
    std::wstring data;
};

std::string error_text(std::wstring_view key, LONG code) {
    return "failed to write registry key HKEY_CURRENT_USER\\" + narrow(key).value_or("?") +
           ": Windows error code " + std::to_string(code);
}

Result<void> write_entry(const std::wstring& scheme_key, const Entry& entry) {
    const std::wstring path = entry.subkey.empty() ? scheme_key : scheme_key + L"\\" + entry.subkey;
    HKEY raw = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_SET_VALUE, nullptr, &raw, nullptr);
    if (rc != ERROR_SUCCESS) return fail(error_text(path, rc));
    Key key(raw);
    // REG_SZ data is counted in bytes with its closing NUL, so an empty text still takes 2 bytes.
    const auto bytes = static_cast<DWORD>((entry.data.size() + 1) * sizeof(wchar_t));
    rc = RegSetValueExW(key.get(), entry.value, 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.data.c_str()), bytes);
    if (rc != ERROR_SUCCESS) return fail(error_text(path, rc));
    return {};
}

}  // namespace

Result<void> RegistrySchemeRegistrar::register_scheme(std::string_view scheme, const std::filesystem::path& executable) {
    const auto wide_scheme = widen(scheme);
    if (!wide_scheme) return fail("URL scheme is not valid UTF-8");
    const std::wstring exe = executable.wstring();
    const std::wstring scheme_key = L"Software\\Classes\\" + *wide_scheme;
    // The empty "URL Protocol" value marks the key as a URL scheme. The quotes in the command keep
    // a path with spaces, and the URL put in for %1, as single arguments.
    const Entry entries[] = {
        {L"", nullptr, L"URL:" + *wide_scheme + L" protocol"},
        {L"", L"URL Protocol", L""},
        {L"DefaultIcon", nullptr, exe + L",0"},
        {L"shell\\open\\command", nullptr, L"\"" + exe + L"\" \"%1\""},
    };
    for (const auto& entry : entries) {
        // The first failure stops the loop; entries already written stay in place.
        if (auto written = write_entry(scheme_key, entry); !written) return written;
    }
    return {};
}

}  // namespace vaxel::platform::windows
