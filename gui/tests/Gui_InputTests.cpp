// Controls reacting to scripted mouse and keyboard frames: the click-state table, enter,
// leave, hover and move, Enter and Tab, focus, modality and destruction during the walk.

#include "gui/Gui_Control.h"
#include "gui/Gui_HUD.h"
#include "gui/testing/Gui_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using GuiTesting::BlockHandle;
using GuiTesting::EventLog;
using GUI::Control;

// Drives one HUD through scripted frames: MoveMouse, Press, Release and key taps only set the
// input, and each Step advances one frame. After a step, the tests read the event codes an
// EventLog gathered from the watched controls, along with the HUD's pressed, under-mouse, focused,
// active, modal and form state. The control under the mouse is found a frame late, so most tests
// hover a control with HoverAt before pressing it. The click-state tests check the pressed and
// awaiting-double-click flags after each step. The destruction tests check that a request made
// during an update takes effect after that update's walk, and that parents drop the child at their
// own next update.
class GuiInputTest : public GuiTesting::GuiFixture
{
protected:
    // The events other than hover (raised every still frame) and move.
    static std::vector<int> WithoutHoverAndMove(const std::vector<int>& events)
    {
        std::vector<int> kept;
        // Codes 6 and 8 are dropped because hover repeats on every still frame and move on every
        // moved one. Without them the expected lists do not depend on how many frames a step took,
        // and copy_if keeps the rest in order.
        std::copy_if(events.begin(), events.end(), std::back_inserter(kept), [](int e) { return e != 6 && e != 8; });
        return kept;
    }

    // The mouse over (x, y) and one frame, so the next frame sees the control under it.
    void HoverAt(float x, float y)
    {
        MoveMouse(x, y);
        Step();
    }
};

TEST_F(GuiInputTest, TheClickStateTableRowByRow)
{
    // Form arguments are x, y, width, height, so this block spans 10..50 on each axis: (20, 20) is
    // inside it and (200, 200) is off it.
    BlockHandle block = AddBlockForm(10, 10, 40, 40);
    EventLog log;
    log.Watch(block.Get());
    // Hovering first puts the block under the mouse before any press; clearing the log drops that
    // enter so no row sees it.
    HoverAt(20, 20);
    log.Clear();

    // One step of the table: the input to script, its frame time dt, the events expected once
    // hover and move are removed, and the pressed and awaiting-double-click flags expected after
    // it.
    struct Row
    {
        const char* what;
        enum Action
        {
            PressOver,
            ReleaseOver,
            ReleaseOff,
            Wait
        } action;
        float dt;
        std::vector<int> events;
        bool pressed;
        bool awaiting;
    };
    // A press from idle gives 10 and sets pressed; a release over the block gives 0, 3, 9 and
    // starts awaiting; two 0.6 s frames run the timer past 0.5 s and end the waiting; a press
    // while awaiting, released after 0.05 s frames, gives 1, 4, 9 and ends the waiting; released
    // after 0.02 s frames it is too soon, so it gives 0, 3, 9 again and the waiting restarts.
    const std::vector<Row> rows = {
        {"idle, press", Row::PressOver, 0.02f, {10}, true, false},
        {"pressed, release over it", Row::ReleaseOver, 0.02f, {0, 3, 9}, false, true},
        {"awaiting, timer passes 0.5 s", Row::Wait, 0.6f, {}, false, false},
        {"idle, press again", Row::PressOver, 0.02f, {10}, true, false},
        {"pressed, release over it", Row::ReleaseOver, 0.02f, {0, 3, 9}, false, true},
        {"awaiting, press", Row::PressOver, 0.05f, {10}, true, true},
        {"awaiting and pressed, release within the window", Row::ReleaseOver, 0.05f, {1, 4, 9}, false, false},
        {"idle, press", Row::PressOver, 0.02f, {10}, true, false},
        {"pressed, release", Row::ReleaseOver, 0.02f, {0, 3, 9}, false, true},
        {"awaiting, press soon", Row::PressOver, 0.02f, {10}, true, true},
        {"awaiting and pressed, release below 0.1 s", Row::ReleaseOver, 0.02f, {0, 3, 9}, false, true},
        {"awaiting, press", Row::PressOver, 0.02f, {10}, true, true},
        {"awaiting and pressed, release after leaving", Row::ReleaseOff, 0.02f, {7, 9}, false, true},
    };
    // Each row starts from the flags the previous row left, so the rows hold only in this order.
    for (const Row& row : rows)
    {
        log.Clear();
        switch (row.action)
        {
        case Row::PressOver:
            MoveMouse(20, 20);
            Step(); // over it again (after leaving) before the press
            // The extra frame may raise enter again after the ReleaseOff row, so its events are
            // cleared and the row sees only the press.
            log.Clear();
            Press(Input::LeftButton);
            Step(row.dt);
            break;
        case Row::ReleaseOver:
            Release(Input::LeftButton);
            Step(row.dt);
            break;
        // Moving off first gives the leave (7) a frame before the release; the up (9) still
        // reaches the block because it stays the pressed control.
        case Row::ReleaseOff:
            MoveMouse(200, 200);
            Step(row.dt);
            Release(Input::LeftButton);
            Step(row.dt);
            break;
        // Two frames of dt with no input let the timer run out.
        case Row::Wait:
            Step(row.dt);
            Step(row.dt);
            break;
        }
        EXPECT_EQ(WithoutHoverAndMove(log.Events()), row.events) << row.what;
        EXPECT_EQ(block->IsPressed(), row.pressed) << row.what;
        EXPECT_EQ(block->IsAwaitingDoubleClick(), row.awaiting) << row.what;
    }
    // The timer keeps running after the release off the control.
    EXPECT_GT(block->GetDoubleClickTimer(), 0.0f);
}

