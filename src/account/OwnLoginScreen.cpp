/*
 * Carries one log-in attempt from credentials to outcome. send enciphers and posts it, onResponse
 * deciphers and sorts the answer, and the attempt ends either in onWelcome and the move to "Home"
 * or in tell, which shows the failure and lets the notice fade. Derived screens supply the wording
 * and the record keeping. Token and IV are read from the client configuration both when sending
 * and when answering, and the two must match for an answer to be readable.
 */
#include "account/OwnLoginScreen.h"

#include <array>
#include <optional>

#include "account/PHPServerEncryption.h"
#include "platform/backend/ClientConfig.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/http/HttpSystem.h"
#include "platform/http/JsonTextMembers.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiTweens.h"

namespace {

constexpr float kFadeSeconds = 0.5f;
constexpr double kNoticeSeconds = 2.0;
constexpr double kLeaveSeconds = 0.5;
constexpr const char* kConnecting = "正在连接服务器，请稍等";

// The four members, each deciphered; nothing when any is missing, no text, or unreadable.
std::optional<std::array<std::string, 4>> readAnswer(const std::string& body, std::string_view token,
                                                     std::string_view iv) {
    // The order fixes the indexes: onResponse unpacks 0 as code, 1 as uid, 2 as name and 3 as msg,
    // so both places must change together.
    static constexpr const char* kNames[] = {"code", "uid", "name", "msg"};
    const auto texts = platform::readJsonTextMembers(body, kNames);
    if (!texts) {
        return std::nullopt;
    }
    std::array<std::string, 4> members;
    for (std::size_t i = 0; i < members.size(); ++i) {
        auto plain = PHPServerEncryption::PHPDecrypt((*texts)[i], token, iv);
        // One unreadable member rejects the whole answer. An empty one does not: it deciphers to
        // an empty string, so a blank msg still passes.
        if (!plain) {
            return std::nullopt;
        }
        members[i] = std::move(*plain);
    }
    return members;
}

} // namespace

void OwnLoginScreen::describe(platform::Describer<OwnLoginScreen>& d) {
    d.field("ErrorText", &OwnLoginScreen::ErrorText)
        .field("ErrorInfo", &OwnLoginScreen::ErrorInfo)
        .field("loadingPage", &OwnLoginScreen::loadingPage);
}

void OwnLoginScreen::send(Attempt attempt) {
    const platform::ClientConfig& config = world().system<platform::ClientConfigSystem>().config();
    const auto iv = PHPServerEncryption::IvFromHex(config.ownLoginIvHex);
    // tell only swaps the text and schedules the fade-out, so the box has to be brought up here
    // even when the IV turns out to be unusable.
    startRoutine(ShowErrorInfo());
    if (!iv) {
        platform::Log::write("own-server log-in: the client configuration's ownLoginIvHex is not 32 hex digits");
        tell(Outcome::RequestFailed);
        return;
    }
    const std::string& token = config.apptoken;
    const platform::HttpRequest::Fields form{
        {"appid", PHPServerEncryption::PHPEncrypt(config.appid, token, *iv)},
        {"apptoken", token},
        {"email", PHPServerEncryption::PHPEncrypt(attempt.email, token, *iv)},
        {"password", PHPServerEncryption::PHPEncrypt(attempt.password, token, *iv)},
    };
    // The form already holds its enciphered copies, so the plain attempt can be moved along to
    // wait for the answer.
    SendPost(config.ownLoginUrl(), form, std::move(attempt));
}

void OwnLoginScreen::SendPost(std::string url, const platform::HttpRequest::Fields& form, Attempt attempt) {
    // Ended calls are cleared at the next send, while pending ones stay. Two quick presses
    // therefore leave two calls, each answered with its own attempt.
    std::erase_if(calls_, [](const platform::HttpCall& call) { return !call.pending(); });
    calls_.push_back(world().system<platform::HttpSystem>().client().send(
        platform::HttpRequest::postForm(std::move(url), form),
        [this, attempt = std::move(attempt)](const platform::HttpResponse& response) { onResponse(response, attempt); }));
}

