#pragma once
// The playing levels' cameras: each frame the camera centres on the hero, keeps inside its
// level's rectangle of allowed positions and shakes while the hero smashes (up) or fires the
// ranged combo (right). The four classes differ only in their rectangle.

#include "framework/Marrowbeck_Camera.h"

#include <cstdint>

struct CameraBounds
{
    float minX;
    float maxX;
    float minY;
    float maxY;
};

class HeroCameraClass : public Marrowbeck::Camera
{
public:
    // Frames of the hero's smash and combo before the camera shakes.
    static constexpr std::int32_t kSmashShakeAfter = 20;
    static constexpr std::int32_t kComboShakeAfter = 10;
    static constexpr float kSmashShake = 20.0f;
    static constexpr float kComboShake = 30.0f;

    HeroCameraClass(float fieldOfView, const CameraBounds& bounds_) : Camera(fieldOfView), bounds(bounds_) {}
    HeroCameraClass(const HeroCameraClass& other) = default;

    void OnStart() override;
    // dt is not used.
    void UpdateScript(float dt) override;

    const CameraBounds& GetBounds() const { return bounds; }

    std::int32_t smashFrames = 0;
    std::int32_t heroAnimation = 0;
    std::int32_t comboFrames = 0;

private:
    CameraBounds bounds;
};

// The level builders pass 50 degrees; the class registry makes them with 45.
class TutorialCameraClass : public HeroCameraClass
{
    CORE_DECLARE_CLASS(TutorialCameraClass)

public:
    static const CameraBounds kBounds;
    explicit TutorialCameraClass(float fieldOfView = 45.0f) : HeroCameraClass(fieldOfView, kBounds) {}
    TutorialCameraClass(const TutorialCameraClass& other) = default;
    TutorialCameraClass* Create() override { return CORE_NEW TutorialCameraClass(*this); }
};

class CampaignPartI_CameraClass : public HeroCameraClass
{
    CORE_DECLARE_CLASS(CampaignPartI_CameraClass)

public:
    static const CameraBounds kBounds;
    explicit CampaignPartI_CameraClass(float fieldOfView = 45.0f) : HeroCameraClass(fieldOfView, kBounds) {}
    CampaignPartI_CameraClass(const CampaignPartI_CameraClass& other) = default;
    CampaignPartI_CameraClass* Create() override { return CORE_NEW CampaignPartI_CameraClass(*this); }
};

class SurvivalCameraClass : public HeroCameraClass
{
    CORE_DECLARE_CLASS(SurvivalCameraClass)

public:
    static const CameraBounds kBounds;
    explicit SurvivalCameraClass(float fieldOfView = 45.0f) : HeroCameraClass(fieldOfView, kBounds) {}
    SurvivalCameraClass(const SurvivalCameraClass& other) = default;
    SurvivalCameraClass* Create() override { return CORE_NEW SurvivalCameraClass(*this); }
};

class CampaignPartII_CameraClass : public HeroCameraClass
{
    CORE_DECLARE_CLASS(CampaignPartII_CameraClass)

public:
    static const CameraBounds kBounds;
    explicit CampaignPartII_CameraClass(float fieldOfView = 45.0f) : HeroCameraClass(fieldOfView, kBounds) {}
    CampaignPartII_CameraClass(const CampaignPartII_CameraClass& other) = default;
    CampaignPartII_CameraClass* Create() override { return CORE_NEW CampaignPartII_CameraClass(*this); }
};
