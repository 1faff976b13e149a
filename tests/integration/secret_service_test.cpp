// The credential store against a real Secret Service (gnome-keyring on the
// private session bus that scripts/with-session starts).
#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "auth/auth_state.hpp"
#include "auth/records.hpp"
#include "auth/token_store.hpp"
#include "platform/credential_store.hpp"
#include "platform/linux/secret_service.hpp"

namespace vaxel {
namespace {

using platform::CredentialError;
using platform::SecretServiceStore;

// Only what the token store reaches: the settings and the platform.
class StoreOnlyApp final : public AppHandle {
public:
    // The given name becomes the app identifier, which the token store uses as the service name of
    // its entry. A test can therefore read the same entry directly through the platform's
    // credentials.
    explicit StoreOnlyApp(std::string service) {
        settings_.app_identifier = std::move(service);
        platform_.credentials = std::make_shared<SecretServiceStore>();
    }
    void emit_event(std::string_view, const Json&) override {}
    AuthState& auth_state() override { return auth_; }
    const ServiceSettings& settings() const override { return settings_; }
    Platform& platform() override { return platform_; }
    void focus_main_window() override {}
    // Jobs run inside the call, so their effects are complete when it returns and no thread
    // outlives the test.
    void spawn_task(std::function<void()> job) override { job(); }
    void run_blocking(std::function<void()> job) override { job(); }

private:
    ServiceSettings settings_;
    Platform platform_;
    AuthState auth_;
};

// The process id separates the entries of different runs in one keyring, and the word passed in
// separates the tests of one run.
std::string unique_service(const char* what) {
    return std::string("com.vaxel.test.") + what + "." + std::to_string(::getpid());
}

TEST(SecretServiceStore, saves_replaces_reads_and_removes_one_entry) {
    SecretServiceStore store;
    const std::string service = unique_service("roundtrip");
    // A missing entry is an error of its own kind, for reading and for removing alike. These lines
    // also prove that the name is unused before the first save.
    EXPECT_EQ(store.get(service, "oauth-tokens").error().kind, CredentialError::Kind::NoEntry);
    EXPECT_EQ(store.remove(service, "oauth-tokens").error().kind, CredentialError::Kind::NoEntry);

    ASSERT_TRUE(store.set(service, "oauth-tokens", "first").has_value());
    // Saving under the same service and account replaces the value. Had it added a second entry,
    // the single remove below would have to clear both for the last check to pass.
    ASSERT_TRUE(store.set(service, "oauth-tokens", "second").has_value());
    EXPECT_EQ(store.get(service, "oauth-tokens").value(), "second");
    // Both service and account must match: a change in either one finds nothing.
    EXPECT_EQ(store.get(service, "other-account").error().kind, CredentialError::Kind::NoEntry);
    EXPECT_EQ(store.get(service + ".x", "oauth-tokens").error().kind, CredentialError::Kind::NoEntry);

    ASSERT_TRUE(store.remove(service, "oauth-tokens").has_value());
    EXPECT_EQ(store.get(service, "oauth-tokens").error().kind, CredentialError::Kind::NoEntry);
}

TEST(SecretServiceStore, token_sets_round_trip_with_every_escaping_class) {
    StoreOnlyApp app(unique_service("tokens"));
    // The second set holds a quote, a backslash, a slash, the control characters with short
    // escapes, the bytes 0x01 and 0x1f, no refresh token and an expiry of 0. The third holds UTF-8
    // characters of two, three and four bytes, the byte 0x7f, and 2^64 - 1, which a double cannot
    // hold exactly.
    const std::vector<StoredTokens> sets = {
        {"plain", "refresh", 1700000000},
        {"q\"b\\s/\b\t\n\f\r" + std::string("\x01\x1f", 2), std::nullopt, 0},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\x7f", 18446744073709551615ull},
    };
    for (const auto& tokens : sets) {
        ASSERT_TRUE(save_stored_tokens(app, tokens).has_value());
        auto secret = app.platform().credentials->get(app.settings().app_identifier, "oauth-tokens");
        ASSERT_TRUE(secret.has_value());
        // Compares the raw entry with the serializer's text before loading it, so a fault in
        // saving shows apart from one in parsing.
        EXPECT_EQ(*secret, serialize_stored_tokens(tokens));
        auto loaded = load_stored_tokens(app);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->access_token, tokens.access_token);
        EXPECT_EQ(loaded->refresh_token, tokens.refresh_token);
        EXPECT_EQ(loaded->expires_at, tokens.expires_at);
    }
    // A corrupt entry loads as none and stays until the next save.
    ASSERT_TRUE(app.platform().credentials->set(app.settings().app_identifier, "oauth-tokens", "{\"access_token\":1}"));
    EXPECT_FALSE(load_stored_tokens(app));
    EXPECT_TRUE(app.platform().credentials->get(app.settings().app_identifier, "oauth-tokens").has_value());
    delete_stored_tokens(app);
    delete_stored_tokens(app);  // nothing left: ignored
    EXPECT_FALSE(load_stored_tokens(app));
}

// Looks for the entry through libsecret itself, not through the store, then searches the files on
// disk for the token's text.
TEST(SecretServiceStore, entries_live_in_the_default_collection_and_never_in_the_clear_on_disk) {
    SecretServiceStore store;
    const std::string service = unique_service("placement");
    const std::string secret = R"({"access_token":"very-secret-access-token-4f1e","refresh_token":null,"expires_at":1})";
    ASSERT_TRUE(store.set(service, "oauth-tokens", secret).has_value());

    GError* error = nullptr;
    SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    ASSERT_NE(secrets, nullptr) << error->message;
    // Without the load flag the collection would come back with no items to walk. A null
    // collection without an error means that the default alias points to none, hence the two
    // separate checks.
    SecretCollection* collection = secret_collection_for_alias_sync(secrets, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_LOAD_ITEMS, nullptr, &error);
    ASSERT_EQ(error, nullptr) << error->message;
    ASSERT_NE(collection, nullptr);
    bool found = false;
    GList* items = secret_collection_get_items(collection);
    for (GList* it = items; it; it = it->next) {
        GHashTable* attributes = secret_item_get_attributes(SECRET_ITEM(it->data));
        auto* s = static_cast<const char*>(g_hash_table_lookup(attributes, "service"));
        auto* a = static_cast<const char*>(g_hash_table_lookup(attributes, "account"));
        // Items of other programs may lack either attribute, so both pointers are checked before
        // they are compared.
        if (s && a && service == s && std::string("oauth-tokens") == a) found = true;
        g_hash_table_unref(attributes);
    }
    // The list and a reference to each item belong to the caller, so both are released here.
    g_list_free_full(items, g_object_unref);
    g_object_unref(collection);
    g_object_unref(secrets);
    EXPECT_TRUE(found);

    // The keyring files hold the secret encrypted only.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data_home, nullptr);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data_home)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(content.find("very-secret-access-token-4f1e"), std::string::npos) << entry.path();
    }
    // Without this count an empty data folder would pass the search above without anything having
    // been read.
    EXPECT_GT(files, 0u);
    ASSERT_TRUE(store.remove(service, "oauth-tokens").has_value());
}

