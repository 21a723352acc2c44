// The Login scene against a real corvalis-server on loopback (SQLite), driven by presses and
// typing; remembered passwords go to the private keyring of tools/test/with-keyring.sh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "Harness.h"
#include "LogCapture.h"
#include "LoginSceneDriver.h"
#include "main/PlayerRecords.h"
#include "platform/credentials/CredentialStore.h"
#include "platform/credentials/SecretServiceCredentialStore.h"

// The harness header declares this function and the test program has to define it once, or it does
// not link. False keeps the servers of this program on SQLite.
bool corvalis::test::usePostgres() { return false; }

namespace {

using Tessaro::main::PlayerRecords;
using Tessaro::main::PreferenceKeys;

constexpr const char* kPassword = "s3cret-Pass";

// The driver base brings the world, the preferences, the clicks and the typing; this fixture adds
// a keyring connection and the captured log. The keyring outlives a single test, so what a test
// writes there has to be removed again, or a later log-in form could come up filled in.
class LoginServer : public corvalis_test::LoginSceneDriver {
protected:
    // The base class goes first because prefs() works on what it sets up. A failing keyring ends
    // SetUp at the ASSERT; a skip is no fatal failure, so the last line still runs, and GoogleTest
    // then leaves out the test's body.
    void SetUp() override {
        LoginSceneDriver::SetUp();
        ASSERT_NO_FATAL_FAILURE(openKeyring());
        // Set before a scene opens, because the tests compare whole localised messages.
        prefs().setInt(PreferenceKeys::Language, 2);
    }
    void TearDown() override {
        LoginSceneDriver::TearDown();
        // Removal goes through the installed store, so it has to come before
        // installCredentials(nullptr). The third key is converted because a braced list in a for
        // loop needs one element type.
        for (std::string_view key : {PreferenceKeys::LastLoginPassword, PreferenceKeys::GAS_PASSWORD,
                                     std::string_view(platform::ClientConfig::ownLoginPasswordKey)}) {
            PlayerRecords::credentials().remove(key);
        }
        PlayerRecords::installCredentials(nullptr);
    }

    // A new connection to the keyring, as a new start of the game makes.
    void openKeyring() {
        auto store = platform::SecretServiceCredentialStore::connect();
        // FAIL and GTEST_SKIP both return, so a null store is not installed from here. The
        // variable tells the two apart: where a keyring was promised its silence is a failure,
        // elsewhere the test is skipped.
        if (!store) {
            if (std::getenv("CORVALIS_TEST_KEYRING")) {
                FAIL() << "the private keyring of with-keyring.sh does not answer";
            }
            GTEST_SKIP() << "no Secret Service (run through tools/test/with-keyring.sh, as CTest does)";
        }
        PlayerRecords::installCredentials(std::move(store));
    }

    // The own-server fields stay at their defaults; the test that needs them fills them in
    // afterwards.
    platform::ClientConfig configFor(const corvalis::test::Server& server) {
        platform::ClientConfig config;
        config.serverUrl = server.baseUrl;
        config.titleId = server.title;
        return config;
    }

    // Types into the fields as they are and returns after the click, without waiting for Home. A
    // form that came up filled in needs clear() first, as for carl below.
    void logIn(const std::string& email, const std::string& password) {
        type("Canvas/Forms/LoginForm/Email", email);
        type("Canvas/Forms/LoginForm/Password", password);
        click("Canvas/Forms/LoginForm/LogIn");
    }

