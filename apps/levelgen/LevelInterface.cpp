/*
 * Builds the JSON of a level's user interface: the canvas with its text table, start page or
 * challenge score, game-over panel and revival screen, and the separate loading page. Small
 * builders return object trees, which levelCanvas hangs under one canvas. Parts find each other
 * only by id strings: a component's field holds refTo an id that some element here must carry, so
 * both ends change together. Labels and buttons name their words by key, and levelTexts must
 * supply each key used. The revival texts and the revival screen depend on the same test of the
 * track.
 */
#include "LevelInterface.h"

#include <array>
#include <string>

#include "UiJson.h"

namespace levelgen {
namespace {

using namespace ui;
using scene::component;
using scene::object;
using scene::refTo;
using scene::vec2;

// By language id: simplified Chinese, traditional Chinese, English, Japanese, the fifth set.
const FiveTexts kTapToStart{"点击开始", "點擊開始", "Tap to start", "タップしてスタート", "点一下就出发"};
const FiveTexts kMenu{"菜单", "選單", "Menu", "メニュー", "回家"};
const FiveTexts kRetry{"重试", "重試", "Retry", "リトライ", "再来一把"};
const FiveTexts kRevivalTitle{"要继续吗？", "要繼續嗎？", "Continue?", "コンティニューしますか？",
                              "再给一次机会？"};
const FiveTexts kPerfect{"完美", "完美", "Perfect!", "パーフェクト！", "满分！"};
const FiveTexts kContinue{"继续", "繼續", "Continue", "コンティニュー", "接着冲"};
const FiveTexts kGiveUp{"放弃", "放棄", "Give up", "あきらめる", "算了吧"};
// Crowns on the panel: one picture, lit in the set's colour or shown as an outline.
constexpr const char* kCrownTexture = "textures/Crown.png";
constexpr const char* kCrownOutlineTexture = "textures/CrownOutline.png";
constexpr const char* kNormalCrownColor = "#F2C94C";
constexpr const char* kPerfectCrownColor = "#FF9BE4";
// Each tip holds its five texts in the language order used above. The count is fixed at 3, so a
// fourth tip needs a larger count to compile, while a larger count without a tip would add an
// empty one.
const std::array<FiveTexts, 3> kTips{{
    {"每次点击都会让线转向。", "每次點擊都會讓線轉向。", "Every tap turns the line.",
     "タップするたびにラインが曲がります。", "点一下，拐个弯。"},
    {"跟着音乐的节拍转弯。", "跟著音樂的節拍轉彎。", "Turn on the beat of the music.",
     "音楽のビートに合わせて曲がろう。", "踩着鼓点拐弯。"},
    {"撞到墙就结束了，留意转角。", "撞到牆就結束了，留意轉角。",
     "Hitting a wall ends the run: watch the corners.", "壁にぶつかると終わり。角に注意。",
     "别撞墙，盯紧拐角。"},
}};

// The names added here are the keys that label() and button() are given below; a key renamed on
// one side only leaves its text unfound. The three revival texts go in on the condition
// levelCanvas uses to add that screen, and the rest go in for every level.
TextKeys levelTexts(const Track& track) {
    TextKeys keys;
    const auto add = [&](const std::string& name, const FiveTexts& texts) { keys.emplace_back(name, texts); };
    add("LevelName", track.displayNames);
    add("TapToStart", kTapToStart);
    add("Menu", kMenu);
    add("Retry", kRetry);
    add("Perfect", kPerfect);
    if (track.collectibles.hasRevivalTargets()) {
        add("RevivalTitle", kRevivalTitle);
        add("Continue", kContinue);
        add("GiveUp", kGiveUp);
    }
    return keys;
}

// The first tap on it launches the start base; the line then waits for its start tap.
Json startPage() {
    Json launch = Json::array({call(ids::LineBase, "LineBase", "LaunchBase")});
    // The button covers the full screen, so a tap need not hit the title or the hint to launch the
    // base.
    Json page = element("StartPage", ids::StartPage, {fullScreen(), component("Button", {{"onClick", launch}})});
    page["children"] = {label("Title", "LevelName", rect(0, 200, 1400, 160), 96),
                        label("Hint", "TapToStart", rect(0, -300, 1200, 100), 48)};
    return page;
}

// A challenge level's score at the top, the last tap's rating word under it.
Json challengeHud() {
    Json hud = element("ChallengeHud", "", {fullScreen()});
    // MainLine refers to these two ids as ScoreText and ReturnText, but only in a challenge level,
    // where this takes the start page's place. The score reads "0" from the start; the rating is
    // given no starting words.
    hud["children"] = {plainText("Score", ids::ScoreText, rect(0, 440, 600, 120), 96, "0"),
                       element("Rating", ids::RatingText, {rect(0, 340, 600, 80), text(56)})};
    return hud;
}

// The panel's buttons share one row and size and differ in place, in the GameOver method called
// and in text key. At x -220 and 220 with a width of 360, they leave 80 between them.
Json panelButton(const std::string& name, double x, const std::string& method, const std::string& key) {
    return button(name, "", rect(x, -380, 360, 120), call(ids::GameOver, "GameOver", method), key, 48);
}

// Ids are the prefix and 1 to 3, the names gameOverPanel refers to. Each crown starts as an
// outline in the set's colour. For i = 0, 1, 2 the x is -160, 0 and 160, so crowns 120 wide stand
// 40 apart. Both sets use the same places and would overlap if shown together.
Json crownSet(const std::string& name, const std::string& idPrefix, const char* color) {
    Json set = object(name);
    for (int i = 0; i < 3; ++i) {
        const std::string id = idPrefix + std::to_string(i + 1);
        set["children"].push_back(
            element(id, id,
                    {rect(160.0 * (i - 1), -190, 120, 120),
                     component("RawImage", {{"color", color}, {"texture", kCrownOutlineTexture}})}));
    }
    return set;
}

// Shown by the panel after a perfect run.
Json perfectBadge() {
    Json badge = element("PerfectBadge", "goPerfect",
                         {rect(0, 460, 360, 110), component("Image", {{"color", "#F2C94C"}})});
    Json text = label("Label", "Perfect", fullScreen(), 64);
    // The colour is set by position: index 1 must be the label's text component. Another component
    // put before it in label() would receive the colour instead.
    text["components"][1]["fields"]["color"] = "#263A5A";
    badge["children"] = {text};
    return badge;
}

Json gameOverPanel() {
    // The "go" ids belong to elements built further down in this function and in perfectBadge. The
    // loading page is not in this canvas: it is a root object of the scene, reached by its id
    // alone. Both crown sets use the same two pictures and differ only in the colour crownSet
    // gives them.
    Json fields{{"LevelNameText", refTo("goLevelName")},
                {"DiamondText", refTo("goDiamonds")},
                {"PercentageText", refTo("goPercentage")},
                {"PerfectImage", refTo("goPerfect")},
                {"NormalCrown", kCrownTexture},
                {"NormalCrown_Grey", kCrownOutlineTexture},
                {"PerfectCrown", kCrownTexture},
                {"PerfectCrown_Grey", kCrownOutlineTexture},
                {"loadingPage", refTo(ids::LoadingPage)}};
    // Counts from 1 to match the ids crownSet makes, so its i = 0 is NormalCrown1 here.
    for (int i = 1; i <= 3; ++i) {
        fields["NormalCrown" + std::to_string(i)] = refTo("NormalCrown" + std::to_string(i));
        fields["PerfectCrown" + std::to_string(i)] = refTo("PerfectCrown" + std::to_string(i));
    }
    // Hidden twice over: the object is inactive and its group has alpha 0. Activating it alone
    // shows nothing until the alpha is raised as well.
    Json panel = element("GameOver", ids::GameOver,
                         {fullScreen(), component("CanvasGroup", {{"alpha", 0}}), component("GameOver", fields)});
    panel["active"] = false;
    // The panel activates the diamonds' holder itself.
    Json diamonds = element("Diamonds", "", {rect(0, -40, 600, 80)});
    diamonds["active"] = false;
    diamonds["children"] = {element("DiamondText", "goDiamonds", {fullScreen(), text(56)})};
    panel["children"] = {
        element("Shade", "", {fullScreen(), component("Image", {{"color", "#000000B3"}})}),
        perfectBadge(),
        element("LevelName", "goLevelName", {rect(0, 330, 1400, 120), text(80)}),
        element("Percentage", "goPercentage", {rect(0, 120, 800, 200), text(140)}),
        diamonds,
        crownSet("NormalCrowns", "NormalCrown", kNormalCrownColor),
        crownSet("PerfectCrowns", "PerfectCrown", kPerfectCrownColor),
        panelButton("MenuButton", -220, "BackToMenu", "Menu"),
        panelButton("RetryButton", 220, "ReloadLevel", "Retry"),
    };
    return panel;
}

// Shown by the line, faded in, at a crash past a checkpoint or crown. Continue closes the view
// and hides the whole screen (its ContinueUI) until the next crash; give up, a child of the
// screen as it hides its parent, shows the game-over panel instead.
Json revivalScreen() {
    Json screen = element("Revival", ids::Revival,
                          {fullScreen(), component("CanvasGroup", {{"alpha", 0}}),
                           component("RevivalInterface", {{"PercentageText", refTo("rvPercentage")},
                                                          {"PercentageBar", refTo("rvBar")}})});
    screen["active"] = false;
    Json bar = element("BarBack", "", {rect(0, 0, 900, 28), component("Image", {{"color", "#FFFFFF33"}})});
    // The filled strip starts empty, at fillAmount 0, and RevivalInterface reaches it as
    // PercentageBar through the id rvBar.
    bar["children"] = {element("Bar", "rvBar",
                               {fullScreen(), component("Image", {{"color", "#2FE0CF"},
                                                                  {"type", "Filled"},
                                                                  {"fillMethod", "Horizontal"},
                                                                  {"fillAmount", 0}})})};
    // The button calls a component on its own object, so the id given to button() and the one in
    // call() must stay the same, and the Continue component must be added below. The method names
    // differ in case: "Click" here, "click" on ExitContinue.
    Json onContinue = button("ContinueButton", "rvContinue", rect(0, -200, 480, 140),
                             call("rvContinue", "Continue", "Click"), "Continue", 48);
    onContinue["components"].push_back(component("Continue", {{"ContinueUI", refTo(ids::Revival)}}));
    Json giveUp = button("GiveUpButton", "rvGiveUp", rect(0, -380, 360, 100),
                         call("rvGiveUp", "ExitContinue", "click"), "GiveUp", 48);
    giveUp["components"].push_back(component("ExitContinue"));
    screen["children"] = {
        element("Shade", "", {fullScreen(), component("Image", {{"color", "#000000B3"}})}),
        label("Title", "RevivalTitle", rect(0, 300, 1600, 110), 72),
        element("Percentage", "rvPercentage", {rect(0, 120, 800, 200), text(140)}),
        bar,
        onContinue,
        giveUp,
    };
    return screen;
}

} // namespace

// The rects in this canvas are in units of a 1920 by 1080 reference view: the revival bar, 900
// wide, takes a little under half the width. The text table sits on the canvas itself, above the
// labels that look up their keys.
Json levelCanvas(const Track& track) {
    Json canvas = element("Canvas", "",
                          {fullScreen(), component("Canvas", {{"referenceResolution", vec2(1920, 1080)}}),
                           textTable(levelTexts(track))});
    canvas["children"] = {track.challenge ? challengeHud() : startPage(), gameOverPanel()};
    if (track.collectibles.hasRevivalTargets()) {
        canvas["children"].push_back(revivalScreen());
    }
    return canvas;
}

// The tips carry their five texts in the page's own fields rather than by key, because the text
// table belongs to the level's canvas and goes with the scene, which this page outlives. For the
// same reason it has a canvas of its own; the sorting order of 100 puts it over the level's
// canvas, which sets none.
Json loadingPage() {
    Json tips = Json::array();
    for (const FiveTexts& tip : kTips) {
        // The double braces make an object with the one member "tip", whose value is the array of
        // five texts.
        tips.push_back({{"tip", tip}});
    }
    // No background pictures ship yet; the page then keeps its own dark background.
    Json fields{{"ProcessCube", refTo("lpBar")},       {"ProcessText", refTo("lpPercent")},
                {"BackgroundImage", refTo("lpBackground")}, {"TipsText", refTo("lpTip")},
                {"tips", tips}};
    Json page = element("LoadingPage", ids::LoadingPage,
                        {fullScreen(), component("Canvas", {{"referenceResolution", vec2(1920, 1080)}, {"sortingOrder", 100}}),
                         component("CanvasGroup", {{"alpha", 0}}), component("LoadingPage", fields)});
    page["active"] = false;
    page["children"] = {
        element("Background", "lpBackground", {fullScreen(), component("Image", {{"color", "#101820"}})}),
        element("Bar", "lpBar",
                {rect(0, -400, 1200, 24),
                 component("Image", {{"type", "Filled"}, {"fillMethod", "Horizontal"}, {"fillAmount", 0}})}),
        element("Percent", "lpPercent", {rect(0, -340, 400, 80), text(48)}),
        element("Tip", "lpTip", {rect(0, -470, 1600, 80), text(40)}),
    };
    return page;
}

} // namespace levelgen
