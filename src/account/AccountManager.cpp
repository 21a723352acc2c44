/*
 * Fills the account labels from the stored preferences when the panel is created, then sends a
 * recovery e-mail or a new display name on demand. Each request needs a session, puts "Loading..."
 * in its own reply label and has it replaced by whichever callback runs. The callbacks use the
 * panel through a captured pointer, so every call goes through keep, which ties its handle to the
 * panel's life. An accepted rename is written to the store as well as the label, and the next
 * panel starts from it.
 */
#include "account/AccountManager.h"

#include <algorithm>

#include "main/PlayerRecords.h"
#include "platform/backend/BackendSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/validation/TextRules.h"

namespace {

const platform::RegisterComponent<AccountManager> registration{"AccountManager"};

using Tessaro::main::PlayerRecords;
using Tessaro::main::PreferenceKeys;

// Counted in UTF-16 code units: "abc" is refused, "abcd" passes.
constexpr std::size_t kShortestNewName = 4;

// A label that is not set or no longer exists is skipped, so the panel works without it.
void show(const platform::Ref<platform::Text>& label, const std::string& text) {
    if (platform::Text* shown = label.get()) {
        shown->text = text;
    }
}

} // namespace

void AccountManager::describe(platform::Describer<AccountManager>& d) {
    d.field("displayNameText", &AccountManager::displayNameText)
        .field("usernameText", &AccountManager::usernameText)
        .field("emailText", &AccountManager::emailText)
        .field("resetPasswordReturn", &AccountManager::resetPasswordReturn)
        .field("resetUsernameReturn", &AccountManager::resetUsernameReturn)
        .field("resetUsernameInputField", &AccountManager::resetUsernameInputField)
        .field("resetUsernameButton", &AccountManager::resetUsernameButton)
        .field("needLogInNotice", &AccountManager::needLogInNotice)
        .method("ResetPassword", &AccountManager::ResetPassword)
        .method("ResetUsername", &AccountManager::ResetUsername);
}

// The texts come from the store, not from the back-end. The notice is decided once here; a session
// gained or lost later does not change it.
void AccountManager::onCreate() {
    const PlayerRecords records;
    show(displayNameText, records.store().getText(PreferenceKeys::AccountDisplayName));
    show(usernameText, records.store().getText(PreferenceKeys::AccountUsername));
    show(emailText, records.store().getText(PreferenceKeys::AccountEmail));
    if (platform::GameObject* notice = needLogInNotice.get()) {
        notice->setActive(!world().system<platform::BackendSystem>().client().hasSession());
    }
}

bool AccountManager::online() {
    return world().system<platform::BackendSystem>().client().hasSession();
}

// Finished calls are removed first, so the list does not grow with each press. Pending ones stay,
// and a second press does not cancel the first.
void AccountManager::keep(platform::HttpCall call) {
    std::erase_if(calls_, [](const platform::HttpCall& kept) { return !kept.pending(); });
    calls_.push_back(std::move(call));
}

void AccountManager::ResetPassword() {
    if (!online()) {
        return;
    }
    show(resetPasswordReturn, "Loading...");
    // Read from the store at each press, so it does not depend on emailText being set.
    const std::string email = PlayerRecords().store().getText(PreferenceKeys::AccountEmail);
    keep(world().system<platform::BackendSystem>().client().sendRecoveryEmail(
        email,
        [this](const platform::DoneResult&) {
            show(resetPasswordReturn, "Email has sent!");
            platform::Log::write(std::string("Reset Password Successfully!\nMassage: ") +
                                 platform::DoneResult::kKind);
        },
        [this](const platform::BackendError& error) {
            show(resetPasswordReturn, "Unknown Error!");
            platform::Log::write("Reset Password Error!\nMassage: " + error.text());
        }));
}

void AccountManager::ResetUsername() {
    if (!online()) {
        return;
    }
    // A missing input field reads as an empty name and ends in the same reply as one.
    const platform::InputField* input = resetUsernameInputField.get();
    const std::string name = input != nullptr ? input->text() : std::string();
    if (name.empty()) {
        show(resetUsernameReturn, "Empty Error!");
        return;
    }
    // A name whose length cannot be determined counts as 0 and is refused. Two emoji of two code
    // units each make 4 and pass.
    if (platform::validation::utf16Length(name).value_or(0) < kShortestNewName) {
        show(resetUsernameReturn, "New Name Too Short!");
        return;
    }
    show(resetUsernameReturn, "Loading...");
    keep(world().system<platform::BackendSystem>().client().updateDisplayName(
        name,
        [this](const platform::DisplayNameResult& result) {
            // The name in the reply is shown and stored, not the typed one, so both follow what
            // the back-end accepted.
            show(displayNameText, result.displayName);
            if (platform::Button* button = resetUsernameButton.get()) {
                button->onClick.invoke();
            }
            PlayerRecords().store().setText(PreferenceKeys::AccountDisplayName, result.displayName);
            platform::Log::write(std::string("Reset Username Successfully!\nMessage: ") +
                                 platform::DisplayNameResult::kKind);
            // The reply line would otherwise keep "Loading..." after the name changed.
            show(resetUsernameReturn, result.displayName);
        },
        [this](const platform::BackendError& error) {
            show(resetUsernameReturn, "Unknown Error!");
            platform::Log::write("Reset Username Error!\nMessage: " + error.text());
        }));
}
