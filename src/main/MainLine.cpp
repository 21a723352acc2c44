/*
 * Runs the player's line from level set-up to crash, win or revival. onCreate applies the stored
 * settings, a tap leads through beginRun to StartGame, which times the music, and each frame then
 * moves the line, stretches its newest segment and reads turns. Contacts start segments, land the
 * line or end the run through GameOver. A run is live while start is set and both Over and Is_Stop
 * are clear: a crash sets Over, while a win sets Is_Stop and leaves Over alone.
 */
#include "main/MainLine.h"

#include <cmath>
#include <string>

#include "Collections/CheckPointTrigger.h"
#include "Collections/Crown.h"
#include "interfaces/GameOver.h"
#include "main/PlayerRecords.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene3d/QualitySettings.h"
#include "platform/scene3d/TrailRenderer.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiTweens.h"

namespace Tessaro::main {

namespace {

const platform::RegisterComponent<MainLine> registration{"MainLine"};

constexpr std::string_view kWallTag = "Wall";
constexpr double kTapEffectLifetime = 3.0;
constexpr double kLandEffectLifetime = 1.0;
constexpr double kBrokenSoundLifetime = 1.5;
constexpr float kGroundRayMargin = 0.1f;
constexpr int kMaxCrowns = 3;
constexpr int kFullPercentage = 100;

// Compares the raw angles with a tolerance of 0.00001, so a tiny rounding difference still counts
// as equal. Angles are not wrapped: 0 and 360 count as different headings.
bool sameHeading(platform::Vec3 a, platform::Vec3 b) {
    const platform::Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
}

} // namespace

void MainLine::describe(platform::Describer<MainLine>& d) {
    d.field("mainObjects", &MainLine::mainObjects)
        .field("gUIObjects", &MainLine::gUIObjects)
        .field("skinSystem", &MainLine::skinSystem)
        .field("gameEvents", &MainLine::gameEvents)
        .field("onMakingLevel", &MainLine::onMakingLevel)
        .field("start_audio", &MainLine::start_audio)
        .field("LineMaterial", &MainLine::LineMaterial)
        .field("DiamondMaterial", &MainLine::DiamondMaterial)
        .field("Is_Stop", &MainLine::Is_Stop)
        .field("start", &MainLine::start)
        .field("keydown", &MainLine::keydown)
        .field("Win", &MainLine::Win)
        .field("InEnding", &MainLine::InEnding)
        .field("Over", &MainLine::Over)
        .field("isFall", &MainLine::isFall)
        .field("LasetCheckPointIsCrown", &MainLine::LasetCheckPointIsCrown)
        .field("EnabledStart", &MainLine::EnabledStart)
        .field("LineBody", &MainLine::LineBody)
        .field("DieCube", &MainLine::DieCube)
        .field("Crown1", &MainLine::Crown1)
        .field("Crown2", &MainLine::Crown2)
        .field("Crown3", &MainLine::Crown3)
        .field("CheckPoint1", &MainLine::CheckPoint1)
        .field("CheckPoint2", &MainLine::CheckPoint2)
        .field("CheckPoint3", &MainLine::CheckPoint3)
        .field("CheckPoint4", &MainLine::CheckPoint4)
        .field("CheckPoint5", &MainLine::CheckPoint5)
        .field("DiamondCount", &MainLine::DiamondCount)
        .field("CrownCount", &MainLine::CrownCount)
        .field("Percentage", &MainLine::Percentage)
        .field("LastReturnPercentage", &MainLine::LastReturnPercentage)
        .field("ChallengeScore", &MainLine::ChallengeScore)
        .field("BasicScore", &MainLine::BasicScore)
        .method("ChangeDirection", &MainLine::ChangeDirection)
        .method("CreateLineBody", &MainLine::CreateLineBody)
        .method("SetLineBodyCreate", &MainLine::SetLineBodyCreate)
        .method("SetPercentage", &MainLine::SetPercentage)
        .method("GameRevival", &MainLine::GameRevival);
}

// The presence of a start page decides the kind of level. Without one, the run is recorded by its
// score alone and has no revival screen.
bool MainLine::isNormalLevel() const { return static_cast<bool>(gUIObjects.StartPage); }

platform::TemplateRef MainLine::skinEntry(const std::vector<platform::TemplateRef>& entries) const {
    const int skin = PlayerRecords{}.skinIndex();
    // A negative index, an index past the end and an empty list all give a null template, so each
    // skin list may be shorter than the others.
    if (skin < 0 || static_cast<std::size_t>(skin) >= entries.size()) {
        return nullptr;
    }
    return entries[static_cast<std::size_t>(skin)];
}

void MainLine::makeEffect(const platform::TemplateRef& templ, double destroyAfter) {
    auto* effect = platform::instantiate(world(), templ, transform().position(), transform().rotation());
    // A time of zero or less books no removal.
    if (effect != nullptr && destroyAfter > 0) {
        world().destroy(*effect, destroyAfter);
    }
}

// ---- Creation and the start of a run -----------------------------------------------------

void MainLine::onCreate() {
    PlayerRecords records;
    // The index is reset in the records and not just in a local, because skinEntry reads it from
    // there on each use.
    if (!isNormalLevel()) {
        records.setSkinIndex(0);
    }
    const int skin = records.skinIndex();
    const int quality = records.displayQualityLevel();
    platform::Log::write("Ready to play. SkinID: " + std::to_string(skin) +
                         " QualityLevel: " + std::to_string(quality));

    // Picked once here, while the tap effects and tails are looked up each time they are made.
    DieCube = skinEntry(skinSystem.DieCubes);
    bindMusic();
    // Starting on TurnForward1 makes the first change of direction go to TurnForward2.
    mainObjects.Forward = mainObjects.TurnForward1;
    if (auto* guides = mainObjects.GuideTapParent.get()) {
        guides->transform().setPosition({0, 0, 0});
    }
    transform().setLocalRotation(platform::Quat::euler(mainObjects.Forward));
    platform::QualitySettings::setLevel(quality);
    if (LineMaterial) {
        LineMaterial->setColor(mainObjects.LineColor);
        if (mainObjects.LightLineMaterial) {
            LineMaterial->enableKeyword(platform::Material::kEmissionKeyword);
            LineMaterial->setColor(platform::Material::kEmissionColor, mainObjects.LineColor);
        } else {
            // Switched off explicitly, so a keyword already on the material does not survive a
            // level that wants no glow.
            LineMaterial->disableKeyword(platform::Material::kEmissionKeyword);
        }
    }
    if (DiamondMaterial) {
        DiamondMaterial->setColor(mainObjects.DiamondColor);
    }
    // No tween of the previous scene may drive this one's objects.
    world().system<platform::TweenSystem>().killAll();
    for (std::size_t i = 0; i < skinSystem.Lines.size(); ++i) {
        if (auto* model = skinSystem.Lines[i].get()) {
            // An index outside the list matches no entry and hides every model.
            model->setActive(static_cast<int>(i) == skin);
        }
    }
    if (auto* camera = mainObjects.MainCamera.get()) {
        camera->postProcessing = records.effectsEnabled();
    }
    // onUpdate accepts the start tap only with this flag set; a crash clears it again.
    EnabledStart = true;
}

void MainLine::beginRun() {
    if (auto* page = gUIObjects.StartPage.get()) {
        page->setActive(false);
    }
    gameEvents.OnGameStart.invoke();
    // The pointer still held from this tap must not also turn the line.
    keydown = true;
    Is_Stop = false;
    start = true;
    Over = false;
    if (auto* body = getComponent<platform::Rigidbody>()) {
        // A kinematic body is not moved by gravity or contacts, so without colliders the line does
        // not fall.
        body->setKinematic(mainObjects.EnableNoCollider);
    }
    // Makes the run's first segment; later ones come from turns and contacts.
    CreateLineBody();
    startRoutine(StartGame());
}

platform::Routine MainLine::StartGame() {
    // The player's delay is read afresh at each step: the settings panel may change it.
    const auto delaySum = [this] { return PlayerRecords{}.musicDelay() + mainObjects.BaseMusicDelay; };
    if (const float sum = delaySum(); sum < 0) {
        // The line waits for the music.
        const float speed = mainObjects.Speed;
        mainObjects.EnableTurn = false;
        mainObjects.Speed = 0;
        playMusic();
        co_await platform::WaitSeconds{-sum};
        mainObjects.EnableTurn = true;
        // A line that crashed while it waited stays where it stopped.
        if (!Over) {
            mainObjects.Speed = speed;
        }
    }
    // Placed after the wait, so the effect appears as the line sets off.
    makeEffect(skinEntry(skinSystem.TapEffect), kTapEffectLifetime);
    if (delaySum() < 0) {
        co_return;
    }
    const float playerDelay = PlayerRecords{}.musicDelay();
    if (playerDelay > 0) {
        co_await platform::WaitSeconds{playerDelay};
        // A run that crashed in the wait stays silent.
        if (Over) {
            co_return;
        }
    }
    playMusic();
}

// ---- Frame tick -----------------------------------------------------------------------------

void MainLine::onUpdate() {
    const platform::Input& in = input();
    if (start) {
        // Goes on after a crash or a win, since neither clears start: gravity and the score text
        // stay current, and a line that still has Speed keeps moving.
        runTick();
    }
    if (!Over && !Is_Stop && start) {
        // In the air a turn is refused, except in the mode without colliders, where the ground
        // does not matter.
        if ((IsGrounded() || mainObjects.EnableNoCollider) && mainObjects.EnableTurn) {
            turnInput();
        }
        // Gives the run up by the same crash path as hitting a wall.
        if (in.keyPressed(platform::Key::LeftAlt) || in.keyPressed(platform::Key::RightAlt)) {
            GameOver(false, true, true);
        }
    }
    // Comes after the turn check, so the tap that starts the run is not read as a turn in the same
    // frame.
    if (EnabledStart && !start && (in.pointerPressed() || in.keyPressed(platform::Key::Space))) {
        beginRun();
    }
    // Runs on each frame after a stopping crash, not just once. A win leaves Over clear and is
    // stored by winRun instead.
    if (Over && Is_Stop) {
        saveCrashRecords();
    } else if (!Over && !Is_Stop && start) {
        SetPercentage();
        if (in.keyPressed(platform::Key::Escape)) {
            auto& scenes = world().system<platform::SceneManager>();
            scenes.loadScene(scenes.activeBuildIndex());
        }
    }
    const int maxDiamonds = gUIObjects.LevelInformation.MaxDiamondCount;
    // The counters may overshoot during a frame and are cut back here: with a maximum of 10, an
    // eleventh diamond leaves the count at 10.
    Percentage = std::min(Percentage, kFullPercentage);
    DiamondCount = std::min(DiamondCount, maxDiamonds);
    CrownCount = std::min(CrownCount, kMaxCrowns);
    updateFall();
}

void MainLine::updateFall() {
    isFall = !IsGrounded();
    // Stays set until the next contact, unlike isFall, which follows the ray. The ray reaches
    // slightly below the line and can report ground before the contact arrives, so isFall alone
    // could miss a landing.
    airborne_ = airborne_ || isFall;
}

void MainLine::runTick() {
    // Written every frame, so a change of mainObjects.Gravity during the run takes effect at once.
    world().system<platform::PhysicsSystem>().setGravity(mainObjects.Gravity);
    // One point per percent and ten per diamond: 45 % with 3 diamonds gives 75.
    BasicScore = Percentage + 10 * DiamondCount;
    const float dt = deltaTime();
    auto& line = transform();
    // The line covers Speed x 5 units per second: a Speed of 2 and a frame of 0.02 seconds move it
    // by 0.2.
    line.setPosition(line.position() + line.forward() * (mainObjects.Speed * 5 * dt));
    showScore();
    if (!IsGrounded() && !mainObjects.EnableNoCollider && LineBody) {
        // The segment ends where the line left the ground.
        LineBody.reset();
    }
    // Follows the release above, so a line in the air stretches nothing. Without colliders the
    // segment is kept and grows on.
    stretchLineBody(dt);
    // The trail is found by position: the second child of the line's third child. Reordering the
    // children would silently leave it uncontrolled.
    if (auto* holder = line.child(2); holder != nullptr) {
        if (auto* emitter = holder->transform().child(1); emitter != nullptr) {
            if (auto* trail = emitter->getComponent<platform::TrailRenderer>()) {
                // isFall still holds the value from the last frame or contact, because onUpdate
                // refreshes it at its end.
                trail->emitting = !isFall;
            }
        }
    }
}

void MainLine::stretchLineBody(float dt) {
    auto* body = LineBody.get();
    if (body == nullptr) {
        return;
    }
    // A unit-length template centred on its origin keeps its back end where it was made.
    auto& segment = body->transform();
    platform::Vec3 scale = segment.localScale();
    scale.z += mainObjects.Speed * 5 * dt;
    segment.setLocalScale(scale);
    // The centre moves by half the growth: with a Speed of 2 and 0.02 seconds the length grows by
    // 0.2 and the centre moves by 0.1, so the front keeps pace with the line.
    segment.setPosition(segment.position() + segment.forward() * (2.5f * mainObjects.Speed * dt));
}

void MainLine::turnInput() {
    const bool held = input().pointerHeld();
    const bool space = input().keyPressed(platform::Key::Space);
    // keydown allows one turn per press, however long the pointer is held. A Space press sets it
    // too, and it clears on the next call that finds the pointer up.
    if ((held || space) && !keydown) {
        keydown = true;
        ChangeDirection();
    } else if (!held) {
        keydown = false;
    }
}

// Automatic guides call this directly, so neither EnableTurn nor the ground is checked here.
void MainLine::ChangeDirection() {
    auto& line = transform();
    const platform::Quat before = line.rotation();
    // Any heading other than TurnForward1 goes back to it, even one that equals neither of the
    // two.
    mainObjects.Forward = sameHeading(mainObjects.Forward, mainObjects.TurnForward1) ? mainObjects.TurnForward2
                                                                                      : mainObjects.TurnForward1;
    // Uses the rotation saved before the turn, so the effect faces the old heading.
    platform::instantiate(world(), skinEntry(skinSystem.TapEffect), line.position(), before);
    line.setRotation(platform::Quat::euler(mainObjects.Forward));
    if (onMakingLevel.EnableMakingTaper) {
        dropTaper();
    }
    // Must run before CreateLineBody, which replaces LineBody: the road is measured from the
    // segment that has just been finished.
    if (onMakingLevel.EnableMakingRoad && LineBody) {
        dropRoad(*LineBody);
    }
    CreateLineBody();
    gameEvents.OnChangeDirection.invoke();
}

void MainLine::dropTaper() {
    const auto& templ = onMakingLevel.TaperTemplate;
    if (!templ) {
        return;
    }
    platform::Vec3 at = transform().position();
    at.y -= 0.45f;
    platform::instantiateAt(world(), templ, at);
}

void MainLine::dropRoad(platform::GameObject& segment) {
    const platform::Vec2 size = onMakingLevel.RoadWidthAndYsize;
    const auto& pose = segment.transform();
    // Keeps the top of a unit-high template at y = -0.5 whatever its thickness: a height of 2 puts
    // the centre at -1.5. The segment's own height is not used.
    const platform::Vec3 at{pose.position().x, -0.5f * size.y - 0.5f, pose.position().z};
    auto* road = platform::instantiate(world(), onMakingLevel.RoadTemplate, at, pose.rotation());
    onMakingLevel.road = road;
    if (road != nullptr) {
        const platform::Vec3 scale = pose.localScale();
        // The extra width is added to the length as well, so that roads overlap at corners: a
        // segment 1 wide and 8 long with a size.x of 3 gives 4 by 11, reaching 1.5 past each end.
        road->transform().setLocalScale({scale.x + size.x, size.y, scale.z + size.x});
    }
}

void MainLine::CreateLineBody() {
    if (!mainObjects.EnableCreateLineBody) {
        return;
    }
    auto* segment = platform::instantiate(world(), skinEntry(skinSystem.Tails), transform().position(),
                                          transform().rotation());
    // Without a tail for the skin, LineBody is left as it was.
    if (segment == nullptr) {
        return;
    }
    // Only the newest segment is stretched; the one before keeps the length it had reached.
    LineBody = segment;
    // Every collider and body of the segment, not only the first: one left on inside the line
    // touches it, which makes another segment, and that one another, without end.
    const auto colliders = segment->getComponents<platform::Collider>();
    const auto bodies = segment->getComponents<platform::Rigidbody>();
    if (mainObjects.EnableTailCollider) {
        for (auto* body : bodies) {
            body->setKinematic(false);
        }
        for (auto* collider : colliders) {
            collider->setEnabled(true);
        }
        return;
    }
    // Off at once: removal waits for the end of the frame, and a segment made inside the
    // line must not report a touch in the physics steps left in this frame.
    for (auto* collider : colliders) {
        collider->setEnabled(false);
        world().destroy(*collider);
    }
    for (auto* body : bodies) {
        world().destroy(*body);
    }
}

void MainLine::SetLineBodyCreate(bool enabled) { mainObjects.EnableCreateLineBody = enabled; }

bool MainLine::IsGrounded() {
    const auto& line = transform();
    // Measured from the line's centre: a height of 1 gives a ray of 0.6, so ground up to 0.1 below
    // the underside still counts.
    const float length = 0.5f * line.localScale().y + kGroundRayMargin;
    return world().system<platform::PhysicsSystem>().rayTest(line.position(), {0, -1, 0}, length).has_value();
}

// ---- Contacts -------------------------------------------------------------------------------

void MainLine::onCollisionEnter(const platform::Contact& other) {
    const bool wall = other.tag == kWallTag;
    if (!Over && start) {
        // With invincibility on, a wall is treated like any other surface and can count as a
        // landing.
        if (wall && !mainObjects.EnableInvincible && !mainObjects.EnableNoCollider) {
            // The ending has already been reached, so the wall completes the run instead of losing
            // it.
            if (InEnding) {
                GameOver(true, true, false);
            } else {
                GameOver(false, true, true);
            }
        } else if (mainObjects.LandEffect && airborne_ && start) {
            land();
        }
    }
    // runTick lets the segment go once the line is in the air, so the touch has to start a new one
    // at the landing point.
    if (start && !mainObjects.EnableNoCollider) {
        CreateLineBody();
    }
    // A crash without diesound leaves Speed alone, so the line moves on until a wall stops it
    // here.
    if (Over && Is_Stop && wall) {
        mainObjects.Speed = 0;
    }
    isFall = false;
    // Cleared only now, because the landing test above needs the old value.
    airborne_ = false;
}

void MainLine::land() {
    makeEffect(skinEntry(skinSystem.TapEffect), kTapEffectLifetime);
    // Quality levels 0 and 1 skip the dust; the tap effect and the event come at every level.
    if (PlayerRecords{}.displayQualityLevel() > 1) {
        const auto& line = transform();
        platform::Vec3 at = line.position();
        // Puts the dust 0.2 above the line's underside: with a world height of 1, that is 0.3
        // below the centre.
        at.y += -0.5f * line.lossyScale().y + 0.2f;
        if (auto* dust = platform::instantiate(world(), mainObjects.LandEffect, at, platform::Quat::euler(90, 0, 0))) {
            world().destroy(*dust, kLandEffectLifetime);
        }
    }
    gameEvents.OnTouchGround.invoke();
}

void MainLine::onCollisionExit(const platform::Contact& /*other*/) {
    if (mainObjects.EnableNoCollider) {
        return;
    }
    // The ray decides, so leaving one floor piece while above another does not count as falling.
    // The event below still fires for each contact that ends.
    updateFall();
    gameEvents.OnLeaveGround.invoke();
}

// ---- End of a run ---------------------------------------------------------------------------

void MainLine::GameOver(bool win, bool stop, bool diesound) {
    // A win uses neither of the other two arguments.
    if (win) {
        winRun();
    } else {
        crash(stop, diesound);
    }
}

void MainLine::crash(bool stop, bool diesound) {
    Over = true;
    EnabledStart = false;
    // Listeners run before the speed, the music and Is_Stop change, but they already see Over set.
    gameEvents.OnGameOver.invoke();
    // diesound governs more than the sound: it also stops the line and spawns the DieCube.
    if (diesound) {
        mainObjects.Speed = 0;
        platform::instantiate(world(), DieCube, transform().position(), transform().rotation());
    }
    if (hasMusic()) {
        if (diesound) {
            makeEffect(mainObjects.BrokenSound, kBrokenSoundLifetime);
        }
        // The position stays: a revival sets it and plays again.
        pauseMusic();
    }
    // With stop false, the crash records are not saved by onUpdate, which waits for both flags.
    Is_Stop = stop;
    if (diesound) {
        if (auto* body = getComponent<platform::Rigidbody>()) {
            // Freezes the stopped line in place. Without diesound the body is left as it was and
            // can go on falling.
            body->setKinematic(stop);
        }
    }
    // A revival is offered only in a normal level whose first crown or first checkpoint slot is
    // filled; other crashes lead to the game-over screen.
    if ((Crown1 || CheckPoint1) && isNormalLevel()) {
        if (auto* revival = gUIObjects.RevivalInterface.get()) {
            fadeIn(*revival);
        }
    } else if (auto* screen = gameOverScreen()) {
        fadeIn(*screen);
    }
}

void MainLine::winRun() {
    PlayerRecords records;
    const std::string& level = gUIObjects.LevelInformation.CompareLevelName;
    if (isNormalLevel()) {
        records.raiseLevelRecord(level, PreferenceKeys::Percentage, Percentage);
        records.raiseLevelRecord(level, PreferenceKeys::DiamondCount, DiamondCount);
        records.raiseLevelRecord(level, PreferenceKeys::CrownCount, CrownCount);
        // Takes all three crowns and every diamond: with a maximum of 12, 11 diamonds do not set
        // the mark.
        if (CrownCount > 2 && DiamondCount >= gUIObjects.LevelInformation.MaxDiamondCount) {
            records.store().setInt(PlayerRecords::levelKey(level, PreferenceKeys::Perfect_HasCrown), 1);
        }
    } else {
        records.raiseLevelRecord(level, PreferenceKeys::ChallengeScore, ChallengeScore + BasicScore);
    }
    if (auto* screen = gameOverScreen()) {
        showAtOnce(*screen);
    }
    Win = true;
    // Ends turning and percentage updates. The music is not paused here, unlike in a crash.
    Is_Stop = true;
    mainObjects.Speed = 0;
}

void MainLine::saveCrashRecords() {
    PlayerRecords records;
    const std::string& level = gUIObjects.LevelInformation.CompareLevelName;
    // Crowns and the perfect mark are left out, as only a win stores them.
    if (isNormalLevel()) {
        records.raiseLevelRecord(level, PreferenceKeys::Percentage, Percentage);
        records.raiseLevelRecord(level, PreferenceKeys::DiamondCount, DiamondCount);
    } else {
        records.raiseLevelRecord(level, PreferenceKeys::ChallengeScore, ChallengeScore + BasicScore);
    }
}

void MainLine::SetPercentage() {
    if (Percentage < kFullPercentage) {
        if (const auto percent = musicPercent()) {
            // Rounded down, so 43.9 shows as 43 and the music alone gives 100 only at the very end
            // of the clip.
            Percentage = static_cast<int>(std::floor(*percent));
        }
    }
    // Holds the highest value logged so far, so each percentage is logged once and a lower one is
    // passed over.
    if (LastReturnPercentage < Percentage) {
        LastReturnPercentage = Percentage;
        platform::Log::write("Completed : " + std::to_string(Percentage) + "%");
    }
}

// ---- Revival --------------------------------------------------------------------------------

platform::GameObject* MainLine::revivalTarget() const {
    const auto firstSet = [](std::initializer_list<const platform::Ref<platform::GameObject>*> slots) {
        for (const auto* slot : slots) {
            if (auto* object = slot->get()) {
                return object;
            }
        }
        return static_cast<platform::GameObject*>(nullptr);
    };
    // The flag alone chooses the list, and there is no fallback to the other one. The highest
    // filled slot wins: with Crown1 and Crown2 set, Crown2 is returned.
    if (LasetCheckPointIsCrown) {
        return firstSet({&Crown3, &Crown2, &Crown1});
    }
    return firstSet({&CheckPoint5, &CheckPoint4, &CheckPoint3, &CheckPoint2, &CheckPoint1});
}

void MainLine::GameRevival() {
    platform::GameObject* target = revivalTarget();
    if (target == nullptr) {
        return;
    }
    Collections::RevivalTarget* point = nullptr;
    // The component must match the list the target came from. Both kinds are used as a
    // RevivalTarget, so the call below is the same for either.
    if (LasetCheckPointIsCrown) {
        point = target->getComponent<Collections::Crown>();
    } else {
        point = target->getComponent<Collections::CheckPointTrigger>();
    }
    // Owned by the line, so that it runs on whatever becomes of the target's own object;
    // it holds the target weakly.
    if (point != nullptr) {
        startRoutine(point->Revival());
    }
}

// ---- Screens, score and music ----------------------------------------------------------------

void MainLine::showScore() {
    if (auto* text = gUIObjects.ScoreText.get()) {
        text->text = std::to_string(ChallengeScore + BasicScore);
    }
}

void MainLine::fadeIn(platform::GameObject& screen) {
    screen.setActive(true);
    if (auto* group = screen.getComponent<platform::CanvasGroup>()) {
        // Set first, so the fade begins from clear even if the panel was left opaque. A screen
        // without a group simply appears.
        group->alpha = 0;
        world().system<platform::TweenSystem>().play(platform::tweenGroupAlpha(*group, 1, 1));
    }
}

void MainLine::showAtOnce(platform::GameObject& screen) {
    screen.setActive(true);
    // Level data keeps the panel transparent for the crash's fade.
    if (auto* group = screen.getComponent<platform::CanvasGroup>()) {
        group->alpha = 1;
    }
}

platform::GameObject* MainLine::gameOverScreen() const {
    auto* screen = gUIObjects.GameOverInterface.get();
    return screen != nullptr ? &screen->gameObject() : nullptr;
}

// The music is the audio source on the line's own object. Without one, playing and pausing do
// nothing and the percentage no longer advances from it.
void MainLine::bindMusic() { start_audio = getComponent<platform::AudioSource>(); }

bool MainLine::hasMusic() const { return static_cast<bool>(start_audio); }

void MainLine::playMusic() {
    if (auto* music = start_audio.get()) {
        music->play();
    }
}

void MainLine::pauseMusic() {
    if (auto* music = start_audio.get()) {
        music->pause();
    }
}

std::optional<double> MainLine::musicPercent() const {
    auto* music = start_audio.get();
    // An empty result tells SetPercentage to keep the old value, where a zero would reset the
    // progress.
    if (music == nullptr || !music->clip()) {
        return std::nullopt;
    }
    // A clip that could not be decoded has no length: the percentage then stays.
    const double length = music->clip()->lengthSeconds();
    // Written as a negated comparison so that a length that is not a number is refused along with
    // zero and negative ones.
    if (!(length > 0)) {
        return std::nullopt;
    }
    // Multiplied first: 100 x (21.75 / 75) rounds below 29, 100 x 21.75 / 75 does not.
    return kFullPercentage * music->time() / length;
}

} // namespace Tessaro::main
