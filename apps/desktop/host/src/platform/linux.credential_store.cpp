/*
 * Reads, stores and deletes a secret for a service and account pair through libsecret, the client
 * library of the desktop's Secret Service. All three operations pass the same schema and the same
 * two attributes, which is how a read or a delete finds what a write stored. The calls are
 * synchronous, and a read can block for as long as the user leaves an unlock prompt open. Raw
 * errors and objects from the library go straight into owning pointers, so early returns release
 * them.
 */
#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "lib/core/app_identity.hpp"
#include "platform/credential_store.hpp"
#include "platform/gtk.object.hpp"

namespace corvane::platform {
namespace {

// Items carry our own schema so a lookup never matches another program's passwords.
const SecretSchema* credential_schema() {
    // The schema stores only the pointer from name.c_str(), so the string is static too; a local
    // one would leave the name dangling after the first call.
    static const std::string name = std::string(kIdentifier) + ".Credential";
    static const SecretSchema schema = {
        name.c_str(),
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
    };
    return &schema;
}

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

constexpr const char* kLockedText = "the keyring is locked";

// The fallback text covers a call that reports failure without filling in an error, such as a
// store that just returns FALSE.
Error store_error(const ErrorPtr& error) {
    return fail(error && error->message ? error->message : "the Secret Service refused the request");
}

}  // namespace

// An empty optional means that no item matches; a service failure or an item that stays locked is
// an error instead, so the caller can tell "never saved" from "could not be read".
Result<std::optional<std::string>> read_credential(const std::string& service, const std::string& account) {
    GError* raw_error = nullptr;
    GObjectPtr<SecretService> store(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw_error));
    ErrorPtr error(raw_error);
    if (!store) return store_error(error);

    // A plain lookup answers "nothing" for an item in a locked keyring; searching shows locked items
    // too. Unlocking asks the user (the desktop's keyring prompt) and may be refused.
    std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)> attributes(
        secret_attributes_build(credential_schema(), "service", service.c_str(), "account", account.c_str(), nullptr),
        &g_hash_table_unref);
    // Without SECRET_SEARCH_ALL the search returns at most one match, so using only the list's
    // head is enough. SECRET_SEARCH_LOAD_SECRETS matters because secret_item_get_secret hands back
    // only a secret already loaded.
    auto flags = SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    GList* found =
        secret_service_search_sync(store.get(), credential_schema(), attributes.get(), flags, nullptr, &raw_error);
    error.reset(raw_error);
    std::unique_ptr<GList, void (*)(GList*)> items(found, [](GList* list) { g_list_free_full(list, g_object_unref); });
    if (error) return store_error(error);
    // GLib's empty list is a null pointer, and a failed search gives null as well, so the error
    // has to be ruled out first.
    if (!items) return std::optional<std::string>();

    auto* item = SECRET_ITEM(items->data);
    // The search can succeed and still return a locked item, for instance when the user dismisses
    // the prompt.
    if (secret_item_get_locked(item)) return fail(kLockedText);
    SecretValuePtr value(secret_item_get_secret(item));
    if (!value) return fail(kLockedText);
    // The binary form keeps a secret with NUL bytes whole.
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::optional<std::string>(std::string(bytes, length));
}

Result<void> write_credential(const std::string& service, const std::string& account, const std::string& secret) {
    std::string label = "Corvane: " + service + " (" + account + ")";
    GError* raw_error = nullptr;
    // The explicit length keeps NUL bytes in the secret, matching the binary read.
    SecretValuePtr value(secret_value_new(secret.data(), gssize(secret.size()), "text/plain"));
    gboolean stored = secret_password_store_binary_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                        value.get(), nullptr, &raw_error, "service", service.c_str(),
                                                        "account", account.c_str(), nullptr);
    ErrorPtr error(raw_error);
    if (error || !stored) return store_error(error);
    return {};
}

Result<void> delete_credential(const std::string& service, const std::string& account) {
    GError* raw_error = nullptr;
    // FALSE without an error means there was nothing to remove.
    secret_password_clear_sync(credential_schema(), nullptr, &raw_error, "service", service.c_str(), "account",
                               account.c_str(), nullptr);
    ErrorPtr error(raw_error);
    if (error) return store_error(error);
    return {};
}

}  // namespace corvane::platform
