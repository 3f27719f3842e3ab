#pragma once
// Sprite tests run in a Game (textures need its OpenGL context) with sheets from the sheet
// writer in the program folder's "Resources/Animations".

#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_SpriteAnimation.h"
#include "framework/testing/Marrowbeck_GameFixture.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Marrowbeck::Testing
{

class SpriteGameTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        built = BuildGame(2);
    }

    // The engine path of a file in the animations folder.
    static Core::String AnimationPath(const std::string& file)
    {
        return Game::GetProgramDirectory() + "\\Resources\\Animations\\" + Core::String(file.c_str());
    }

    // Writes a sheet of `layout` (its picture is columns x frame width by rows x frame height)
    // and answers its engine path.
    Core::String Sheet(const std::string& file, const Tools::SheetLayout& layout)
    {
        std::filesystem::create_directories(programFolder.Path("Resources/Animations"));
        EXPECT_TRUE(Tools::WriteSpriteSheet(programFolder.Path("Resources/Animations/" + file), layout)) << file;
        return AnimationPath(file);
    }

    // A named animation of `frames` frames of 0.1 s on a sheet of frameSize-pixel cells in one row.
    SpriteAnimationHandle Animation(const std::string& name, int frames, int frameSize = 16)
    {
        const Core::String path = Sheet(name + ".png", Tools::SheetLayout{frames, 1, frameSize, frameSize, frames});
        SpriteAnimationHandle animation(
            new SpriteAnimation(path, frames, 1, std::vector<float>(static_cast<std::size_t>(frames), 0.1f)));
        animation->SetNameValue(name.c_str());
        return animation;
    }

    Game* built = nullptr;
};

} // namespace Marrowbeck::Testing
