// Engine values one script hands another (ObjectFunction's arguments and results): each crosses as
// its kind allows, a followed handle as itself and a value its userdata owns as a new copy, so the
// other script never holds a value the first one's collection freed, nor one whose owner went.

#include "framework/script/tests/Marrowbeck_ScriptTableFixture.h"

#include "collision/Collision_CollisionActor.h"
#include "collision/Collision_DynamicObject.h"
#include "collision/testing/Collision_TestBodies.h"

#include <fstream>
#include <string>

namespace
{

using namespace Collision2D::Testing;

class ValuesBetweenScriptsTest : public Marrowbeck::Testing::ScriptTableTest
{
protected:
    void SetUp() override
    {
        ScriptTableTest::SetUp();
        if (IsSkipped())
            return;
        std::ofstream(programFolder.Path("Resources/Scripts/pass.lua"))
            << "function Keep(v) kept = v end\n"
               "function Echo(v) return v end\n"
               "function Give() return kept end\n"
               "function UseRectangle() CollisionFrame():SetBoundingRectangle(kept) return true end\n"
               "function Layer() return map:GetLayerCollision() end\n";
        ScriptTesting::DefineCheckedCalls(Shared());
        plain->SetScriptName("pass.lua");
        plain->StartScript(true);
        ASSERT_NE(plain->GetScript(), nullptr);
    }

    void ExpectGone(const std::string& chunk)
    {
        const std::string got = Call(chunk);
        EXPECT_NE(got.find(ObjectGoneMessage), std::string::npos) << chunk << " gave " << got;
    }

    void SwitchLevel()
    {
        ASSERT_EQ(Call("Game:GoToLevel(1)"), "nil");
        Frame();
        ASSERT_EQ(game->GetCurrentLevelPtr()->GetNameValue(), "other");
    }
};

TEST_F(ValuesBetweenScriptsTest, EachKindOfValueCrossesAsItsKindAllows)
{
    auto* actor = new OwnedActor{{{FrameSpec{Collision2D::BeckRect(10, -10, 10, -10), {},
                                             {CircleSpec{{0, 0}, 2.0f, 5}}, {}}}}};
    plain->AddCollisionObject(MakeBody(actor->Get(), BodySpec{}).release(), 0);
    struct Case
    {
        const char* make;
        bool shared; // a handle of the same value; else a new owned copy each way
    };
    const Case cases[] = {
        {"v = BeckRect(1, 2, 3, 4)", false},
        {"v = plain:GetCollisionObject():GetBoundingRectangle()", false},
        {"v = plain:GetMassProperties()", false},
        {"v = StaticCollisionCircle()", false},
        {"v = DynamicCollisionCircle()", false},
        {"v = map:GetLayerCollision()", true},
        {"v = plain:GetCollisionObject():GetCircles()[1].circleNoFlip", true},
        {"v = CollisionFrame()", true},
        {"v = mount", true},
        {"v = Game", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.make);
        ASSERT_EQ(Call(std::string(c.make) + " return S(type(v))"), "[userdata]");
        EXPECT_EQ(Call("local back = plain:ObjectFunction('Echo', 1, v) "
                       "return S(same(back, v), getmetatable(back) == getmetatable(v))"),
                  c.shared ? "[true;true]" : "[false;true]");
        // The first script lets its value go; the other's stays whole and crosses back.
        EXPECT_EQ(Call("plain:ObjectFunction('Keep', 0, v) v = nil collectgarbage() collectgarbage() "
                       "return S(type(plain:ObjectFunction('Give', 1)))"),
                  "[userdata]");
    }
    // The rectangle another script keeps is read after the first script's copy was collected.
    EXPECT_EQ(Call("local r = BeckRect(1, 2, 3, 4) plain:ObjectFunction('Keep', 0, r) r = nil "
                   "collectgarbage() collectgarbage() return S(plain:ObjectFunction('UseRectangle', 1))"),
              "[true]");
    plain->RemoveCollisionObject();
    game->AddCollisionActor(actor->Release());
    delete actor;
}

// A followed handle that went through another script reads as gone in both once its owner went.
TEST_F(ValuesBetweenScriptsTest, HandlesFromAnotherScriptReadAsGoneWithTheirOwner)
{
    auto* actor = new OwnedActor{{{FrameSpec{Collision2D::BeckRect(10, -10, 10, -10), {},
                                             {CircleSpec{{0, 0}, 2.0f, 5}}, {}}}}};
    plain->AddCollisionObject(MakeBody(actor->Get(), BodySpec{}).release(), 0);
    ASSERT_EQ(Call("map:AddCollisionData({X=0,Y=0}, 2, 0) own = map:GetLayerCollision() "
                   "given = plain:ObjectFunction('Layer', 1) "
                   "variant = plain:ObjectFunction('Echo', 1, plain:GetCollisionObject():GetCircles()[1].circleNoFlip) "
                   "return S(given:GetCirclesNumber() == own:GetCirclesNumber(), variant:GetRadius())"),
              "[true;2]");
    plain->RemoveCollisionObject();
    game->AddCollisionActor(actor->Release());
    delete actor;
    SwitchLevel();
    ExpectGone("return own:GetCirclesNumber()");
    ExpectGone("return given:GetCirclesNumber()");
    ExpectGone("return variant:GetRadius()");
}

} // namespace
