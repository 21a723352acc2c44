/*
 * Reads the front description and turns it into the Home and Menu scenes, written as Json trees of
 * objects and components. Parsing yields the scene names of the levels and the texts; the menu
 * builder then takes the looks and previews of those levels as a separate list, along with the
 * skins' meshes. Nothing holds pointers between parts: buttons, managers and elements meet through
 * string ids, and pages, levels, skins and crowns through their position in a list. Loops that
 * declare numbered ids and loops that refer to them must therefore keep the same count and order.
 */
#include "FrontScenes.h"

#include <algorithm>
#include <utility>

#include "LevelInterface.h"
#include "UiJson.h"

namespace levelgen {
namespace {

using namespace ui;
using scene::component;
using scene::object;
using scene::refTo;

// Build index of the menu.
constexpr int kMenuIndex = 2;
// Far enough apart that only the shown level's preview is inside the fog.
constexpr double kPreviewSpacing = 400;
// Sizes the names, the buttons and the references to the previews. The mesh list given to
// makeMenuScene has to supply this many, or a reference would name a preview that was not built.
constexpr int kSkinCount = 6;

// By language id: simplified Chinese, traditional Chinese, English, Japanese, the fifth set.
const TextKeys kFrontTexts{
    {"Play", {"开始游戏", "開始遊戲", "Play", "プレイ", "开整"}},
    {"Settings", {"设置", "設定", "Settings", "設定", "调一调"}},
    {"Skins", {"皮肤", "造型", "Skins", "スキン", "换装"}},
    {"Achievements", {"成就", "成就", "Achievements", "実績", "战绩"}},
    {"Quit", {"退出", "離開", "Quit", "終了", "溜了"}},
    {"Back", {"返回", "返回", "Back", "戻る", "回去"}},
    {"Home", {"主页", "主頁", "Home", "ホーム", "回家"}},
    {"Quality", {"画质", "畫質", "Quality", "画質", "画面"}},
    {"Effects", {"屏幕特效", "螢幕特效", "Screen effects", "画面エフェクト", "特效"}},
    {"Guides", {"点击提示", "點擊提示", "Tap guides", "タップガイド", "提示点"}},
    {"MusicDelay", {"音乐延迟", "音樂延遲", "Music delay", "音楽の遅延", "音乐慢半拍"}},
    {"Reset", {"重置", "重置", "Reset", "リセット", "归零"}},
    {"TapAlong", {"跟拍校准", "跟拍校準", "Tap along", "タップで調整", "跟着点"}},
    {"Start", {"开始", "開始", "Start", "スタート", "来吧"}},
    {"TapHere",
     {"跟着节拍点这里", "跟著節拍點這裡", "Tap here on the beat", "ビートに合わせてタップ", "跟着点我"}},
    {"DeleteAll", {"删除所有数据", "刪除所有資料", "Delete all data", "全データを削除", "全删了"}},
    {"Video", {"视频", "影片", "Video", "動画", "看片"}},
    {"Claim", {"领取", "領取", "Claim", "受け取る", "拿走"}},
    {"Mooncakes", {"月饼", "月餅", "Mooncakes", "月餅", "月饼"}},
};
// The position is the skin's id: entry i is the caption of skinButton i, whose component carries
// ThisLineId i, and belongs to skinPreview i.
const std::array<FiveTexts, kSkinCount> kSkinNames{{
    {"经典", "經典", "Classic", "クラシック", "老样子"},
    {"圆球", "圓球", "Orb", "オーブ", "球球"},
    {"柱子", "柱子", "Pillar", "ピラー", "柱柱"},
    {"细线", "細線", "Slim", "スリム", "瘦瘦"},
    {"珠子", "珠子", "Bead", "ビーズ", "豆豆"},
    {"玉兔", "玉兔", "Jade rabbit", "玉うさぎ", "兔兔"},
}};
// Language buttons: each names its language in itself.
const FiveTexts kLanguageNames{"简体中文", "繁體中文", "English", "日本語", "第五套"};

// The texts both front scenes share, then EXTRA.
Json frontTextTable(const TextKeys& extra) {
    // Works on a copy, as the shared texts serve both scenes. Duplicates are not removed, so EXTRA
    // should bring new keys.
    TextKeys keys = kFrontTexts;
    keys.insert(keys.end(), extra.begin(), extra.end());
    return textTable(keys);
}

// The rig turns about its origin and the camera sits 24 units back along the turned axis, so it
// looks at the origin from that distance. CHILDREN are hung on the camera itself and so keep their
// place in the view.
Json cameraRig(Json children = Json::array()) {
    Json made = object("Main Camera");
    made["id"] = "camera";
    made["tag"] = "MainCamera";
    made["position"] = scene::vec(Point{0, 0, -24});
    made["components"] = {component("Camera", {{"clearFlags", "SolidColor"}, {"backgroundColor", kSkyColor},
                                                {"fieldOfView", 45}, {"farClipPlane", 90}})};
    // The children key is left out when there are none, as in the Home scene.
    if (!children.empty()) {
        made["children"] = std::move(children);
    }
    Json rig = object("CameraRig");
    rig["rotation"] = scene::vec(Point{35, 45, 0});
    rig["children"] = {made};
    return rig;
}

Json sun() {
    Json light = object("Sun");
    light["rotation"] = scene::vec(Point{50, 30, 0});
    light["components"] = {component("Light", {{"type", "Directional"}, {"intensity", 1}})};
    return light;
}

// A page fills the screen. ACTIVE is its state when the scene loads; in both scenes the first page
// of the MenuPages list is the one built active.
Json page(const std::string& name, const std::string& id, bool active, Json children) {
    Json made = element(name, id, {fullScreen()});
    made["active"] = active;
    made["children"] = std::move(children);
    return made;
}

Json pageTitle(const std::string& key) { return label("Title", key, rect(0, 430, 1400, 120), 84); }

// Page 0 is the home page in one scene and the level page in the other, so the same button serves
// both.
Json backButton(const std::string& name, double x, double y) {
    return button(name, "", rect(x, y, 320, 100), call("canvas", "MenuPages", "Show", 0), "Back");
}

// ---- Home ----

Json languageButtons() {
    Json row = element("Languages", "", {rect(0, -480, 1000, 80)});
    row["children"] = Json::array();
    // The ids 0 to 4 follow the order of languages in the text tables. Each button carries its own
    // SetLanguage component, so its id is also the target of its click.
    for (int id = 0; id < 5; ++id) {
        const std::string buttonId = "language" + std::to_string(id);
        // The caption key is empty and the names are passed directly, since these captions need no
        // entry in the text table. With a step of 200, id 3 lands at x 200.
        Json made = button("Language" + std::to_string(id), buttonId, rect(-400 + 200.0 * id, 0, 180, 70),
                           call(buttonId, "SetLanguage", "setLanguage"), "", 30, kLanguageNames[static_cast<std::size_t>(id)]);
        made["components"].push_back(
            component("SetLanguage", {{"languageId", id}, {"ReturnIcon", refTo(buttonId + "Mark")}}));
        // The mark is a child with an id derived from the button's, the one ReturnIcon names
        // above.
        made["children"].push_back(
            element("Mark", buttonId + "Mark", {rect(0, -42, 140, 8), component("Image", {{"color", "#FFFFFF"}})}));
        row["children"].push_back(std::move(made));
    }
    return row;
}

// One of Home's column of buttons, loading the scene of build index SCENE_INDEX.
Json homeSceneButton(const std::string& name, double y, int sceneIndex, const std::string& key) {
    return sceneButton(name, "to" + name, rect(0, y, 560, 110), sceneIndex, key, 52);
}

// The numbers given to Show are positions in the pages list of makeHomeScene: 1 is settings, 2 is
// achievements. Play and Skins both load the menu scene.
Json homePage() {
    // QuitGame sits on the button itself, so the click targets the button's own id. The same
    // pattern recurs for the delete and claim buttons.
    Json quit = button("Quit", "quit", rect(0, -360, 560, 110), call("quit", "QuitGame", "Quit"), "Quit", 52);
    quit["components"].push_back(component("QuitGame"));
    return page("Home", "homePage", true,
                {plainText("Title", "", rect(0, 330, 1400, 180), 150, "Corvalis"),
                 homeSceneButton("Play", 160, kMenuIndex, "Play"),
                 button("Settings", "", rect(0, 30, 560, 110), call("canvas", "MenuPages", "Show", 1),
                        "Settings", 52),
                 homeSceneButton("Skins", -100, kMenuIndex, "Skins"),
                 button("Achievements", "", rect(0, -230, 560, 110), call("canvas", "MenuPages", "Show", 2),
                        "Achievements", 52),
                 std::move(quit), languageButtons()});
}

// A settings row: its label on the left, the Settings component that shows RESET_ID in
// the value text, and the buttons given (each calls Trigged on the row).
Json settingsRow(const std::string& name, double y, const std::string& key, int resetId, Json value, Json buttons) {
    // trig() builds the same "row" prefix, so a row and its buttons must be given the same name.
    const std::string id = "row" + name;
    Json fields{{"ResetID", resetId}};
    // A null VALUE means the row shows its state elsewhere. The caller then has to set the return
    // reference itself, as the effects and guides rows do.
    if (!value.is_null()) {
        fields["ReturnText"] = refTo(id + "Value");
    }
    Json row = element(name, id, {rect(0, y, 1600, 100), component("Settings", fields)});
    row["children"] = {label("Label", key, rect(-480, 0, 560, 100), 44)};
    if (!value.is_null()) {
        row["children"].push_back(std::move(value));
    }
    for (Json& made : buttons) {
        row["children"].push_back(std::move(made));
    }
    return row;
}

// ROW is the name without its prefix: "Quality" targets rowQuality.
Json trig(const std::string& row, int number) { return call("row" + row, "Settings", "Trigged", number); }

// The numbers passed to trig run from 1 to 7 across the page without a repeat, while ResetID
// numbers the rows separately from 0 to 3. Neither follows from a row's position, so rows can be
// moved without renumbering.
Json settingsPage() {
    Json quality = settingsRow("Quality", 290, "Quality", 2, plainText("Value", "rowQualityValue", rect(260, 0, 300, 90), 44),
                               {button("QualityDown", "", rect(60, 0, 100, 90), trig("Quality", 1), "", 48, "<"),
                                button("QualityUp", "", rect(460, 0, 100, 90), trig("Quality", 2), "", 48, ">")});
    // The state is shown inside the switch. Assigning the children replaces whatever button() put
    // there, so that the value element takes the place of the usual caption.
    Json effectsButton = button("Switch", "", rect(260, 0, 300, 90), trig("Effects", 3), "", 44, " ");
    effectsButton["children"] = {plainText("Value", "rowEffectsValue", fullScreen(), 44)};
    Json effects = settingsRow("Effects", 170, "Effects", 1, nullptr, {effectsButton});
    // Index 1 relies on settingsRow listing the rect first and the Settings component second. A
    // component inserted between them would send this reference to the wrong one.
    effects["components"][1]["fields"]["ReturnText"] = refTo("rowEffectsValue");
    Json guidesButton = button("Switch", "", rect(260, 0, 300, 90), trig("Guides", 4), "", 44, " ");
    // This row shows its state by an image instead of a text, hence ReturnImage rather than
    // ReturnText below.
    guidesButton["children"] = {element("Mark", "rowGuidesMark", {rect(0, 0, 60, 60), component("Image")})};
    Json guides = settingsRow("Guides", 50, "Guides", 0, nullptr, {guidesButton});
    guides["components"][1]["fields"]["ReturnImage"] = refTo("rowGuidesMark");
    // Three buttons share one row and one value: down, up and reset differ just in the number they
    // send.
    Json delay = settingsRow("MusicDelay", -70, "MusicDelay", 3, plainText("Value", "rowMusicDelayValue", rect(260, 0, 300, 90), 44),
                             {button("DelayDown", "", rect(60, 0, 100, 90), trig("MusicDelay", 5), "", 48, "-"),
                              button("DelayUp", "", rect(460, 0, 100, 90), trig("MusicDelay", 6), "", 48, "+"),
                              button("DelayReset", "", rect(660, 0, 220, 90), trig("MusicDelay", 7), "Reset", 40)});

    // The click sound's source and the calibration component sit on the same element, so
    // ClickSource points back at its own id. At 0.5 seconds a beat, eight taps on successive beats
    // span about four seconds.
    Json calibration = element("Calibration", "calibration",
                               {rect(0, -200, 1600, 100), component("AudioSource", {{"playOnAwake", false}}),
                                component("TapCalibration", {{"ClickSource", refTo("calibration")},
                                                             {"Click", "music/tap.ogg"},
                                                             {"BeatSeconds", 0.5},
                                                             {"TapsNeeded", 8},
                                                             {"ValueText", refTo("calibrationValue")},
                                                             {"SpreadText", refTo("calibrationSpread")}})});
    calibration["children"] = {
        label("Label", "TapAlong", rect(-480, 0, 560, 100), 44),
        button("Start", "", rect(110, 0, 200, 90), call("calibration", "TapCalibration", "StartCalibration"), "Start", 40),
        button("Tap", "", rect(440, 0, 420, 90), call("calibration", "TapCalibration", "Tap"), "TapHere", 36),
        plainText("Value", "calibrationValue", rect(720, 0, 140, 90), 44),
        plainText("Spread", "calibrationSpread", rect(380, -80, 700, 60), 32),
    };
    Json erase = button("DeleteAll", "deleteAll", rect(-300, -420, 480, 100), call("deleteAll", "DeleteData", "Delete"),
                        "DeleteAll", 40);
    // The click above targets deleteAll, so the component with the Delete method has to be on this
    // button.
    erase["components"].push_back(component("DeleteData"));
    // Tints the button to set it apart from the others. The index depends on the order in which
    // button() lists its components.
    erase["components"][1]["fields"]["color"] = "#7A2E2E";
    return page("Settings", "settingsPage", false,
                {panel(fullScreen()), pageTitle("Settings"), quality, effects, guides, delay, calibration,
                 erase, backButton("Back", 300, -420)});
}

// INDEX makes the ids, so they stay distinct even if two achievements had the same key. The
// entry's own id ends in Background because its Image is the background the manager refers to.
// Each entry is 140 below the last: index 2 is at y 20.
Json achievementEntry(const MenuAchievement& achievement, std::size_t index) {
    const std::string id = "achievement" + std::to_string(index);
    Json entry = element(achievement.key, id + "Background",
                         {rect(0, 300 - 140.0 * static_cast<double>(index), 1300, 120), component("Image"),
                          component("AchievementManager",
                                    {{"isHide", achievement.hidden},
                                     {"keyName", achievement.key},
                                     {"achievementNames", achievement.names},
                                     {"objectNames", achievement.details},
                                     {"icon", refTo(id + "Icon")},
                                     {"background", refTo(id + "Background")},
                                     {"achievementText", refTo(id + "Name")},
                                     {"objectText", refTo(id + "Detail")},
                                     {"iconColorAchieve", "#F2C94C"},
                                     {"backgroundColorAchieve", "#2E4A66"},
                                     {"iconColorDefault", "#FFFFFF40"},
                                     {"backgroundColorDefault", "#1A2A40"}})});
    // Name and Detail get no text here. The manager holds the five names and five details and the
    // references to both elements.
    entry["children"] = {
        element("Icon", id + "Icon", {rect(-570, 0, 90, 90), component("Image", {{"sprite", "textures/Crown.png"}})}),
        element("Name", id + "Name", {rect(40, 22, 1100, 60), text(44, "MiddleLeft")}),
        element("Detail", id + "Detail", {rect(40, -30, 1100, 50), text(30, "MiddleLeft")}),
    };
    return entry;
}

// The list is laid out in the order of the description, with no paging or scrolling added here.
Json achievementsPage(const FrontDescription& front) {
    Json children = {panel(fullScreen()), pageTitle("Achievements")};
    for (std::size_t i = 0; i < front.achievements.size(); ++i) {
        children.push_back(achievementEntry(front.achievements[i], i));
    }
    children.push_back(backButton("Back", 0, -440));
    return page("Achievements", "achievementsPage", false, std::move(children));
}

// Has its clip from the start and plays on load, unlike the menu's source, which waits for
// LevelMenu.
Json homeMusic() {
    Json music = element("HomeMusic", "", {component("AudioSource", {{"clip", "music/menu.ogg"},
                                                                     {"loop", true},
                                                                     {"playOnAwake", true}})});
    return music;
}

// ---- Menu ----

Json levelEntry(const MenuLevel& level, std::size_t index) {
    // INDEX must be the entry's place in SetLevels, since NameText points to the caption of the
    // level button with that number.
    const LevelLook& look = level.look;
    return Json{{"CompareLevelName", look.compareLevelName},
                {"SceneName", look.sceneName},
                {"NameText", refTo("levelButton" + std::to_string(index) + "Name")},
                {"PreviewMusic", look.music},
                {"ModelPosition", scene::vec(Point{kPreviewSpacing * static_cast<double>(index), 0, 0})},
                {"LevelName", look.levelName},
                {"LevelVideoLink", level.videoLink},
                {"MusicInfo", level.musicInfo},
                {"LineColor", look.lineColor},
                {"BackgroundColor", look.backgroundColor},
                {"FogStart", look.fogStart},
                {"FogEnd", look.fogEnd},
                {"MaxDiamondCount", look.maxDiamondCount},
                {"hasCrown", look.hasCrown}};
}

// An entry without a scene, music or preview, so both of its level names are empty texts. Its
// index follows the last level, and its model position lies one spacing beyond the last preview,
// where levelModels puts nothing.
Json closedEntry(const FiveTexts& names, std::size_t index) {
    return Json{{"CompareLevelName", ""},
                {"SceneName", ""},
                {"NameText", refTo("levelButton" + std::to_string(index) + "Name")},
                {"ModelPosition", scene::vec(Point{kPreviewSpacing * static_cast<double>(index), 0, 0})},
                {"LevelName", names},
                {"LineColor", "#FFFFFF"},
                {"BackgroundColor", "#101820"},
                {"FogStart", 0},
                {"FogEnd", 80},
                {"hasCrown", false}};
}

// Previews are set out towards negative x while ModelPosition in levelEntry runs towards positive
// x. The two cancel: preview 2 is at -800, and with the holder moved to 800 it stands at 0, in
// front of the camera.
Json levelModels(const std::vector<MenuLevel>& levels) {
    Json models = object("LevelModels");
    models["id"] = "levelModels";
    models["children"] = Json::array();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // A copy, because the position is overwritten and the caller's list is const. Any position
        // the preview had is lost.
        Json preview = levels[i].preview;
        preview["position"] = scene::vec(Point{-kPreviewSpacing * static_cast<double>(i), 0, 0});
        models["children"].push_back(std::move(preview));
    }
    return models;
}

// Placed relative to the camera: to the right, a little below the middle and 9 units ahead. All
// skins occupy the same spot and just the first starts active, so two must not be active together.
Json skinPreviews(const std::vector<std::string>& meshes) {
    Json holder = object("SkinPreview");
    holder["position"] = scene::vec(Point{3.6, -1.7, 9});
    holder["rotation"] = scene::vec(Point{-20, 30, 0});
    holder["scale"] = scene::vec(Point{0.7, 0.7, 0.7});
    holder["children"] = Json::array();
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        Json skin = object("Skin" + std::to_string(i));
        skin["id"] = "skinPreview" + std::to_string(i);
        skin["active"] = i == 0;
        // All previews name the same material file that LevelMenu receives as skinPreviewMat.
        skin["components"] = {component("MeshRenderer", {{"mesh", meshes[i]}, {"material", "materials/SkinPreview.json"}})};
        holder["children"].push_back(std::move(skin));
    }
    return holder;
}

