#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "lib/core/app_identity.hpp"
#include "platform/credential_store.hpp"

namespace corvane::platform {
namespace {

// Items carry our own schema so a lookup never matches another program's passwords.
const SecretSchema* credential_schema() {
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

Error store_error(const ErrorPtr& error) {
    return fail(error && error->message ? error->message : "the Secret Service refused the request");
}

}  // namespace

Result<std::optional<std::string>> read_credential(const std::string& service, const std::string& account) {
    GError* raw_error = nullptr;
    // The binary forms keep a secret with NUL bytes whole.
    SecretValuePtr value(secret_password_lookup_binary_sync(credential_schema(), nullptr, &raw_error, "service",
                                                            service.c_str(), "account", account.c_str(), nullptr));
    ErrorPtr error(raw_error);
    if (error) return store_error(error);
    if (!value) return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return std::optional<std::string>(std::string(bytes, length));
}

Result<void> write_credential(const std::string& service, const std::string& account, const std::string& secret) {
    std::string label = "Corvane: " + service + " (" + account + ")";
    GError* raw_error = nullptr;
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
