/*
 * Builds the JSON of UI objects in layers and keeps no state between calls. The lowest builders
 * make single components (a place, a text); element wraps a list of them in a named object, and
 * labels, panels, buttons and the canvas are elements with a fixed set of components. A builder
 * takes its place and its children ready made and moves them into the result, so a scene is put
 * together from the inside out, with the canvas last.
 */
#include "UiJson.h"

#include <utility>

namespace levelgen::ui {

using scene::component;
using scene::object;
using scene::vec2;

Json rect(double x, double y, double width, double height) {
    return component("RectTransform", {{"anchoredPosition", vec2(x, y)}, {"sizeDelta", vec2(width, height)}});
}

// Anchors at the parent's two opposite corners with a zero sizeDelta stretch the object over its
// whole parent, so it follows the parent's size where rect gives a fixed one.
Json fullScreen() {
    return component("RectTransform",
                     {{"anchorMin", vec2(0, 0)}, {"anchorMax", vec2(1, 1)}, {"sizeDelta", vec2(0, 0)}});
}

Json element(const std::string& name, const std::string& id, Json components) {
    Json made = object(name);
    // An object without an ID gets no "id" key at all, so nothing can address it by one.
    if (!id.empty()) {
        made["id"] = id;
    }
    made["components"] = std::move(components);
    return made;
}

Json text(int size, const std::string& alignment) {
    return component("Text", {{"fontSize", size}, {"alignment", alignment}});
}

Json plainText(const std::string& name, const std::string& id, Json place, int size, const std::string& shown,
               const std::string& alignment) {
    Json words = text(size, alignment);
    // With SHOWN empty the "text" field is left out of the component rather than written as an
    // empty string.
    if (!shown.empty()) {
        words["fields"]["text"] = shown;
    }
    return element(name, id, {std::move(place), std::move(words)});
}

Json label(const std::string& name, const std::string& key, Json place, int size,
           const std::string& alignment) {
    return element(name, "",
                   {std::move(place), text(size, alignment), component("TextLanguage", {{"KeyName", key}})});
}

Json panel(Json place) {
    return element("Panel", "", {std::move(place), component("Image", {{"color", kPanelColor}})});
}

Json call(const std::string& target, const std::string& type, const std::string& method) {
    return scene::listener(target, type, method);
}

Json call(const std::string& target, const std::string& type, const std::string& method, Json argument) {
    Json listener = scene::listener(target, type, method);
    listener["argument"] = std::move(argument);
    return listener;
}

Json button(const std::string& name, const std::string& id, Json place, Json onClick, const std::string& key,
            int size, const std::string& shown) {
    // The place, the image and the button sit on one object, in that order. The single listener is
    // wrapped in an array because onClick holds a list.
    Json made = element(name, id,
                        {std::move(place), component("Image", {{"color", kButtonColor}}),
                         component("Button", {{"onClick", Json::array({std::move(onClick)})}})});
    made["children"] = {key.empty() ? plainText("Label", "", fullScreen(), size, shown)
                                    : label("Label", key, fullScreen(), size)};
    return made;
}

Json sceneButton(const std::string& name, const std::string& id, Json place, int index,
                 const std::string& key, int size) {
    // The click calls the SceneLoader that is added to this same button below, and finds it by ID.
    // An empty ID would leave the listener without a target, so ID must be given here although
    // button itself accepts an empty one.
    Json made = button(name, id, std::move(place), call(id, "SceneLoader", "Load"), key, size);
    made["components"].push_back(component("SceneLoader", {{"SceneId", index}}));
    return made;
}

Json textTable(const TextKeys& keys) {
    Json entries = Json::array();
    for (const auto& [name, texts] : keys) {
        entries.push_back({{"keyName", name}, {"texts", texts}});
    }
    return component("TextLanguageAssetControllor", {{"setKeys", entries}});
}

Json camera() {
    Json made = object("Main Camera");
    made["tag"] = "MainCamera";
    made["components"] = {
        component("Camera", {{"clearFlags", "SolidColor"}, {"backgroundColor", kSkyColor}})};
    return made;
}

Json canvas(Json components, Json children) {
    // Both inserts go to the front, so the later one ends up first: RectTransform, Canvas, then
    // the caller's components. COMPONENTS must be a JSON array, if only an empty one, since insert
    // throws on a null value.
    components.insert(components.begin(), component("Canvas", {{"referenceResolution", vec2(1920, 1080)}}));
    components.insert(components.begin(), fullScreen());
    Json made = element("Canvas", "canvas", std::move(components));
    made["children"] = std::move(children);
    return made;
}

Json needLogInNotice(const std::string& id, Json place) {
    Json notice = element("NeedsLogIn", id, {std::move(place), component("Image", {{"color", kPanelColor}})});
    // The notice starts switched off, so it stays out of sight until something activates it.
    notice["active"] = false;
    notice["children"] = {label("Text", "NeedsLogIn", fullScreen(), 52)};
    return notice;
}

} // namespace levelgen::ui