// Three sets of three images in the same three places, one set over another. The number is set * 3
// + i: the last crown of the second set is crownImage5, at x 130. menuCanvas lists them from 0 to
// 8 in this order.
Json crownImages() {
    Json crowns = element("Crowns", "", {rect(-620, -420, 480, 120)});
    crowns["children"] = Json::array();
    const char* sprites[3] = {"textures/CrownOutline.png", "textures/Crown.png", "textures/CrownGold.png"};
    const char* colors[3] = {"#FFFFFF", "#F2C94C", "#FF9BE4"};
    for (int set = 0; set < 3; ++set) {
        for (int i = 0; i < 3; ++i) {
            const std::string id = "crownImage" + std::to_string(set * 3 + i);
            // The images ignore clicks, so that a tap on a crown can still reach the full-screen
            // preview button.
            Json image = component("Image", {{"sprite", sprites[set]}, {"color", colors[set]}, {"raycastTarget", false}});
            crowns["children"].push_back(element(id, id, {rect(-130 + 130.0 * i, 0, 110, 110), image}));
        }
    }
    return crowns;
}

// LEFT picks both the argument of MoveLR and the sign shown, so the two cannot disagree.
Json arrow(const std::string& name, const std::string& id, double x, bool left) {
    Json made = button(name, id, rect(x, 0, 140, 220), call("canvas", "LevelMenu", "MoveLR", left), "", 96, left ? "<" : ">");
    made["components"].push_back(component("CanvasGroup"));
    return made;
}

