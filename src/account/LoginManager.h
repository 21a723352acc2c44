#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/LoadingPage.h"
#include "platform/backend/BackendResults.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Routine.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

// One message of the log-in screen, in every display language.
struct ErrorInfo {
    // By language id.
    std::vector<std::string> InfoTexts = std::vector<std::string>(5);

    static void describe(platform::Describer<ErrorInfo>& d);
};

// The back-end log-in screen: registration, log-in (optionally remembered on this device)
// and the recovery e-mail, against the world's back-end client. Every outcome is told
// through the message box; a success leaves for "Home" through the loading page. Each
// request carries its own credentials, so what is remembered is what logged in, however
// presses overlap; answers that come after the screen is gone are dropped, but the follow-up
// calls of a log-in (user name, display name) run on without it.
class LoginManager : public platform::Component {
public:
    // The message ids: the index into errorInfos.
    enum Message : int {
        BackendFailure = 0,
        ServiceUnavailable = 1,
        PasswordTooShort = 2,
        AccountBanned = 3,
        AccountNotFound = 4,
        WrongLogin = 5,
        RefusedRegistration = 6,
        EmptyField = 7,
        EmailTaken = 8,
        BadEmail = 9,
        BadUserName = 10,
        RecoveryMailSent = 11,
        UserNameTaken = 12,
    };

    std::string UID; // of the current log-in
    platform::Ref<platform::Text> UID_Text;
    platform::Ref<platform::GameObject> waitText;
    platform::Ref<platform::InputField> emailInputLogin;
    platform::Ref<platform::InputField> passwordInputLogin;
    platform::Ref<platform::InputField> emailInputRegister;
    platform::Ref<platform::InputField> passwordInputRegister;
    platform::Ref<platform::InputField> userNameInputRegister;
    platform::Ref<platform::Toggle> saveLoginToggle;
    platform::Ref<platform::CanvasGroup> errorInfoBox;
    platform::Ref<platform::Text> errorInfoText;
    platform::Ref<Tessaro::interfaces::LoadingPage> loadingPage;
    // Kept across scenes; coming back to the log-in keeps the one already kept.
    platform::Ref<platform::GameObject> UID_Shower;
    // Ids 0..12, five languages each.
    std::vector<ErrorInfo> errorInfos;

    // Asks for 120 frames per second, keeps UID_Shower, fills the log-in form from the
    // remembered e-mail and password.
    void onCreate() override;

    static bool IsEmail(std::string_view input);

    void Register();
    void Login();
    void ResetPassword();

    // What a press of Register or Login would tell before sending; nothing when it may be sent.
    static std::optional<Message> RegisterProblem(std::string_view email, std::string_view password,
                                                  std::string_view userName);
    static std::optional<Message> LoginProblem(std::string_view email, std::string_view password);
    // The message of a back-end failure code, by call.
    static Message RegisterFailureMessage(int code);
    static Message LoginFailureMessage(int code);
    static Message ResetFailureMessage(int code);

    // The credentials a log-in was sent with.
    struct Credentials {
        std::string email, password;
    };
    // When ISON, remembers USED (the e-mail in the preferences, the password in the credential
    // store); otherwise leaves an earlier remembered log-in as it is.
    static void SaveLogin(bool isOn, const Credentials& used);

    platform::Routine ShowErrorInfo(int errorID);
    platform::Routine LoadingScene();

    void OnRegisterSuccess(const platform::RegisterResult& result, const std::string& userName);
    void OnRegisterError(const platform::BackendError& error);
    void OnLoginSuccess(const platform::LoginResult& result, const Credentials& used);
    void OnLoginError(const platform::BackendError& error);
    void OnResetPasswordSuccess(const platform::DoneResult& result);
    void OnResetPasswordError(const platform::BackendError& error);

    static void describe(platform::Describer<LoginManager>& d);

private:
    void keepOneUidShower();
    void tell(Message message);
    void setWaiting(bool waiting);
    void showUid(const std::string& uid);
    // Remembers CALL until it ends; the screen's going cancels it.
    void hold(platform::HttpCall call);

    std::vector<platform::HttpCall> calls_;
};