    // Flushes first so that the file holds the latest values, and returns its raw text, so that a
    // search finds a secret under whatever key it was stored.
    std::string prefsFile() {
        prefs().flush();
        std::ifstream in(prefsFolder / "prefs.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Looks at the lines captured up to this call, so it belongs after the steps that handle the
    // secret.
    void expectNotLogged(const corvalis_test::LogCapture& log, const std::string& secret) {
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }

    // Made with the fixture, before SetUp runs, so lines logged while the game opens are captured
    // too.
    corvalis_test::LogCapture log;
};

TEST_F(LoginServer, ARegistrationGoesHomeThroughTheLoadingPage) {
    corvalis::test::Server server;
    server.start();
    openGame(configFor(server));
    type("Canvas/Forms/RegisterForm/Email", "ann@example.com");
    type("Canvas/Forms/RegisterForm/Password", kPassword);
    type("Canvas/Forms/RegisterForm/UserName", "ann");
    click("Canvas/Forms/RegisterForm/Register");
    EXPECT_TRUE(element("Canvas/Forms/Wait").activeSelf());
    // Waited for by itself, since reachesHome() alone would not show that the loading page came in
    // between.
    ASSERT_TRUE(stepUntil([this] { return world->findObject("LoadingPage") != nullptr; })) << "the loading page shows";
    ASSERT_TRUE(reachesHome());

    EXPECT_EQ(prefs().getText(PreferenceKeys::AccountDisplayName), "ann");
    EXPECT_EQ(prefs().getText(PreferenceKeys::AccountEmail), "") << "written by a log-in, not a registration";
    EXPECT_TRUE(std::regex_match(textAt("UID_Shower/UID"), std::regex("UID: .+"))) << "the id shows on in Home";
    EXPECT_TRUE(log.contains("Register Successfully!\nMassage: RegisterResult"));
    expectNotLogged(log, kPassword);
}

// Remembered: a new start (new world, store and keyring connection) fills the form; the
// password is in the keyring, not in prefs.json; a later log-in with the switch off keeps
// it. Wrong password: the message, localised.
TEST_F(LoginServer, ARememberedLogInComesBackFromTheKeyring) {
    corvalis::test::Server server;
    server.start();
    const std::string playerId = server.registerPlayer("bob@example.com", kPassword, "bob").first;
    openGame(configFor(server));
    logIn("bob@example.com", "wrong-password");
    EXPECT_EQ(shownMessage(), "Wrong e-mail or password.");
    stepFor(4);

    openGame(configFor(server));
    // One click in a new form switches remembering on. The form of the later start is not clicked,
    // which is why carl's log-in counts as one with the switch off.
    click("Canvas/Forms/LoginForm/Remember");
    logIn("bob@example.com", kPassword);
    ASSERT_TRUE(reachesHome());
    EXPECT_EQ(prefs().getText(PreferenceKeys::AccountUID), playerId);
    EXPECT_EQ(prefs().getText(PreferenceKeys::AccountEmail), "bob@example.com");
    // Home can open before the names have arrived, so the test steps on until the display name is
    // stored. The user name is then read without a wait of its own and must be there by that time.
    EXPECT_TRUE(stepUntil([this] { return prefs().getText(PreferenceKeys::AccountDisplayName) == "bob"; }))
        << "the user name and display name follow the log-in";
    EXPECT_EQ(prefs().getText(PreferenceKeys::AccountUsername), "bob");

    // The order plays a restart: the old world goes first, the preferences are written out and
    // opened again, the keyring gets a new connection, and then the game opens. What the form
    // shows can thus not come from the old world's memory.
    world.reset();
    prefs().flush();
    openPrefs();
    openKeyring();
    openGame(configFor(server));
    EXPECT_EQ(fieldText("Canvas/Forms/LoginForm/Email"), "bob@example.com");
    EXPECT_EQ(fieldText("Canvas/Forms/LoginForm/Password"), kPassword);
    const std::string saved = prefsFile();
    // Finding the address shows that the saved preferences were really read, so that the missing
    // password on the next line means something.
    EXPECT_NE(saved.find("bob@example.com"), std::string::npos);
    EXPECT_EQ(saved.find(kPassword), std::string::npos) << saved;

    // Switched off, a log-in leaves the remembered one in place.
    server.registerPlayer("carl@example.com", "carls-password", "carl");
    clear("Canvas/Forms/LoginForm/Email");
    clear("Canvas/Forms/LoginForm/Password");
    logIn("carl@example.com", "carls-password");
    ASSERT_TRUE(reachesHome());
    // Two keys keep two accounts apart: AccountEmail follows whoever logged in last,
    // LastLoginEmail stays with the remembered one.
    EXPECT_EQ(prefs().getText(PreferenceKeys::AccountEmail), "carl@example.com");
    EXPECT_EQ(prefs().getText(PreferenceKeys::LastLoginEmail), "bob@example.com");
    // Compared as an optional, so a missing entry fails the check and is not taken for an empty
    // password.
    EXPECT_EQ(PlayerRecords().readCredential(PreferenceKeys::LastLoginPassword), std::optional<std::string>(kPassword));
    expectNotLogged(log, kPassword);
    expectNotLogged(log, "carls-password");
}

TEST_F(LoginServer, AForgottenPasswordMailsTheRecoveryLink) {
    corvalis::test::Server server;
    server.start();
    server.registerPlayer("dee@example.com", kPassword, "dee");
    openGame(configFor(server));
    type("Canvas/Forms/LoginForm/Email", "dee@example.com");
    click("Canvas/Forms/LoginForm/Forgot");
    EXPECT_EQ(shownMessage(), "A password recovery e-mail is on its way.");
    // is_empty throws when the folder does not exist, so a server without an outbox fails the test
    // as well.
    EXPECT_FALSE(std::filesystem::is_empty(server.dir() / "outbox"));
    stepFor(4);

    clear("Canvas/Forms/LoginForm/Email");
    type("Canvas/Forms/LoginForm/Email", "nobody@example.com");
    click("Canvas/Forms/LoginForm/Forgot");
    EXPECT_EQ(shownMessage(), "There is no account with this e-mail address.");
}

TEST_F(LoginServer, AStoppedServerGivesTheNetworkTextAtOnce) {
    corvalis::test::Server server;
    server.start();
    // Taken while the server runs and used after it has stopped, so the game gets a well-formed
    // address at which nothing answers.
    const platform::ClientConfig config = configFor(server);
    server.stop();
    openGame(config);
    logIn("ann@example.com", kPassword);
    EXPECT_EQ(shownMessage(), "The server could not be reached or failed. Try again later.");
    EXPECT_FALSE(element("Canvas/Forms/Wait").activeSelf());
    EXPECT_EQ(scenes().activeSceneName(), "Login");
}

// With the appid, token and IV that `init` printed: the phone screen logs in and remembers
// the account; the desktop screen logs in by itself with the configured account.
TEST_F(LoginServer, TheOwnServerLogInWithWhatInitMade) {
    corvalis::test::Server server{corvalis::test::FromInitFolder{}};
    server.start();
    // The matches point into server.initOutput, so that string must stay unchanged for as long as
    // appid, token and iv are read. Group 1 holds the bare value; the IV has to be 32 hexadecimal
    // digits, which is 16 bytes.
    std::smatch appid, token, iv;
    ASSERT_TRUE(std::regex_search(server.initOutput, appid, std::regex("appid (\\S+)")));
    ASSERT_TRUE(std::regex_search(server.initOutput, token, std::regex("app token +(\\S+)")));
    ASSERT_TRUE(std::regex_search(server.initOutput, iv, std::regex("own-login IV +([0-9a-fA-F]{32})")));
    // The user name and the display name differ on purpose: the check of GAS_NAME below can then
    // tell which of them was stored.
    const std::string playerId = server.registerPlayer("cy@example.com", kPassword, "cyril", "Cy Lee").first;
    ASSERT_EQ(server.cli({"allow", appid[1], "cy@example.com"}).exitCode, 0);

    platform::ClientConfig config = configFor(server);
    config.appid = appid[1];
    config.apptoken = token[1];
    config.ownLoginIvHex = iv[1];
    openGame(config);
    click("Canvas/Forms/OwnServer");
    type("Canvas/OwnServer/Form/Email", "cy@example.com");
    type("Canvas/OwnServer/Form/Password", kPassword);
    click("Canvas/OwnServer/Form/LogIn");
    ASSERT_TRUE(reachesHome()) << textAt("Canvas/OwnNotice/Text");
    EXPECT_EQ(prefs().getText(PreferenceKeys::GAS_UID), playerId);
    EXPECT_EQ(prefs().getText(PreferenceKeys::GAS_NAME), "Cy Lee");
    EXPECT_EQ(prefs().getText(PreferenceKeys::GAS_EMAIL), "cy@example.com");
    EXPECT_EQ(PlayerRecords().readCredential(PreferenceKeys::GAS_PASSWORD), std::optional<std::string>(kPassword));
    EXPECT_TRUE(log.contains("Login Successful(200) uid: " + playerId + " name: Cy Lee msg: "));
    EXPECT_EQ(prefsFile().find(kPassword), std::string::npos);

    // The configuration carries just the e-mail address of the desktop log-in; its password is put
    // in the keyring, under a key of its own, before the game opens.
    ASSERT_TRUE(PlayerRecords().writeCredential(platform::ClientConfig::ownLoginPasswordKey, kPassword));
    config.desktopEmail = "cy@example.com";
    openGame(config);
    ASSERT_TRUE(reachesHome()) << textAt("Canvas/OwnNotice/Text");
    expectNotLogged(log, kPassword);
    expectNotLogged(log, token[1]);
}

} // namespace
