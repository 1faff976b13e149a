/*
 * Keeps credentials in the desktop's Secret Service through libsecret's blocking calls. Each
 * operation builds the same two-attribute table from service and account, so an entry saved by set
 * is the one get and remove look for. GLib errors pass through store_error, which sorts them into
 * the kinds callers see, while a missing entry is reported separately because libsecret raises no
 * error for it.
 */
#include "platform/linux/secret_service.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <string>

namespace vaxel::platform {
namespace {

struct ErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
struct SecretTextDeleter {
    void operator()(gchar* p) const { secret_password_free(p); }  // wipes the text before freeing it
};
struct TableDeleter {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;
using SecretText = std::unique_ptr<gchar, SecretTextDeleter>;
using TablePtr = std::unique_ptr<GHashTable, TableDeleter>;

const SecretSchema* credential_schema() {
    // Static, because callers keep only a pointer. With no flags set, libsecret also matches on
    // the schema name, so changing the name or the attributes would make stored entries
    // unfindable. The null row ends the list.
    static const SecretSchema schema = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return &schema;
}

// The attribute table of one entry; the table owns copies of both texts.
TablePtr entry_attributes(std::string_view service, std::string_view account) {
    TablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    // The table frees its keys with g_free, so even the literal names must be heap copies. The
    // values are copied by length because a string_view need not end in NUL.
    g_hash_table_insert(table.get(), g_strdup("service"), g_strndup(service.data(), service.size()));
    g_hash_table_insert(table.get(), g_strdup("account"), g_strndup(account.data(), account.size()));
    return table;
}

// A clear text for what went wrong; the Secret Service's own message follows in brackets.
CredentialError store_error(const GError* error) {
    // The error may be null: set comes here when storing fails without one, and the result is then
    // Other with "unknown error".
    const std::string message = error && error->message ? error->message : "unknown error";
    using Kind = CredentialError::Kind;
    if (error && error->domain == G_DBUS_ERROR && error->code == G_DBUS_ERROR_SERVICE_UNKNOWN) {
        return {Kind::Unreachable,
                "Couldn't access platform secure storage: no Secret Service provider is running (" + message + ")"};
    }
    if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
        return {Kind::Other, "Platform secure storage failure: the default keyring is locked (" + message + ")"};
    }
    // Catches lock failures reported under another domain or code. It stands before the connection
    // test, so a message with both "locked" and "connect" counts as a locked keyring.
    if (message.find("locked") != std::string::npos) {
        return {Kind::Other, "Platform secure storage failure: the default keyring is locked (" + message + ")"};
    }
    // G_IO_ERROR covers many unrelated faults, so the message must also point to the bus before
    // the store is called unreachable.
    if (error && error->domain == G_IO_ERROR &&
        (message.find("D-Bus") != std::string::npos || message.find("connect") != std::string::npos ||
         message.find("DBUS_SESSION_BUS_ADDRESS") != std::string::npos)) {
        return {Kind::Unreachable, "Couldn't access platform secure storage: no D-Bus session bus (" + message + ")"};
    }
    return {Kind::Other, "Platform secure storage failure: " + message};
}

}  // namespace

std::expected<std::string, CredentialError> SecretServiceStore::get(std::string_view service,
                                                                    std::string_view account) {
    GError* raw_error = nullptr;
    auto attributes = entry_attributes(service, account);
    SecretText secret(secret_password_lookupv_sync(credential_schema(), attributes.get(), nullptr, &raw_error));
    ErrorPtr error(raw_error);
    // Must come before the null test: a failed lookup also returns null, and would otherwise pass
    // for a missing entry.
    if (error) return std::unexpected(store_error(error.get()));
    // A locked collection answers like a missing entry.
    if (!secret) return std::unexpected(CredentialError{CredentialError::Kind::NoEntry,
                                                        "No matching entry found in secure storage"});
    // The length -1 makes the check run to the terminating NUL.
    if (!g_utf8_validate(secret.get(), -1, nullptr))
        return std::unexpected(CredentialError{CredentialError::Kind::BadEncoding, "Data is not UTF-8 encoded"});
    return std::string(secret.get());
}

std::expected<void, CredentialError> SecretServiceStore::set(std::string_view service, std::string_view account,
                                                             std::string_view secret) {
    // The text is passed on as a C string, so anything after a NUL would be dropped without
    // notice.
    if (secret.find('\0') != std::string_view::npos)
        return std::unexpected(CredentialError{CredentialError::Kind::BadEncoding, "the secret holds a NUL character"});
    GError* raw_error = nullptr;
    auto attributes = entry_attributes(service, account);
    // The label is only what keyring tools display; lookups go by the attributes. Account "a" and
    // service "b" give "a.b".
    const std::string label = std::string(account) + "." + std::string(service);
    const std::string text(secret);
    const gboolean stored = secret_password_storev_sync(credential_schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                                        label.c_str(), text.c_str(), nullptr, &raw_error);
    ErrorPtr error(raw_error);
    if (!stored || error) return std::unexpected(store_error(error.get()));
    return {};
}

std::expected<void, CredentialError> SecretServiceStore::remove(std::string_view service, std::string_view account) {
    GError* raw_error = nullptr;
    auto attributes = entry_attributes(service, account);
    const gboolean removed = secret_password_clearv_sync(credential_schema(), attributes.get(), nullptr, &raw_error);
    ErrorPtr error(raw_error);
    if (error) return std::unexpected(store_error(error.get()));
    // False without an error means that nothing matched, so removing the same entry twice gives
    // NoEntry the second time.
    if (!removed)
        return std::unexpected(CredentialError{CredentialError::Kind::NoEntry, "No matching entry found in secure storage"});
    return {};
}

}  // namespace vaxel::platform