// Centres the row on x 0 whatever the count: three buttons stand at -260, 0 and 260, two at -130
// and 130. With a count of 0 the subtraction wraps around, but no button then uses FIRST.
Json levelButtons(std::size_t count) {
    Json row = element("LevelButtons", "", {rect(0, 470, 1200, 80)});
    row["children"] = Json::array();
    const double width = 260;
    const double first = -0.5 * width * static_cast<double>(count - 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string id = "levelButton" + std::to_string(i);
        Json made = button("Level" + std::to_string(i), id, rect(first + width * static_cast<double>(i), 0, 240, 70),
                           call("canvas", "LevelMenu", "SetLevelID", static_cast<int>(i)), "", 30, " ");
        // The caption gets the id that NameText refers to. It replaces the children made by
        // button(), as in the settings switches.
        made["children"] = {plainText("Name", id + "Name", fullScreen(), 30)};
        row["children"].push_back(std::move(made));
    }
    return row;
}

// ENTRIES includes the closed entry, so that it gets a button too.
Json levelPage(std::size_t entries) {
    // The whole screen starts the shown level. The Image has zero alpha and is there to give the
    // Button an area to click; it comes first in the page so that the other controls lie over it.
    Json start = element("Preview", "previewButton",
                         {fullScreen(), component("Image", {{"color", "#00000000"}}),
                          component("Button", {{"onClick", Json::array({call("canvas", "LevelMenu", "LoadLevel")})}})});
    Json home = sceneButton("Home", "toHome", rect(-800, 470, 240, 80), kHomeIndex, "Home", 36);
    return page("Levels", "levelPage", true,
                {start,
                 plainText("LevelName", "levelName", rect(0, 360, 1400, 130), 96),
                 plainText("Music", "levelMusic", rect(0, 280, 1400, 60), 32),
                 plainText("Percentage", "levelPercentage", rect(-620, -190, 400, 110), 80),
                 plainText("Diamonds", "levelDiamonds", rect(-620, -300, 400, 90), 56),
                 crownImages(),
                 arrow("Left", "leftArrow", -820, true),
                 arrow("Right", "rightArrow", 820, false),
                 button("Video", "", rect(800, -470, 240, 80), call("canvas", "LevelMenu", "PlayVideoLink"), "Video", 36),
                 button("Skins", "", rect(800, 470, 240, 80), call("canvas", "MenuPages", "Show", 1), "Skins", 36),
                 home,
                 levelButtons(entries)});
}

