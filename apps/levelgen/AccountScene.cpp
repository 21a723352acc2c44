/*
 * Checks the account and challenge blocks of the front description, then builds the account scene
 * and the two buttons and captions through which the home scene reaches both online scenes.
 * Parsing comes first, since the builders trust its result to hold a full set of texts and add no
 * checks of their own. Within the scene the parts find each other by string id: the manager
 * component refers to ids that the rows and the action area declare, and buttons call methods on
 * the canvas that carries the manager. An id changed on one side must change on the other.
 */
#include <algorithm>
#include <utility>

#include "OnlineScenes.h"
#include "UiJson.h"

namespace levelgen {
namespace {

using namespace ui;
using scene::component;
using scene::refTo;

// HomeButton captions the button on the home scene that opens this one, which is why
// onlineHomeTexts looks for it. Each key listed here is required of the description.
const std::vector<std::string> kAccountKeys{"HomeButton",   "Title",   "DisplayName", "Username",   "Email",
                                            "SendRecovery", "NewName", "Rename",      "NeedsLogIn", "Home"};
// The same arrangement for the challenge scene: a HomeButton text for the way in, the rest for the
// scene itself.
const std::vector<std::string> kChallengeKeys{"HomeButton", "Title", "Play", "NeedsLogIn", "Home"};

// Returns the texts in the order of KEYS and ignores keys it was not asked for. A bad entry adds
// an error and the loop goes on, so one run reports all the bad entries of a section.
std::optional<TextKeys> readTexts(const Json& section, const std::string& where,
                                  const std::vector<std::string>& keys, std::vector<std::string>& errors) {
    // An absent section arrives as null, and value() throws on anything but an object, so the type
    // is tested first.
    const Json texts = section.is_object() ? section.value("texts", Json()) : Json();
    if (!texts.is_object()) {
        errors.push_back(where + ".texts: expected {KEY: [five texts], ...}");
        return std::nullopt;
    }
    TextKeys read;
    for (const std::string& key : keys) {
        // A missing key becomes null, fails the array test below and gets the same message as a
        // malformed one.
        const Json entry = texts.value(key, Json());
        if (!entry.is_array() || entry.size() != 5 ||
            !std::all_of(entry.begin(), entry.end(), [](const Json& text) { return text.is_string(); })) {
            errors.push_back(where + ".texts." + key + ": expected five texts, one per language");
            continue;
        }
        read.emplace_back(key, entry.get<FiveTexts>());
    }
    // Fewer texts than keys means at least one entry was refused, for instance 9 read of 10. A
    // partial set is not handed on.
    if (read.size() != keys.size()) {
        return std::nullopt;
    }
    return read;
}

// An empty text counts as an error too, so an empty result is a clear sign of failure to the
// caller.
std::string textOf(const Json& section, const std::string& key, const std::string& where,
                   std::vector<std::string>& errors) {
    if (!section.is_object() || !section.contains(key) || !section[key].is_string() ||
        section[key].get<std::string>().empty()) {
        errors.push_back(where + "." + key + ": expected a text");
        return {};
    }
    return section[key].get<std::string>();
}

// A row: the field's name on the left, the stored value (ID) on the right.
Json accountRow(const std::string& name, const std::string& key, const std::string& id, double y) {
    Json row = element(name, "", {rect(0, y, 1400, 90)});
    row["children"] = {label("Label", key, rect(-400, 0, 500, 90), 44, "MiddleRight"),
                       plainText("Value", id, rect(300, 0, 800, 90), 44, "", "MiddleLeft")};
    return row;
}

// The rename button passes no argument: the manager reaches the typed name through its reference
// to the id newName. The outcome texts likewise start without content and are tied to the manager
// by passwordReturn and usernameReturn.
Json accountActions() {
    Json actions = element("Actions", "", {rect(0, -220, 1600, 480)});
    Json recovery = button("SendRecovery", "", rect(-360, 170, 640, 100),
                           call("canvas", "AccountManager", "ResetPassword"), "SendRecovery", 40);
    Json field = element("NewName", "newName",
                         {rect(-360, 0, 640, 100), component("Image", {{"color", "#FFFFFF22"}}), text(44),
                          component("InputField", {{"characterLimit", 32}})});
    Json rename = button("Rename", "", rect(-360, -130, 640, 100),
                         call("canvas", "AccountManager", "ResetUsername"), "Rename", 40);
    actions["children"] = {recovery,
                           plainText("PasswordReturn", "passwordReturn", rect(360, 170, 640, 100), 40),
                           label("NewNameHint", "NewName", rect(-360, 75, 640, 50), 28),
                           field,
                           rename,
                           plainText("UsernameReturn", "usernameReturn", rect(360, -130, 640, 100), 40),
                           needLogInNotice("needLogIn", fullScreen())};
    return actions;
}

} // namespace

// With neither block present the online scenes are left out and no error is added. With just one,
// the other is read as null and reported: an account block alone yields errors for
// challenge.texts, challenge.level and challenge.leaderboard.
std::optional<OnlineDescription> parseOnlineDescription(const Json& front, std::vector<std::string>& errors) {
    if (!front.contains("account") && !front.contains("challenge")) {
        return std::nullopt;
    }
    OnlineDescription online;
    const Json account = front.value("account", Json());
    const Json challenge = front.value("challenge", Json());
    // All four reads run before the result is judged, so that errors in both blocks are collected
    // together. The build indices are not read here; the button builders take them from the same
    // struct later.
    auto accountTexts = readTexts(account, "account", kAccountKeys, errors);
    auto challengeTexts = readTexts(challenge, "challenge", kChallengeKeys, errors);
    online.challengeLevel = textOf(challenge, "level", "challenge", errors);
    online.leaderboard = textOf(challenge, "leaderboard", "challenge", errors);
    if (!accountTexts || !challengeTexts || online.challengeLevel.empty() || online.leaderboard.empty()) {
        return std::nullopt;
    }
    online.accountTexts = std::move(*accountTexts);
    online.challengeTexts = std::move(*challengeTexts);
    return online;
}

Json makeAccountScene(const OnlineDescription& online) {
    Json manager = component("AccountManager", {{"displayNameText", refTo("displayName")},
                                                {"usernameText", refTo("username")},
                                                {"emailText", refTo("email")},
                                                {"resetPasswordReturn", refTo("passwordReturn")},
                                                {"resetUsernameReturn", refTo("usernameReturn")},
                                                {"resetUsernameInputField", refTo("newName")},
                                                {"needLogInNotice", refTo("needLogIn")}});
    Json children = {panel(fullScreen()),
                     label("Title", "Title", rect(0, 430, 1400, 120), 84),
                     accountRow("DisplayName", "DisplayName", "displayName", 260),
                     accountRow("Username", "Username", "username", 160),
                     accountRow("Email", "Email", "email", 60),
                     accountActions(),
                     sceneButton("Home", "toHome", rect(-800, 470, 240, 80), kHomeIndex, "Home", 36)};
    return Json{
        {"name", "Account"},
        {"objects", {camera(), canvas({textTable(online.accountTexts), manager}, std::move(children))}}};
}

Json onlineHomeButtons(const OnlineDescription& online) {
    return Json::array({sceneButton("Challenge", "toChallenge", rect(700, 160, 400, 110),
                                    online.indices.challenge, "ChallengeButton", 48),
                        sceneButton("Account", "toAccount", rect(700, 30, 400, 110), online.indices.account,
                                    "AccountButton", 48)});
}

// Both sections call their caption HomeButton, which would clash in the home scene's single text
// table. They are renamed to the keys that onlineHomeButtons uses, AccountButton and
// ChallengeButton.
TextKeys onlineHomeTexts(const OnlineDescription& online) {
    TextKeys keys;
    for (const auto& [key, texts] : online.accountTexts) {
        if (key == "HomeButton") {
            keys.emplace_back("AccountButton", texts);
        }
    }
    for (const auto& [key, texts] : online.challengeTexts) {
        if (key == "HomeButton") {
            keys.emplace_back("ChallengeButton", texts);
        }
    }
    return keys;
}

} // namespace levelgen
