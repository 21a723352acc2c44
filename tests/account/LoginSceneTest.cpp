// The shipped Login scene without a server: what a press tells, the kept UID display, and
// how the own-server screens read each kind of answer (through a fake transport).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeHttpTransport.h"
#include "LoginSceneDriver.h"
#include "account/PHPServerEncryption.h"
#include "main/PlayerRecords.h"
#include "platform/credentials/MemoryCredentialStore.h"
#include "platform/http/HttpSystem.h"
#include "platform/ui/CanvasGroup.h"

namespace {

using Tessaro::main::PlayerRecords;
using Tessaro::main::PreferenceKeys;

// Used both for the game's settings and for the test's own enciphering, so the two sides can read
// each other.
constexpr const char* kIvHex = "0f0e0d0c0b0a09080706050403020100";
constexpr const char* kToken = "the-app-token";

class LoginScene : public corvalis_test::LoginSceneDriver {
protected:
    void SetUp() override {
        LoginSceneDriver::SetUp();
        // Keeps passwords in memory for the length of a test, away from the machine's credential
        // store.
        PlayerRecords::installCredentials(std::make_unique<platform::MemoryCredentialStore>());
    }
    void TearDown() override {
        // The base class destroys the world first, so the scene's objects are gone before the
        // credential store is taken away.
        LoginSceneDriver::TearDown();
        PlayerRecords::installCredentials(nullptr);
    }

    // The own-server settings, and every request kept by a fake transport.
    void openWithFakeServer(std::string desktopEmail = {}) {
        platform::ClientConfig config;
        config.serverUrl = "https://login.test";
        config.appid = "corvalis-app";
        config.apptoken = kToken;
        config.ownLoginIvHex = kIvHex;
        config.desktopEmail = std::move(desktopEmail);
        // Runs before the scene loads. The desktop log-in sends its request without a press, so
        // the fake transport has to be in place by then.
        openGame(config, [this](platform::World& made) {
            auto transport = std::make_unique<corvalis_test::FakeHttpTransport>();
            // The HTTP system owns the transport, and each opening makes a new world with a new
            // one. The pointer is therefore replaced each time, and its list of requests starts
            // empty.
            fake = transport.get();
            made.system<platform::HttpSystem>().useTransport(std::move(transport));
        });
    }

    // With a fixed token and IV, equal texts encipher to equal results, which lets tests compare
    // request bodies as whole strings.
    static std::string enciphered(const std::string& text) {
        return PHPServerEncryption::PHPEncrypt(text, kToken, *PHPServerEncryption::IvFromHex(kIvHex));
    }
    // Each value is enciphered by itself, and an empty uid or name stays an empty string.
    static std::string answer(const std::string& code, const std::string& uid = "", const std::string& name = "") {
        return R"({"code": ")" + enciphered(code) + R"(", "uid": ")" + enciphered(uid) + R"(", "name": ")" +
               enciphered(name) + R"(", "msg": ")" + enciphered("m") + R"("})";
    }

    void mobileLogIn(const std::string& email, const std::string& password) {
        click("Canvas/Forms/OwnServer");
        type("Canvas/OwnServer/Form/Email", email);
        type("Canvas/OwnServer/Form/Password", password);
        click("Canvas/OwnServer/Form/LogIn");
    }

    corvalis_test::FakeHttpTransport* fake = nullptr;
};