// The icons have the ids 1 to 5, and the claim button carries the same component with ID 0 and a
// button reference in place of the images.
Json mooncakeRow() {
    Json row = element("Mooncakes", "", {rect(0, -440, 1200, 120)});
    row["children"] = {label("Label", "Mooncakes", rect(-480, 0, 240, 80), 36)};
    for (int id = 1; id <= 5; ++id) {
        const std::string name = "mooncake" + std::to_string(id);
        // The element is both the image and the owner of the component, so iconImage points back
        // at itself. The icons start out empty.
        row["children"].push_back(element(
            "Mooncake" + std::to_string(id), name,
            {rect(-300 + 120.0 * id, 0, 96, 96), component("Image", {{"sprite", "textures/MooncakeEmpty.png"}}),
             component("MooncakeIcon", {{"ID", id},
                                        {"iconImage", refTo(name)},
                                        {"emptyIcon", "textures/MooncakeEmpty.png"},
                                        {"fullIcon", "textures/Mooncake.png"}})}));
    }
    Json claim = button("Claim", "claim", rect(460, 0, 220, 90), call("claim", "MooncakeIcon", "GetSkin"), "Claim", 36);
    claim["components"].push_back(component("MooncakeIcon", {{"ID", 0}, {"getskinButton", refTo("claim")}}));
    row["children"].push_back(std::move(claim));
    return row;
}

