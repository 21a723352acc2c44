/*
 * Builds the log-in scene from the "login" part of the front-end data: a main canvas with two
 * switchable pages, language buttons and message boxes, plus a camera, a canvas for the user's id
 * and a loading page. makeLoginScene checks all texts first and builds only when none is wrong,
 * since the builders below read them unchecked. The objects are tied together by string ids:
 * fields and buttons receive an id where they are made, and loginCanvas hands those ids to the
 * components that use them. An id changed in one place must therefore change in the other.
 */
#include "LoginScene.h"

#include <array>
#include <utility>

#include "LevelInterface.h"
#include "UiJson.h"

namespace levelgen {
namespace {

using namespace ui;
using scene::component;
using scene::refTo;
using scene::vec2;

constexpr const char* kFieldColor = "#F2F4F8";
constexpr const char* kFieldTextColor = "#1A2A40";
// Message ids 0..12, which the log-in code tells apart.
constexpr std::size_t kMessageCount = 13;
// The labels the scene shows, each a key of the "login" texts.
constexpr std::array<const char*, 13> kLabelKeys{"LogIn",    "Register",    "Email",      "Password", "UserName",
                                                  "Remember", "Forgot",      "PlayOffline", "OwnServer", "LastAccount",
                                                  "Back",     "PleaseWait", "Title"};

// A labelled one-line entry: the label above, the field below it.
std::pair<Json, Json> field(const std::string& name, const std::string& id, const std::string& key, double x,
                            double y, Json fields = Json::object()) {
    // The caption's centre lies 62 above the field's. With half heights of 22 and 38 that leaves a
    // gap of 2 between them.
    Json caption = label(name + "Label", key, rect(x, y + 62, 640, 44), 30, "MiddleLeft");
    // Set after the caller's fields came in, so the limit holds for every entry, whatever else is
    // passed.
    fields["characterLimit"] = 128;
    Json words = text(38);
    words["fields"]["color"] = kFieldTextColor;
    // The id goes to the object that holds the InputField, because the log-in components refer to
    // the field and not to its caption.
    Json entry = element(name, id,
                         {rect(x, y, 640, 76), component("Image", {{"color", kFieldColor}}), std::move(words),
                          component("InputField", fields)});
    return {std::move(caption), std::move(entry)};
}

// Caption and field become siblings in the form, so both are placed from the form's centre.
void addField(Json& children, std::pair<Json, Json> made) {
    children.push_back(std::move(made.first));
    children.push_back(std::move(made.second));
}

// The remember switch: a box that shows a mark while on, and its label.
Json rememberToggle(double x, double y) {
    // The box is both the toggle and the holder of ToggleMark, which ties the toggle's state to
    // the separate mark object. Both references go by id.
    Json box = element("Remember", "saveLogin",
                       {rect(x, y, 64, 64), component("Image", {{"color", kFieldColor}}),
                        component("Toggle", {{"isOn", false}}),
                        component("ToggleMark", {{"toggle", refTo("saveLogin")}, {"mark", refTo("saveLoginMark")}})});
    Json mark = element("Mark", "saveLoginMark", {rect(0, 0, 40, 40), component("Image", {{"color", kButtonColor}})});
    // Hidden at first to agree with the toggle's isOn of false; change the two together.
    mark["active"] = false;
    box["children"] = {mark, label("Label", "Remember", rect(250, 0, 400, 64), 32, "MiddleLeft")};
    return box;
}

// The form is an element as large as its panel, and its parts are placed from its centre. Moving
// the form's rect moves them all.
Json loginForm() {
    Json children = {panel(rect(0, 0, 760, 720)), label("Header", "LogIn", rect(0, 270, 700, 80), 56)};
    addField(children, field("Email", "loginEmail", "Email", 0, 140));
    addField(children, field("Password", "loginPassword", "Password", 0, 0, {{"contentType", "Password"}}));
    // At -288 the box, 64 wide, has its left edge at -320, in line with the fields, which are 640
    // wide.
    children.push_back(rememberToggle(-288, -95));
    children.push_back(button("LogIn", "", rect(0, -185, 640, 90), call("canvas", "LoginManager", "Login"), "LogIn"));
    children.push_back(
        button("Forgot", "", rect(0, -285, 640, 70), call("canvas", "LoginManager", "ResetPassword"), "Forgot", 32));
    // Centred at -440 and 760 wide, the form spans -820 to -60. The register form mirrors it from
    // 60 to 820, so 120 stay free between them.
    Json form = element("LoginForm", "", {rect(-440, 0, 760, 720)});
    form["children"] = std::move(children);
    return form;
}

// Shares its caption texts with the log-in form but not its ids: both forms are on screen together
// and LoginManager reads each field separately.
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
    // Leads straight to the home scene without calling any of the log-in components.
    Json offline =
        sceneButton("PlayOffline", "playOffline", rect(300, -445, 520, 90), kHomeIndex, "PlayOffline", 40);
    // The label helper takes no id, so it is set afterwards for LoginManager to refer to. The text
    // starts hidden.
    Json wait = label("Wait", "PleaseWait", rect(0, -385, 800, 40), 30);
    wait["id"] = "waitText";
    wait["active"] = false;
    Json made = element("Forms", "formsPage", {fullScreen()});
    // The number given to MenuPages.Show is an index into the pages list in loginCanvas: 1 is the
    // own-server page.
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
    // Unlike the other two password fields this one sets no content type; it reports typing and
    // the end of editing to MobileLogin instead.
    addField(children, field("Password", "ownPassword", "Password", 0, -90,
                             {{"onValueChanged", {call("canvas", "MobileLogin", "OnValueChanged")}},
                              {"onEndEdit", {call("canvas", "MobileLogin", "OnEndEdit")}}}));
    // Both log-in buttons here run the same method and differ only in the flag: false for this
    // one, true for the last account's.
    children.push_back(
        button("LogIn", "", rect(-165, -200, 310, 90), call("canvas", "MobileLogin", "Login", false), "LogIn", 40));
    children.push_back(button("LastAccountLogIn", "", rect(165, -200, 310, 90),
                              call("canvas", "MobileLogin", "Login", true), "LastAccount", 36));
    children.push_back(button("Back", "", rect(0, -295, 640, 70), call("canvas", "MenuPages", "Show", 0), "Back", 36));
    Json made = element("OwnServer", "ownServerPage", {fullScreen()});
    // Starts hidden while the forms page starts shown, which makes page 0 the opening one. The
    // Back button returns there with Show 0.
    made["active"] = false;
    Json form = element("Form", "", {rect(0, 0, 900, 700)});
    form["children"] = std::move(children);
    made["children"] = {std::move(form)};
    return made;
}

// Turns off pointer hits for one graphic. The boxes lie over the middle of the forms, and text
// that took hits there would keep clicks from the fields below.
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
    // Inactive as well as transparent, so whatever shows this box has to activate it besides
    // raising its opacity. The own-server notice only needs the opacity.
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
    // The position in this list is the languageId, so reordering it changes which language each
    // button selects.
    const std::array<const char*, 5> names{"简体中文", "繁體中文", "English", "日本語", "第五套"};
    Json row = element("Languages", "", {rect(590, 490, 700, 60)});
    row["children"] = Json::array();
    for (int id = 0; id < 5; ++id) {
        const std::string buttonId = "language" + std::to_string(id);
        // Centres run from -280 to 280 in steps of 140; buttons 130 wide leave gaps of 10 and fit
        // the row's 700. The text key stays empty and the name is passed literally, so it reads
        // the same in every language.
        Json made =
            button("Language" + std::to_string(id), buttonId, rect(-280 + 140.0 * id, 0, 130, 56),
                   call(buttonId, "SetLanguage", "setLanguage"), "", 24, names[static_cast<std::size_t>(id)]);
        // The button's call names its own object, so the SetLanguage component it runs has to be
        // added to that object here. ReturnIcon refers to the bar made next, just under the
        // button.
        made["components"].push_back(
            component("SetLanguage", {{"languageId", id}, {"ReturnIcon", refTo(buttonId + "Mark")}}));
        made["children"].push_back(element(
            "Mark", buttonId + "Mark", {rect(0, -34, 100, 6), component("Image", {{"color", "#FFFFFF"}})}));
        row["children"].push_back(std::move(made));
    }
    return row;
}

