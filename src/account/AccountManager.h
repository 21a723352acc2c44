#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

// The account panel: the stored display name, user name and e-mail, a recovery e-mail to the
// stored address and a new display name, under the world's back-end session. Without a
// session (the player chose to play offline) it shows needLogInNotice and sends nothing.
// Replies are short English texts.
class AccountManager : public platform::Component {
public:
    platform::Ref<platform::Text> displayNameText;
    platform::Ref<platform::Text> usernameText;
    platform::Ref<platform::Text> emailText;
    platform::Ref<platform::Text> resetPasswordReturn;
    platform::Ref<platform::Text> resetUsernameReturn;
    platform::Ref<platform::InputField> resetUsernameInputField;
    // Its click handlers (level data) run after a successful rename.
    platform::Ref<platform::Button> resetUsernameButton;
    // Shown instead of the actions when there is no back-end session.
    platform::Ref<platform::GameObject> needLogInNotice;

    void onCreate() override;

    void ResetPassword();
    void ResetUsername();

    static void describe(platform::Describer<AccountManager>& d);

private:
    bool online();
    void keep(platform::HttpCall call);

    // Calls in flight, each answered by itself; dropped (cancelled) with the panel.
    std::vector<platform::HttpCall> calls_;
};
