#include "platform/credentials/SecretServiceCredentialStore.h"

#include <libsecret/secret.h>

#include <string>

#include "platform/core/Log.h"

namespace platform {
namespace {

const SecretSchema* credentialSchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.corvalis.Credential";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// Logs a failed call and frees ERROR. The service's messages are about the bus and the
// collection, never the secret.
void logFailure(std::string_view action, std::string_view key, GError* error) {
    Log::write("credentials: could not " + std::string(action) + " \"" + std::string(key) +
               "\" in the Secret Service: " + (error && error->message ? error->message : "unknown error"));
    g_clear_error(&error);
}

} // namespace

std::unique_ptr<SecretServiceCredentialStore> SecretServiceCredentialStore::connect() {
    // Opening a session makes the service answer, so a bus without a Secret Service fails here
    // rather than on the first read.
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
        g_clear_error(&error);
        return nullptr;
    }
    g_object_unref(service);
    return std::unique_ptr<SecretServiceCredentialStore>(new SecretServiceCredentialStore());
}

std::optional<std::string> SecretServiceCredentialStore::read(std::string_view key) {
    const std::string name(key);
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(credentialSchema(), nullptr, &error, "key", name.c_str(), nullptr);
    if (error) {
        logFailure("read", key, error);
        return std::nullopt;
    }
    if (!secret) {
        return std::nullopt;
    }
    std::string copy(secret);
    secret_password_free(secret); // wipes libsecret's copy
    return copy;
}

bool SecretServiceCredentialStore::write(std::string_view key, std::string_view secret) {
    const std::string name(key);
    const std::string value(secret);
    const std::string label = "Corvalis: " + name;
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(credentialSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                   value.c_str(), nullptr, &error, "key", name.c_str(), nullptr);
    if (!stored) {
        logFailure("store", key, error);
        return false;
    }
    return true;
}

bool SecretServiceCredentialStore::remove(std::string_view key) {
    const std::string name(key);
    GError* error = nullptr;
    // FALSE without an error means there was nothing to remove.
    secret_password_clear_sync(credentialSchema(), nullptr, &error, "key", name.c_str(), nullptr);
    if (error) {
        logFailure("remove", key, error);
        return false;
    }
    return true;
}

} // namespace platform