// Expects texts that passed the check in makeLoginScene: reading an absent key of a constant JSON
// object is undefined, and a wrong type would throw.
TextKeys labelTexts(const Json& texts) {
    TextKeys keys;
    for (const char* key : kLabelKeys) {
        keys.emplace_back(key, texts[key].get<FiveTexts>());
    }
    return keys;
}

Json loginCanvas(const Json& texts, const Json& messages) {
    Json infos = Json::array();
    // Each message is wrapped in an object of its own. The order is kept, so the position in
    // errorInfos is the message id.
    for (const Json& message : messages) {
        infos.push_back({{"InfoTexts", message}});
    }
    // The references reach beyond this canvas: the id text and its holder come from uidShower, and
    // the loading page is a separate object of the scene.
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
    // Starts from a copy of the fields shared with WindowsLogin and adds the own-server page's
    // entries, leaving the shared set unchanged for WindowsLogin below.
    Json mobile = component("MobileLogin", notice);
    mobile["fields"]["LastLoginText"] = refTo("lastLogin");
    mobile["fields"]["email_input"] = refTo("ownEmail");
    mobile["fields"]["password_input"] = refTo("ownPassword");
    // Page order matters to the buttons, which call Show with 0 for the forms and 1 for the own
    // server. The notice and the message box come last among the children so that they are drawn
    // over the pages.
    return canvas({textTable(labelTexts(texts)),
                   component("MenuPages", {{"pages", {refTo("formsPage"), refTo("ownServerPage")}}}),
                   std::move(manager), std::move(mobile), component("WindowsLogin", notice)},
                  {label("Title", "Title", rect(0, 455, 1400, 130), 100), languageButtons(), formsPage(),
                   ownServerPage(), ownNotice(), messageBox()});
}