void OwnLoginScreen::onResponse(const platform::HttpResponse& response, const Attempt& attempt) {
    if (!response.ok()) {
        // Without a transport failure the server did reply, so its status is logged, for example
        // "HTTP 500"; otherwise the client's error text is.
        platform::Log::write("own-server log-in: no answer (" +
                             (response.failure == platform::HttpFailure::None ? "HTTP " + std::to_string(response.status)
                                                                              : response.error) +
                             ")");
        tell(Outcome::RequestFailed);
        return;
    }
    const platform::ClientConfig& config = world().system<platform::ClientConfigSystem>().config();
    const auto iv = PHPServerEncryption::IvFromHex(config.ownLoginIvHex);
    // An unusable IV gives no members either, so it ends in the same branch as an unreadable body.
    const auto members = iv ? readAnswer(response.body, config.apptoken, *iv) : std::nullopt;
    if (!members) {
        // The connecting notice must not stay up for ever: an answer we cannot read is a
        // failure of its own kind.
        platform::Log::write("own-server log-in: the answer could not be read");
        tell(Outcome::Other);
        return;
    }
    const Answer answer{(*members)[0], (*members)[1], (*members)[2], (*members)[3]};
    if (answer.code == "200") {
        platform::Log::write("Login Successful(200) uid: " + answer.uid + " name: " + answer.name +
                             " msg: " + answer.msg);
        // Set directly and not through tell, which would also start the fade-out and log a second
        // line.
        if (platform::Text* text = ErrorText.get()) {
            text->text = resultText(Outcome::Welcome).shown;
        }
        // The account is recorded before the routine that leaves for "Home" is started.
        onWelcome(answer, attempt);
        startRoutine(LoginSuccessfully());
        return;
    }
    platform::Log::write("own-server log-in: refused, msg: " + answer.msg);
    // The codes are compared as text, and one outside the table, such as "10004", falls to Other.
    tell(answer.code == "10001"   ? Outcome::WrongAccount
         : answer.code == "10002" ? Outcome::NotConfigured
         : answer.code == "10003" ? Outcome::NotAllowed
                                  : Outcome::Other);
}

void OwnLoginScreen::tell(Outcome outcome) {
    const ResultText text = resultText(outcome);
    platform::Log::write(text.logged);
    if (platform::Text* shown = ErrorText.get()) {
        shown->text = text.shown;
    }
    startRoutine(HideErrorInfo());
}

platform::Routine OwnLoginScreen::ShowErrorInfo() {
    if (platform::Text* text = ErrorText.get()) {
        text->text = kConnecting;
    }
    if (platform::CanvasGroup* box = ErrorInfo.get()) {
        world().system<platform::TweenSystem>().play(platform::tweenGroupAlpha(*box, 1.0f, kFadeSeconds));
    }
    // This await is what makes the function a coroutine; without it the body would have to return
    // a Routine itself.
    co_await platform::WaitFrame{};
}

platform::Routine OwnLoginScreen::HideErrorInfo() {
    co_await platform::WaitSeconds{kNoticeSeconds};
    // Looked up after the wait, not before, because the box may have changed or gone in those two
    // seconds.
    if (platform::CanvasGroup* box = ErrorInfo.get()) {
        world().system<platform::TweenSystem>().play(platform::tweenGroupAlpha(*box, 0.0f, kFadeSeconds));
    }
    co_await platform::WaitFrame{};
}

platform::Routine OwnLoginScreen::LoginSuccessfully() {
    co_await platform::WaitSeconds{kLeaveSeconds};
    // With no loading page assigned, the log-in stays recorded but the screen does not change.
    if (Tessaro::interfaces::LoadingPage* page = loadingPage.get()) {
        page->gameObject().setActive(true);
        page->StartLoading("Home");
    }
}
