#pragma once
// The UI builders every generated scene shares, so that a button or a label is written
// the same way in each.

#include <string>

#include "OnlineScenes.h"
#include "SceneJson.h"

namespace levelgen::ui {

using scene::Json;

inline constexpr const char* kSkyColor = "#263A5A";
inline constexpr const char* kButtonColor = "#2E4A66";
inline constexpr const char* kPanelColor = "#1A2A40E6";
// Build index of Home, where the front scenes go back to.
inline constexpr int kHomeIndex = 1;

Json rect(double x, double y, double width, double height);
Json fullScreen();
// An object with COMPONENTS; empty ID for none.
Json element(const std::string& name, const std::string& id, Json components);
Json text(int size, const std::string& alignment = "MiddleCenter");
// A text shown as it stands; empty ID for none, empty SHOWN for a text the scene's code fills in.
Json plainText(const std::string& name, const std::string& id, Json place, int size,
               const std::string& shown = "", const std::string& alignment = "MiddleCenter");
// A text that shows KEY of the scene's text table in the display language.
Json label(const std::string& name, const std::string& key, Json place, int size,
           const std::string& alignment = "MiddleCenter");
// The dark backing behind a page or a form.
Json panel(Json place);
// A listener: METHOD of TYPE on the object TARGET, with ARGUMENT when given.
Json call(const std::string& target, const std::string& type, const std::string& method);
Json call(const std::string& target, const std::string& type, const std::string& method, Json argument);
// A button whose click runs ONCLICK (one listener); its label is the text KEY, or SHOWN as
// it stands when KEY is empty.
Json button(const std::string& name, const std::string& id, Json place, Json onClick, const std::string& key,
            int size = 44, const std::string& shown = "");
// A button that loads the scene of build index INDEX.
Json sceneButton(const std::string& name, const std::string& id, Json place, int index,
                 const std::string& key, int size = 44);
Json textTable(const TextKeys& keys);
// A plain camera that only clears to the sky colour.
Json camera();
// The scene's canvas, which carries COMPONENTS and CHILDREN.
Json canvas(Json components, Json children);
// Shown by the screen's component when there is no back-end session: covers PLACE.
Json needLogInNotice(const std::string& id, Json place);

} // namespace levelgen::ui
