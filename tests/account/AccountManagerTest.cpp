/*
 * Drives the account panel over a fake back-end and checks what it shows, sends and stores.
 * makePanel wires the labels, the input field and the button by hand, and a test that wants a
 * session logs in before calling it. A rename is then seen in two halves: the reply read at once
 * is the local check or the loading text, and the reply read after an answer and a world step is
 * the server's result.
 */
#include "account/AccountManager.h"

#include <gtest/gtest.h>

#include "FakeBackend.h"
#include "ScreenTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

namespace {

using corvalis_test::FakeBackend;

class AccountManagerTest : public corvalis_test::ScreenTest {
protected:
    FakeBackend backend{world};
    platform::Ref<platform::Text> displayName, reply;
    platform::Ref<platform::InputField> input;
    platform::Ref<platform::GameObject> notice;
    platform::Ref<AccountManager> panel;
    int handlersRun = 0;

    void makePanel() {
        // Filled while inactive, as a scene file is, so creation sees the fields.
        auto& root = world.createObject("Account");
        root.setActive(false);
        auto text = [&](const char* name) {
            return &world.createObject(name, &root).addComponent<platform::Text>();
        };
        displayName = text("DisplayName");
        reply = text("UsernameReturn");
        input = &world.createObject("NewName", &root).addComponent<platform::InputField>();
        auto& button = world.createObject("RenameButton", &root).addComponent<platform::Button>();
        // Counts runs of the button's own handlers. No test clicks the button, so a count here can
        // come only from the panel running them itself.
        button.onClick.addListener([this] { ++handlersRun; });
        notice = &world.createObject("NeedsLogIn", &root);
        auto& manager = root.addComponent<AccountManager>();
        manager.displayNameText = displayName.get();
        manager.usernameText = text("Username");
        manager.emailText = text("Email");
        manager.resetPasswordReturn = text("PasswordReturn");
        manager.resetUsernameReturn = reply.get();
        manager.resetUsernameInputField = input.get();
        manager.resetUsernameButton = &button;
        manager.needLogInNotice = notice.get();
        panel = &manager;
        root.setActive(true);
        world.step(corvalis_test::kFrame);
    }

    // Calls the panel directly and reads the label before any world step, so the result is the
    // immediate reply and not the server's.
    std::string rename(const std::string& name) {
        input->setText(name);
        panel->ResetUsername();
        return reply->text;
    }
};

TEST_F(AccountManagerTest, ANewNameIsCheckedForEmptinessThenLengthBeforeItIsSent) {
    backend.logIn();
    makePanel();
    struct Case {
        const char* name;
        const char* reply;
        bool sent;
    };
    // Four UTF-16 units is the shortest name accepted. The three Japanese characters are nine
    // bytes in UTF-8 and still too short, while the two emoji pass although they are only two code
    // points.
    const Case cases[] = {
        {"", "Empty Error!", false},
        {"abc", "New Name Too Short!", false},
        {"日本語", "New Name Too Short!", false}, // three UTF-16 code units
        {"😀a", "New Name Too Short!", false},     // a surrogate pair and one: three
        {"abcd", "Loading...", true},
        {"😀😀", "Loading...", true},
    };
    for (const Case& c : cases) {
        // Logging in has already sent a request, so the count is compared with its value before
        // the rename, not with zero. "abcd" is left unanswered, and the case after it must still
        // go out.
        const std::size_t before = backend.sent();
        EXPECT_EQ(rename(c.name), c.reply) << c.name;
        EXPECT_EQ(backend.sent() > before, c.sent) << c.name;
        if (c.sent) {
            EXPECT_EQ(backend.lastPath(), "/v1/account/display-name");
            EXPECT_EQ(backend.lastBody()["display_name"], c.name);
        }
    }
}

TEST_F(AccountManagerTest, ARenameShowsAndStoresTheServersNameAndRunsTheButtonsHandlers) {
    backend.logIn();
    makePanel();
    rename("Annabel");
    // The answer differs from the typed name, so the checks below can tell the server's name from
    // the player's input.
    backend.answer(200, R"({"display_name":"Annabel L."})");
    world.step(corvalis_test::kFrame);
    EXPECT_EQ(displayName->text, "Annabel L.");
    EXPECT_EQ(reply->text, "Annabel L.") << "not left at Loading...";
    EXPECT_EQ(handlersRun, 1);
    EXPECT_EQ(platform::Preferences::store().getText("AccountDisplayName"), "Annabel L.");
    EXPECT_TRUE(logged("Reset Username Successfully!\nMessage: UpdateDisplayNameResult"));

    rename("Someone");
    backend.fail();
    world.step(corvalis_test::kFrame);
    EXPECT_EQ(reply->text, "Unknown Error!");
    EXPECT_EQ(platform::Preferences::store().getText("AccountDisplayName"), "Annabel L.")
        << "nothing stored on failure";
    EXPECT_TRUE(logged("Reset Username Error!\nMessage: error 1123 ServiceUnavailable"));
}

TEST_F(AccountManagerTest, WithNoStoredAddressTheRecoveryMailIsStillAskedForAndItsFailureShown) {
    backend.logIn();
    makePanel();
    auto* passwordReply = world.findObject("PasswordReturn")->getComponent<platform::Text>();
    panel->ResetPassword();
    EXPECT_EQ(passwordReply->text, "Loading...");
    EXPECT_EQ(backend.lastPath(), "/v1/account/recovery-email");
    EXPECT_EQ(backend.lastBody()["email"], "");
    // The empty address is not caught locally; the refusal comes from the server. The panel shows
    // its general text, and the code and name appear only in the log.
    backend.answer(400, R"({"error":{"code":1005,"name":"InvalidEmailAddress","message":"no address"}})");
    world.step(corvalis_test::kFrame);
    EXPECT_EQ(passwordReply->text, "Unknown Error!");
    EXPECT_TRUE(logged("Reset Password Error!\nMassage: error 1005 InvalidEmailAddress"));
}

TEST_F(AccountManagerTest, OfflineThePanelSaysItNeedsALogInAndSendsNothing) {
    // Stored before the panel is made, so the name shown below comes from the preferences and
    // needs no session.
    platform::Preferences::store().setText("AccountDisplayName", "Ann");
    makePanel();
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_EQ(displayName->text, "Ann");
    rename("Annabel");
    panel->ResetPassword();
    EXPECT_EQ(backend.sent(), 0u);
}

} // namespace
