/*
 * Handles logging in, registering and asking for a recovery e-mail from one screen. Each action
 * reads its fields, checks them locally, shows the waiting text and sends a call whose handle goes
 * to hold. The callbacks hide the waiting text first; failures, refused input and the recovery
 * mail's success then go through tell to a message box that fades in and out. A successful log-in
 * or registration shows the player id and starts LoadingScene, which leads to "Home". Before that,
 * a log-in stores the account data that later screens read.
 */
#include "account/LoginManager.h"

#include "main/PlayerRecords.h"
#include "menu/DisplayLanguage.h"
#include "platform/backend/BackendSystem.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiTweens.h"
#include "platform/validation/TextRules.h"

namespace {

const platform::RegisterComponent<LoginManager> registration{"LoginManager"};

using platform::BackendError;
using Tessaro::main::PreferenceKeys;

constexpr int kFrameRate = 120;
constexpr float kFadeSeconds = 0.6f;
// Counted from the start of the fade-in, so the box stands at full strength for about 2 s of it.
// With the fade-out, a message takes 3.2 s in all.
constexpr double kShowSeconds = 2.6;
constexpr double kLeaveSeconds = 0.5;
// The longest password still refused: 5 characters fail, 6 pass.
constexpr std::size_t kMaxShortPassword = 5;
// Both ends are allowed.
constexpr std::size_t kMinUserName = 3, kMaxUserName = 20;

// Characters as the text fields count them (UTF-16 code units).
std::size_t length(std::string_view text) {
    // Text that cannot be measured in code units counts by its bytes instead, so it still gets a
    // length for the limits.
    return platform::validation::utf16Length(text).value_or(text.size());
}

// The user name of the account, then the display name from it when none was set yet. Runs
// on after the log-in screen is gone: it needs only the world's back-end client.
void fetchUserName(platform::World& world) {
    // Both calls below are detached, so no handle on the screen can cancel them, and their
    // callbacks hold the world rather than the component. The world must therefore outlive them.
    auto& backend = world.system<platform::BackendSystem>().client();
    backend
        .accountInfo(
            [&world](const platform::AccountInfo& info) {
                Tessaro::main::PlayerRecords records;
                // An account without a user name stores an empty text, replacing the name of an
                // earlier log-in.
                records.store().setText(PreferenceKeys::AccountUsername, info.username.value_or(""));
                // A display name already in the store ends the chain, so the user name does not
                // replace it.
                if (!records.store().getText(PreferenceKeys::AccountDisplayName).empty()) {
                    return;
                }
                world.system<platform::BackendSystem>()
                    .client()
                    .updateDisplayName(
                        info.username.value_or(""),
                        [](const platform::DisplayNameResult&) {
                            // Opened anew because the outer callback and its records are gone when
                            // this reply arrives.
                            Tessaro::main::PlayerRecords records;
                            records.store().setText(PreferenceKeys::AccountDisplayName,
                                                    records.store().getText(PreferenceKeys::AccountUsername));
                        },
                        [](const BackendError& error) {
                            platform::Log::write("Update User Title Display Name Error!\nMessage: " + error.text());
                        })
                    .detach();
            },
            [](const BackendError& error) {
                platform::Log::write("Get Account Username Error!\nMessage: " + error.text());
            })
        .detach();
}

} // namespace

// One message in its several languages; ShowErrorInfo picks the entry to show.
void ErrorInfo::describe(platform::Describer<ErrorInfo>& d) {
    d.field("InfoTexts", &ErrorInfo::InfoTexts);
}

void LoginManager::describe(platform::Describer<LoginManager>& d) {
    d.field("UID_Text", &LoginManager::UID_Text)
        .field("waitText", &LoginManager::waitText)
        .field("emailInputLogin", &LoginManager::emailInputLogin)
        .field("passwordInputLogin", &LoginManager::passwordInputLogin)
        .field("emailInputRegister", &LoginManager::emailInputRegister)
        .field("passwordInputRegister", &LoginManager::passwordInputRegister)
        .field("userNameInputRegister", &LoginManager::userNameInputRegister)
        .field("saveLoginToggle", &LoginManager::saveLoginToggle)
        .field("errorInfoBox", &LoginManager::errorInfoBox)
        .field("errorInfoText", &LoginManager::errorInfoText)
        .field("loadingPage", &LoginManager::loadingPage)
        .field("UID_Shower", &LoginManager::UID_Shower)
        .field("errorInfos", &LoginManager::errorInfos)
        .method("Register", &LoginManager::Register)
        .method("Login", &LoginManager::Login)
        .method("ResetPassword", &LoginManager::ResetPassword);
}

