// The GUI manager over the recording renderer: z orders, the hit test, drawing order, the
// mouse cursors, the system cursor, Clear, forms.

#include "gui/Gui_Control.h"
#include "gui/Gui_Cursor.h"
#include "gui/Gui_HUD.h"
#include "gui/testing/Gui_TestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace
{

using GuiTesting::BlockHandle;
using GUI::Control;

class GuiHUDTest : public GuiTesting::GuiFixture
{
};

TEST_F(GuiHUDTest, TheInstanceAndTheDrawingContextLiveWithTheManager)
{
    EXPECT_EQ(GUI::HUD::GetInstance(), &Hud());
    EXPECT_EQ(GUI::HUD::GetInstanceForGame(), &Hud());
    EXPECT_EQ(GUI::Graphics::GetInstance(), &Hud().GetGraphics());
    EXPECT_FALSE(device.cursorVisible); // hidden by the constructor
    hud.reset();
    EXPECT_EQ(GUI::HUD::GetInstance(), nullptr);
    EXPECT_EQ(GUI::Graphics::GetInstance(), nullptr);
}

TEST_F(GuiHUDTest, ZOrdersNumberTheWalkFromOneEveryFrame)
{
    BlockHandle a = AddBlockForm(0, 0, 100, 100);
    BlockHandle a1 = AddBlockChild(a.Get(), 0, 0, 10, 10);
    BlockHandle a2 = AddBlockChild(a.Get(), 20, 0, 10, 10);
    BlockHandle a21 = AddBlockChild(a2.Get(), 0, 0, 5, 5);
    BlockHandle b = AddBlockForm(150, 0, 100, 100);
    BlockHandle b1 = AddBlockChild(b.Get(), 0, 0, 10, 10);
    for (int frame = 0; frame < 2; ++frame)
    {
        Step();
        EXPECT_EQ(a->GetZOrder(), 1.0f);
        EXPECT_EQ(a1->GetZOrder(), 2.0f);
        EXPECT_EQ(a2->GetZOrder(), 3.0f);
        EXPECT_EQ(a21->GetZOrder(), 4.0f);
        EXPECT_EQ(b->GetZOrder(), 5.0f);
        EXPECT_EQ(b1->GetZOrder(), 6.0f);
        EXPECT_EQ(GUI::HUD::GetZCounter(), 6.0f);
    }
    // A hidden control is numbered all the same.
    a1->SetVisibleValue(false);
    Step();
    EXPECT_EQ(b1->GetZOrder(), 6.0f);
}

TEST_F(GuiHUDTest, TheDeepestChildOfTheTopmostFormIsHit)
{
    BlockHandle back = AddBlockForm(0, 0, 100, 100);
    BlockHandle backChild = AddBlockChild(back.Get(), 0, 0, 100, 100);
    BlockHandle front = AddBlockForm(50, 0, 100, 100);
    BlockHandle frontChild = AddBlockChild(front.Get(), 0, 0, 40, 40);
    BlockHandle frontGrandchild = AddBlockChild(frontChild.Get(), 10, 10, 10, 10);
    struct Case
    {
        float x, y;
        const Control* hit;
    };
    for (const Case& c : {Case{60, 60, front.Get()}, Case{65, 15, frontGrandchild.Get()},
                          Case{52, 5, frontChild.Get()}, Case{20, 20, backChild.Get()}, Case{200, 200, nullptr}})
    {
        MoveMouse(c.x, c.y);
        Step();
        EXPECT_EQ(Hud().GetControlUnderMouse(), c.hit) << c.x << ", " << c.y;
    }
    // Disabled controls are not hit: the one below them is.
    frontChild->SetEnabledValue(false);
    MoveMouse(65, 15);
    Step();
    EXPECT_EQ(Hud().GetControlUnderMouse(), front.Get());
}

TEST_F(GuiHUDTest, ClippingByTheParentDecidesHitAndDrawingInEachMode)
{
    BlockHandle form = AddBlockForm(0, 0, 50, 50);
    BlockHandle child = AddBlockChild(form.Get(), 40, 10, 30, 20); // sticks out to x 70
    // Drawing is clipped by the parent in every mode (mode 0 included); the hit test is not
    // clipped in mode 0.
    struct Case
    {
        int mode;
        bool hitOutside;
        float drawnRight;
    };
    for (const Case& c : {Case{0, true, 50}, Case{1, false, 50}, Case{2, false, 50}})
    {
        child->SetClipMode(c.mode);
        MoveMouse(60, 20);
        StepFrames(2);
        EXPECT_EQ(Hud().GetControlUnderMouse() == child.Get(), c.hitOutside) << c.mode;
        const Engine::ScreenObject* record = QueuedRecordOf(child.Get());
        ASSERT_NE(record, nullptr) << c.mode;
        EXPECT_EQ(record->GetVertices()[3], c.drawnRight) << c.mode; // bottom-right corner's x
        MoveMouse(45, 20);
        StepFrames(2);
        EXPECT_EQ(Hud().GetControlUnderMouse(), child.Get()) << c.mode;
    }
    // A hidden parent: the child is neither hit nor drawn.
    form->SetVisibleValue(false);
    StepFrames(2);
    EXPECT_EQ(Hud().GetControlUnderMouse(), nullptr);
    EXPECT_EQ(QueuedRecordOf(child.Get()), nullptr);
    EXPECT_FALSE(child->IsVisibleRecursive());
}

TEST_F(GuiHUDTest, RenderDrawsChildrenAfterParentsLaterFormsLaterAndTheCursorLast)
{
    BlockHandle a = AddBlockForm(0, 0, 100, 100);
    BlockHandle a1 = AddBlockChild(a.Get(), 0, 0, 10, 10);
    BlockHandle b = AddBlockForm(50, 0, 100, 100);
    BlockHandle b1 = AddBlockChild(b.Get(), 0, 0, 10, 10);
    MoveMouse(10, 10);
    StepFrames(2); // the first frame has no cursor yet: it is chosen after the drawing
    ASSERT_EQ(Queued().size(), 5u);
    ASSERT_EQ(Drawn().size(), 5u);
    std::vector<const Engine::ScreenObject*> expected = {a->GetRecord().Get(), a1->GetRecord().Get(),
                                                         b->GetRecord().Get(), b1->GetRecord().Get()};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Drawn()[i], expected[i]) << i;
    EXPECT_EQ(Drawn()[4]->GetOrder(), std::numeric_limits<float>::max());
    EXPECT_EQ(Drawn()[4], a1->GetCursor()->GetContext().Get()); // the cursor of the control under the mouse
    // The queue is empty after the render.
    EXPECT_TRUE(Queue()->GetScreenObjects().empty());

    // Bringing a to the front: it draws after b now.
    Hud().RequestBringToFront(a.Get());
    Step();
    EXPECT_EQ(Drawn()[0], b->GetRecord().Get());
    EXPECT_EQ(Drawn()[2], a->GetRecord().Get());
    EXPECT_EQ(Hud().GetForms().back().Get(), a.Get());
}

