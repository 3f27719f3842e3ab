/*
 * Keeps a camera on the hero inside fixed per-level bounds and shakes it during the hero's smash
 * and combo. The level cameras differ only in their kBounds. HeroCameraClass::UpdateScript reads
 * the hero's position, clamps it and then offsets it.
 */
#include "game/GameCameras.h"

#include "game/HeroClass.h"

#include <algorithm>

CORE_IMPLEMENT_CLASS(TutorialCameraClass, "TutorialCameraClass")
CORE_IMPLEMENT_CLASS(CampaignPartI_CameraClass, "CampaignPartI_CameraClass")
CORE_IMPLEMENT_CLASS(SurvivalCameraClass, "SurvivalCameraClass")
CORE_IMPLEMENT_CLASS(CampaignPartII_CameraClass, "CampaignPartII_CameraClass")

const CameraBounds TutorialCameraClass::kBounds{480.0f, 2680.0f, 250.0f, 950.0f};
const CameraBounds CampaignPartI_CameraClass::kBounds{530.0f, 2680.0f, 300.0f, 2180.0f};
const CameraBounds SurvivalCameraClass::kBounds{450.0f, 1140.0f, 250.0f, 370.0f};
const CameraBounds CampaignPartII_CameraClass::kBounds{550.0f, 2680.0f, 300.0f, 2180.0f};

void HeroCameraClass::OnStart()
{
    Camera::OnStart();
    smashFrames = 0;
}

// Without a hero the camera keeps its own position, still clamped. heroAnimation keeps its last
// value, so a shake count continues while the hero is missing.
void HeroCameraClass::UpdateScript(float dt)
{
    Camera::UpdateScript(dt);
    HeroClass* hero = FindHero();
    float x = GetPositionXValue();
    float y = GetPositionYValue();
    if (hero)
    {
        x = hero->GetPositionXValue();
        y = hero->GetPositionYValue();
    }
    // Max is applied before min, so a minimum above its maximum wins.
    if (x > bounds.maxX)
        x = bounds.maxX;
    if (x < bounds.minX)
        x = bounds.minX;
    if (y > bounds.maxY)
        y = bounds.maxY;
    if (y < bounds.minY)
        y = bounds.minY;
    if (hero)
        heroAnimation = hero->GetCurrentAnimationIndexValue();
    smashFrames = heroAnimation == HeroClass::kSmash ? smashFrames + 1 : 0;
    // After kSmashShakeAfter straight smash updates, in five updates of six y becomes its
    // truncated integer plus kSmashShake. For example, 300.7 becomes 300 plus the shake, and every
    // sixth update is unshaken.
    if (smashFrames > kSmashShakeAfter && smashFrames % 6 != 0)
        y = static_cast<float>(static_cast<std::int32_t>(y)) + kSmashShake;
    comboFrames = heroAnimation == HeroClass::kCombo ? comboFrames + 1 : 0;
    if (comboFrames > kComboShakeAfter && comboFrames % 6 != 0)
        x = static_cast<float>(static_cast<std::int32_t>(x)) + kComboShake;
    SetPositionXY(x, y);
}
