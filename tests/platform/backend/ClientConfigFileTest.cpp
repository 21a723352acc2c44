/*
 * Checks how a client.toml becomes a ClientConfig and how the file to read is chosen. Tests write
 * small files into a temporary folder, load them, and compare either the resulting fields or the
 * error text, which the loader fills in when it returns nothing. The last test goes through
 * findClientConfig, which looks for a file before loading it. That test changes XDG_CONFIG_HOME,
 * which the whole process shares, and puts it back at its end.
 */
#include "platform/backend/ClientConfigFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/TempFolder.h"

using platform::ClientConfig;
using platform::loadClientConfigFile;

namespace {

// The parent folder is made first because ofstream does not create folders. The stream is a
// temporary, so the text is flushed and the file closed by the end of the statement, before a
// loader opens it.
void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

} // namespace

TEST(ClientConfigFile, ReadsEveryKeyAndTakesTheCaFileFromItsFolder) {
    corvalis_test::TempFolder folder;
    // One header line is enough: loading asks that the file exists and does not parse the
    // certificate. It has to be written before the load, since a missing file is refused.
    write(folder / "server/cert.pem", "-----BEGIN CERTIFICATE-----\n");
    write(folder / "server/client.toml", R"(# written by corvalis-server init
[server]
url = "https://game.example:8443/"
title_id = "C0FFE"
ca_file = "cert.pem"

[own_login]
appid = "corvalis-1a2b3c4d"
apptoken = "a-token"
iv = "000102030405060708090A0B0C0D0E0F"
desktop_email = "desk@example.com"
)");
    std::string error;
    const auto config = loadClientConfigFile(folder / "server/client.toml", error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->serverUrl, "https://game.example:8443") << "the trailing slash goes";
    EXPECT_EQ(config->titleId, "C0FFE");
    // A relative ca_file is taken from the folder of the client.toml, not from the working
    // directory.
    EXPECT_EQ(config->caFile, (folder / "server/cert.pem").string());
    EXPECT_EQ(config->appid, "corvalis-1a2b3c4d");
    EXPECT_EQ(config->apptoken, "a-token");
    EXPECT_EQ(config->ownLoginIvHex, "000102030405060708090A0B0C0D0E0F");
    EXPECT_EQ(config->desktopEmail, "desk@example.com");
    // Built on the trimmed server URL; with the slash kept, the path would start with two.
    EXPECT_EQ(config->ownLoginUrl(), "https://game.example:8443/login/encrypted/");
}

TEST(ClientConfigFile, KeysLeftOutKeepTheLocalServersDefaults) {
    corvalis_test::TempFolder folder;
    write(folder / "client.toml", "[server]\nurl = \"http://127.0.0.1:8080\"\n");
    std::string error;
    const auto config = loadClientConfigFile(folder / "client.toml", error);
    ASSERT_TRUE(config) << error;
    // Compared with a default-made config and not with literals, so the defaults can change
    // without touching this test.
    const ClientConfig defaults;
    EXPECT_EQ(config->serverUrl, "http://127.0.0.1:8080");
    EXPECT_EQ(config->caFile, defaults.caFile);
    EXPECT_EQ(config->titleId, defaults.titleId);
    EXPECT_EQ(config->desktopEmail, "");
}

TEST(ClientConfigFile, RefusalsNameTheFileTheKeyAndTheCause) {
    // The expected text starts with the file name, because the folder is put before it below. It
    // may be just the beginning of the message, as it is searched for and not compared whole. A
    // syntax error also carries a line: the unclosed string stands on the second line of its text,
    // hence "client.toml:2".
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"[server]\nurl = \"https://a\n", "client.toml:2: not TOML"},
        {"[server]\nadress = \"https://a\"\n", "client.toml: server.adress: unknown key"},
        {"[servers]\nurl = \"https://a\"\n", "client.toml: servers.url: unknown key"},
        {"url = \"https://a\"\n", "client.toml: url: is not a section"},
        {"[server]\nurl = 8443\n", "client.toml: server.url: must be a string"},
        {"[server]\nurl = \"ftp://a\"\n", "client.toml: server.url: needs an https://"},
        {"[server]\nurl = \"https://a/v1\"\n", "client.toml: server.url: needs a host and an optional port, no path"},
        {"[server]\nurl = \"http://game.example:8080\"\n",
         "client.toml: server.url: plain http is only for a server on this machine; game.example needs https://"},
        {"[server]\ntitle_id = \"XYZ\"\n", "client.toml: server.title_id: a title id has 1 to 16 hexadecimal digits"},
        {"[server]\nca_file = \"missing.pem\"\n", "client.toml: server.ca_file: no such file "},
        {"[own_login]\niv = \"0011\"\n", "client.toml: own_login.iv: needs 32 hexadecimal digits"},
        {"[own_login]\npassword = \"secret1\"\n", "client.toml: own_login.password: unknown key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new folder for each case, so no file of an earlier one can be read by mistake.
        corvalis_test::TempFolder folder;
        write(folder / "client.toml", c.text);
        std::string error;
        EXPECT_FALSE(loadClientConfigFile(folder / "client.toml", error));
        // The path join serves to build the full prefix: folder, slash, then the expected text
        // from "client.toml" on.
        EXPECT_NE(error.find((folder / c.says).string()), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(loadClientConfigFile("/nonexistent/client.toml", error));
    EXPECT_EQ(error, "/nonexistent/client.toml: cannot read the client configuration");
}

TEST(ClientConfigFile, TheGivenFileBeatsThePlayersOwnWhichBeatsTheDefaults) {
    corvalis_test::TempFolder folder;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because setenv may invalidate the pointer that getenv returned. The pointer
    // itself is later tested for null only, to tell an unset variable from an empty one.
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    std::string error;

    // An empty path means that no file was asked for. The folder is still empty too, so the search
    // succeeds with the defaults and names no file.
    auto found = platform::findClientConfig("", error);
    ASSERT_TRUE(found) << error;
    EXPECT_TRUE(found->file.empty());
    EXPECT_EQ(found->config.serverUrl, ClientConfig{}.serverUrl);

    write(folder / "corvalis/client.toml", "[server]\nurl = \"https://own.example\"\n");
    found = platform::findClientConfig("", error);
    ASSERT_TRUE(found) << error;
    EXPECT_EQ(found->file, folder / "corvalis/client.toml");
    EXPECT_EQ(found->config.serverUrl, "https://own.example");

    // The player's own file is still in place, so this shows precedence and not just a second
    // location.
    write(folder / "given.toml", "[server]\nurl = \"https://given.example\"\n");
    found = platform::findClientConfig(folder / "given.toml", error);
    ASSERT_TRUE(found) << error;
    EXPECT_EQ(found->config.serverUrl, "https://given.example");

    // There is no falling back to the player's own file here, although it exists.
    EXPECT_FALSE(platform::findClientConfig(folder / "absent.toml", error)) << "a file asked for must be there";
    saved ? ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}
