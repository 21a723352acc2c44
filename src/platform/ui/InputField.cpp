/*
 * Edits a one-line UTF-8 text and raises events as it changes. Typing and deleting build a new
 * string and pass it to setText, which applies the limit and decides whether onValueChanged runs.
 * A click asks UiSystem for the focus, and UiSystem calls endEdit on the field that loses it.
 */
#include "platform/ui/InputField.h"

#include <array>

#include "platform/core/World.h"
#include "platform/ui/UiSystem.h"

namespace platform {

namespace {

constexpr std::array<EnumName<InputContentType>, 2> kContentTypes{{
    {"Standard", InputContentType::Standard},
    {"Password", InputContentType::Password},
}};

const RegisterComponent<InputField> registration{"InputField"};

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte counts as the start of a
// character.
bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t countCharacters(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        count += isContinuationByte(c) ? 0 : 1;
    }
    return count;
}

// Keeps the first LIMIT characters, never splitting one.
void cutToCharacters(std::string& text, std::size_t limit) {
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // `seen` counts the character starts passed so far. With limit 2 and "aéb", starts lie at
        // bytes 0, 1 and 3, so the cut at 3 keeps "aé".
        if (!isContinuationByte(text[at]) && seen++ == limit) {
            text.resize(at);
            return;
        }
    }
}

} // namespace

std::span<const EnumName<InputContentType>> enumNames(InputContentType) { return kContentTypes; }

void InputField::setText(std::string text) {
    if (characterLimit > 0) {
        cutToCharacters(text, static_cast<std::size_t>(characterLimit));
    }
    // Compared after the cut, so typing into a full field raises no event.
    if (text == text_) {
        return;
    }
    text_ = std::move(text);
    onValueChanged.invoke();
}

std::string InputField::displayText() const {
    return contentType == InputContentType::Password ? std::string(countCharacters(text_), '*') : text_;
}

void InputField::insertText(std::string_view typed) {
    if (focused_) {
        setText(text_ + std::string(typed));
    }
}

void InputField::deleteLastCharacter() {
    if (!focused_ || text_.empty()) {
        return;
    }
    // Steps back over continuation bytes to the start of the last character: "aé" has 3 bytes,
    // lastStart moves from 2 to 1, and "a" remains.
    std::size_t lastStart = text_.size() - 1;
    while (lastStart > 0 && isContinuationByte(text_[lastStart])) {
        --lastStart;
    }
    std::string shorter = text_.substr(0, lastStart);
    setText(std::move(shorter));
}

void InputField::endEdit() {
    if (!focused_) {
        return;
    }
    // Cleared before the event, so a listener that calls endEdit again returns at once.
    focused_ = false;
    onEndEdit.invoke();
}

void InputField::onClicked() { world().system<UiSystem>().focus(this); }

void InputField::describe(Describer<InputField>& d) {
    d.base<Selectable>()
        .field("text", &InputField::text_)
        .field("contentType", &InputField::contentType)
        .field("characterLimit", &InputField::characterLimit)
        .field("onValueChanged", &InputField::onValueChanged)
        .field("onEndEdit", &InputField::onEndEdit);
}

} // namespace platform