TEST_F(GuiInputTest, DoubleClicksAtBothEndsOfTheWindowAndOutsideIt)
{
    struct Case
    {
        float dt; // press and release frames each take dt: the timer reads 2 dt at the release
        bool doubleClick;
    };
    // The timer reads 2 dt at the release, so these cases bound the window from both sides. 0.05
    // gives 0.1 and 0.25 gives 0.5, both double clicks; 0.025 gives 0.05 and 0.3 gives 0.6, both
    // single. 0.2500001 lands just above 0.5, which shows the upper bound is inclusive and
    // compared exactly.
    for (const Case& c : {Case{0.05f, true}, Case{0.25f, true}, Case{0.025f, false}, Case{0.3f, false},
                          Case{0.2500001f, false}})
    {
        SCOPED_TRACE(c.dt);
        // Each case starts from an empty HUD and a new block, so no click state carries over
        // between cases.
        Hud().Clear();
        BlockHandle block = AddBlockForm(10, 10, 40, 40);
        EventLog log;
        log.Watch(block.Get());
        HoverAt(20, 20);
        // The first click must leave the block awaiting with its timer at zero, so the second
        // click's timer is only its own 2 dt.
        Click(Input::LeftButton, 0.01f);
        ASSERT_TRUE(block->IsAwaitingDoubleClick());
        ASSERT_EQ(block->GetDoubleClickTimer(), 0.0f);
        log.Clear();
        Click(Input::LeftButton, c.dt);
        EXPECT_EQ(WithoutHoverAndMove(log.Events()),
                  c.doubleClick ? (std::vector<int>{10, 1, 4, 9}) : (std::vector<int>{10, 0, 3, 9}));
    }
}

TEST_F(GuiInputTest, RightAndMiddleButtonsClickAndShowInTheRecords)
{
    BlockHandle block = AddBlockForm(10, 10, 40, 40);
    EventLog log;
    log.Watch(block.Get());
    // The extra Step after HoverAt takes the enter frame, so the loop's logs start after it.
    HoverAt(20, 30);
    Step(); // entered
    for (int button : {Input::RightButton, Input::MiddleButton})
    {
        log.Clear();
        Click(button, 0.6f); // slow: single clicks
        const auto entries = log.Entries();
        std::vector<int> events;
        for (const auto& entry : entries)
        {
            // Only the press (10) and up (9) records are checked for the button and the mouse
            // position; hover (6) is dropped because the cursor never moves.
            if (entry.event == 10 || entry.event == 9)
            {
                EXPECT_EQ(entry.button, button) << entry.event;
                EXPECT_EQ(entry.x, 20.0f);
                EXPECT_EQ(entry.y, 30.0f);
            }
            if (entry.event != 6)
                events.push_back(entry.event);
        }
        // Right and middle clicks give the same 10, 0, 3, 9 sequence the left button gives in the
        // click table.
        EXPECT_EQ(events, (std::vector<int>{10, 0, 3, 9})) << button;
    }
}