// Offers the log-in saved last time. A password that cannot be read back leaves its field empty,
// and the player types it again.
void LoginManager::onCreate() {
    world().system<platform::Application>().requestFrameRate(kFrameRate);
    // May point UID_Text at another object, so it has to come before any showUid.
    keepOneUidShower();
    Tessaro::main::PlayerRecords records;
    if (platform::InputField* email = emailInputLogin.get()) {
        email->setText(records.store().getText(PreferenceKeys::LastLoginEmail));
    }
    if (platform::InputField* password = passwordInputLogin.get()) {
        password->setText(records.readCredential(PreferenceKeys::LastLoginPassword).value_or(""));
    }
}

// The one kept from an earlier visit holds the current log-in's id; this scene's copy goes.
void LoginManager::keepOneUidShower() {
    platform::GameObject* shower = UID_Shower.get();
    if (!shower) {
        return;
    }
    for (platform::GameObject* root : world().rootObjects()) {
        // The kept object is recognised by its name among the root objects, so renaming it in one
        // scene would leave two of them. One already marked for destruction does not count, since
        // it will not last.
        if (root != shower && root->keptAcrossScenes() && root->name() == shower->name() && !root->destroyRequested()) {
            world().destroy(*shower);
            UID_Shower = root;
            // The former text belongs to the copy being destroyed, so the label has to be found
            // again inside the object that stays.
            UID_Text = root->getComponentInChildren<platform::Text>(true);
            return;
        }
    }
    // Reached when no kept object was found, as on the first visit: this scene's copy becomes the
    // one that later visits find.
    world().keepAcrossScenes(*shower);
}

bool LoginManager::IsEmail(std::string_view input) { return platform::validation::isValidEmail(input); }

// Returns the first problem found, so the order of the checks decides the message: password
// "12345" with user name "ab" reports the password. No value means that the registration can be
// sent.
std::optional<LoginManager::Message> LoginManager::RegisterProblem(std::string_view email, std::string_view password,
                                                                   std::string_view userName) {
    if (password.empty() || email.empty() || userName.empty()) {
        return EmptyField;
    }
    if (length(password) <= kMaxShortPassword) {
        return PasswordTooShort;
    }
    // Names of 3 and of 20 characters pass; 2 and 21 are refused.
    if (const std::size_t name = length(userName); name < kMinUserName || name > kMaxUserName) {
        return BadUserName;
    }
    if (!IsEmail(email)) {
        return BadEmail;
    }
    return std::nullopt;
}

// The same order as for a registration, without the user name. A short password is turned down
// here without a call.
std::optional<LoginManager::Message> LoginManager::LoginProblem(std::string_view email, std::string_view password) {
    if (password.empty() || email.empty()) {
        return EmptyField;
    }
    if (length(password) <= kMaxShortPassword) {
        return PasswordTooShort;
    }
    if (!IsEmail(email)) {
        return BadEmail;
    }
    return std::nullopt;
}

// The three failure mappings stay separate because one code can need different messages:
// kInvalidEmailOrPassword is a refused registration here and a wrong log-in in
// LoginFailureMessage. Codes not listed become BackendFailure.
LoginManager::Message LoginManager::RegisterFailureMessage(int code) {
    switch (code) {
    case BackendError::kEmailAddressNotAvailable: return EmailTaken;
    case BackendError::kUsernameNotAvailable: return UserNameTaken;
    case BackendError::kServiceUnavailable: return ServiceUnavailable;
    case BackendError::kInvalidEmailOrPassword: return RefusedRegistration;
    default: return BackendFailure;
    }
}

LoginManager::Message LoginManager::LoginFailureMessage(int code) {
    switch (code) {
    case BackendError::kAccountNotFound: return AccountNotFound;
    case BackendError::kAccountBanned: return AccountBanned;
    case BackendError::kServiceUnavailable: return ServiceUnavailable;
    case BackendError::kInvalidEmailOrPassword: return WrongLogin;
    default: return BackendFailure;
    }
}

