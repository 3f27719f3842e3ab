// The control tree without frames: delegates, tab lists, visibility, enabled state, opacity,
// layout, rectangles and clipping, fonts.

#include "gui/Gui_Control.h"
#include "gui/Gui_HUD.h"
#include "gui/testing/Gui_TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using GuiTesting::BlockControl;
using GuiTesting::BlockHandle;
using GUI::Control;
using GUI::ControlHandle;
using GUI::NRectangle;

// Adds nothing to the fixture: every test builds its own controls through AddBlockForm and
// AddBlockChild.
class GuiControlTest : public GuiTesting::GuiFixture
{
};

// Handler target whose members count their calls, so a test can tell which registrations survived.
// lastButton starts at -2 so a handler that ran with a null record (-1) can be told apart from one
// that never ran.
struct Counter
{
    void A(Control*) { ++a; }
    void B(Control*) { ++b; }
    void WithRecord(Control*, GUI::MouseEventRecord* record) { lastButton = record ? record->button : -1; }
    int a = 0;
    int b = 0;
    int lastButton = -2;
};

TEST_F(GuiControlTest, AHandlerIsAddedOnceAndNullObjectsAreRefused)
{
    BlockHandle control = AddBlockForm(0, 0, 10, 10);
    Counter first, second;
    control->AddEventHandler(GUI::EventClick, &first, &Counter::A);
    control->AddEventHandler(GUI::EventClick, &first, &Counter::A); // same object and function
    control->AddEventHandler(GUI::EventClick, &first, &Counter::B); // same object, other function
    control->AddEventHandler(GUI::EventClick, &second, &Counter::A);
    control->AddEventHandler(GUI::EventClick, static_cast<Counter*>(nullptr), &Counter::A);
    control->AddEventHandler(13, &first, &Counter::A); // no such list
    // Three handlers remain. The repeated object-and-function pair is dropped, the null object is
    // refused and index 13 names no list. A different function on the same object and the same
    // function on another object are both kept.
    EXPECT_EQ(control->GetEventHandlerCount(GUI::EventClick), 3u);
    // One click runs each kept handler once; first.a staying at 1 shows the duplicate was not
    // stored twice.
    control->OnClick();
    EXPECT_EQ(first.a, 1);
    EXPECT_EQ(first.b, 1);
    EXPECT_EQ(second.a, 1);
    // Each raising operation feeds its own list.
    control->AddEventHandler(GUI::EventMouseDown, &first, &Counter::WithRecord);
    GUI::MouseEventRecord record;
    record.button = 2;
    // RaiseEvent11 feeds list 11, not EventMouseDown, so WithRecord does not run and lastButton
    // keeps -2. Raising EventMouseDown with button 2 then reaches it.
    control->RaiseEvent11(&record);
    EXPECT_EQ(first.lastButton, -2);
    control->RaiseEvent(GUI::EventMouseDown, &record);
    EXPECT_EQ(first.lastButton, 2);
}