TEST_F(GuiInputTest, EnterLeaveHoverAndMoveWithTheButtonInTheMoveRecord)
{
    BlockHandle block = AddBlockForm(10, 10, 40, 40);
    EventLog log;
    log.Watch(block.Get());
    HoverAt(20, 20);
    Step(); // enter (first frame seen under the mouse), then hover (still)
    EXPECT_EQ(log.Events(), (std::vector<int>{5, 6}));
    log.Clear();
    MoveMouse(25, 20);
    Step();
    // With no button held, the move record's button field reads 3; with the left button held, it
    // reads 0 below.
    ASSERT_EQ(log.Events(), (std::vector<int>{8}));
    EXPECT_EQ(log.entries[0].button, 3);
    EXPECT_EQ(log.entries[0].x, 25.0f);
    // The left button held while moving.
    Press(Input::LeftButton);
    Step();
    log.Clear();
    MoveMouse(30, 20);
    Step();
    ASSERT_EQ(log.Events(), (std::vector<int>{8}));
    EXPECT_EQ(log.entries[0].button, 0);
    Release(Input::LeftButton);
    Step();
    log.Clear();
    MoveMouse(100, 100);
    Step(); // still the control under the mouse for this walk: a move; nothing found after it
    Step();
    // The frame in which the cursor leaves still raises a move (8). The leave (7) comes only in
    // the next frame, when the walk finds nothing at (100, 100).
    EXPECT_EQ(log.Events(), (std::vector<int>{8, 7}));
}

TEST_F(GuiInputTest, APressNeedsTheControlUnderTheMouseOneFrameEarlier)
{
    BlockHandle block = AddBlockForm(10, 10, 40, 40);
    EventLog log;
    log.Watch(block.Get());
    // The press arrives in the very frame the cursor first reaches the block, before the block is
    // known to be under the mouse. The block therefore gets no event at all, not even enter, and
    // is not pressed.
    MoveMouse(20, 20);
    Press(Input::LeftButton);
    Step();
    EXPECT_TRUE(log.Events().empty());
    EXPECT_FALSE(block->IsPressed());
}

TEST_F(GuiInputTest, PressMoveOffAndReleaseGivesLeaveAndUpAndNoOtherControlReacts)
{
    BlockHandle a = AddBlockForm(10, 10, 40, 40);
    // b spans 100..140 by 10..50, so (110, 20) is over b and off a.
    BlockHandle b = AddBlockForm(100, 10, 40, 40);
    EventLog log;
    log.Watch(a.Get());
    log.Watch(b.Get());
    HoverAt(20, 20);
    Press(Input::LeftButton);
    Step();
    EXPECT_EQ(Hud().GetPressedControl(), a.Get());
    MoveMouse(110, 20);
    // After three frames b is under the mouse while a stays the pressed control.
    StepFrames(3);
    EXPECT_EQ(Hud().GetControlUnderMouse(), b.Get());
    EXPECT_EQ(Hud().GetPressedControl(), a.Get());
    // Held: b sees no enter, hover, move or press, whatever button goes down.
    Press(Input::RightButton);
    Step();
    Release(Input::RightButton);
    Step();
    EXPECT_TRUE(log.Events(b.Get()).empty());
    Release(Input::LeftButton);
    Step();
    // a's list is enter (5), 10 from the press, leave (7) from moving off, and 9 from the left
    // release; the right press and release in between added nothing.
    EXPECT_EQ(WithoutHoverAndMove(log.Events(a.Get())), (std::vector<int>{5, 10, 7, 9}));
    EXPECT_EQ(Hud().GetPressedControl(), nullptr);
    // b's enter comes only in the frame after the release, once no control is pressed.
    Step();
    EXPECT_EQ(WithoutHoverAndMove(log.Events(b.Get())), (std::vector<int>{5}));
}

