#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/core/EventHook.h"
#include "platform/ui/Selectable.h"

namespace platform {

enum class InputContentType { Standard, Password };

std::span<const EnumName<InputContentType>> enumNames(InputContentType);

// A one-line text entry. A press focuses it; while focused, typed text (insertText, fed by
// the window's text input), Backspace and Return edit it, and Return or a press elsewhere
// ends the edit. `characterLimit` counts characters (UTF-8 code points), 0 for none.
// onValueChanged runs after each change of the text, onEndEdit when an edit ends; their
// listeners read text().
class InputField : public Selectable {
public:
    InputContentType contentType = InputContentType::Standard;
    int characterLimit = 0;
    EventHook onValueChanged;
    EventHook onEndEdit;

    const std::string& text() const { return text_; }
    // Cut to the character limit.
    void setText(std::string text);
    // What is shown: the text, or one '*' per character for passwords.
    std::string displayText() const;

    bool isFocused() const { return focused_; }
    void insertText(std::string_view typed);
    void deleteLastCharacter();
    void endEdit();

    static void describe(Describer<InputField>& d);

protected:
    void onClicked() override;

private:
    friend class UiSystem;
    void setFocused(bool focused) { focused_ = focused; }

    std::string text_;
    bool focused_ = false;
};

} // namespace platform
