/*
 * Turns pages by going over the whole list and setting each object's active state, so no earlier
 * choice has to be remembered.
 */
#include "menu/MenuPages.h"

#include "platform/core/Registration.h"

namespace {
const platform::RegisterComponent<MenuPages> registration{"MenuPages"};
}

void MenuPages::describe(platform::Describer<MenuPages>& d) {
    d.field("pages", &MenuPages::pages).method("Show", &MenuPages::Show);
}

void MenuPages::Show(int index) {
    const int shown = index >= 0 && index < static_cast<int>(pages.size()) ? index : 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Empty entries are skipped but keep their index.
        if (platform::GameObject* page = pages[i].get()) {
            page->setActive(static_cast<int>(i) == shown);
        }
    }
}
