/*
 * Logs in with the configured desktop account: the e-mail comes from the client configuration, the
 * password from the credential store, and both go to the base's send. onStart makes the first
 * attempt by itself, and Login can also be called by name through the description.
 */
#include "account/WindowsLogin.h"

#include "main/PlayerRecords.h"
#include "platform/backend/ClientConfig.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"

namespace {

const platform::RegisterComponent<WindowsLogin> registration{"WindowsLogin"};

} // namespace

void WindowsLogin::describe(platform::Describer<WindowsLogin>& d) {
    d.base<OwnLoginScreen>().method("Login", &WindowsLogin::Login);
}

void WindowsLogin::onStart() {
    // Without a configured e-mail nothing is sent and no notice appears when the screen starts.
    if (!world().system<platform::ClientConfigSystem>().config().desktopEmail.empty()) {
        Login();
    }
}

void WindowsLogin::Login() {
    Attempt attempt;
    attempt.email = world().system<platform::ClientConfigSystem>().config().desktopEmail;
    auto password = Tessaro::main::PlayerRecords().readCredential(platform::ClientConfig::ownLoginPasswordKey);
    if (!password) {
        // Sent all the same: the server's refusal tells the player the set-up is wrong.
        platform::Log::write(std::string("own-server log-in: no password in the credential store under ") +
                             platform::ClientConfig::ownLoginPasswordKey);
    }
    attempt.password = password.value_or("");
    send(std::move(attempt));
}

OwnLoginScreen::ResultText WindowsLogin::resultText(Outcome outcome) const {
    switch (outcome) {
    case Outcome::RequestFailed:
        return {"无法连接到服务器", "无法连接到服务器，请检查网络"};
    case Outcome::Welcome:
        return {"", "欢迎游玩Corvalis!"};
    // From here on the log keeps the specific cause, while the shown text differs only in its
    // error number.
    case Outcome::WrongAccount:
        return {"账号或密码输入错误(Error 10001)", "服务器配置错误(Error 10001)"};
    case Outcome::NotConfigured:
        return {"程序配置错误(Error 10002)", "服务器配置错误(Error 10002)"};
    case Outcome::NotAllowed:
        return {"该账号不在测试人员名单内(Error 10003)", "服务器配置错误(Error 10003)"};
    // Leaves the switch for the general text below, which also covers a server code the base does
    // not know.
    case Outcome::Other:
        break;
    }
    return {"登录失败(未知错误)", "游戏进入失败(未知错误)"};
}