TEST_F(GuiHUDTest, AChildToBringToFrontMovesToTheEndOfItsSiblings)
{
    BlockHandle form = AddBlockForm(0, 0, 100, 100);
    BlockHandle first = AddBlockChild(form.Get(), 0, 0, 50, 50);
    BlockHandle second = AddBlockChild(form.Get(), 0, 0, 50, 50);
    MoveMouse(10, 10);
    StepFrames(2);
    EXPECT_EQ(Hud().GetControlUnderMouse(), second.Get());
    form->SetChildToBringToFront(first);
    StepFrames(2);
    EXPECT_EQ(form->GetControlAt(1), first.Get());
    EXPECT_GT(first->GetZOrder(), second->GetZOrder());
    EXPECT_EQ(Hud().GetControlUnderMouse(), first.Get());
}

TEST_F(GuiHUDTest, TheSystemCursorIsShownExactlyWhileTheMouseIsOutside)
{
    MoveMouse(10, 10);
    Step();
    EXPECT_FALSE(device.cursorVisible);
    EXPECT_FALSE(Hud().IsSystemCursorShown());
    MoveMouseOutside();
    Step();
    EXPECT_TRUE(device.cursorVisible);
    EXPECT_TRUE(Hud().IsSystemCursorShown());
    // No change, no call: the device keeps what it was told since.
    device.cursorVisible = false;
    Step();
    EXPECT_FALSE(device.cursorVisible);
    device.cursorVisible = true;
    MoveMouse(10, 10);
    Step();
    EXPECT_FALSE(device.cursorVisible);
    EXPECT_FALSE(Hud().IsSystemCursorShown());
}