TEST_F(GuiInputTest, EnterClicksTheFocusedUsableControlOnly)
{
    BlockHandle form = AddBlockForm(0, 0, 200, 200);
    BlockHandle first = AddBlockChild(form.Get(), 10, 10, 20, 20);
    BlockHandle second = AddBlockChild(form.Get(), 40, 10, 20, 20);
    EventLog log;
    log.Watch(first.Get());
    log.Watch(second.Get());
    Step(); // the first update focuses the first usable tab stop
    ASSERT_TRUE(first->IsFocused());
    EXPECT_EQ(Hud().GetFocusedControl(), first.Get());
    TapKey(GUI::EnterKeyIndex);
    EXPECT_EQ(log.Events(first.Get()), (std::vector<int>{0})); // no event 3, never a double click
    TapKey(GUI::EnterKeyIndex);
    EXPECT_EQ(log.Events(first.Get()), (std::vector<int>{0, 0}));
    // Without Enter clicks.
    first->SetEnterClicks(false);
    TapKey(GUI::EnterKeyIndex);
    // With Enter clicks off, the tap adds nothing and the count stays at two.
    EXPECT_EQ(log.Events(first.Get()).size(), 2u);
    first->SetEnterClicks(true);
    // Disabled: the focus moves on; the disabled control takes no Enter.
    log.Clear();
    // Disabling the focused control moves the focus to the next usable tab stop at once, before
    // any Step.
    first->SetEnabledValue(false);
    EXPECT_FALSE(first->IsFocused());
    EXPECT_TRUE(second->IsFocused());
    EXPECT_EQ(Hud().GetFocusedControl(), second.Get());
    TapKey(GUI::EnterKeyIndex);
    EXPECT_EQ(log.Events(), (std::vector<int>{0}));
    EXPECT_EQ(log.entries[0].control, second.Get());
    // The last usable stop disabled keeps its flag but takes no Enter either.
    log.Clear();
    second->SetEnabledValue(false);
    TapKey(GUI::EnterKeyIndex);
    EXPECT_TRUE(log.Events().empty());
}

TEST_F(GuiInputTest, HidingOrShowingTheFocusedControlMovesTheFocusOn)
{
    BlockHandle form = AddBlockForm(0, 0, 200, 200);
    BlockHandle a = AddBlockChild(form.Get(), 10, 10, 20, 20);
    BlockHandle b = AddBlockChild(form.Get(), 40, 10, 20, 20);
    BlockHandle c = AddBlockChild(form.Get(), 70, 10, 20, 20);
    Step();
    ASSERT_TRUE(a->IsFocused());
    // Focus moves inside the SetVisibleValue call itself, with no frame in between.
    a->SetVisibleValue(false);
    EXPECT_TRUE(b->IsFocused());
    EXPECT_FALSE(a->IsFocused());
    // Showing the focused control moves the focus on too.
    b->SetVisibleValue(true);
    EXPECT_TRUE(c->IsFocused());
    EXPECT_FALSE(b->IsFocused());
    EXPECT_EQ(Hud().GetFocusedControl(), c.Get());
}

TEST_F(GuiInputTest, TabWalksTheUsableStopsInTabOrderAndWraps)
{
    BlockHandle form = AddBlockForm(0, 0, 200, 200);
    std::vector<BlockHandle> stops;
    for (int i = 0; i < 4; ++i)
        stops.push_back(AddBlockChild(form.Get(), 10.0f + 30.0f * i, 10, 20, 20));
    stops[2]->SetEnabledValue(false);
    // Tab order: 0, 1, 3 (index 1 set: after the one numbered 1), 2 (disabled).
    stops[3]->SetTabIndex(1);
    // The tab order is rebuilt after the index change; the Step that follows focuses stops[0], the
    // first usable stop.
    form->SortTabOrder();
    Step();
    std::vector<const Control*> focusSequence;
    // Recording before each of four taps gives 0, 1, 3 and then 0 again: the disabled stops[2] is
    // skipped, and the walk wraps after the three usable stops.
    for (int i = 0; i < 4; ++i)
    {
        focusSequence.push_back(Hud().GetFocusedControl());
        TapKey(GUI::TabKeyIndex);
    }
    EXPECT_EQ(focusSequence, (std::vector<const Control*>{stops[0].Get(), stops[1].Get(), stops[3].Get(),
                                                         stops[0].Get()}));
    // Only the control the HUD reports as focused has its own focus flag set.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stops[i]->IsFocused(), stops[i].Get() == Hud().GetFocusedControl()) << i;
}

