#pragma once
// The few UI builders the account and challenge scenes share.

#include <string>

#include "OnlineScenes.h"
#include "SceneJson.h"

namespace levelgen::online {

using scene::Json;

inline constexpr const char* kButtonColor = "#2E4A66";
inline constexpr const char* kPanelColor = "#1A2A40E6";
inline constexpr int kHomeIndex = 1;

Json rect(double x, double y, double width, double height);
Json fullScreen();
Json element(const std::string& name, const std::string& id, Json components);
// A text shown as it stands; empty ID for none.
Json plainText(const std::string& name, const std::string& id, Json place, int size,
               const std::string& shown = "", const std::string& alignment = "MiddleCenter");
// A text that shows KEY of the scene's text table in the display language.
Json label(const std::string& name, const std::string& key, Json place, int size,
           const std::string& alignment = "MiddleCenter");
// A button whose click runs ONCLICK (a list of listeners), labelled with the text KEY.
Json button(const std::string& name, const std::string& id, Json place, Json onClick, const std::string& key,
            int size = 44);
// A button that loads the scene of build index INDEX.
Json sceneButton(const std::string& name, const std::string& id, Json place, int index,
                 const std::string& key, int size = 44);
Json textTable(const TextKeys& keys);
// The scene's camera and its canvas, which carries COMPONENTS and CHILDREN.
Json camera();
Json canvas(Json components, Json children);
// Shown by the screen's component when there is no back-end session: covers PLACE.
Json needLogInNotice(const std::string& id, Json place);

} // namespace levelgen::online