// Checks run before anything is sent and speak the player's language; the box goes away.
TEST_F(LoginScene, APressTellsWhatIsMissingInTheDisplayLanguage) {
    prefs().setInt(PreferenceKeys::Language, 2);
    openGame();
    type("Canvas/Forms/RegisterForm/Email", "ann@example.com");
    type("Canvas/Forms/RegisterForm/Password", "12345");
    click("Canvas/Forms/RegisterForm/Register");
    // The password is too short as well, but the missing user name is told first.
    EXPECT_EQ(shownMessage(), "Please fill in every field.");
    stepFor(4.0);
    EXPECT_FALSE(element("Canvas/MessageBox").activeSelf());

    type("Canvas/Forms/RegisterForm/UserName", "ann");
    click("Canvas/Forms/RegisterForm/Register");
    EXPECT_EQ(shownMessage(), "The password needs at least 6 characters.");
    stepFor(4.0);

    // Changing the language in the running scene affects the next message. The log-in form's
    // address is still blank, and the forgotten-password button reports that as a malformed
    // address.
    click("Canvas/Languages/Language0");
    click("Canvas/Forms/LoginForm/Forgot");
    EXPECT_EQ(shownMessage(), "邮箱格式不正确");
}

TEST_F(LoginScene, OneUidDisplayHoweverOftenThePlayerComesBack) {
    openGame();
    for (int visit = 0; visit < 3; ++visit) {
        click("Canvas/Forms/PlayOffline");
        step();
        ASSERT_EQ(scenes().activeSceneName(), "Home");
        ASSERT_TRUE(scenes().loadSceneNow("Login").empty());
        step();
    }
    int showers = 0;
    for (const platform::GameObject* root : world->rootObjects()) {
        // Adds one for each root of that name. A duplicate already marked for destruction may
        // still be listed, so it is left out.
        showers += root->name() == "UID_Shower" && !root->destroyRequested();
    }
    EXPECT_EQ(showers, 1);
    EXPECT_TRUE(element("UID_Shower/UID").getComponent<platform::Text>());
}

TEST_F(LoginScene, TheOwnServerFormTravelsEnciphered) {
    openWithFakeServer();
    mobileLogIn("ann@example.com", "pass+/=word");
    ASSERT_EQ(fake->started.size(), 1u);
    const platform::HttpRequest& sent = fake->started.begin()->second;
    EXPECT_EQ(sent.url, "https://login.test/login/encrypted/");
    // The token field carries the token itself, while the other three values are enciphered. The
    // symbols in the password, and those that base64 brings in, have to survive the form encoding.
    EXPECT_EQ(sent.body, platform::formEncode({{"appid", enciphered("corvalis-app")},
                                               {"apptoken", kToken},
                                               {"email", enciphered("ann@example.com")},
                                               {"password", enciphered("pass+/=word")}}));
    EXPECT_EQ(textAt("Canvas/OwnNotice/Text"), "正在连接服务器，请稍等");
    // One star for each of the eleven characters typed.
    EXPECT_EQ(element("Canvas/OwnServer/Form/Password").getComponent<platform::InputField>()->displayText(),
              "***********");
}

struct OwnAnswerCase {
    const char* what;
    long status;
    std::string body;
    const char* mobileShows;
    const char* desktopShows;
};