// Has no case for a wrong password, since the request sends just an address. An address refused by
// the back-end gives the same message as one refused by IsEmail.
LoginManager::Message LoginManager::ResetFailureMessage(int code) {
    switch (code) {
    case BackendError::kAccountNotFound: return AccountNotFound;
    case BackendError::kAccountBanned: return AccountBanned;
    case BackendError::kInvalidEmailAddress: return BadEmail;
    case BackendError::kServiceUnavailable: return ServiceUnavailable;
    default: return BackendFailure;
    }
}

void LoginManager::Register() {
    // A missing input field reads as empty, which RegisterProblem reports as EmptyField.
    const std::string email = emailInputRegister ? emailInputRegister->text() : "";
    const std::string password = passwordInputRegister ? passwordInputRegister->text() : "";
    const std::string userName = userNameInputRegister ? userNameInputRegister->text() : "";
    if (const auto problem = RegisterProblem(email, password, userName)) {
        tell(*problem);
        return;
    }
    // Set after the checks, so refused input does not show the waiting text. From here on both
    // callbacks have to clear it.
    setWaiting(true);
    // The name is captured by value because the reply arrives after this function has returned.
    hold(world().system<platform::BackendSystem>().client().registerPlayer(
        {email, password, userName, userName, true},
        [this, userName](const platform::RegisterResult& result) { OnRegisterSuccess(result, userName); },
        [this](const BackendError& error) { OnRegisterError(error); }));
}

void LoginManager::Login() {
    // Travels with the call as a copy, so what is stored on success is what was sent, even if the
    // player edits the fields meanwhile.
    Credentials used{emailInputLogin ? emailInputLogin->text() : "",
                     passwordInputLogin ? passwordInputLogin->text() : ""};
    if (const auto problem = LoginProblem(used.email, used.password)) {
        tell(*problem);
        return;
    }
    setWaiting(true);
    auto& backend = world().system<platform::BackendSystem>().client();
    hold(backend.loginWithEmail(
        used.email, used.password,
        [this, used](const platform::LoginResult& result) { OnLoginSuccess(result, used); },
        [this](const BackendError& error) { OnLoginError(error); }));
}

void LoginManager::ResetPassword() {
    // Uses the log-in form's address; the password field plays no part.
    const std::string email = emailInputLogin ? emailInputLogin->text() : "";
    if (!IsEmail(email)) {
        tell(BadEmail);
        return;
    }
    setWaiting(true);
    hold(world().system<platform::BackendSystem>().client().sendRecoveryEmail(
        email, [this](const platform::DoneResult& result) { OnResetPasswordSuccess(result); },
        [this](const BackendError& error) { OnResetPasswordError(error); }));
}

// With the toggle off nothing is written, and a pair saved earlier stays. The password goes
// through writeCredential and has to be read back with readCredential, as onCreate does, not as
// plain text from the store.
void LoginManager::SaveLogin(bool isOn, const Credentials& used) {
    if (!isOn) {
        return;
    }
    Tessaro::main::PlayerRecords records;
    records.store().setText(PreferenceKeys::LastLoginEmail, used.email);
    records.writeCredential(PreferenceKeys::LastLoginPassword, used.password);
}

void LoginManager::OnRegisterSuccess(const platform::RegisterResult& result, const std::string& userName) {
    setWaiting(false);
    showUid(result.playerId);
    // Stored from the name that was sent, so no further request is needed for it.
    Tessaro::main::PlayerRecords().store().setText(PreferenceKeys::AccountDisplayName, userName);
    platform::Log::write(std::string("Register Successfully!\nMassage: ") + platform::RegisterResult::kKind);
    startRoutine(LoadingScene());
}

void LoginManager::OnRegisterError(const BackendError& error) {
    setWaiting(false);
    platform::Log::write("Register Error!\nMassage: " + error.text());
    tell(RegisterFailureMessage(error.code));
}

