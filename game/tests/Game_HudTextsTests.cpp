// The HUD texts: pop-up templates that never move, clones that move by their own rule, ask to
// be destroyed in the update that reaches their lifetime and are gone at the next layer update,
// each on its own; the score line every frame; the frame-rate line hidden at start and refreshed
// only by a new F9 press.

#include "game/HudTexts.h"
#include "game/MyGame.h"
#include "game/testing/Game_TestSupport.h"

#include "core/Core_ClassRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using GameTesting::LevelSpec;
using Math::Vector2D;

// Start builds the level and steps it once; InMap counts a name in the map layer of whichever
// level is current, read through the game singleton.
class HudTextsTest : public GameTesting::MyGameTest
{
protected:
    // Level 0 with the four templates in the map layer and the score and frame-rate lines in
    // the HUD layer.
    MyGame* Start()
    {
        // The level is EmptyLevel's, with objects added in finish: layer 0 takes the score and
        // frame-rate lines, layer 1 the four pop-up templates, each under the name the tests look
        // it up by.
        LevelSpec spec = GameTesting::EmptyLevel();
        spec.finish = [](Marrowbeck::Level& level) {
            Marrowbeck::Layer* hud = level.GetLayerAt(0);
            Marrowbeck::Layer* map = level.GetLayerAt(1);
            auto add = [](Marrowbeck::Layer* layer, Marrowbeck::Text* text, const char* name, float x) {
                text->SetNameValue(name);
                // Every object starts at y = -100; the templates get x values from -500 to -800,
                // so each has its own home position to compare against later.
                text->SetPositionXY(x, -100.0f);
                layer->Add(text);
            };
            add(map, new ComboClass("+15", "COMBO_FONT"), "combo", -500.0f);
            add(map, new HealthClass("+50", "HEALTH_FONT"), "health", -600.0f);
            add(map, new HitClass("HIT", "HIT_FONT"), "hit", -700.0f);
            add(map, new ImmuneClass("IMMUNE", "IMMUNE_FONT"), "immune", -800.0f);
            add(hud, new ScoreClass("MyText"), "score", 0.0f);
            add(hud, new FPSClass("MyText", "FPS font"), "fps", 0.0f);
        };
        levels->Describe(0, spec);
        MyGame* made = StartMyGame(0);
        // One step before returning, so each test's first checks see the objects after one update,
        // e.g. the score line already reading "Score: 0".
        stepper->Step(*made);
        return made;
    }

    static std::size_t InMap(const char* name)
    {
        return Marrowbeck::Game::GetInstance()->GetCurrentLevelPtr()->GetLayerAt(1)->GetObjectsFiledUnder(name).size();
    }
};

TEST_F(HudTextsTest, ClonesMoveByTheirRuleAndLeaveAfterTheirLifetimeWhileTemplatesStay)
{
    struct Case
    {
        const char* name;
        PopUpText* (*find)();
        Vector2D step;
        int lifetime;
    };
    const Case cases[] = {
        {"combo", []() -> PopUpText* { return FindComboText("combo"); }, {-4.5f, 3.0f}, 90},
        {"health", []() -> PopUpText* { return FindHealthText("health"); }, {0.0f, 0.3f}, 60},
        {"hit", []() -> PopUpText* { return FindHitText("hit"); }, {0.0f, 0.5f}, 60},
        {"immune", []() -> PopUpText* { return FindImmuneText("immune"); }, {0.0f, 0.7f}, 60},
    };
    MyGame* made = Start();
    // One game serves all four cases; each case's clones are gone by its end, leaving only that
    // case's template in the map layer.
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        PopUpText* popUpTemplate = test.find();
        ASSERT_NE(popUpTemplate, nullptr);
        EXPECT_FALSE(popUpTemplate->active);
        const Vector2D home = popUpTemplate->GetPositionValue();
        PopUpText* first = ShowPopUp(popUpTemplate, 100.0f, 200.0f);
        ASSERT_NE(first, nullptr);
        // The handle keeps the first clone readable after the layer releases it, which the release
        // checks below rely on.
        Core::ObjectHandle<PopUpText> held(first);
        stepper->Step(*made); // the clone joins the layer: its first update
        // Made after one step, the second clone runs one update behind the first; its count of
        // lifetime - 1 below shows each clone keeps its own frameCounter.
        PopUpText* second = ShowPopUp(popUpTemplate, 0.0f, 0.0f);
        Core::ObjectHandle<PopUpText> heldSecond(second);
        EXPECT_TRUE(first->active);
        EXPECT_EQ(first->frameCounter, 1);
        // The destroy request must come on exactly the lifetime-th update (90 for combo, 60 for
        // the rest) and not on any update before it.
        for (int update = 2; update <= test.lifetime; ++update)
        {
            stepper->Step(*made);
            EXPECT_EQ(first->IsDestroyRequestedValue(), update == test.lifetime) << update;
        }
        // The clone moves by its step once per update, lifetime times: combo ends at x = 100 - 4.5
        // × 90 = -305 and y = 200 + 3 × 90 = 470.
        EXPECT_NEAR(first->GetPositionXValue(), 100.0f + test.step.x * test.lifetime, 1e-2f);
        EXPECT_NEAR(first->GetPositionYValue(), 200.0f + test.step.y * test.lifetime, 1e-2f);
        EXPECT_EQ(second->frameCounter, test.lifetime - 1) << "a clone of its own";
        EXPECT_FALSE(second->IsDestroyRequestedValue());
        // The two still found are the template and the second clone.
        EXPECT_EQ(InMap(test.name), 2u) << "a clone that asked to go is no longer found";
        EXPECT_FALSE(first->IsReleasedValue());
        stepper->Step(*made); // the layer lets the first clone go; the second reaches its end
        EXPECT_TRUE(first->IsReleasedValue());
        EXPECT_TRUE(second->IsDestroyRequestedValue());
        // Only the template remains once the second clone has asked to go.
        EXPECT_EQ(InMap(test.name), 1u);
        stepper->Step(*made);
        EXPECT_TRUE(second->IsReleasedValue());
        EXPECT_EQ(popUpTemplate->GetPositionValue(), home) << "the template never moves";
        EXPECT_EQ(popUpTemplate->frameCounter, 0);
    }
}

