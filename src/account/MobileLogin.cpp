/*
 * Supplies the phone's part of the log-in: Login gathers an e-mail and a password from the form or
 * from the player records and hands them to the base's send, which comes back through resultText
 * for wording and through onWelcome once the server accepts. The records link one visit to the
 * next, since onWelcome writes what onCreate shows and what Login(true) reads.
 */
#include "account/MobileLogin.h"

#include "main/PlayerRecords.h"
#include "platform/core/Registration.h"

namespace {

const platform::RegisterComponent<MobileLogin> registration{"MobileLogin"};

using Tessaro::main::PreferenceKeys;

} // namespace

void MobileLogin::describe(platform::Describer<MobileLogin>& d) {
    d.base<OwnLoginScreen>()
        .field("LastLoginText", &MobileLogin::LastLoginText)
        .field("email_input", &MobileLogin::email_input)
        .field("password_input", &MobileLogin::password_input)
        .method("Login", &MobileLogin::Login)
        .method("OnValueChanged", &MobileLogin::OnValueChanged)
        .method("OnEndEdit", &MobileLogin::OnEndEdit);
}

void MobileLogin::onCreate() {
    Tessaro::main::PlayerRecords records;
    auto& store = records.store();
    std::string shown;
    if (store.getText(PreferenceKeys::GAS_UID).empty()) {
        shown = "Unknown";
        store.setText(PreferenceKeys::GAS_UID, "???");
        store.setText(PreferenceKeys::GAS_NAME, "Unknown");
    } else {
        shown = store.getText(PreferenceKeys::GAS_NAME) + " (" + store.getText(PreferenceKeys::GAS_UID) + ")";
    }
    if (platform::Text* text = LastLoginText.get()) {
        text->text = shown;
    }
}

void MobileLogin::Login(bool useLastLogin) {
    Attempt attempt;
    attempt.useLast = useLastLogin;
    if (useLastLogin) {
        Tessaro::main::PlayerRecords records;
        attempt.email = records.store().getText(PreferenceKeys::GAS_EMAIL);
        // A missing credential becomes an empty password and the attempt is still sent, so the
        // player gets the server's answer rather than silence.
        attempt.password = records.readCredential(PreferenceKeys::GAS_PASSWORD).value_or("");
    } else {
        attempt.email = email_input ? email_input->text() : "";
        attempt.password = password_input ? password_input->text() : "";
    }
    send(std::move(attempt));
}

void MobileLogin::OnValueChanged() { maskPassword(); }

void MobileLogin::OnEndEdit() { maskPassword(); }

void MobileLogin::maskPassword() {
    if (platform::InputField* field = password_input.get()) {
        field->contentType = platform::InputContentType::Password;
    }
}

OwnLoginScreen::ResultText MobileLogin::resultText(Outcome outcome) const {
    switch (outcome) {
    case Outcome::RequestFailed:
        return {"无法连接至服务器", "无法连接至服务器"};
    // The log line is empty because the base writes its own on success, with uid and name, and
    // takes only the shown text from here.
    case Outcome::Welcome:
        return {"", "登录成功，欢迎游玩Corvalis!"};
    case Outcome::WrongAccount:
        return {"账号或密码输入错误(Error 10001)", "账号或密码输入错误(Error 10001)"};
    case Outcome::NotConfigured:
        return {"程序配置错误(Error 10002)", "游戏服务器配置出错(Error 10002)"};
    case Outcome::NotAllowed:
        return {"该账号不在测试人员名单内(Error 10003)", "您未获得游玩资格(Error 10003)"};
    case Outcome::Other:
        break;
    }
    return {"登录失败(未知错误)", "登录失败(未知错误)"};
}

void MobileLogin::onWelcome(const Answer& answer, const Attempt& attempt) {
    Tessaro::main::PlayerRecords records;
    records.store().setText(PreferenceKeys::GAS_UID, answer.uid);
    records.store().setText(PreferenceKeys::GAS_NAME, answer.name);
    // A reused account came out of these same records, so only its uid and name are refreshed;
    // typed credentials replace the remembered pair.
    if (!attempt.useLast) {
        records.store().setText(PreferenceKeys::GAS_EMAIL, attempt.email);
        records.writeCredential(PreferenceKeys::GAS_PASSWORD, attempt.password);
    }
}