TEST_F(GuiHUDTest, TheDefaultCursorNoneOrTheControlsOwn)
{
    GUI::CursorManager* cursors = Hud().GetCursorManager();
    ASSERT_EQ(GUI::CursorManager::GetInstance(), cursors);
    EXPECT_EQ(Hud().GetDefaultCursor()->GetHotSpot(), Math::Vector2D(0, 32));
    MoveMouse(150, 150);
    Step();
    EXPECT_EQ(cursors->GetCursor().Get(), Hud().GetDefaultCursor().Get());
    Step();
    ASSERT_FALSE(Queued().empty());
    EXPECT_EQ(Queued().back().Get(), Hud().GetDefaultCursor()->GetContext().Get());

    Hud().SetCursorVisible(false);
    Step();
    EXPECT_FALSE(cursors->GetCursor());
    Step();
    EXPECT_TRUE(Queued().empty()); // no GUI cursor drawn
    EXPECT_FALSE(device.cursorVisible); // and the system cursor stays hidden inside
    Hud().SetCursorVisible(true);

    BlockHandle block = AddBlockForm(100, 100, 100, 100);
    GUI::CursorHandle own(CORE_NEW GUI::Cursor(Core::String("Own.png")));
    block->SetCursor(own);
    StepFrames(2); // hit at the end of the first, its cursor applied in the second's walk
    EXPECT_EQ(cursors->GetCursor().Get(), own.Get());
    Step();
    EXPECT_EQ(Queued().back().Get(), own->GetContext().Get());
    // A disabled control applies nothing; nothing is under the mouse then: the default.
    block->SetEnabledValue(false);
    StepFrames(2);
    EXPECT_EQ(cursors->GetCursor().Get(), Hud().GetDefaultCursor().Get());
}

TEST_F(GuiHUDTest, ClearLeavesTheManagerEmpty)
{
    BlockHandle a = AddBlockForm(0, 0, 100, 100);
    BlockHandle child = AddBlockChild(a.Get(), 0, 0, 10, 10);
    Hud().SetModalForm(a.Get());
    child->RequestDestroy();
    MoveMouse(5, 5);
    Press(Input::LeftButton);
    StepFrames(2);
    MoveMouseOutside();
    Step();
    ASSERT_TRUE(device.cursorVisible);
    Hud().SetCursorVisible(false);
    Hud().Clear();
    EXPECT_TRUE(Hud().GetForms().empty());
    EXPECT_TRUE(Hud().GetAllControls().empty());
    EXPECT_TRUE(Hud().GetDestructionQueue().empty());
    EXPECT_TRUE(Hud().GetPendingFormRemovals().empty());
    for (Control* pointer : {Hud().GetActiveForm(), Hud().GetActiveControl(), Hud().GetFocusedControl(),
                             Hud().GetPressedControl(), Hud().GetControlUnderMouse(), Hud().GetModalForm(),
                             Hud().GetBringToFrontRequest()})
        EXPECT_EQ(pointer, nullptr);
    EXPECT_FALSE(Hud().IsSystemCursorShown());
    EXPECT_FALSE(device.cursorVisible);
    EXPECT_TRUE(Queue()->GetScreenObjects().empty());
    EXPECT_FALSE(Hud().IsCursorVisible()); // kept
    EXPECT_TRUE(Hud().GetDefaultCursor());
    // Only the test holds them now; the tree itself is intact.
    EXPECT_EQ(a->GetReferenceCount(), 1);
    Hud().SetCursorVisible(true);
    Release(Input::LeftButton);
    MoveMouse(5, 5);
    Step();
    EXPECT_EQ(Hud().GetCursorManager()->GetCursor().Get(), Hud().GetDefaultCursor().Get());
    EXPECT_FALSE(device.cursorVisible);
}

TEST_F(GuiHUDTest, FormsAreFoundByNameAndIndexAndAddedOnce)
{
    BlockHandle a = AddBlockForm(0, 0, 10, 10);
    a->SetNameValue("form");
    BlockHandle b = AddBlockForm(0, 0, 10, 10);
    b->SetNameValue("form");
    EXPECT_EQ(Hud().FindFormByName("form"), a.Get());
    EXPECT_EQ(Hud().FindFormByName("none"), nullptr);
    EXPECT_EQ(Hud().FindFormByIndex(1), b.Get());
    EXPECT_EQ(Hud().FindFormByIndex(2), nullptr);
    EXPECT_EQ(Hud().FindFormByIndex(-1), nullptr);
    // The last added form is the active one; the one before lost the focus.
    EXPECT_EQ(Hud().GetActiveForm(), b.Get());
    EXPECT_TRUE(b->IsFocused());
    EXPECT_FALSE(a->IsFocused());
    Hud().AddFormPtr(a);
    EXPECT_EQ(Hud().GetForms().size(), 2u);
    EXPECT_EQ(std::count(Hud().GetAllControls().begin(), Hud().GetAllControls().end(), a.Get()), 1);
    Hud().AddFormPtr(GUI::ControlHandle());
    EXPECT_EQ(Hud().GetForms().size(), 2u);
}