// Ten updates of the combo step (-4.5, 3) from (100, 200) give 100 - 45 = 55 and 200 + 30 = 230.
TEST_F(HudTextsTest, AComboCloneFromOneHundredTwoHundred)
{
    MyGame* made = Start();
    PopUpText* clone = ShowPopUp(FindComboText("combo"), 100.0f, 200.0f);
    Core::ObjectHandle<PopUpText> held(clone);
    stepper->Steps(*made, 10);
    EXPECT_NEAR(clone->GetPositionXValue(), 55.0f, 1e-3f);
    EXPECT_NEAR(clone->GetPositionYValue(), 230.0f, 1e-3f);
}

TEST_F(HudTextsTest, TheScoreLineFollowsTheScoreEveryFrame)
{
    MyGame* made = Start();
    auto* score = dynamic_cast<ScoreClass*>(Marrowbeck::FindGameObjectByName<Marrowbeck::Text>("score"));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->GetTextValue(), "Score: 0");
    // The score is set directly on the game; only the next update copies it into the text.
    made->score = 120;
    stepper->Step(*made);
    EXPECT_EQ(score->GetTextValue(), "Score: 120");
}

TEST_F(HudTextsTest, TheFrameRateLineShowsOnlyOnANewF9Press)
{
    MyGame* made = Start();
    auto* fps = dynamic_cast<FPSClass*>(Marrowbeck::FindGameObjectByName<Marrowbeck::Text>("fps"));
    ASSERT_NE(fps, nullptr);
    // After Start's step the line is still hidden and holds the text it was built with.
    EXPECT_FALSE(fps->GetVisibleValue());
    EXPECT_EQ(fps->GetTextValue(), "MyText");
    stepper->Hold(FPSClass::kKeyF9);
    stepper->Step(*made);
    EXPECT_TRUE(fps->GetVisibleValue());
    // The expected text is "FPS =" followed directly by the game's current frame rate as written
    // by Core::String::FromDouble.
    const std::string expected = "FPS =" + Core::String::FromDouble(made->GetCurrentFrameRate()).ToStd();
    EXPECT_EQ(fps->GetTextValue().ToStd(), expected);
    // Overwriting the text shows whether later updates write to it again while F9 stays down.
    fps->SetTextValue("held");
    stepper->Steps(*made, 3);
    EXPECT_EQ(fps->GetTextValue(), "held") << "holding F9 does not refresh it";
    // Release, then a step with the key up, so the following Tap counts as a fresh press rather
    // than a continuation of the hold.
    stepper->Release(FPSClass::kKeyF9);
    stepper->Step(*made);
    stepper->Tap(*made, FPSClass::kKeyF9);
    EXPECT_EQ(fps->GetTextValue().ToStd(), expected);
}

// Each class name must create, through the registry, a Text of that class whose Create gives
// another object of the same class; for pop-ups the registry-made object is inactive like a
// template and its Create copy is active like a clone.
TEST_F(HudTextsTest, EachClassIsRegisteredAndItsCreateCopies)
{
    Start();
    for (const char* name : {"ScoreClass", "FPSClass", "ComboClass", "HealthClass", "HitClass", "ImmuneClass"})
    {
        Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject(name));
        auto* text = dynamic_cast<Marrowbeck::Text*>(made.Get());
        ASSERT_NE(text, nullptr) << name;
        EXPECT_STREQ(text->GetClassName(), name);
        Core::ObjectHandle<Marrowbeck::Text> copy(text->Create());
        EXPECT_STREQ(copy->GetClassName(), name);
        if (auto* popUp = dynamic_cast<PopUpText*>(text))
        {
            EXPECT_FALSE(popUp->active);
            EXPECT_TRUE(static_cast<PopUpText*>(copy.Get())->active);
        }
    }
}

} // namespace