// The id of the log-in, on its own canvas: it stays on screen in the scenes that follow.
Json uidShower() {
    // A root object apart from the main canvas, with a sorting order of 50 to keep it above
    // canvases of lower order. The text sits in the bottom left corner of the 1920 by 1080 layout.
    Json shower = element("UID_Shower", "uidShower",
                          {fullScreen(), component("Canvas", {{"referenceResolution", vec2(1920, 1080)}, {"sortingOrder", 50}})});
    shower["children"] = {element("UID", "uidText", {rect(-640, -515, 600, 44), text(28, "MiddleLeft")})};
    return shower;
}

// Checks the shape only: an array of exactly five strings. Empty strings pass.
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

// Reports every problem in one go instead of stopping at the first. ERRORS may already hold
// entries from the caller; they are kept and do not make this call fail.
std::optional<Json> makeLoginScene(const Json& front, std::vector<std::string>& errors) {
    // Each level is tested before it is read, because value() throws on anything but an object. A
    // missing part becomes null and fails the checks below, so data without "login" yields 14
    // errors: 13 labels and the message list.
    const Json login = front.is_object() ? front.value("login", Json()) : Json();
    const Json texts = login.is_object() ? login.value("texts", Json()) : Json();
    const Json messages = login.is_object() ? login.value("messages", Json()) : Json();
    const std::size_t before = errors.size();
    for (const char* key : kLabelKeys) {
        if (!texts.is_object() || !texts.contains(key) || !isFiveTexts(texts[key])) {
            errors.push_back(std::string("login.texts.") + key + ": expected five texts, one per language");
        }
    }
    // The entries are looked at only when the count is right; a list of the wrong length gives
    // this one error.
    if (!messages.is_array() || messages.size() != kMessageCount) {
        errors.push_back("login.messages: expected " + std::to_string(kMessageCount) + " messages (ids 0 to 12)");
    } else {
        for (std::size_t i = 0; i < messages.size(); ++i) {
            if (!isFiveTexts(messages[i])) {
                errors.push_back("login.messages[" + std::to_string(i) + "]: expected five texts, one per language");
            }
        }
    }
    // Compares with the count at entry, so only problems found here stop the scene. Past this
    // point the builders can read texts and messages without checks.
    if (errors.size() != before) {
        return std::nullopt;
    }
    return Json{{"name", "Login"},
                {"objects", {camera(), loginCanvas(texts, messages), uidShower(), loadingPage()}}};
}

} // namespace levelgen