// Two columns filled row by row, which needs the integer division: skin 3 is in column 1 and row
// 1, at x 250 and y 70. The caption keys Skin0, Skin1 and so on are added to the text table by
// menuCanvas.
Json skinsPage() {
    Json buttons = element("SkinButtons", "", {rect(-300, 0, 1200, 600)});
    buttons["children"] = Json::array();
    for (int i = 0; i < kSkinCount; ++i) {
        const std::string id = "skinButton" + std::to_string(i);
        Json made = button("Skin" + std::to_string(i), id, rect(-250 + 500.0 * (i % 2), 200 - 130.0 * (i / 2), 440, 110),
                           call(id, "ChangeSkin", "Click"), "Skin" + std::to_string(i), 44);
        made["components"].push_back(component("ChangeSkin", {{"ThisLineId", i}}));
        buttons["children"].push_back(std::move(made));
    }
    // Builds its own panel, about 70 percent opaque (B3 of FF), so the skin preview in the 3D
    // scene behind the canvas shows through.
    return page("SkinsPage", "skinsPage", false,
                {element("Panel", "", {fullScreen(), component("Image", {{"color", "#1A2A40B3"}})}), pageTitle("Skins"),
                 buttons, mooncakeRow(), backButton("Back", 800, 470)});
}

// Has no clip and stays silent on load. LevelMenu receives it as MainSource, next to the
// PreviewMusic of each level.
Json menuAudio() {
    return element("MenuAudioSource", "menuAudio", {component("AudioSource", {{"loop", true}, {"playOnAwake", false}})});
}

