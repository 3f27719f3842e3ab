/*
 * Per-frame behaviour of the HUD texts, and the helpers that find pop-up templates and spawn their
 * clones. Each UpdateScript runs the base Text update first and then sets text, visibility or
 * position. ShowPopUp is the only place here where a clone enters a level.
 */
#include "game/HudTexts.h"

#include "framework/Marrowbeck_Game.h"
#include "game/GameFinders.h"
#include "game/MyGame.h"
#include "input/Input_Keyboard.h"

CORE_IMPLEMENT_CLASS(ScoreClass, "ScoreClass")
CORE_IMPLEMENT_CLASS(FPSClass, "FPSClass")
CORE_IMPLEMENT_CLASS(ComboClass, "ComboClass")
CORE_IMPLEMENT_CLASS(HealthClass, "HealthClass")
CORE_IMPLEMENT_CLASS(HitClass, "HitClass")
CORE_IMPLEMENT_CLASS(ImmuneClass, "ImmuneClass")

void ScoreClass::UpdateScript(float dt)
{
    Text::UpdateScript(dt);
    const MyGame* game = GetMyGame();
    // With no game object the line shows a score of 0.
    SetTextValue(Core::String("Score: ") + Core::String::FromInt(game ? game->score : 0));
}

void FPSClass::OnStart()
{
    Text::OnStart();
    SetVisibleValue(false);
}

void FPSClass::UpdateScript(float dt)
{
    Text::UpdateScript(dt);
    Input::Keyboard* keyboard = Input::GetKeyboard();
    // Frames without a fresh F9 trigger change nothing, so the shown rate is the one measured at
    // the last press.
    if (!keyboard || !keyboard->IsKeyTriggered(kKeyF9))
        return;
    SetVisibleValue(true);
    const Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    SetTextValue(Core::String("FPS =") + Core::String::FromDouble(game ? game->GetCurrentFrameRate() : 0.0));
}

void PopUpText::UpdateScript(float dt)
{
    Text::UpdateScript(dt);
    if (!active)
        return;
    // For example, with a lifetime of 60, the clone asks to be destroyed in its 60th active update
    // and still moves in that same update.
    ++frameCounter;
    if (frameCounter == lifetime)
        RequestDestroy();
    SetPositionXY(GetPositionXValue() + sideways, GetPositionYValue() + rise);
}

HitClass* FindHitText(const Core::String& name)
{
    return FindOfClass<HitClass>(name);
}

ComboClass* FindComboText(const Core::String& name)
{
    return FindOfClass<ComboClass>(name);
}

HealthClass* FindHealthText(const Core::String& name)
{
    return FindOfClass<HealthClass>(name);
}

ImmuneClass* FindImmuneText(const Core::String& name)
{
    return FindOfClass<ImmuneClass>(name);
}

PopUpText* ShowPopUp(PopUpText* popUpTemplate, float x, float y)
{
    Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    Marrowbeck::Level* level = game ? game->GetCurrentLevelPtr() : nullptr;
    Marrowbeck::Layer* map = level ? level->GetLayerAt(1) : nullptr;
    if (!popUpTemplate || !map)
        return nullptr;
    // Create copies the template through the copy constructor, which makes the clone active with
    // its counter at 0; the template itself stays inactive.
    Core::ObjectHandle<PopUpText> clone(static_cast<PopUpText*>(popUpTemplate->Create()));
    clone->SetPositionXY(x, y);
    map->Add(clone.Get());
    return clone.Get();
}
