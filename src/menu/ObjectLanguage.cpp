/*
 * Reads the current language id on every update and switches the listed objects to match it.
 */
#include "menu/ObjectLanguage.h"

#include "menu/DisplayLanguage.h"
#include "platform/core/Registration.h"

namespace {
const platform::RegisterComponent<ObjectLanguage> registration{"ObjectLanguage"};
}

void ObjectLanguage::describe(platform::Describer<ObjectLanguage>& d) {
    d.field("objects", &ObjectLanguage::objects);
}

void ObjectLanguage::onUpdate() {
    const int id = DisplayLanguage::currentId();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (platform::GameObject* object = objects[i].get()) {
            // An id past the end of the list matches no entry, so all the objects go off.
            object->setActive(static_cast<int>(i) == id);
        }
    }
}
