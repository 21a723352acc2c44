/*
 * Passes the URL held in level data, unchanged, to the application's openLink when a button bound
 * to click is pressed.
 */
#include "menu/Open_url.h"

#include "platform/core/Application.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"

namespace {
const platform::RegisterComponent<Open_url> registration{"Open_url"};
}

void Open_url::describe(platform::Describer<Open_url>& d) {
    d.field("URL", &Open_url::URL).method("click", &Open_url::click);
}

void Open_url::click() { world().system<platform::Application>().openLink(URL); }