TEST_F(GuiInputTest, TabWithNoUsableStopDoesNothing)
{
    BlockHandle form = AddBlockForm(0, 0, 200, 200);
    BlockHandle a = AddBlockChild(form.Get(), 10, 10, 20, 20);
    // The only child is hidden, so the form has no usable stop.
    a->SetVisibleValue(false);
    Step();
    TapKey(GUI::TabKeyIndex);
    EXPECT_FALSE(a->IsFocused());
    EXPECT_EQ(Hud().GetFocusedControl(), form.Get()); // the form's own focus, from its activation
    // A cursor of -1 means no stop is chosen.
    EXPECT_EQ(form->GetTabCursor(), -1);
}

TEST_F(GuiInputTest, TabReachesOnlyTheActiveForm)
{
    BlockHandle back = AddBlockForm(0, 0, 100, 100);
    BlockHandle backChild = AddBlockChild(back.Get(), 10, 10, 20, 20);
    BlockHandle front = AddBlockForm(150, 0, 100, 100);
    BlockHandle frontA = AddBlockChild(front.Get(), 10, 10, 20, 20);
    BlockHandle frontB = AddBlockChild(front.Get(), 40, 10, 20, 20);
    // The form added last is the active one, so Tab works only on front's children.
    ASSERT_EQ(Hud().GetActiveForm(), front.Get());
    Step();
    TapKey(GUI::TabKeyIndex);
    EXPECT_TRUE(frontB->IsFocused());
    EXPECT_EQ(back->GetTabCursor(), 0); // the first update's choice, untouched by Tab
    (void)backChild;
    (void)frontA;
}

TEST_F(GuiInputTest, APressFocusesAndActivatesAndBringsItsFormToTheFront)
{
    BlockHandle back = AddBlockForm(0, 0, 100, 100);
    BlockHandle backA = AddBlockChild(back.Get(), 10, 10, 20, 20);
    BlockHandle backB = AddBlockChild(back.Get(), 40, 10, 20, 20);
    BlockHandle front = AddBlockForm(150, 0, 100, 100);
    // back is added first, so front ends the form list until the press.
    ASSERT_EQ(Hud().GetForms().back().Get(), front.Get());
    // (45, 15) lies in backB, which spans 40..60 by 10..30, and in no part of front, which starts
    // at x 150.
    HoverAt(45, 15);
    ASSERT_EQ(Hud().GetControlUnderMouse(), backB.Get());
    Click();
    EXPECT_EQ(Hud().GetActiveForm(), back.Get());
    EXPECT_EQ(Hud().GetActiveControl(), backB.Get());
    EXPECT_EQ(back->GetLastActivatedChild(), backB.Get());
    EXPECT_TRUE(backB->IsFocused());
    EXPECT_FALSE(backA->IsFocused());
    EXPECT_EQ(Hud().GetForms().back().Get(), back.Get()); // moved at the next update's step 4
    // A press on the form itself gives the form's last activated child back the activation.
    Hud().SetActiveControl(nullptr);
    // (90, 90) lies inside the back form but outside both of its children.
    HoverAt(90, 90);
    Click();
    EXPECT_EQ(Hud().GetActiveControl(), backB.Get());
}

TEST_F(GuiInputTest, PartOfParentControlsHandFocusAndActivationToTheParent)
{
    BlockHandle form = AddBlockForm(0, 0, 200, 200);
    // other is added before owner, so the first update focuses other as the first usable stop.
    BlockHandle other = AddBlockChild(form.Get(), 100, 100, 50, 50);
    BlockHandle owner = AddBlockChild(form.Get(), 10, 10, 80, 80);
    BlockHandle part = AddBlockChild(owner.Get(), 5, 5, 20, 20);
    part->SetPartOfParent(true);
    Step();
    ASSERT_TRUE(other->IsFocused());
    // The HUD reports part, the innermost control at (20, 20), and not its owner.
    HoverAt(20, 20);
    ASSERT_EQ(Hud().GetControlUnderMouse(), part.Get());
    // Because part is marked as part of its parent, the click focuses and activates owner instead
    // of part.
    Click();
    EXPECT_TRUE(owner->IsFocused());
    EXPECT_FALSE(other->IsFocused());
    EXPECT_EQ(Hud().GetActiveControl(), owner.Get());
}

