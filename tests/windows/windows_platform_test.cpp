// The Windows platform layer, run under Wine in a private prefix.
#include <windows.h>
#include <wincred.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/credential_manager_store.hpp"
#include "platform/windows/registry_scheme_registrar.hpp"
#include "platform/windows/wide_text.hpp"

namespace {

using vaxel::platform::CredentialError;
using vaxel::platform::windows::CredentialManagerStore;
using vaxel::platform::windows::RegistrySchemeRegistrar;

// Exercises the scheme registrar, the credential store and the credential error texts against the
// Windows API. Results are read back through the registry and credential calls as well as through
// the classes under test, so the stored layout is checked along with the round trip. The store
// tests share one entry, named by this service and the account below, and their fixture removes it
// before and after each test.
constexpr std::string_view service = "com.vaxel.client";
constexpr std::string_view account = "oauth-tokens";

// Wine does not merge HKCU\Software\Classes into HKEY_CLASSES_ROOT: read the per-user keys.
std::wstring read_value(const std::wstring& key, const wchar_t* name) {
    DWORD size = 0;
    // This first call passes no buffer and only asks for the size in bytes. An absent value gives
    // "<missing>", which keeps it distinct from a value that exists but is empty.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return L"<missing>";
    }
    // The size is in bytes and includes the terminator: the text "URL" reports 8 bytes, which
    // makes 4 characters.
    std::wstring value(size / sizeof(wchar_t), L'\0');
    RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value.data(), &size);
    // Drops the terminator that the size included; left in, it would count as a character and the
    // comparison with the expected text would fail.
    value.resize(wcslen(value.c_str()));
    return value;
}

TEST(RegistrySchemeRegistrar, writes_the_scheme_entries_for_the_current_user) {
    RegistrySchemeRegistrar registrar;
    // The space in the path matters: the open command must quote the executable, or Windows could
    // split the path at the space.
    const std::filesystem::path exe = L"C:\\Program Files\\Vaxel\\vaxel.exe";
    ASSERT_TRUE(registrar.register_scheme("vaxel", exe).has_value());

    struct Row {
        std::wstring key;
        const wchar_t* name;
        std::wstring data;
    };
    // A null name reads the key's default value. "URL Protocol" is expected to exist with empty
    // data, since its presence is what marks the key as a URL scheme. In the command, Windows puts
    // the opened URL in place of %1.
    const Row rows[] = {
        {L"Software\\Classes\\vaxel", nullptr, L"URL:vaxel protocol"},
        {L"Software\\Classes\\vaxel", L"URL Protocol", L""},
        {L"Software\\Classes\\vaxel\\DefaultIcon", nullptr, L"C:\\Program Files\\Vaxel\\vaxel.exe,0"},
        {L"Software\\Classes\\vaxel\\shell\\open\\command", nullptr,
         L"\"C:\\Program Files\\Vaxel\\vaxel.exe\" \"%1\""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(read_value(row.key, row.name), row.data) << vaxel::platform::windows::narrow(row.key).value_or("");
    }
}

// Registering again must overwrite the earlier path in both the icon and the command, so links do
// not keep starting the old location.
TEST(RegistrySchemeRegistrar, a_moved_executable_is_named_from_the_next_start_on) {
    RegistrySchemeRegistrar registrar;
    ASSERT_TRUE(registrar.register_scheme("vaxel", L"C:\\old\\vaxel.exe").has_value());
    ASSERT_TRUE(registrar.register_scheme("vaxel", L"D:\\new place\\vaxel.exe").has_value());
    EXPECT_EQ(read_value(L"Software\\Classes\\vaxel\\DefaultIcon", nullptr), L"D:\\new place\\vaxel.exe,0");
    EXPECT_EQ(read_value(L"Software\\Classes\\vaxel\\shell\\open\\command", nullptr),
              L"\"D:\\new place\\vaxel.exe\" \"%1\"");
}

class CredentialManagerStoreTest : public ::testing::Test {
protected:
    // The result is ignored on purpose: usually there is nothing to remove, and that is reported
    // as an error.
    void SetUp() override { (void)store.remove(service, account); }
    void TearDown() override { (void)store.remove(service, account); }
    CredentialManagerStore store;
};

TEST_F(CredentialManagerStoreTest, round_trips_non_ascii_text_as_utf16_under_the_agreed_target) {
    // Mixes accented letters, characters outside Latin, an emoji that needs two UTF-16 units, and
    // escaped quotes, so a lossy conversion in either direction would show.
    const std::string secret = R"({"access_token":"Zürich – 東京 🚀 \"q\"","refresh_token":null,"expires_at":0})";
    ASSERT_TRUE(store.set(service, account, secret).has_value());
    auto loaded = store.get(service, account);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().text;
    EXPECT_EQ(*loaded, secret);

    PCREDENTIALW cred = nullptr;
    // Reads the entry without the store, which pins the target name as the account, a dot and the
    // service. Changing that order would leave entries already saved out of reach.
    ASSERT_TRUE(CredReadW(L"oauth-tokens.com.vaxel.client", CRED_TYPE_GENERIC, 0, &cred));
    EXPECT_STREQ(cred->UserName, L"oauth-tokens");
    const auto wide = vaxel::platform::windows::widen(secret).value();
    // The blob size is in bytes and leaves no room for a terminator, so it must be exactly two
    // bytes per UTF-16 unit.
    EXPECT_EQ(cred->CredentialBlobSize, wide.size() * sizeof(wchar_t));
    // CredReadW allocates the credential, and the caller has to release it.
    CredFree(cred);
}