// What each screen shows for each answer; only a welcome leaves the notice up.
TEST_F(LoginScene, EachAnswerIsToldAndTheNoticeFades) {
    // The phone has its own text for each of 10001 to 10003, while the desktop uses one text and
    // changes only the number. 10004 falls to the unknown error on both. A 200 counts as a welcome
    // only when it arrives as an enciphered string, so the bare number and the plain text are
    // refused.
    const OwnAnswerCase cases[] = {
        {"server error", 500, "", "无法连接至服务器", "无法连接到服务器，请检查网络"},
        {"wrong password", 200, answer("10001"), "账号或密码输入错误(Error 10001)", "服务器配置错误(Error 10001)"},
        {"no such app", 200, answer("10002"), "游戏服务器配置出错(Error 10002)", "服务器配置错误(Error 10002)"},
        {"not allowed", 200, answer("10003"), "您未获得游玩资格(Error 10003)", "服务器配置错误(Error 10003)"},
        {"banned", 200, answer("10004"), "登录失败(未知错误)", "游戏进入失败(未知错误)"},
        {"not JSON", 200, "<html>", "登录失败(未知错误)", "游戏进入失败(未知错误)"},
        {"a numeric code", 200, R"({"code": 200, "uid": "", "name": "", "msg": ""})", "登录失败(未知错误)",
         "游戏进入失败(未知错误)"},
        {"not enciphered", 200, R"({"code": "200", "uid": "", "name": "", "msg": ""})", "登录失败(未知错误)",
         "游戏进入失败(未知错误)"},
    };
    for (const auto& c : cases) {
        for (const bool desktop : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (desktop ? " on the desktop" : " on the phone"));
            prefs().setText(PreferenceKeys::GAS_UID, "");
            if (desktop) {
                // A configured desktop email is enough to start the log-in, so this branch presses
                // nothing.
                openWithFakeServer("desk@example.com");
            } else {
                openWithFakeServer();
                mobileLogIn("ann@example.com", "secret1");
            }
            step();
            ASSERT_EQ(fake->started.size(), 1u);
            fake->answer(fake->lastId(), c.status, c.body);
            step();
            EXPECT_EQ(textAt("Canvas/OwnNotice/Text"), desktop ? c.desktopShows : c.mobileShows);
            stepFor(3.0);
            EXPECT_EQ(element("Canvas/OwnNotice").getComponent<platform::CanvasGroup>()->alpha, 0.0f);
            EXPECT_EQ(scenes().activeSceneName(), "Login");
            EXPECT_EQ(prefs().getText(PreferenceKeys::GAS_UID), "???") << "nothing stored";
        }
    }
}

// A welcome stores what was sent, even with empty uid and name; the last account is reused
// and never rewritten.
TEST_F(LoginScene, AWelcomeRemembersTheAccountThatWasSent) {
    openWithFakeServer();
    mobileLogIn("ann@example.com", "secret1");
    // The field no longer matches the request in flight, so the address stored below shows which
    // of the two is kept.
    type("Canvas/OwnServer/Form/Email", "changed@example.com"); // while the answer is on its way
    fake->answer(fake->lastId(), 200, answer("200"));
    step();
    EXPECT_EQ(textAt("Canvas/OwnNotice/Text"), "登录成功，欢迎游玩Corvalis!");
    EXPECT_EQ(prefs().getText(PreferenceKeys::GAS_UID), "");
    EXPECT_EQ(prefs().getText(PreferenceKeys::GAS_EMAIL), "ann@example.com");
    // The password is read back through the credential store, not from the preferences like the
    // address.
    EXPECT_EQ(PlayerRecords().readCredential(PreferenceKeys::GAS_PASSWORD), std::optional<std::string>("secret1"));
    ASSERT_TRUE(stepUntil([this] { return scenes().activeSceneName() == "Home"; }, 5));

    // The first welcome left the uid and name empty, so they are filled in here to give the last
    // account something to show. Its address and password are still those stored above.
    prefs().setText(PreferenceKeys::GAS_UID, "u1");
    prefs().setText(PreferenceKeys::GAS_NAME, "Ann");
    openWithFakeServer();
    click("Canvas/Forms/OwnServer");
    EXPECT_EQ(textAt("Canvas/OwnServer/Form/LastAccount"), "Ann (u1)");
    // A different address in the form must not matter to the last-account button, neither in the
    // request nor in what is stored afterwards.
    type("Canvas/OwnServer/Form/Email", "bob@example.com");
    click("Canvas/OwnServer/Form/LastAccountLogIn");
    // Encoding the single pair gives the same text it has inside the full body, so a plain search
    // finds it.
    const std::string sentEmail = platform::formEncode({{"email", enciphered("ann@example.com")}});
    EXPECT_NE(fake->started.begin()->second.body.find(sentEmail), std::string::npos);
    fake->answer(fake->lastId(), 200, answer("200", "u1", "Ann"));
    step();
    EXPECT_EQ(prefs().getText(PreferenceKeys::GAS_EMAIL), "ann@example.com");
    EXPECT_EQ(PlayerRecords().readCredential(PreferenceKeys::GAS_PASSWORD), std::optional<std::string>("secret1"));
}

} // namespace