void LoginManager::OnLoginSuccess(const platform::LoginResult& result, const Credentials& used) {
    // Written before the scene changes, because the account panel reads these values when it is
    // created.
    Tessaro::main::PlayerRecords records;
    records.store().setText(PreferenceKeys::AccountUID, result.playerId);
    records.store().setText(PreferenceKeys::AccountEmail, used.email);
    setWaiting(false);
    // A missing toggle counts as off.
    SaveLogin(saveLoginToggle && saveLoginToggle->isOn(), used);
    platform::Log::write(std::string("Login Successfully!\nMassage: ") + platform::LoginResult::kKind +
                         "\nPlayer id: " + result.playerId);
    showUid(result.playerId);
    // Not waited for: the scene may change before the names arrive.
    fetchUserName(world());
    startRoutine(LoadingScene());
}

void LoginManager::OnLoginError(const BackendError& error) {
    setWaiting(false);
    platform::Log::write("Login Error!\nMassage: " + error.text());
    tell(LoginFailureMessage(error.code));
}

void LoginManager::OnResetPasswordSuccess(const platform::DoneResult& /*result*/) {
    setWaiting(false);
    platform::Log::write(std::string("Reset Password Successfully!\nMassage: ") + platform::DoneResult::kKind);
    // The box that shows errors also carries this success.
    tell(RecoveryMailSent);
}

void LoginManager::OnResetPasswordError(const BackendError& error) {
    setWaiting(false);
    platform::Log::write("Reset Password Error!\nMassage: " + error.text());
    tell(ResetFailureMessage(error.code));
}

platform::Routine LoginManager::ShowErrorInfo(int errorID) {
    // Without a box the routine ends at once and the message is not shown.
    platform::CanvasGroup* box = errorInfoBox.get();
    if (!box) {
        co_return;
    }
    // The id is an index into errorInfos. One outside the list leaves the former text in the box
    // instead of reading past the end.
    if (platform::Text* text = errorInfoText.get();
        text && errorID >= 0 && static_cast<std::size_t>(errorID) < errorInfos.size()) {
        text->text = DisplayLanguage::entry(errorInfos[static_cast<std::size_t>(errorID)].InfoTexts);
    }
    // The box may be destroyed during the waits below. The raw pointer would not show that, so
    // after each wait the reference is tested before use.
    const platform::Ref<platform::CanvasGroup> group(box);
    auto& tweens = world().system<platform::TweenSystem>();
    box->gameObject().setActive(true);
    tweens.play(platform::tweenGroupAlpha(*box, 1.0f, kFadeSeconds));
    co_await platform::WaitSeconds{kShowSeconds};
    if (group) {
        tweens.play(platform::tweenGroupAlpha(*group, 0.0f, kFadeSeconds));
    }
    // Lets the fade-out finish; deactivating the box earlier would cut it off.
    co_await platform::WaitSeconds{kFadeSeconds};
    if (group) {
        group->gameObject().setActive(false);
    }
    co_await platform::WaitFrame{};
}

// The common end of a log-in and a registration. The page is looked up after the pause, so one
// that has gone meanwhile is skipped; without a page the screen stays as it is.
platform::Routine LoginManager::LoadingScene() {
    co_await platform::WaitSeconds{kLeaveSeconds};
    if (Tessaro::interfaces::LoadingPage* page = loadingPage.get()) {
        page->gameObject().setActive(true);
        page->StartLoading("Home");
    }
}

// The message's number becomes the index into errorInfos, so the list in the level data has to
// keep the order of the Message values.
void LoginManager::tell(Message message) { startRoutine(ShowErrorInfo(message)); }

void LoginManager::setWaiting(bool waiting) {
    if (platform::GameObject* wait = waitText.get()) {
        wait->setActive(waiting);
    }
}

// The id is kept even when there is no label. The label may sit in the object kept across scenes,
// where the text outlives this screen.
void LoginManager::showUid(const std::string& uid) {
    UID = uid;
    if (platform::Text* text = UID_Text.get()) {
        text->text = "UID: " + uid;
    }
}

// Clears out answered calls before adding the new one. Pending ones stay held, so starting one
// action does not drop another still waiting for its reply.
void LoginManager::hold(platform::HttpCall call) {
    std::erase_if(calls_, [](const platform::HttpCall& held) { return !held.pending(); });
    calls_.push_back(std::move(call));
}