TEST_F(CredentialManagerStoreTest, a_second_save_replaces_the_first) {
    ASSERT_TRUE(store.set(service, account, "first").has_value());
    ASSERT_TRUE(store.set(service, account, "second").has_value());
    EXPECT_EQ(store.get(service, account).value(), "second");
}

// Removing an absent entry is reported as NoEntry, not as success, so callers that only want it
// gone must accept that kind.
TEST_F(CredentialManagerStoreTest, a_missing_entry_reads_as_no_entry_and_deletes_as_no_entry) {
    auto loaded = store.get(service, account);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().kind, CredentialError::Kind::NoEntry);
    EXPECT_EQ(loaded.error().text, "No matching entry found in secure storage");
    auto removed = store.remove(service, account);
    ASSERT_FALSE(removed.has_value());
    EXPECT_EQ(removed.error().kind, CredentialError::Kind::NoEntry);
}

TEST_F(CredentialManagerStoreTest, an_over_long_secret_is_refused_and_the_earlier_entry_stays) {
    ASSERT_TRUE(store.set(service, account, "earlier").has_value());
    const std::string at_limit(1280, 'a');       // 2560 bytes of UTF-16
    const std::string over_limit(1281, 'a');     // 2562 bytes
    ASSERT_TRUE(store.set(service, account, at_limit).has_value());
    // Puts the short value back over the one at the limit, so the last read can prove that the
    // refused save changed nothing.
    ASSERT_TRUE(store.set(service, account, "earlier").has_value());

    auto refused = store.set(service, account, over_limit);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, CredentialError::Kind::TooLong);
    EXPECT_EQ(refused.error().text, "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
    EXPECT_EQ(store.get(service, account).value(), "earlier");

    // Counted in UTF-16 code units, not UTF-8 bytes: 1281 two-byte characters is too long,
    // while 1280 of them fits.
    std::string e_acute;
    // Each round adds two UTF-8 bytes but one UTF-16 unit, so the finished text holds 1280 units,
    // or 2560 bytes of UTF-16: exactly the limit.
    for (int i = 0; i < 1280; ++i) e_acute += "\xC3\xA9";
    EXPECT_TRUE(store.set(service, account, e_acute).has_value());
    EXPECT_FALSE(store.set(service, account, e_acute + "\xC3\xA9").has_value());
}

// Only the missing logon session counts as Unreachable; the other codes here are Other.
// ERROR_NOT_FOUND is among them, so the NoEntry that the store reports for an absent entry has to
// be decided outside this function. A code without a known name, such as 5, is given by number.
TEST(CredentialErrorText, names_the_known_windows_errors_and_numbers_the_rest) {
    using vaxel::platform::windows::credential_error;
    struct Row {
        unsigned long code;
        CredentialError::Kind kind;
        std::string text;
    };
    const Row rows[] = {
        {ERROR_NO_SUCH_LOGON_SESSION, CredentialError::Kind::Unreachable,
         "Couldn't access platform secure storage: Windows ERROR_NO_SUCH_LOGON_SESSION"},
        {ERROR_NOT_FOUND, CredentialError::Kind::Other, "Platform secure storage failure: Windows ERROR_NOT_FOUND"},
        {ERROR_INVALID_PARAMETER, CredentialError::Kind::Other,
         "Platform secure storage failure: Windows ERROR_INVALID_PARAMETER"},
        {ERROR_INVALID_FLAGS, CredentialError::Kind::Other, "Platform secure storage failure: Windows ERROR_INVALID_FLAGS"},
        {ERROR_BAD_USERNAME, CredentialError::Kind::Other, "Platform secure storage failure: Windows ERROR_BAD_USERNAME"},
        {5, CredentialError::Kind::Other, "Platform secure storage failure: Windows error code 5"},
    };
    for (const auto& row : rows) {
        const auto error = credential_error(row.code);
        EXPECT_EQ(error.kind, row.kind) << row.code;
        EXPECT_EQ(error.text, row.text);
    }
}

}  // namespace
