#pragma once

#include "account/OwnLoginScreen.h"

// The desktop's own-server log-in, with the account the client configuration names
// (desktopEmail; its password in the credential store under ownLoginPasswordKey). It logs in
// by itself when the screen starts and such an account is configured. The player did not
// choose that account, so every refusal reads as a server configuration error.
class WindowsLogin : public OwnLoginScreen {
public:
    void onStart() override;

    void Login();

    static void describe(platform::Describer<WindowsLogin>& d);

protected:
    ResultText resultText(Outcome outcome) const override;
    // Stores nothing: the account is the configuration's.
    void onWelcome(const Answer& /*answer*/, const Attempt& /*attempt*/) override {}
};