TEST_F(GuiControlTest, EachOperationRaisesItsEventIndex)
{
    BlockHandle control = AddBlockForm(0, 0, 10, 10);
    GuiTesting::EventLog log;
    log.Watch(control.Get());
    GUI::MouseEventRecord record;
    control->OnClick();
    control->OnDoubleClick();
    control->RaiseEvent2();
    control->OnClickAfter();
    control->OnDoubleClickAfter();
    control->OnMouseEnter();
    control->OnMouseHover();
    control->OnMouseLeave();
    control->OnMouseMove(&record);
    control->OnMouseUp(&record);
    control->OnMouseDown(&record);
    control->RaiseEvent11(&record);
    control->SetWidthValue(12);
    // The log keeps indices in call order, so the expected 0 to 12 run ties each operation, the
    // width setter included, to its own index.
    EXPECT_EQ(log.Events(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(GuiControlTest, AddingChildrenSetsParentTabListAndRegistration)
{
    BlockHandle form = AddBlockForm(0, 0, 100, 100);
    EXPECT_EQ(Hud().GetAllControls(), (std::vector<Control*>{form.Get()}));
    // A null handle and the form itself are both refused as children, leaving the child count at
    // zero.
    form->AddControlPtr(ControlHandle());
    form->AddControlPtr(ControlHandle(form.Get()));
    EXPECT_EQ(form->GetControlsCountValue(), 0);

    BlockHandle a = AddBlockChild(form.Get(), 1, 1, 5, 5);
    // Built directly rather than through AddBlockChild so its tab stop can be turned off before it
    // joins the form.
    BlockHandle b(CORE_NEW BlockControl(2, 2, 5, 5));
    b->SetTabStopValue(false);
    form->AddControlPtr(b);
    // Named after it is added; the lookup below still finds it, so FindControlByName reads the
    // current name.
    b->SetNameValue("b");
    EXPECT_EQ(a->GetParent(), form.Get());
    EXPECT_EQ(form->GetLastAddedChild(), b.Get());
    // Only a is a tab stop, so the tab list has one entry although the form has two children.
    EXPECT_EQ(form->GetTabList().size(), 1u);
    EXPECT_EQ(form->FindControlByName("b"), b.Get());
    EXPECT_EQ(form->FindControlByName("c"), nullptr);
    // GetControlAt follows insertion order and answers null past either end.
    EXPECT_EQ(form->GetControlAt(1), b.Get());
    EXPECT_EQ(form->GetControlAt(2), nullptr);
    EXPECT_EQ(form->GetControlAt(-1), nullptr);
    // The HUD's list also holds children added under a registered form, in the order form, a, b.
    EXPECT_EQ(Hud().GetAllControls(), (std::vector<Control*>{form.Get(), a.Get(), b.Get()}));
    EXPECT_GE(a->layouts, 1);

    // Turning the tab stop on appends b after a, and turning it off removes it again.
    b->SetTabStopValue(true);
    EXPECT_EQ(form->GetTabList().size(), 2u);
    EXPECT_EQ(form->GetTabList()[1].Get(), b.Get());
    b->SetTabStopValue(false);
    EXPECT_EQ(form->GetTabList().size(), 1u);
}

TEST_F(GuiControlTest, TabStopsAreSortedStablyAndRenumbered)
{
    BlockHandle form = AddBlockForm(0, 0, 100, 100);
    std::vector<BlockHandle> stops;
    for (int i = 0; i < 3; ++i)
        stops.push_back(AddBlockChild(form.Get(), 0, 0, 5, 5));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(stops[i]->GetTabIndex(), i);
    // A fourth with tab index 1 goes after the one numbered 1.
    BlockHandle fourth(CORE_NEW BlockControl(0, 0, 5, 5));
    // The index is set before adding, so the form sorts the new stop among three that already hold
    // 0, 1 and 2.
    fourth->SetTabIndex(1);
    form->AddControlPtr(fourth);
    const auto& list = form->GetTabList();
    ASSERT_EQ(list.size(), 4u);
    // The sort is stable: of the two entries numbered 1, the one already present stays first.
    // Afterwards all four are renumbered 0 to 3 to match their places.
    EXPECT_EQ(list[0].Get(), stops[0].Get());
    EXPECT_EQ(list[1].Get(), stops[1].Get());
    EXPECT_EQ(list[2].Get(), fourth.Get());
    EXPECT_EQ(list[3].Get(), stops[2].Get());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list[i]->GetTabIndex(), i);
}

TEST_F(GuiControlTest, TheTabCursorFollowsTheFocusedChildWhenTheListChanges)
{
    BlockHandle form = AddBlockForm(0, 0, 100, 100);
    BlockHandle a = AddBlockChild(form.Get(), 0, 0, 5, 5);
    BlockHandle b = AddBlockChild(form.Get(), 0, 0, 5, 5);
    BlockHandle c = AddBlockChild(form.Get(), 0, 0, 5, 5);
    // SelectTabChild moves the cursor to place 2, and ApplyTabFocus then focuses the child there,
    // c.
    ASSERT_TRUE(form->SelectTabChild(2));
    form->ApplyTabFocus();
    EXPECT_TRUE(c->IsFocused());
    EXPECT_EQ(form->GetTabCursor(), 2);
    // Taking a out moves c to place 1: the cursor follows.
    a->SetTabStopValue(false);
    EXPECT_EQ(form->GetTabCursor(), 1);
    EXPECT_EQ(form->GetTabList()[1].Get(), c.Get());
    // An inserted stop before it.
    BlockHandle d(CORE_NEW BlockControl(0, 0, 5, 5));
    // d joins as a tab stop and is then given index 0 and sorted ahead. Adding a back reorders the
    // list again, and the cursor must still point at c wherever c lands.
    form->AddControlPtr(d);
    d->SetTabIndex(0);
    form->SortTabOrder();
    a->SetTabStopValue(true);
    EXPECT_EQ(form->GetTabList()[form->GetTabCursor()].Get(), c.Get());
    // No focused child: -1.
    c->SetTabStopValue(false);
    EXPECT_EQ(form->GetTabCursor(), -1);
    EXPECT_EQ(form->GetPreviousTabCursor(), -1);
    (void)b;
}

TEST_F(GuiControlTest, SelectTabChildRefusesWhatCannotBeSelected)
{
    BlockHandle form = AddBlockForm(0, 0, 100, 100);
    EXPECT_FALSE(form->SelectTabChild(0)); // empty
    BlockHandle a = AddBlockChild(form.Get(), 0, 0, 5, 5);
    BlockHandle b = AddBlockChild(form.Get(), 0, 0, 5, 5);
    b->SetEnabledValue(false);
    // Indices out of range, a disabled child and the place already selected all answer false. The
    // one successful call moves the cursor to 0, and the previous cursor stays -1 because nothing
    // was selected before.
    EXPECT_FALSE(form->SelectTabChild(-1));
    EXPECT_FALSE(form->SelectTabChild(2));
    EXPECT_FALSE(form->SelectTabChild(1)); // disabled
    EXPECT_TRUE(form->SelectTabChild(0));
    EXPECT_FALSE(form->SelectTabChild(0)); // already there
    EXPECT_EQ(form->GetTabCursor(), 0);
    EXPECT_EQ(form->GetPreviousTabCursor(), -1);
    (void)a;
}

TEST_F(GuiControlTest, RecursiveVisibilityEnabledStateAndOpacity)
{
    BlockHandle form = AddBlockForm(0, 0, 100, 100);
    BlockHandle child = AddBlockChild(form.Get(), 0, 0, 10, 10);
    BlockHandle grandchild = AddBlockChild(child.Get(), 0, 0, 5, 5);
    form->SetVisibleValue(false);
    // The child's own flag stays true; only the recursive check walks up to the hidden form.
    EXPECT_TRUE(grandchild->GetVisibleValue());
    EXPECT_FALSE(grandchild->IsVisibleRecursive());
    form->SetVisibleValue(true);
    child->SetEnabledValue(false);
    EXPECT_FALSE(grandchild->IsEnabledRecursive());
    EXPECT_TRUE(form->IsEnabledRecursive());
    // Disabling the child gives the grandchild exactly one image-state update, so an enabled
    // change reaches descendants through UpdateImageState.
    EXPECT_EQ(grandchild->imageStateUpdates, 1); // the change reaches the descendants
    child->SetEnabledValue(true);

    struct Case
    {
        float set;
        float stored;
    };
    // Stored opacity is clamped into 0 to 1: 1.5 stores 1, -0.2 stores 0 and 0.25 is kept.
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.25f, 0.25f}})
    {
        child->SetOpacityValue(c.set);
        EXPECT_EQ(child->GetOpacityValue(), c.stored) << c.set;
    }
    const int before = grandchild->opacityUpdates;
    form->SetOpacityValue(0.5f);
    // A change of the form's opacity calls ApplyOpacity on the grandchild once.
    EXPECT_EQ(grandchild->opacityUpdates, before + 1);
    child->SetOpacityValue(0.5f);
    // Effective opacity multiplies along the parent chain: 0.5 on the form times 0.5 on the child
    // gives 0.25. Raising the form back to 1 leaves the child's own 0.5.
    EXPECT_FLOAT_EQ(child->GetEffectiveOpacity(), 0.25f);
    form->SetOpacityValue(1.0f);
    EXPECT_FLOAT_EQ(child->GetEffectiveOpacity(), 0.5f);
}