TEST_F(GuiInputTest, AModalFormShieldsItselfAndItsDirectChildrenOnly)
{
    BlockHandle modal = AddBlockForm(0, 0, 100, 100);
    BlockHandle child = AddBlockChild(modal.Get(), 10, 10, 60, 60);
    BlockHandle grandchild = AddBlockChild(child.Get(), 10, 10, 20, 20);
    BlockHandle other = AddBlockForm(150, 0, 100, 100);
    // Setting the modal form makes it active and asks for it to come to the front within the call,
    // as the checks before any Step show.
    Hud().SetModalForm(modal.Get());
    EXPECT_EQ(Hud().GetActiveForm(), modal.Get());
    EXPECT_EQ(Hud().GetBringToFrontRequest(), modal.Get());
    EventLog log;
    for (Control* control : {static_cast<Control*>(modal.Get()), static_cast<Control*>(child.Get()),
                             static_cast<Control*>(grandchild.Get()), static_cast<Control*>(other.Get())})
        log.Watch(control);
    struct Case
    {
        const Control* target;
        float x, y;
        bool reacts;
    };
    // other, and grandchild two levels below the modal form, get no events at all; the modal
    // form's direct child and the form itself react.
    for (const Case& c : {Case{other.Get(), 200, 50, false}, Case{grandchild.Get(), 25, 25, false},
                          Case{child.Get(), 60, 60, true}, Case{modal.Get(), 90, 90, true}})
    {
        log.Clear();
        HoverAt(c.x, c.y);
        ASSERT_EQ(Hud().GetControlUnderMouse(), c.target);
        // A slow click, so it is never a double click, plus one more frame so the events after the
        // release are logged too.
        Click(Input::LeftButton, 0.6f);
        Step();
        EXPECT_EQ(!log.Events(c.target).empty(), c.reacts) << c.x;
        // Checking the whole log also shows that no other watched control reacted in place of the
        // target.
        EXPECT_EQ(!log.Events().empty(), c.reacts) << c.x;
    }
    // None: the active form is cleared too, and everyone reacts again.
    Hud().SetModalForm(nullptr);
    EXPECT_EQ(Hud().GetActiveForm(), nullptr);
    log.Clear();
    HoverAt(200, 50);
    Click();
    EXPECT_FALSE(log.Events(other.Get()).empty());
}

// Asks for its own control's destruction from inside the click handler, in the middle of the
// update's walk.
struct Destroyer
{
    void OnClick(Control* control) { control->RequestDestroy(); }
};

TEST_F(GuiInputTest, ADestructionRequestedInAHandlerIsDoneAfterTheWalk)
{
    BlockHandle form = AddBlockForm(0, 0, 200, 200);
    BlockHandle victim = AddBlockChild(form.Get(), 10, 10, 40, 40);
    BlockHandle grandchild = AddBlockChild(victim.Get(), 5, 5, 10, 10);
    BlockHandle sibling = AddBlockChild(form.Get(), 100, 10, 40, 40);
    Destroyer destroyer;
    victim->AddEventHandler(GUI::EventClick, &destroyer, &Destroyer::OnClick);
    EventLog log;
    log.Watch(victim.Get());
    // (40, 40) is inside victim's 10..50 span but outside grandchild, so victim is the control
    // pressed.
    HoverAt(40, 40);
    ASSERT_EQ(Hud().GetControlUnderMouse(), victim.Get());
    Press(Input::LeftButton);
    Step();
    Release(Input::LeftButton);
    Step(); // click, destruction queued, served after the walk: events 3 and 9 still came
    EXPECT_EQ(WithoutHoverAndMove(log.Events()), (std::vector<int>{5, 10, 0, 3, 9}));
    // After that same Step the victim and its subtree are gone from the HUD's list, off the mouse
    // and the focus, and the victim has let go of its children.
    const auto& all = Hud().GetAllControls();
    EXPECT_EQ(std::count(all.begin(), all.end(), victim.Get()), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), grandchild.Get()), 0);
    EXPECT_EQ(Hud().GetControlUnderMouse(), nullptr);
    EXPECT_EQ(Hud().GetFocusedControl() == victim.Get(), false);
    EXPECT_EQ(victim->GetControlsCountValue(), 0);
    EXPECT_EQ(grandchild->GetParent(), nullptr);
    // Still a child until the parent's next update.
    EXPECT_EQ(form->GetControlsCountValue(), 2);
    // The form keeps the victim in a pending list until its own next update removes it from its
    // children and tab list.
    EXPECT_EQ(form->GetPendingRemovals().size(), 1u);
    Step();
    EXPECT_EQ(form->GetControlsCountValue(), 1);
    EXPECT_EQ(form->GetControlAt(0), sibling.Get());
    EXPECT_EQ(form->GetTabList().size(), 1u);
    EXPECT_EQ(victim->GetParent(), nullptr);
    EXPECT_TRUE(Hud().GetDestructionQueue().empty());
}