// Child-process bodies of the tests below: libsecret keeps its bus connection
// for the life of a process, so each failure runs in a process of its own.
[[noreturn]] void save_and_report(const char* service) {
    // The exit code is turned round for the death test: 0 means that the save failed as expected,
    // 1 that it went through. The brackets mark where the error text begins, so the pattern can
    // pin its first word.
    StoreOnlyApp app(service);
    auto saved = save_stored_tokens(app, StoredTokens{"secret-token-text", std::nullopt, 1});
    std::fprintf(stderr, "[%s]\n", saved ? "saved" : saved.error().c_str());
    std::exit(saved ? 1 : 0);
}

// The environment changes before the store is built, so the first connection attempt already meets
// the dead address. With DISPLAY unset too, the X display offers no other way to a bus.
[[noreturn]] void save_without_a_bus() {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vaxel-no-bus", 1);
    ::unsetenv("DISPLAY");
    save_and_report("com.vaxel.test.nobus");
}

TEST(SecretServiceStoreDeathTest, without_a_session_bus_saving_fails_with_a_clear_text) {
    // The threadsafe style starts the test program anew for the child instead of only forking, so
    // the child does not inherit a bus connection that earlier tests opened.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is searched in the child's stderr and stops at the opening parenthesis, which
    // leaves the detail after it free to vary.
    EXPECT_EXIT(save_without_a_bus(), ::testing::ExitedWithCode(0),
                R"(\[keychain: Couldn't access platform secure storage: no D-Bus session bus \()");
}

}  // namespace
}  // namespace vaxel