// Gathers the lists that LevelMenu works from, in the same order as the elements built elsewhere:
// entries with the level buttons, crowns with crownImages, skins with skinPreviews.
Json menuCanvas(const FrontDescription& front, const std::vector<MenuLevel>& levels) {
    TextKeys skinTexts;
    for (int i = 0; i < kSkinCount; ++i) {
        skinTexts.emplace_back("Skin" + std::to_string(i), kSkinNames[static_cast<std::size_t>(i)]);
    }
    Json entries = Json::array();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        entries.push_back(levelEntry(levels[i], i));
    }
    // Goes last so that the real levels keep their indices, which their previews and buttons
    // share.
    if (front.closedEntry) {
        entries.push_back(closedEntry(*front.closedEntry, levels.size()));
    }
    Json crowns = Json::array();
    for (int i = 0; i < 9; ++i) {
        crowns.push_back(refTo("crownImage" + std::to_string(i)));
    }
    Json skins = Json::array();
    for (int i = 0; i < kSkinCount; ++i) {
        skins.push_back(refTo("skinPreview" + std::to_string(i)));
    }
    Json menu = component("LevelMenu", {{"LevelNameText", refTo("levelName")},
                                        {"DiamondCountText", refTo("levelDiamonds")},
                                        {"PerText", refTo("levelPercentage")},
                                        {"MusicText", refTo("levelMusic")},
                                        {"LeftButton", refTo("leftArrow")},
                                        {"RightButton", refTo("rightArrow")},
                                        {"BackgroundButton", refTo("previewButton")},
                                        {"MainCamera", refTo("camera")},
                                        {"skinPreviewMat", "materials/SkinPreview.json"},
                                        {"MainSource", refTo("menuAudio")},
                                        {"loadingPage", refTo(ids::LoadingPage)},
                                        {"LevelModels", refTo("levelModels")},
                                        {"SetCrownImages", crowns},
                                        {"PreviewSkins", skins},
                                        {"SetLevels", entries}});
    // This order gives the page numbers for Show: 0 is the levels, 1 the skins. The page builder
    // gets the full entry count, closed entry included.
    return canvas({frontTextTable(skinTexts),
                   component("MenuPages", {{"pages", {refTo("levelPage"), refTo("skinsPage")}}}), menu},
                  {levelPage(entries.size()), skinsPage()});
}

