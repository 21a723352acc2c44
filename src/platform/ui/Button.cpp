/*
 * Registers the button component and describes its click hook on top of the Selectable fields.
 */
#include "platform/ui/Button.h"

#include "platform/core/Registration.h"

namespace platform {

namespace {
const RegisterComponent<Button> registration{"Button"};
} // namespace

void Button::describe(Describer<Button>& d) { d.base<Selectable>().field("onClick", &Button::onClick); }

} // namespace platform
