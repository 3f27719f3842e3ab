// The GUI manager inside the Game of the framework: made through the creation hook, owned by
// the Game, deleted by its shut-down. Skipped without a display.

#include "framework/testing/Marrowbeck_GameFixture.h"
#include "gui/Gui_Graphics.h"
#include "gui/Gui_HUD.h"

#include <gtest/gtest.h>

namespace
{

class GuiGameTest : public Marrowbeck::Testing::GameTest
{
};

TEST_F(GuiGameTest, AGameBuiltWithTheHookOwnsAGuiManagerUntilItsShutDown)
{
    const Marrowbeck::GUIManagerFactory previous = Marrowbeck::SetGUIManagerFactory(nullptr);
    GUI::HUD::InstallGameHook();
    factory = new Marrowbeck::Testing::TestLevelFactory(19);
    game = new Marrowbeck::Game(factory.Get(), SmallWindow(), 0);
    Marrowbeck::SetGUIManagerFactory(previous);

    auto* hud = dynamic_cast<GUI::HUD*>(game->GetGUIManagerPtr());
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(GUI::HUD::GetInstance(), hud);
    EXPECT_EQ(GUI::HUD::GetInstanceForGame(), hud);
    EXPECT_EQ(GUI::Graphics::GetInstance(), &hud->GetGraphics());
    EXPECT_NE(GUI::CursorManager::GetInstance(), nullptr);
    // The Game's calls reach it.
    Marrowbeck::IGUIManager* manager = game->GetGUIManagerPtr();
    manager->Update(1.0f / 60.0f);
    manager->Render();
    manager->Clear();

    game->Shutdown();
    EXPECT_EQ(game->GetGUIManagerPtr(), nullptr);
    EXPECT_EQ(GUI::HUD::GetInstance(), nullptr);
    EXPECT_EQ(GUI::Graphics::GetInstance(), nullptr);
    EXPECT_EQ(GUI::CursorManager::GetInstance(), nullptr);
}

TEST_F(GuiGameTest, WithoutTheHookTheGameHasNoGuiManagerOfOurs)
{
    standIns = StandIns::Idle;
    BuildGame();
    EXPECT_EQ(dynamic_cast<GUI::HUD*>(game->GetGUIManagerPtr()), nullptr);
    EXPECT_EQ(GUI::HUD::GetInstance(), nullptr);
}

} // namespace