TEST_F(GuiControlTest, SettersWithHooks)
{
    BlockHandle control = AddBlockForm(0, 0, 100, 100);
    control->SetSkinValue("A");
    control->SetSkinValue("A");
    // Setting the same skin twice calls OnSkinChanged only once.
    EXPECT_EQ(control->skinChanges, 1);
    GuiTesting::EventLog log;
    log.Watch(control.Get());
    // The size setter raises event 12 even when the size is unchanged. The height setter raises
    // the same index and replaces only the y component, giving (100, 20).
    control->SetControlSizeValue(Math::Vector2D(100, 100)); // same size: still notified
    control->SetHeightValue(20);
    EXPECT_EQ(log.Events(), (std::vector<int>{12, 12}));
    EXPECT_EQ(control->GetControlSizeValue(), Math::Vector2D(100, 20));

    // Fonts come from the font cache by their fonts-folder path; the same name fits nothing.
    control->SetFontValue("DefaultFont");
    // The first font fits once. Repeating the name neither fits again nor loads a second font: the
    // cache still holds one entry.
    EXPECT_EQ(control->fits, 1);
    EXPECT_TRUE(control->GetFont());
    control->SetFontValue("DefaultFont");
    EXPECT_EQ(control->fits, 1);
    EXPECT_EQ(fonts->GetCount(), 1u);
}

