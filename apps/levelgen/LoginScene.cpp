#include "LoginScene.h"

#include <array>
#include <utility>

#include "LevelInterface.h"
#include "SceneJson.h"

namespace levelgen {
namespace {

using scene::component;
using scene::Json;
using scene::object;
using scene::refTo;
using scene::vec2;

constexpr const char* kSkyColor = "#263A5A";
constexpr const char* kButtonColor = "#2E4A66";
constexpr const char* kPanelColor = "#1A2A40E6";
constexpr const char* kFieldColor = "#F2F4F8";
constexpr const char* kFieldTextColor = "#1A2A40";
constexpr int kHomeIndex = 1;
// Message ids 0..12, which the log-in code tells apart.
constexpr std::size_t kMessageCount = 13;
// The labels the scene shows, each a key of the "login" texts.
constexpr std::array<const char*, 13> kLabelKeys{"LogIn",    "Register",    "Email",      "Password", "UserName",
                                                  "Remember", "Forgot",      "PlayOffline", "OwnServer", "LastAccount",
                                                  "Back",     "PleaseWait", "Title"};

Json rect(double x, double y, double width, double height) {
    return component("RectTransform", {{"anchoredPosition", vec2(x, y)}, {"sizeDelta", vec2(width, height)}});
}

Json fullScreen() {
    return component("RectTransform", {{"anchorMin", vec2(0, 0)}, {"anchorMax", vec2(1, 1)}, {"sizeDelta", vec2(0, 0)}});
}

Json element(const std::string& name, const std::string& id, Json components) {
    Json made = object(name);
    if (!id.empty()) {
        made["id"] = id;
    }
    made["components"] = std::move(components);
    return made;
}

Json text(int size, const std::string& alignment = "MiddleCenter") {
    return component("Text", {{"fontSize", size}, {"alignment", alignment}});
}

Json label(const std::string& name, const std::string& key, Json place, int size,
           const std::string& alignment = "MiddleCenter") {
    return element(name, "", {std::move(place), text(size, alignment), component("TextLanguage", {{"KeyName", key}})});
}

Json panel(Json place) { return element("Panel", "", {std::move(place), component("Image", {{"color", kPanelColor}})}); }

Json call(const std::string& target, const std::string& type, const std::string& method) {
    return scene::listener(target, type, method);
}

Json call(const std::string& target, const std::string& type, const std::string& method, Json argument) {
    Json listener = scene::listener(target, type, method);
    listener["argument"] = std::move(argument);
    return listener;
}

Json button(const std::string& name, const std::string& id, Json place, Json onClick, const std::string& key,
            int size = 44) {
    Json made = element(name, id,
                        {std::move(place), component("Image", {{"color", kButtonColor}}),
                         component("Button", {{"onClick", Json::array({std::move(onClick)})}})});
    made["children"] = {label("Label", key, fullScreen(), size)};
    return made;
}

// A labelled one-line entry: the label above, the field below it.
std::pair<Json, Json> field(const std::string& name, const std::string& id, const std::string& key, double x,
                            double y, Json fields = Json::object()) {
    Json caption = label(name + "Label", key, rect(x, y + 62, 640, 44), 30, "MiddleLeft");
    fields["characterLimit"] = 128;
    Json words = text(38);
    words["fields"]["color"] = kFieldTextColor;
    Json entry = element(name, id,
                         {rect(x, y, 640, 76), component("Image", {{"color", kFieldColor}}), std::move(words),
                          component("InputField", fields)});
    return {std::move(caption), std::move(entry)};
}

void addField(Json& children, std::pair<Json, Json> made) {
    children.push_back(std::move(made.first));
    children.push_back(std::move(made.second));
}

// The remember switch: a box that shows a mark while on, and its label.
Json rememberToggle(double x, double y) {
    Json box = element("Remember", "saveLogin",
                       {rect(x, y, 64, 64), component("Image", {{"color", kFieldColor}}),
                        component("Toggle", {{"isOn", false}}),
                        component("ToggleMark", {{"toggle", refTo("saveLogin")}, {"mark", refTo("saveLoginMark")}})});
    Json mark = element("Mark", "saveLoginMark", {rect(0, 0, 40, 40), component("Image", {{"color", kButtonColor}})});
    mark["active"] = false;
    box["children"] = {mark, label("Label", "Remember", rect(250, 0, 400, 64), 32, "MiddleLeft")};
    return box;
}

Json loginForm() {
    Json children = {panel(rect(0, 0, 760, 720)), label("Header", "LogIn", rect(0, 270, 700, 80), 56)};
    addField(children, field("Email", "loginEmail", "Email", 0, 140));
    addField(children, field("Password", "loginPassword", "Password", 0, 0, {{"contentType", "Password"}}));
    children.push_back(rememberToggle(-288, -95));
    children.push_back(button("LogIn", "", rect(0, -185, 640, 90), call("canvas", "LoginManager", "Login"), "LogIn"));
    children.push_back(
        button("Forgot", "", rect(0, -285, 640, 70), call("canvas", "LoginManager", "ResetPassword"), "Forgot", 32));
    Json form = element("LoginForm", "", {rect(-440, 0, 760, 720)});
    form["children"] = std::move(children);
    return form;
}

Json registerForm() {
    Json children = {panel(rect(0, 0, 760, 720)), label("Header", "Register", rect(0, 270, 700, 80), 56)};
    addField(children, field("Email", "registerEmail", "Email", 0, 140));
    addField(children, field("Password", "registerPassword", "Password", 0, 0, {{"contentType", "Password"}}));
    addField(children, field("UserName", "registerUserName", "UserName", 0, -140));
    children.push_back(
        button("Register", "", rect(0, -255, 640, 90), call("canvas", "LoginManager", "Register"), "Register"));
    Json form = element("RegisterForm", "", {rect(440, 0, 760, 720)});
    form["children"] = std::move(children);
    return form;
}

Json formsPage() {
    Json offline = button("PlayOffline", "playOffline", rect(300, -445, 520, 90),
                          call("playOffline", "SceneLoader", "Load"), "PlayOffline", 40);
    offline["components"].push_back(component("SceneLoader", {{"SceneId", kHomeIndex}}));
    Json wait = label("Wait", "PleaseWait", rect(0, -385, 800, 40), 30);
    wait["id"] = "waitText";
    wait["active"] = false;
    Json made = element("Forms", "formsPage", {fullScreen()});
    made["children"] = {loginForm(), registerForm(), std::move(wait),
                        button("OwnServer", "", rect(-300, -445, 520, 90), call("canvas", "MenuPages", "Show", 1),
                               "OwnServer", 40),
                        std::move(offline)};
    return made;
}

// The phone's own-server log-in; its password field masks once typed in.
Json ownServerPage() {
    Json children = {panel(rect(0, 0, 900, 700)), label("Header", "OwnServer", rect(0, 290, 800, 80), 56),
                     label("LastAccountLabel", "LastAccount", rect(0, 215, 800, 44), 30),
                     element("LastAccount", "lastLogin", {rect(0, 170, 800, 50), text(36)})};
    addField(children, field("Email", "ownEmail", "Email", 0, 50));
    addField(children, field("Password", "ownPassword", "Password", 0, -90,
                             {{"onValueChanged", {call("canvas", "MobileLogin", "OnValueChanged")}},
                              {"onEndEdit", {call("canvas", "MobileLogin", "OnEndEdit")}}}));
    children.push_back(
        button("LogIn", "", rect(-165, -200, 310, 90), call("canvas", "MobileLogin", "Login", false), "LogIn", 40));
    children.push_back(button("LastAccountLogIn", "", rect(165, -200, 310, 90),
                              call("canvas", "MobileLogin", "Login", true), "LastAccount", 36));
    children.push_back(button("Back", "", rect(0, -295, 640, 70), call("canvas", "MenuPages", "Show", 0), "Back", 36));
    Json made = element("OwnServer", "ownServerPage", {fullScreen()});
    made["active"] = false;
    Json form = element("Form", "", {rect(0, 0, 900, 700)});
    form["children"] = std::move(children);
    made["children"] = {std::move(form)};
    return made;
}

Json passThrough(Json graphic) {
    graphic["fields"]["raycastTarget"] = false;
    return graphic;
}

// Both fade through their group opacity and let the pointer through: the own-server notice
// stays in place, only faded out.
Json messageBox() {
    Json box = element("MessageBox", "messageBox",
                       {rect(0, 0, 1100, 200), component("CanvasGroup", {{"alpha", 0}}),
                        component("Image", {{"color", "#0B1320"}, {"raycastTarget", false}})});
    box["active"] = false;
    box["children"] = {element("Text", "messageText", {rect(0, 0, 1040, 180), passThrough(text(40))})};
    return box;
}

Json ownNotice() {
    Json notice = element("OwnNotice", "ownNotice",
                          {rect(0, 0, 1100, 200), component("CanvasGroup", {{"alpha", 0}}),
                           component("Image", {{"color", "#0B1320"}, {"raycastTarget", false}})});
    notice["children"] = {element("Text", "ownNoticeText", {rect(0, 0, 1040, 180), passThrough(text(40))})};
    return notice;
}

// Language buttons in the top corner, each naming its language in itself, so a player can
// read the messages before logging in.
Json languageButtons() {
    const std::array<const char*, 5> names{"简体中文", "繁體中文", "English", "日本語", "第五套"};
    Json row = element("Languages", "", {rect(590, 490, 700, 60)});
    row["children"] = Json::array();
    for (int id = 0; id < 5; ++id) {
        const std::string buttonId = "language" + std::to_string(id);
        Json made = element("Language" + std::to_string(id), buttonId,
                            {rect(-280 + 140.0 * id, 0, 130, 56), component("Image", {{"color", kButtonColor}}),
                             component("Button", {{"onClick", Json::array({call(buttonId, "SetLanguage", "setLanguage")})}}),
                             component("SetLanguage", {{"languageId", id}, {"ReturnIcon", refTo(buttonId + "Mark")}})});
        Json name = element("Label", "", {fullScreen(), text(24)});
        name["components"][1]["fields"]["text"] = names[static_cast<std::size_t>(id)];
        made["children"] = {std::move(name), element("Mark", buttonId + "Mark",
                                                     {rect(0, -34, 100, 6), component("Image", {{"color", "#FFFFFF"}})})};
        row["children"].push_back(std::move(made));
    }
    return row;
}

Json textTable(const Json& texts) {
    Json keys = Json::array();
    for (const char* key : kLabelKeys) {
        keys.push_back({{"keyName", key}, {"texts", texts[key]}});
    }
    return component("TextLanguageAssetControllor", {{"setKeys", keys}});
}

Json loginCanvas(const Json& texts, const Json& messages) {
    Json infos = Json::array();
    for (const Json& message : messages) {
        infos.push_back({{"InfoTexts", message}});
    }
    Json manager = component("LoginManager", {{"UID_Text", refTo("uidText")},
                                              {"waitText", refTo("waitText")},
                                              {"emailInputLogin", refTo("loginEmail")},
                                              {"passwordInputLogin", refTo("loginPassword")},
                                              {"emailInputRegister", refTo("registerEmail")},
                                              {"passwordInputRegister", refTo("registerPassword")},
                                              {"userNameInputRegister", refTo("registerUserName")},
                                              {"saveLoginToggle", refTo("saveLogin")},
                                              {"errorInfoBox", refTo("messageBox")},
                                              {"errorInfoText", refTo("messageText")},
                                              {"loadingPage", refTo(ids::LoadingPage)},
                                              {"UID_Shower", refTo("uidShower")},
                                              {"errorInfos", infos}});
    const Json notice{{"ErrorText", refTo("ownNoticeText")},
                      {"ErrorInfo", refTo("ownNotice")},
                      {"loadingPage", refTo(ids::LoadingPage)}};
    Json mobile = component("MobileLogin", notice);
    mobile["fields"]["LastLoginText"] = refTo("lastLogin");
    mobile["fields"]["email_input"] = refTo("ownEmail");
    mobile["fields"]["password_input"] = refTo("ownPassword");
    Json made = element(
        "Canvas", "canvas",
        {fullScreen(), component("Canvas", {{"referenceResolution", vec2(1920, 1080)}}), textTable(texts),
         component("MenuPages", {{"pages", {refTo("formsPage"), refTo("ownServerPage")}}}), std::move(manager),
         std::move(mobile), component("WindowsLogin", notice)});
    made["children"] = {label("Title", "Title", rect(0, 455, 1400, 130), 100), languageButtons(), formsPage(),
                        ownServerPage(), ownNotice(), messageBox()};
    return made;
}

// The id of the log-in, on its own canvas: it stays on screen in the scenes that follow.
Json uidShower() {
    Json shower = element("UID_Shower", "uidShower",
                          {fullScreen(), component("Canvas", {{"referenceResolution", vec2(1920, 1080)}, {"sortingOrder", 50}})});
    shower["children"] = {element("UID", "uidText", {rect(-640, -515, 600, 44), text(28, "MiddleLeft")})};
    return shower;
}

Json camera() {
    Json made = object("Main Camera");
    made["tag"] = "MainCamera";
    made["components"] = {component("Camera", {{"clearFlags", "SolidColor"}, {"backgroundColor", kSkyColor}})};
    return made;
}

bool isFiveTexts(const Json& json) {
    if (!json.is_array() || json.size() != 5) {
        return false;
    }
    for (const Json& entry : json) {
        if (!entry.is_string()) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<Json> makeLoginScene(const Json& front, std::vector<std::string>& errors) {
    const Json login = front.is_object() ? front.value("login", Json()) : Json();
    const Json texts = login.is_object() ? login.value("texts", Json()) : Json();
    const Json messages = login.is_object() ? login.value("messages", Json()) : Json();
    const std::size_t before = errors.size();
    for (const char* key : kLabelKeys) {
        if (!texts.is_object() || !texts.contains(key) || !isFiveTexts(texts[key])) {
            errors.push_back(std::string("login.texts.") + key + ": expected five texts, one per language");
        }
    }
    if (!messages.is_array() || messages.size() != kMessageCount) {
        errors.push_back("login.messages: expected " + std::to_string(kMessageCount) + " messages (ids 0 to 12)");
    } else {
        for (std::size_t i = 0; i < messages.size(); ++i) {
            if (!isFiveTexts(messages[i])) {
                errors.push_back("login.messages[" + std::to_string(i) + "]: expected five texts, one per language");
            }
        }
    }
    if (errors.size() != before) {
        return std::nullopt;
    }
    return Json{{"name", "Login"},
                {"objects", {camera(), loginCanvas(texts, messages), uidShower(), loadingPage()}}};
}

} // namespace levelgen