// The scene opens with the fog of the first level, the one whose preview stands at the origin at
// load. Without levels it falls back to the sky colour and a range of 28 to 85.
Json menuSettings(const std::vector<MenuLevel>& levels) {
    const LevelLook* first = levels.empty() ? nullptr : &levels.front().look;
    Json fog{{"enabled", true}, {"mode", "Linear"}, {"color", first ? first->backgroundColor : Json(kSkyColor)},
             {"start", first ? first->fogStart : 28}, {"end", first ? first->fogEnd : 85}};
    return Json{{"fog", fog}, {"ambientLight", "#7C7873"}};
}

// Stops at the first entry that is not a text and names its position, for example closedEntry[3].
// A list of the wrong length is refused before any entry is read.
std::optional<FiveTexts> fiveTexts(const Json& json, const std::string& key, std::vector<std::string>& errors) {
    if (!json.is_array() || json.size() != 5) {
        errors.push_back(key + ": expected five texts, one per language");
        return std::nullopt;
    }
    FiveTexts texts;
    for (std::size_t i = 0; i < 5; ++i) {
        if (!json[i].is_string()) {
            errors.push_back(key + "[" + std::to_string(i) + "]: expected a text");
            return std::nullopt;
        }
        texts[i] = json[i].get<std::string>();
    }
    return texts;
}

// For optional texts: a missing key gives an empty text without an error, while a value of another
// type is reported. That is why an empty result alone says nothing about failure.
std::string textOr(const Json& json, const std::string& key, const std::string& where, std::vector<std::string>& errors) {
    if (!json.contains(key)) {
        return {};
    }
    if (!json[key].is_string()) {
        errors.push_back(where + "." + key + ": expected a text");
        return {};
    }
    return json[key].get<std::string>();
}

} // namespace