// The forms and the destruction queue each take a control once, refuse it while it is listed,
// and take it again once it has left.
TEST_F(GuiHUDTest, EachListTakesAControlOnceUntilItLeaves)
{
    BlockHandle a = AddBlockForm(0, 0, 10, 10);
    BlockHandle child = AddBlockChild(a.Get(), 0, 0, 5, 5);
    auto times = [](const auto& list, const Control* control) {
        return std::count_if(list.begin(), list.end(), [control](const auto& entry) { return entry == control; });
    };
    struct Row
    {
        const char* what;
        std::function<void()> add;
        std::function<void()> remove;
        std::function<long()> count;
    };
    const Row rows[] = {
        {"forms", [&] { Hud().AddFormPtr(a); }, [&] {
             Hud().RemoveForm(a.Get());
             Step();
         },
         [&] { return times(Hud().GetForms(), a.Get()); }},
        {"destruction queue", [&] { Hud().QueueDestroy(child.Get()); },
         [&] { Hud().UnregisterControl(child.Get()); },
         [&] { return times(Hud().GetDestructionQueue(), child.Get()); }},
    };
    for (const Row& row : rows)
    {
        row.add();
        row.add();
        EXPECT_EQ(row.count(), 1) << row.what;
        row.remove();
        EXPECT_EQ(row.count(), 0) << row.what;
        row.add();
        row.add();
        EXPECT_EQ(row.count(), 1) << row.what;
    }
    Hud().UnregisterControl(child.Get()); // not destroyed by the next update
    EXPECT_EQ(times(Hud().GetAllControls(), child.Get()), 0);
    // Registering keeps every call (a control counted twice); unregistering takes all of them.
    Hud().RegisterControl(child.Get());
    Hud().RegisterControl(child.Get());
    EXPECT_EQ(times(Hud().GetAllControls(), child.Get()), 2);
    Hud().UnregisterControl(child.Get());
    EXPECT_EQ(times(Hud().GetAllControls(), child.Get()), 0);
    // A form removed but not yet gone is still refused; once gone it is taken, and listed for the
    // hit test again.
    Hud().RemoveForm(a.Get());
    Hud().AddFormPtr(a);
    EXPECT_EQ(times(Hud().GetAllControls(), a.Get()), 0);
    Step();
    EXPECT_EQ(times(Hud().GetForms(), a.Get()), 0);
    Hud().AddFormPtr(a);
    EXPECT_EQ(times(Hud().GetForms(), a.Get()), 1);
    EXPECT_EQ(times(Hud().GetAllControls(), a.Get()), 1);
}

TEST_F(GuiHUDTest, TheManagerAndControlsReachScriptsAsTheirUserdata)
{
    lua_State* state = luaL_newstate();
    for (const char* name : {"HUD", "Control"})
    {
        luaL_newmetatable(state, name);
        lua_pop(state, 1);
    }
    BlockHandle control = AddBlockForm(0, 0, 10, 10);
    struct Case
    {
        const char* metatable;
        void* object;
    };
    EXPECT_EQ(Hud().PushToScript(state), 1);
    control->PushToScript(state);
    for (const Case& c : {Case{"Control", control.Get()}, Case{"HUD", &Hud()}})
    {
        ASSERT_TRUE(lua_isuserdata(state, -1)) << c.metatable;
        EXPECT_EQ(*static_cast<void**>(lua_touserdata(state, -1)), c.object);
        ASSERT_TRUE(lua_getmetatable(state, -1));
        luaL_getmetatable(state, c.metatable);
        EXPECT_TRUE(lua_rawequal(state, -1, -2)) << c.metatable;
        lua_pop(state, 3);
    }
    EXPECT_EQ(Hud().GetScript(), nullptr);
    EXPECT_EQ(control->GetScript(), nullptr);
    EXPECT_STREQ(Core::ObjectHandle<Control>(CORE_NEW Control())->GetClassName(), "GUI::Control");
    lua_close(state);
}

} // namespace
