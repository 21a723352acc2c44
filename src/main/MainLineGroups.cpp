/*
 * Gives the describer a text name and a member pointer for every data member of the six level-data
 * groups that make up the line's settings. The functions only list fields: they read and change no
 * group values and call no hooks. The name string is separate from the C++ identifier, so renaming
 * a member leaves its text name as it was until the string is edited too. A member added to a
 * struct stays unknown to the describer until it gets an entry here.
 */
#include "main/MainLineGroups.h"

#include "interfaces/GameOver.h"

namespace Tessaro::main {

// The two turn headings are Euler angles in degrees. Before level data is applied they are (0, 90,
// 0) and (0, 0, 0), a right angle about the y axis.
void MainObjects::describe(platform::Describer<MainObjects>& d) {
    d.field("LandEffect", &MainObjects::LandEffect)
        .field("BrokenSound", &MainObjects::BrokenSound)
        .field("MainCamera", &MainObjects::MainCamera)
        .field("LightLineMaterial", &MainObjects::LightLineMaterial)
        .field("LineColor", &MainObjects::LineColor)
        .field("DiamondColor", &MainObjects::DiamondColor)
        .field("StartBaseColor", &MainObjects::StartBaseColor)
        .field("GuideTapParent", &MainObjects::GuideTapParent)
        .field("Forward", &MainObjects::Forward)
        .field("TurnForward1", &MainObjects::TurnForward1)
        .field("TurnForward2", &MainObjects::TurnForward2)
        .field("Gravity", &MainObjects::Gravity)
        .field("Speed", &MainObjects::Speed)
        .field("BaseMusicDelay", &MainObjects::BaseMusicDelay)
        .field("EnableTailCollider", &MainObjects::EnableTailCollider)
        .field("EnableTurn", &MainObjects::EnableTurn)
        .field("EnableInvincible", &MainObjects::EnableInvincible)
        .field("EnableNoCollider", &MainObjects::EnableNoCollider)
        .field("EnableCreateLineBody", &MainObjects::EnableCreateLineBody);
}

void LevelInfos::describe(platform::Describer<LevelInfos>& d) {
    d.field("CompareLevelName", &LevelInfos::CompareLevelName)
        .field("LevelName", &LevelInfos::LevelName)
        .field("MaxDiamondCount", &LevelInfos::MaxDiamondCount)
        .field("HasCrown", &LevelInfos::HasCrown);
}

// LevelInformation is a nested group: this entry names the group as a whole, and its own members
// are listed in LevelInfos::describe. GameOverInterface refers to a type the header only
// forward-declares, so its full definition is included here.
void GUIObjects::describe(platform::Describer<GUIObjects>& d) {
    d.field("ScoreText", &GUIObjects::ScoreText)
        .field("ReturnText", &GUIObjects::ReturnText)
        .field("StartPage", &GUIObjects::StartPage)
        .field("GameOverInterface", &GUIObjects::GameOverInterface)
        .field("RevivalInterface", &GUIObjects::RevivalInterface)
        .field("CrownSound1", &GUIObjects::CrownSound1)
        .field("CrownSound2", &GUIObjects::CrownSound2)
        .field("CrownSound3", &GUIObjects::CrownSound3)
        .field("LevelInformation", &GUIObjects::LevelInformation);
}

// The four arrays run in parallel, so entry 2 of each belongs to the same skin, and adding or
// removing a skin means changing all of them at the same index. Lines refers to objects, while the
// other three hold templates to make copies from.
void SkinSystem::describe(platform::Describer<SkinSystem>& d) {
    d.field("Lines", &SkinSystem::Lines)
        .field("Tails", &SkinSystem::Tails)
        .field("DieCubes", &SkinSystem::DieCubes)
        .field("TapEffect", &SkinSystem::TapEffect);
}

void GameEvents::describe(platform::Describer<GameEvents>& d) {
    d.field("OnGameStart", &GameEvents::OnGameStart)
        .field("OnGameOver", &GameEvents::OnGameOver)
        .field("OnGameWin", &GameEvents::OnGameWin)
        .field("OnChangeDirection", &GameEvents::OnChangeDirection)
        .field("OnTouchGround", &GameEvents::OnTouchGround)
        .field("OnLeaveGround", &GameEvents::OnLeaveGround)
        .field("OnPickGem", &GameEvents::OnPickGem);
}

// Both switches are false by default, so a level whose data leaves them alone gets neither aid.
// RoadTemplate is the template, while road refers to an object.
void OnMakingLevel::describe(platform::Describer<OnMakingLevel>& d) {
    d.field("TaperTemplate", &OnMakingLevel::TaperTemplate)
        .field("EnableMakingTaper", &OnMakingLevel::EnableMakingTaper)
        .field("RoadTemplate", &OnMakingLevel::RoadTemplate)
        .field("RoadWidthAndYsize", &OnMakingLevel::RoadWidthAndYsize)
        .field("EnableMakingRoad", &OnMakingLevel::EnableMakingRoad)
        .field("road", &OnMakingLevel::road);
}

} // namespace Tessaro::main