// Returns a description only if ERRORS is empty at the end, so the caller must pass in an empty
// list: errors left from an earlier call would make a good description fail. A missing level list
// ends the parse at once; later problems are collected.
std::optional<FrontDescription> parseFrontDescription(const Json& json, std::vector<std::string>& errors) {
    FrontDescription front;
    // The tests are ordered so that each makes the next valid. Reading a missing key from a const
    // Json is undefined, so contains() has to come before the brackets.
    if (!json.is_object() || !json.contains("levels") || !json["levels"].is_array() || json["levels"].empty()) {
        errors.push_back("levels: expected a list of at least one level");
        return std::nullopt;
    }
    for (std::size_t i = 0; i < json["levels"].size(); ++i) {
        const Json& entry = json["levels"][i];
        const std::string where = "levels[" + std::to_string(i) + "]";
        if (!entry.is_object() || !entry.contains("scene") || !entry["scene"].is_string()) {
            errors.push_back(where + ": expected {\"scene\": NAME, ...}");
            // Skips just this level, so faults in later ones are still reported. The shortened
            // list does no harm, as the error makes the whole parse fail.
            continue;
        }
        front.levels.push_back({entry["scene"].get<std::string>(), textOr(entry, "musicInfo", where, errors),
                                textOr(entry, "videoLink", where, errors)});
    }
    if (json.contains("closedEntry")) {
        // A faulty entry leaves this empty, just as an absent one does; the added error tells them
        // apart.
        front.closedEntry = fiveTexts(json["closedEntry"], "closedEntry", errors);
    }
    const Json achievements = json.value("achievements", Json::array());
    for (std::size_t i = 0; i < achievements.size(); ++i) {
        const Json& entry = achievements[i];
        const std::string where = "achievements[" + std::to_string(i) + "]";
        if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_string()) {
            errors.push_back(where + ": expected {\"key\": KEY, \"names\": [...], \"details\": [...]}");
            continue;
        }
        MenuAchievement made;
        made.key = entry["key"].get<std::string>();
        made.hidden = entry.value("hidden", false);
        // Both lists are read before either is tested, so an achievement with faults in both gets
        // both messages.
        const auto names = fiveTexts(entry.value("names", Json()), where + ".names", errors);
        const auto details = fiveTexts(entry.value("details", Json()), where + ".details", errors);
        if (names && details) {
            made.names = *names;
            made.details = *details;
            front.achievements.push_back(std::move(made));
        }
    }
    // An empty result may mean that no online scenes were asked for or that their blocks were
    // faulty. The test on ERRORS below settles which.
    front.online = parseOnlineDescription(json, errors);
    if (!errors.empty()) {
        return std::nullopt;
    }
    return front;
}

// Levels are matched by scene name. Those already listed keep their place and their own music and
// video texts; new ones go to the end in the order of LATER. Its achievements, closed entry and
// online part are not merged.
bool appendNewLevels(FrontDescription& into, const FrontDescription& later) {
    bool added = false;
    for (const auto& level : later.levels) {
        // Searches the growing list, so a scene named twice in LATER is added once.
        const bool listed = std::any_of(into.levels.begin(), into.levels.end(),
                                        [&](const auto& known) { return known.scene == level.scene; });
        if (!listed) {
            into.levels.push_back(level);
            added = true;
        }
    }
    return added;
}

Json makeHomeScene(const FrontDescription& front) {
    // Must match the numbers given to Show in homePage and backButton: 0 home, 1 settings, 2
    // achievements.
    Json pages = component("MenuPages", {{"pages", {refTo("homePage"), refTo("settingsPage"), refTo("achievementsPage")}}});
    Json made = canvas({frontTextTable(front.online ? onlineHomeTexts(*front.online) : TextKeys{}), pages},
                       {homePage(), settingsPage(), achievementsPage(front)});
    if (front.online) {
        for (Json& way : onlineHomeButtons(*front.online)) {
            // Puts the online buttons on the home page itself. This counts on homePage being the
            // first child of the canvas, so a page placed before it would receive them instead.
            made["children"][0]["children"].push_back(std::move(way));
        }
    }
    return Json{{"name", "Home"},
                {"settings", {{"ambientLight", "#7C7873"}}},
                {"objects", {cameraRig(), sun(), homeMusic(), made}}};
}

// LEVELS must be in the order the menu should show, and SKINMESHES in the order of skin ids. The
// loading page is part of this scene because LevelMenu refers to it by id.
Json makeMenuScene(const FrontDescription& front, const std::vector<MenuLevel>& levels,
                   const std::vector<std::string>& skinMeshes) {
    return Json{{"name", "Menu"},
                {"settings", menuSettings(levels)},
                {"objects",
                 {cameraRig(Json::array({skinPreviews(skinMeshes)})), sun(), levelModels(levels), menuAudio(),
                  menuCanvas(front, levels), loadingPage()}}};
}

// Looks at the direct children of the scene's objects for one named Skins and gives one mesh per
// child of it, in order. Without such an object the result is empty.
std::vector<std::string> skinMeshesOf(const Json& levelScene) {
    std::vector<std::string> meshes;
    for (const Json& object : levelScene.value("objects", Json::array())) {
        for (const Json& child : object.value("children", Json::array())) {
            if (child.value("name", "") != "Skins") {
                continue;
            }
            for (const Json& skin : child.value("children", Json::array())) {
                // A skin without a MeshRenderer, or with one that names no mesh, still gets an
                // entry, cube, so the list stays in step with the skin ids.
                std::string mesh = "cube";
                for (const Json& part : skin.value("components", Json::array())) {
                    if (part.value("type", "") == "MeshRenderer") {
                        mesh = part.value("fields", Json::object()).value("mesh", mesh);
                    }
                }
                meshes.push_back(mesh);
            }
            // The first Skins object decides; a second one would otherwise append its meshes and
            // shift the count.
            return meshes;
        }
    }
    return meshes;
}

} // namespace levelgen
