/*
 * Turns a TOML file into a ClientConfig, or into one line of error text. Each accepted key has a
 * setter; those with rules for their value throw a Refusal when it breaks them, and
 * loadClientConfigFile catches it and builds the error from it. Values go into a local
 * ClientConfig that starts from the defaults and is returned only once the whole table was
 * accepted, so a caller never gets a half-read one. findClientConfig first picks the file, then
 * uses the same loader.
 */
#include "platform/backend/ClientConfigFile.h"

#include <toml++/toml.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/prefs/UserDataFolder.h"

namespace platform {
namespace {

// A refusal: the key it concerns ("" for the whole file) and why.
struct Refusal : std::runtime_error {
    // The cause becomes what(); the key is kept apart so that the loader can write it between the
    // file name and the cause.
    Refusal(std::string key, const std::string& cause) : std::runtime_error(cause), key(std::move(key)) {}
    std::string key;
};

// The IPv6 address is compared with its brackets because checkServerUrl leaves them on the host.
bool isLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

// "scheme://host[:port]", no path; plain http only to this machine, since the password and
// the app token travel in the request.
std::string checkServerUrl(std::string url) {
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    const bool https = url.rfind("https://", 0) == 0;
    if (!https && url.rfind("http://", 0) != 0) {
        throw Refusal("server.url", "needs an https:// (or, to this machine, http://) address, not \"" + url + "\"");
    }
    const std::string authority = url.substr(https ? 8 : 7);
    // An '@' would put a user name in front of the host, and the loopback test below would then
    // look at the wrong part.
    if (authority.empty() || authority.find_first_of("/?#@ ") != std::string::npos) {
        throw Refusal("server.url", "needs a host and an optional port, no path, not \"" + url + "\"");
    }
    // The last colon starts the port unless the text ends in ']', where it belongs to an IPv6
    // address: "localhost:8080" gives "localhost", "[::1]:8443" gives "[::1]", and "[::1]" stays
    // whole.
    const std::size_t colon = authority.rfind(':');
    const std::string host = colon != std::string::npos && authority.back() != ']' ? authority.substr(0, colon) : authority;
    if (!https && !isLoopbackHost(host)) {
        throw Refusal("server.url", "plain http is only for a server on this machine; " + host + " needs https://");
    }
    return url;
}

// Empty passes, as the default is empty too; otherwise the length must be exactly 32, in either
// letter case.
std::string checkIv(const std::string& iv) {
    const bool hex = iv.size() == 32 && iv.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (!iv.empty() && !hex) {
        throw Refusal("own_login.iv", "needs 32 hexadecimal digits (16 bytes), as the server's own_login.iv");
    }
    return iv;
}

// Empty passes both tests and keeps its meaning, the server's default title. "1A2b" passes; 17
// digits do not.
std::string checkTitleId(const std::string& id) {
    const bool hex = id.size() <= 16 && id.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (!hex) {
        throw Refusal("server.title_id", "a title id has 1 to 16 hexadecimal digits, not \"" + id + "\"");
    }
    return id;
}

// Empty returns before the path is joined: the folder joined with an empty name is the folder
// itself, which would be refused as no file.
std::string checkCaFile(const std::string& value, const std::filesystem::path& folder) {
    if (value.empty()) {
        return value;
    }
    const std::filesystem::path file = std::filesystem::path(value).is_absolute() ? std::filesystem::path(value) : folder / value;
    // With an error code, a failed lookup gives false instead of throwing a filesystem_error,
    // which the loader does not catch.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        throw Refusal("server.ca_file", "no such file " + file.string());
    }
    // A file can exist and still be unreadable, so it is opened once here, while the key can still
    // be named in the error.
    if (!std::ifstream(file)) {
        throw Refusal("server.ca_file", "cannot read " + file.string());
    }
    return file.string();
}

// One setting the file may hold: the section and name to match, and the setter that stores its
// value.
struct Key {
    const char* section;
    const char* name;
    std::function<void(ClientConfig&, const std::string&)> set;
};

// The list of what the file may contain; a new setting needs an entry here or readTable refuses
// it. The ca_file setter holds its own copy of the folder, so it does not depend on the argument
// staying alive.
std::vector<Key> keys(const std::filesystem::path& folder) {
    return {
        {"server", "url", [](ClientConfig& c, const std::string& v) { c.serverUrl = checkServerUrl(v); }},
        {"server", "title_id", [](ClientConfig& c, const std::string& v) { c.titleId = checkTitleId(v); }},
        {"server", "ca_file", [folder](ClientConfig& c, const std::string& v) { c.caFile = checkCaFile(v, folder); }},
        {"own_login", "appid", [](ClientConfig& c, const std::string& v) { c.appid = v; }},
        {"own_login", "apptoken", [](ClientConfig& c, const std::string& v) { c.apptoken = v; }},
        {"own_login", "iv", [](ClientConfig& c, const std::string& v) { c.ownLoginIvHex = checkIv(v); }},
        {"own_login", "desktop_email", [](ClientConfig& c, const std::string& v) { c.desktopEmail = v; }},
    };
}

// The result points into the given vector, so it is valid only while that vector lives unchanged;
// null means no such key.
const Key* findKey(const std::vector<Key>& all, std::string_view section, std::string_view name) {
    for (const Key& key : all) {
        if (section == key.section && name == key.name) {
            return &key;
        }
    }
    return nullptr;
}

// Every key of TABLE applied to CONFIG; an unknown key is refused, so a misspelt one is not
// silently left at its default.
void readTable(const toml::table& table, const std::filesystem::path& folder, ClientConfig& config) {
    const auto all = keys(folder);
    for (const auto& [sectionName, section] : table) {
        const std::string sectionText(sectionName.str());
        // Null for anything that is not a table, such as a key written above the first section
        // header.
        const toml::table* entries = section.as_table();
        if (!entries) {
            throw Refusal(sectionText, "is not a section ([server] or [own_login])");
        }
        for (const auto& [name, value] : *entries) {
            const std::string keyText = sectionText + "." + std::string(name.str());
            const Key* key = findKey(all, sectionText, name.str());
            if (!key) {
                throw Refusal(keyText, "unknown key");
            }
            // Nothing is converted: title_id = 1234 without quotes is an integer in TOML and is
            // refused.
            const auto* text = value.as_string();
            if (!text) {
                throw Refusal(keyText, "must be a string in double quotes");
            }
            key->set(config, text->get());
        }
    }
}

} // namespace