TEST_F(GuiControlTest, PositionsAreRelativeToTheParentsClientOrigin)
{
    BlockHandle form = AddBlockForm(10, 20, 100, 100);
    BlockHandle child = AddBlockChild(form.Get(), 5, 6, 10, 10);
    BlockHandle grandchild = AddBlockChild(child.Get(), 1, 2, 3, 3);
    form->UpdateRectangles();
    // Absolute position adds up the ancestors' offsets: 10 + 5 + 1 = 16 and 20 + 6 + 2 = 28.
    EXPECT_EQ(grandchild->GetAbsolutePosition(), Math::Vector2D(16, 28));
    EXPECT_EQ(grandchild->GetRectangle().GetLeft(), 16);
    const int layouts = grandchild->layouts;
    // Moving the form runs layout down to the grandchild. It keeps its relative (1, 2) and lands
    // at 30 + 5 + 1 = 36 and 40 + 6 + 2 = 48.
    form->SetPositionXY(30, 40);
    EXPECT_GT(grandchild->layouts, layouts);
    EXPECT_EQ(grandchild->GetPosition(), Math::Vector2D(1, 2)); // relative position kept
    EXPECT_EQ(grandchild->GetRectangle().GetLeft(), 36);
    EXPECT_EQ(grandchild->GetRectangle().GetBottom(), 48);
}

TEST_F(GuiControlTest, VisibleRectanglesAreClippedByTheParentInEachMode)
{
    BlockHandle form = AddBlockForm(0, 0, 50, 50);
    BlockHandle child = AddBlockChild(form.Get(), 40, 40, 20, 20); // sticks out by 10 x 10
    struct Case
    {
        int mode;
        NRectangle visible;
    };
    // Mode 0 leaves the child unclipped at 20 x 20. Modes 1 and 2 both cut it to the 10 x 10 that
    // lies inside the 50 x 50 form, for the visible and the client rectangle alike.
    for (const Case& c : {Case{0, NRectangle(40, 40, 20, 20)}, Case{1, NRectangle(40, 40, 10, 10)},
                          Case{2, NRectangle(40, 40, 10, 10)}})
    {
        child->SetClipMode(c.mode);
        form->UpdateRectangles();
        EXPECT_FALSE(GUI::IsRectangleDifferent(child->GetVisibleRectangle(), c.visible)) << c.mode;
        EXPECT_FALSE(GUI::IsRectangleDifferent(child->GetVisibleClientRectangle(), c.visible)) << c.mode;
    }
    // Completely outside: all zero in modes 1 and 2, and never under the mouse.
    child->SetPositionXY(70, 70);
    for (int mode : {1, 2})
    {
        child->SetClipMode(mode);
        form->UpdateRectangles();
        EXPECT_FALSE(GUI::IsRectangleDifferent(child->GetVisibleRectangle(), NRectangle())) << mode;
        MoveMouse(75, 75);
        // Updating the mouse directly lets IsUnderMouse see the new position without stepping a
        // frame.
        mouse->Update();
        EXPECT_FALSE(child->IsUnderMouse()) << mode;
    }
    child->SetClipMode(0);
    form->UpdateRectangles();
    // Unclipped in mode 0, the child keeps its full rectangle from 70 to 90, which still contains
    // (75, 75).
    EXPECT_TRUE(child->IsUnderMouse());
    // The drawing clip: the whole screen for a form, the parent's visible (client) rectangle.
    EXPECT_FALSE(GUI::IsRectangleDifferent(form->GetDrawClipRectangle(),
                                           NRectangle(0, 0, static_cast<float>(screenWidth),
                                                      static_cast<float>(screenHeight))));
    child->SetClipMode(2);
    // In mode 2 the drawing clip is the form's visible client rectangle. The form, having no
    // parent, clips to the whole screen.
    EXPECT_FALSE(GUI::IsRectangleDifferent(child->GetDrawClipRectangle(), form->GetVisibleClientRectangle()));
}

TEST_F(GuiControlTest, UserDataIsHeldByACountedReference)
{
    BlockHandle control = AddBlockForm(0, 0, 10, 10);
    Core::ObjectHandle<BlockControl> data(CORE_NEW BlockControl());
    const int before = data->GetReferenceCount();
    control->SetUserData(data.Get());
    // SetUserData takes one reference, and setting null gives it back, so the count returns to its
    // starting value.
    EXPECT_EQ(data->GetReferenceCount(), before + 1);
    EXPECT_EQ(control->GetUserData(), data.Get());
    control->SetUserData(nullptr);
    EXPECT_EQ(data->GetReferenceCount(), before);
}

TEST_F(GuiControlTest, AFreedParentLeavesNoDanglingParentBehind)
{
    BlockHandle kept;
    {
        BlockHandle parent(CORE_NEW BlockControl(0, 0, 10, 10));
        kept = AddBlockChild(parent.Get(), 0, 0, 5, 5);
        EXPECT_EQ(kept->GetParent(), parent.Get());
    }
    // Leaving the block frees the parent, and the child's parent then reads null. Recursive
    // visibility, having no parent to consult, follows the child's own flag.
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_TRUE(kept->IsVisibleRecursive());
}

} // namespace
