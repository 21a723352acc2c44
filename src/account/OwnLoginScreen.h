#pragma once

#include <string>
#include <vector>

#include "interfaces/LoadingPage.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Routine.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

// What the two own-server log-in screens share: the enciphered request to the server's
// /login/encrypted/ endpoint, the reading of its answer, and the notice box. The endpoint,
// appid, token and IV are the client configuration's. Each request carries its own
// credentials, so an answer is handled with exactly what was sent, however presses overlap.
class OwnLoginScreen : public platform::Component {
public:
    platform::Ref<platform::Text> ErrorText;
    platform::Ref<platform::CanvasGroup> ErrorInfo;
    platform::Ref<Tessaro::interfaces::LoadingPage> loadingPage;

    // "Connecting": the notice fades in.
    platform::Routine ShowErrorInfo();
    // Two seconds on, the notice fades out.
    platform::Routine HideErrorInfo();
    // Half a second on, leaves for "Home" through the loading page.
    platform::Routine LoginSuccessfully();

    static void describe(platform::Describer<OwnLoginScreen>& d);

protected:
    // How a request ended, as the result table tells them apart.
    enum class Outcome { RequestFailed, Welcome, WrongAccount, NotConfigured, NotAllowed, Other };
    // The line for the log and the text shown, of one outcome.
    struct ResultText {
        const char* logged;
        const char* shown;
    };
    struct Attempt {
        std::string email, password;
        bool useLast = false;
    };
    struct Answer {
        std::string code, uid, name, msg;
    };

    // Sends ATTEMPT; its answer comes to onWelcome (after the shared handling) or is told
    // through the notice.
    void send(Attempt attempt);

    virtual ResultText resultText(Outcome outcome) const = 0;
    // The server let ATTEMPT in.
    virtual void onWelcome(const Answer& answer, const Attempt& attempt) = 0;

private:
    void SendPost(std::string url, const platform::HttpRequest::Fields& form, Attempt attempt);
    void onResponse(const platform::HttpResponse& response, const Attempt& attempt);
    void tell(Outcome outcome);

    // Dropped with the screen, so no answer reaches a screen that is gone.
    std::vector<platform::HttpCall> calls_;
};
