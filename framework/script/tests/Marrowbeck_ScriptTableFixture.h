#pragma once
// A running Game under Xvfb with the framework's and the collision world's tables registered and
// a test level holding each kind: layer "map" with a game object "plain" (and "mount" to mount),
// a sprite "hero" over two animations ("walk": 4 frames of 16 x 16, "jump": 2 frames of 8 x 8),
// a text "label", a sound "beep" and a camera "eye"; a viewport "main" showing the camera; the
// level is named "first". The shared globals hold each of them under its name, plus `level`,
// `map`, `view`, the value constructors, S (its arguments as one string: "[a;b]"; points
// "P(x,y)", vectors "V(x,y)", colours "C(r,g,b,a)", other tables "{...}", objects their names or
// "object") and Light (a light userdata).

#include "collision/script/Collision_ScriptClasses.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "framework/Marrowbeck_Viewport.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "framework/testing/Marrowbeck_GameFixture.h"
#include "script/Script_ScriptEngine.h"
#include "script/testing/Script_HostFixture.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Marrowbeck::Testing
{

// One row of a table-driven script test: a chunk that returns S(...) of what it checks, and the
// string it must answer ("error" for any Lua error).
struct ScriptRow
{
    const char* method;
    const char* chunk;
    const char* expected;
};

class ScriptTableTest : public GameTest
{
protected:
    static void SetUpTestSuite()
    {
        GameTest::SetUpTestSuite();
        // The collision world's tables too: game objects hand out its objects and records.
        Collision2D::RegisterCollisionScriptClasses();
        RegisterFrameworkScriptClasses();
    }

    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        clock = std::make_unique<ManualClock>(1000.0);
        std::filesystem::create_directories(programFolder.Path("Resources/Scripts"));
        std::filesystem::create_directories(programFolder.Path("Resources/Animations"));
        std::filesystem::create_directories(programFolder.Path("Saves"));
        walkPath = Sheet("walk.png", Tools::SheetLayout{4, 1, 16, 16, 4});
        jumpPath = Sheet("jump.png", Tools::SheetLayout{2, 1, 8, 8, 2});
        auto* levelFactory = new TestLevelFactory(3);
        levelFactory->builder = [this](std::uint32_t index) { return BuildLevel(index); };
        BuildGameOver<Game>(levelFactory, 0);
        ASSERT_NE(Shared(), nullptr);
        ASSERT_EQ(ScriptTesting::RunChunk(Shared(), ScriptTesting::ValueConstructors), "");
        ASSERT_EQ(ScriptTesting::RunChunk(Shared(), kHelpers), "");
        lua_register(Shared(), "Light", &PushLight);
        game->Update();
        Frame();
        BindGlobals();
    }

    void TearDown() override
    {
        GameTest::TearDown();
        clock.reset();
    }

    lua_State* Shared() const { return ScriptEngine::GetLuaState(); }

    // Runs `chunk` in the shared globals: its first result as a string, "error: <message>" when it
    // fails. The stack must be as it was.
    std::string Call(const std::string& chunk)
    {
        lua_State* state = Shared();
        const int top = lua_gettop(state);
        std::string result;
        if (luaL_loadstring(state, chunk.c_str()) != 0 || lua_pcall(state, 0, 1, 0) != 0)
            result = std::string("error: ") + (lua_tostring(state, -1) ? lua_tostring(state, -1) : "?");
        else
            result = lua_isnil(state, -1) ? "nil" : (lua_tostring(state, -1) ? lua_tostring(state, -1) : "?");
        lua_settop(state, top);
        return result;
    }

    // Runs the rows in order; "error" expects any error.
    void RunRows(const std::vector<ScriptRow>& rows, const std::string& context = std::string())
    {
        for (const ScriptRow& row : rows)
        {
            const int top = lua_gettop(Shared());
            const std::string got = Call(row.chunk);
            EXPECT_EQ(lua_gettop(Shared()), top) << context << row.chunk;
            if (std::string(row.expected) == "error")
                EXPECT_EQ(got.rfind("error:", 0), 0u) << context << row.chunk << " gave " << got;
            else
                EXPECT_EQ(got, row.expected) << context << row.chunk;
        }
    }

    // One frame of work (a frame after a level change first restarts the frame clock).
    void Frame()
    {
        if (game->GetLastFrameTime() == 0.0)
        {
            clock->Advance(16.0);
            game->Update();
        }
        clock->Advance(16.0);
        game->Update();
    }

    // The fixture objects of the current level, pushed to the shared globals under their names.
    void BindGlobals()
    {
        Level* current = game->GetCurrentLevelPtr();
        ASSERT_NE(current, nullptr);
        level = current;
        map = current->GetLayerByName("map");
        ASSERT_NE(map, nullptr);
        plain = map->FindGameObjectByName("plain");
        mount = map->FindGameObjectByName("mount");
        hero = map->FindGameObjectOfClass<Sprite>("hero");
        label = map->FindGameObjectOfClass<Text>("label");
        beep = map->FindGameObjectOfClass<Sound>("beep");
        eye = map->FindGameObjectOfClass<Camera>("eye");
        view = current->GetViewportByName("main");
        ASSERT_TRUE(plain && mount && hero && label && beep && eye && view);
        const std::pair<const char*, Core::Object*> globals[] = {
            {"level", level}, {"map", map}, {"plain", plain}, {"mount", mount}, {"hero", hero},
            {"label", label}, {"beep", beep}, {"eye", eye}, {"view", view}};
        for (const auto& [name, object] : globals)
            ASSERT_TRUE(SetSharedGlobalObject(name, object)) << name;
    }

    Core::String walkPath;
    Core::String jumpPath;
    std::unique_ptr<ManualClock> clock;
    Level* level = nullptr;
    Layer* map = nullptr;
    GameObject* plain = nullptr;
    GameObject* mount = nullptr;
    Sprite* hero = nullptr;
    Text* label = nullptr;
    Sound* beep = nullptr;
    Camera* eye = nullptr;
    Viewport* view = nullptr;

private:
    static constexpr const char* kHelpers = R"(
local function Number(v)
    v = math.floor(v * 10000 + 0.5) / 10000
    if v == 0 then return '0' end
    return string.format('%.6g', v)
end
function S(...)
    local n = select('#', ...)
    local parts = {}
    for i = 1, n do
        local v = select(i, ...)
        if type(v) == 'table' then
            if v.className == 'Color' then
                parts[i] = 'C(' .. Number(v.R) .. ',' .. Number(v.G) .. ',' .. Number(v.B) .. ',' .. Number(v.A) .. ')'
            elseif v.className == 'Point2D' then
                parts[i] = 'P(' .. Number(v.X) .. ',' .. Number(v.Y) .. ')'
            elseif v.className == 'Vector2D' then
                parts[i] = 'V(' .. Number(v.X) .. ',' .. Number(v.Y) .. ')'
            else
                local t = {}
                for k = 1, #v do t[k] = S(v[k]):sub(2, -2) end
                parts[i] = '{' .. table.concat(t, ',') .. '}'
            end
        elseif type(v) == 'number' then
            parts[i] = Number(v)
        elseif type(v) == 'userdata' then
            local ok, name = pcall(function() return v:GetName() end)
            parts[i] = ok and type(name) == 'string' and name or 'object'
        else
            parts[i] = tostring(v)
        end
    end
    return '[' .. table.concat(parts, ';') .. ']'
end
)";

    static int PushLight(lua_State* state)
    {
        static int anything = 0;
        lua_pushlightuserdata(state, &anything);
        return 1;
    }

    Core::String Sheet(const std::string& file, const Tools::SheetLayout& layout)
    {
        EXPECT_TRUE(Tools::WriteSpriteSheet(programFolder.Path("Resources/Animations/" + file), layout)) << file;
        return Game::GetProgramDirectory() + "\\Resources\\Animations\\" + Core::String(file.c_str());
    }

    LevelHandle BuildLevel(std::uint32_t index)
    {
        LevelHandle made(new Level());
        made->SetNameValue(index == 0 ? "first" : "other");
        Core::ObjectHandle<Layer> layer(new Layer(0.0f));
        layer->SetNameValue("map");
        made->AppendLayer(layer.Get());
        if (index != 0)
            return made;
        const auto add = [&](GameObject* object, const char* name) {
            object->SetNameValue(name);
            layer->Add(object);
        };
        add(new GameObject(), "plain");
        add(new GameObject(), "mount");
        SpriteAnimationHandle walk(new SpriteAnimation(walkPath, 4, 1, std::vector<float>(4, 0.1f)));
        walk->SetNameValue("walk");
        SpriteAnimationHandle jump(new SpriteAnimation(jumpPath, 2, 1, std::vector<float>(2, 0.25f)));
        jump->SetNameValue("jump");
        add(new Sprite(SpriteAnimationList{walk, jump}), "hero");
        add(new Text("hi"), "label");
        add(new Sound(), "beep");
        auto* camera = new Camera(45.0f);
        add(camera, "eye");
        Core::ObjectHandle<Viewport> viewport(new Viewport(0, 0, 160, 120));
        viewport->SetNameValue("main");
        viewport->SetCameraValue(camera);
        made->AppendViewport(viewport.Get());
        return made;
    }
};

} // namespace Marrowbeck::Testing
