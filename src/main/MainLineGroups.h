#pragma once

#include <string>
#include <vector>

#include "platform/core/EventHook.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Vec3.h"
#include "platform/scene3d/Camera.h"
#include "platform/ui/Text.h"
#include "platform/ui/Vec2.h"

// The level-data groups of MainLine. Level designers fill them per scene; the defaults are
// what a line holds before level data is applied.

namespace Tessaro::interfaces {
class GameOver;
}

namespace Tessaro::main {

struct MainObjects {
    platform::TemplateRef LandEffect;
    platform::TemplateRef BrokenSound;
    platform::Ref<platform::Camera> MainCamera;
    bool LightLineMaterial = false;
    platform::Color LineColor{1, 1, 1, 1};
    platform::Color DiamondColor{1, 1, 1, 1};
    platform::Color StartBaseColor{1, 1, 1, 1};
    platform::Ref<platform::GameObject> GuideTapParent;
    platform::Vec3 Forward{0, 0, 0};
    platform::Vec3 TurnForward1{0, 90, 0};
    platform::Vec3 TurnForward2{0, 0, 0};
    platform::Vec3 Gravity{0, -9.8f, 0};
    float Speed = 3;
    float BaseMusicDelay = 0;
    bool EnableTailCollider = false;
    bool EnableTurn = true;
    bool EnableInvincible = false;
    bool EnableNoCollider = false;
    bool EnableCreateLineBody = true;

    static void describe(platform::Describer<MainObjects>& d);
};

struct LevelInfos {
    std::string CompareLevelName;
    // By language id.
    std::vector<std::string> LevelName{"关卡名称", "關卡名稱", "LevelName", "レベル名", "#$@&^@#&*(!%"};
    int MaxDiamondCount = 10;
    bool HasCrown = true;

    static void describe(platform::Describer<LevelInfos>& d);
};

struct GUIObjects {
    platform::Ref<platform::Text> ScoreText;
    platform::Ref<platform::Text> ReturnText;
    // Present in a normal level, absent in a challenge level.
    platform::Ref<platform::GameObject> StartPage;
    // The game-over screen, shown by activating its object.
    platform::Ref<interfaces::GameOver> GameOverInterface;
    // Carries a CanvasGroup whose opacity fades the screen in.
    platform::Ref<platform::GameObject> RevivalInterface;
    platform::TemplateRef CrownSound1;
    platform::TemplateRef CrownSound2;
    platform::TemplateRef CrownSound3;
    LevelInfos LevelInformation;

    static void describe(platform::Describer<GUIObjects>& d);
};

// Arrays by skin index (the preference `Line`).
struct SkinSystem {
    std::vector<platform::Ref<platform::GameObject>> Lines;
    std::vector<platform::TemplateRef> Tails;
    std::vector<platform::TemplateRef> DieCubes;
    std::vector<platform::TemplateRef> TapEffect;

    static void describe(platform::Describer<SkinSystem>& d);
};

struct GameEvents {
    platform::EventHook OnGameStart;
    platform::EventHook OnGameOver;
    platform::EventHook OnGameWin;
    platform::EventHook OnChangeDirection;
    platform::EventHook OnTouchGround;
    platform::EventHook OnLeaveGround;
    platform::EventHook OnPickGem;

    static void describe(platform::Describer<GameEvents>& d);
};

// Aids for laying out a level by playing it.
struct OnMakingLevel {
    platform::TemplateRef TaperTemplate;
    bool EnableMakingTaper = false;
    platform::TemplateRef RoadTemplate;
    // x: extra width of a road block beyond its segment, y: its height.
    platform::Vec2 RoadWidthAndYsize;
    bool EnableMakingRoad = false;
    platform::Ref<platform::GameObject> road;

    static void describe(platform::Describer<OnMakingLevel>& d);
};

} // namespace Tessaro::main
