#pragma once

#include "account/OwnLoginScreen.h"
#include "platform/ui/InputField.h"

// The phone's own-server log-in: the player types an e-mail and a password, or reuses the
// last account that logged in here (GAS_EMAIL and the credential GAS_PASSWORD).
class MobileLogin : public OwnLoginScreen {
public:
    platform::Ref<platform::Text> LastLoginText;
    platform::Ref<platform::InputField> email_input;
    platform::Ref<platform::InputField> password_input;

    // Shows the remembered account, or "Unknown" (then writing the placeholders).
    void onCreate() override;

    // USELASTLOGIN: with the remembered account instead of the form.
    void Login(bool useLastLogin);
    // Both switch the password field to masked entry.
    void OnValueChanged();
    void OnEndEdit();

    static void describe(platform::Describer<MobileLogin>& d);

protected:
    ResultText resultText(Outcome outcome) const override;
    // Remembers the account: the one sent, never the fields as they stand now.
    void onWelcome(const Answer& answer, const Attempt& attempt) override;

private:
    void maskPassword();
};