// The error text is written only on failure; after a success it still holds whatever the caller
// had in it.
std::optional<ClientConfig> loadClientConfigFile(const std::filesystem::path& file, std::string& error) {
    const std::string name = file.string();
    // Tried before parsing, so that a missing file gets its own message and is not reported as bad
    // TOML.
    if (!std::ifstream(file)) {
        error = name + ": cannot read the client configuration";
        return std::nullopt;
    }
    try {
        const toml::table table = toml::parse_file(name);
        ClientConfig config;
        // A bare "client.toml" has an empty parent path; its relative paths then start from the
        // current folder.
        readTable(table, file.parent_path().empty() ? "." : file.parent_path(), config);
        return config;
    } catch (const toml::parse_error& e) {
        error = name + ":" + std::to_string(e.source().begin.line) + ": not TOML: " + std::string(e.description());
    } catch (const Refusal& e) {
        error = name + ": " + e.key + ": " + e.what();
    }
    return std::nullopt;
}

std::filesystem::path userClientConfigFile() { return userConfigFolder() / "client.toml"; }

std::optional<FoundClientConfig> findClientConfig(const std::filesystem::path& given, std::string& error) {
    std::filesystem::path file = given;
    std::error_code ignored;
    // Only the player's own file may be absent without an error. A given file skips this test, so
    // if it is missing the load fails rather than falling back to the defaults. A lookup that
    // fails counts as absent.
    if (file.empty() && std::filesystem::exists(userClientConfigFile(), ignored)) {
        file = userClientConfigFile();
    }
    if (file.empty()) {
        return FoundClientConfig{};
    }
    auto config = loadClientConfigFile(file, error);
    if (!config) {
        return std::nullopt;
    }
    return FoundClientConfig{std::move(*config), file};
}

} // namespace platform
