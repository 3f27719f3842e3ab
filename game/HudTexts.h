#pragma once
// The playing levels' self-changing texts: the score line, the frame-rate line and the four
// pop-ups. A pop-up template sits in the map layer and never moves; the game clones it with
// Create (an active copy), places the clone and adds it to layer 1, where the clone rises (the
// combo one also drifts left) and asks to be destroyed when its lifetime is reached.

#include "framework/Marrowbeck_Text.h"

#include <cstdint>

class ScoreClass : public Marrowbeck::Text
{
    CORE_DECLARE_CLASS(ScoreClass)

public:
    explicit ScoreClass(const Core::String& content = Core::String(), const Core::String& fontPath = Core::String())
        : Text(content, fontPath)
    {
    }
    ScoreClass(const ScoreClass& other) = default;
    ScoreClass* Create() override { return CORE_NEW ScoreClass(*this); }
    // "Score: " and the game's score.
    void UpdateScript(float dt) override;
};

class FPSClass : public Marrowbeck::Text
{
    CORE_DECLARE_CLASS(FPSClass)

public:
    static constexpr int kKeyF9 = 107;

    explicit FPSClass(const Core::String& content = Core::String(), const Core::String& fontPath = Core::String())
        : Text(content, fontPath)
    {
    }
    FPSClass(const FPSClass& other) = default;
    FPSClass* Create() override { return CORE_NEW FPSClass(*this); }
    // Hidden until the first F9.
    void OnStart() override;
    // On a new F9 press: shown, "FPS =" and the last frame's measured rate.
    void UpdateScript(float dt) override;
};

// The four pop-ups' shared behaviour; each class gives its motion and lifetime.
class PopUpText : public Marrowbeck::Text
{
public:
    PopUpText(const Core::String& content, const Core::String& fontPath, float rise_, float sideways_,
              std::int32_t lifetime_)
        : Text(content, fontPath), rise(rise_), sideways(sideways_), lifetime(lifetime_)
    {
    }
    // An active copy with its counter at 0.
    PopUpText(const PopUpText& other) : Text(other), rise(other.rise), sideways(other.sideways), lifetime(other.lifetime)
    {
        frameCounter = 0;
        active = true;
    }
    // An inactive template does nothing; an active clone counts the update, asks to be
    // destroyed when the count reaches its lifetime, and moves, in that update too.
    void UpdateScript(float dt) override;

    float GetRiseValue() const { return rise; }
    float GetSidewaysValue() const { return sideways; }
    std::int32_t GetLifetimeValue() const { return lifetime; }

    std::int32_t frameCounter = 0;
    bool active = false;

private:
    float rise;
    float sideways;
    std::int32_t lifetime;
};

class ComboClass : public PopUpText
{
    CORE_DECLARE_CLASS(ComboClass)

public:
    explicit ComboClass(const Core::String& content = Core::String(), const Core::String& fontPath = Core::String())
        : PopUpText(content, fontPath, 3.0f, -4.5f, 90)
    {
    }
    ComboClass(const ComboClass& other) = default;
    ComboClass* Create() override { return CORE_NEW ComboClass(*this); }
};

class HealthClass : public PopUpText
{
    CORE_DECLARE_CLASS(HealthClass)

public:
    explicit HealthClass(const Core::String& content = Core::String(), const Core::String& fontPath = Core::String())
        : PopUpText(content, fontPath, 0.3f, 0.0f, 60)
    {
    }
    HealthClass(const HealthClass& other) = default;
    HealthClass* Create() override { return CORE_NEW HealthClass(*this); }
};

class HitClass : public PopUpText
{
    CORE_DECLARE_CLASS(HitClass)

public:
    explicit HitClass(const Core::String& content = Core::String(), const Core::String& fontPath = Core::String())
        : PopUpText(content, fontPath, 0.5f, 0.0f, 60)
    {
    }
    HitClass(const HitClass& other) = default;
    HitClass* Create() override { return CORE_NEW HitClass(*this); }
};

class ImmuneClass : public PopUpText
{
    CORE_DECLARE_CLASS(ImmuneClass)

public:
    explicit ImmuneClass(const Core::String& content = Core::String(), const Core::String& fontPath = Core::String())
        : PopUpText(content, fontPath, 0.7f, 0.0f, 60)
    {
    }
    ImmuneClass(const ImmuneClass& other) = default;
    ImmuneClass* Create() override { return CORE_NEW ImmuneClass(*this); }
};

// The templates by name and class over the current level's layers.
HitClass* FindHitText(const Core::String& name);
ComboClass* FindComboText(const Core::String& name);
HealthClass* FindHealthText(const Core::String& name);
ImmuneClass* FindImmuneText(const Core::String& name);

// Clones the template, places the clone at (x, y) and adds it to layer 1 of the current level;
// nothing without a template, a level or its layer 1. Answers the clone.
PopUpText* ShowPopUp(PopUpText* popUpTemplate, float x, float y);