TEST_F(GuiInputTest, QueuingTwiceOrAParentAndItsChildIsServedOnce)
{
    BlockHandle form = AddBlockForm(0, 0, 200, 200);
    BlockHandle parent = AddBlockChild(form.Get(), 10, 10, 40, 40);
    GUI::Control* child = AddBlockChild(parent.Get(), 5, 5, 10, 10).Get(); // held by its parent alone
    // The repeated request and the null pointer add nothing, so the queue holds the parent and the
    // child once each.
    parent->RequestDestroy();
    parent->RequestDestroy();
    child->RequestDestroy();
    Hud().QueueDestroy(nullptr);
    EXPECT_EQ(Hud().GetDestructionQueue().size(), 2u);
    Step(); // the child is freed while its parent is served; it must not be served afterwards
    EXPECT_TRUE(Hud().GetDestructionQueue().empty());
    Step();
    // After the form's next update, form is the only control the HUD still has.
    EXPECT_EQ(form->GetControlsCountValue(), 0);
    EXPECT_EQ(Hud().GetAllControls(), (std::vector<Control*>{form.Get()}));
}

TEST_F(GuiInputTest, ADestroyedFormLeavesTheFormListAtTheNextUpdate)
{
    BlockHandle a = AddBlockForm(0, 0, 100, 100);
    BlockHandle b = AddBlockForm(150, 0, 100, 100);
    // HoverAt puts a under the mouse, so serving its destruction must clear the under-mouse
    // control as well.
    HoverAt(50, 50);
    a->RequestDestroy();
    // Like a child, a destroyed form is unhooked at once but stays in the form list until the
    // following update.
    Step();
    EXPECT_EQ(Hud().GetForms().size(), 2u);
    EXPECT_EQ(Hud().GetControlUnderMouse(), nullptr);
    EXPECT_EQ(Hud().GetPendingFormRemovals().size(), 1u);
    Step();
    ASSERT_EQ(Hud().GetForms().size(), 1u);
    EXPECT_EQ(Hud().GetForms()[0].Get(), b.Get());
}

TEST_F(GuiInputTest, ARemovedFocusedChildLeavesTheTabCursorOnTheFocus)
{
    BlockHandle form = AddBlockForm(0, 0, 200, 200);
    BlockHandle a = AddBlockChild(form.Get(), 10, 10, 20, 20);
    BlockHandle b = AddBlockChild(form.Get(), 40, 10, 20, 20);
    BlockHandle c = AddBlockChild(form.Get(), 70, 10, 20, 20);
    Step();
    // Two taps from a give c, at cursor 2.
    TapKey(GUI::TabKeyIndex);
    TapKey(GUI::TabKeyIndex);
    ASSERT_TRUE(c->IsFocused());
    ASSERT_EQ(form->GetTabCursor(), 2);
    // Removing a, which comes before the focus, shifts the cursor down by one so that it still
    // marks c.
    a->RequestDestroy();
    // One frame serves the destruction queue and the next lets the form drop its pending removal.
    StepFrames(2);
    EXPECT_EQ(form->GetTabList().size(), 2u);
    EXPECT_EQ(form->GetTabCursor(), 1);
    // From c at cursor 1 in the list [b, c], the next stop wraps to b.
    TapKey(GUI::TabKeyIndex);
    EXPECT_TRUE(b->IsFocused());
    EXPECT_FALSE(c->IsFocused());
    // The focused one removed: no cursor, and Tab starts from the first usable stop.
    b->RequestDestroy();
    StepFrames(2);
    EXPECT_EQ(form->GetTabCursor(), -1);
    EXPECT_EQ(Hud().GetFocusedControl(), nullptr);
    // With no cursor, the tap lands on c, now the first and only usable stop.
    TapKey(GUI::TabKeyIndex);
    EXPECT_TRUE(c->IsFocused());
}

} // namespace
