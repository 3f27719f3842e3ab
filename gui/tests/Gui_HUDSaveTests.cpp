// The GUI state saved and loaded through memory files: round trips, shared objects, and files
// with bad counts, wrong classes, cut short or naming controls outside the loaded trees.

#include "core/Core_File.h"
#include "gui/Gui_Control.h"
#include "gui/Gui_HUD.h"
#include "gui/testing/Gui_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{

using GuiTesting::BlockControl;
using GuiTesting::BlockHandle;
using GUI::Control;
using GUI::ControlHandle;

// A block that can hold a child without taking it as its own (as a file can describe it).
class LooseBlock : public BlockControl
{
    // The class macros give LooseBlock the class name "GuiTests::LooseBlock", so the grandchild
    // built from it in the repair test can be saved and loaded like the other controls.
    CORE_DECLARE_CLASS(LooseBlock)

public:
    LooseBlock() = default;
    LooseBlock(float x, float y, float w, float h) : BlockControl(x, y, w, h) {}
    // Pushes the child into the list without setting its parent, so its parent stays as it was;
    // the repair test uses this to put a form inside its own grandchild.
    void AppendChildOnly(const ControlHandle& child) { children.push_back(child); }
};
CORE_IMPLEMENT_CLASS(LooseBlock, "GuiTests::LooseBlock")

class GuiHUDSaveTest : public GuiTesting::GuiFixture
{
protected:
    // Saves into a fresh memory file and returns its bytes; the manager itself is left as it was.
    std::vector<std::uint8_t> SaveState()
    {
        Core::MemoryFile file;
        Hud().Save(file);
        return file.GetBuffer().bytes;
    }

    // Loads into the cleared manager; answers whether the file read whole.
    bool LoadState(const std::vector<std::uint8_t>& bytes)
    {
        // Clearing first means every load starts from an empty manager; the answer reports only
        // whether the file failed, not what it built.
        Hud().Clear();
        Core::MemoryFile file(bytes.data(), bytes.size());
        Hud().Load(file);
        return !file.HasFailed();
    }

    // Every control the manager names lies in a form's tree, with consistent parents.
    void ExpectConsistent()
    {
        // The walk collects every control reachable from the forms, checking each child's parent
        // and that each tab entry is one of its own children; the lists and pointers below are
        // then checked against that set.
        std::vector<const Control*> inTrees;
        std::function<void(const Control*)> walk = [&](const Control* control) {
            inTrees.push_back(control);
            for (const ControlHandle& child : control->GetChildren())
            {
                EXPECT_EQ(child->GetParent(), control);
                walk(child.Get());
            }
            for (const ControlHandle& entry : control->GetTabList())
                EXPECT_NE(std::find(control->GetChildren().begin(), control->GetChildren().end(), entry),
                          control->GetChildren().end());
        };
        for (const ControlHandle& form : Hud().GetForms())
        {
            // Forms are roots: a form with a parent would mean a form was left inside another
            // tree.
            EXPECT_EQ(form->GetParent(), nullptr);
            walk(form.Get());
        }
        // A null pointer counts as in a tree, since the manager's pointers may be unset.
        auto inTree = [&](const Control* control) {
            return !control || std::find(inTrees.begin(), inTrees.end(), control) != inTrees.end();
        };
        for (const Control* control : Hud().GetAllControls())
            EXPECT_TRUE(inTree(control));
        for (const Control* control : Hud().GetDestructionQueue())
            EXPECT_TRUE(inTree(control));
        for (const Control* pointer : {Hud().GetActiveForm(), Hud().GetActiveControl(), Hud().GetFocusedControl(),
                                       Hud().GetPressedControl(), Hud().GetControlUnderMouse(),
                                       Hud().GetModalForm(), Hud().GetBringToFrontRequest()})
            EXPECT_TRUE(inTree(pointer));
    }
};

TEST_F(GuiHUDSaveTest, ARoundTripKeepsListsPointersFlagsAndSharedObjects)
{
    BlockHandle back = AddBlockForm(10, 20, 100, 80, Color(1, 0, 0, 1));
    back->SetNameValue("back");
    BlockHandle button = AddBlockChild(back.Get(), 5, 6, 30, 20);
    button->SetNameValue("button");
    button->SetTextValue("OK");
    button->SetFontValue("DefaultFont");
    button->SetSkinValue("DefaultButtonSkin");
    button->SetClipMode(1);
    BlockHandle label = AddBlockChild(back.Get(), 40, 6, 30, 20);
    label->SetNameValue("label");
    label->SetTabStopValue(false);
    label->SetEnabledValue(false);
    label->SetOpacityValue(0.5f);
    BlockHandle front = AddBlockForm(150, 20, 100, 80);
    front->SetNameValue("front");
    Core::ObjectHandle<BlockControl> shared(CORE_NEW BlockControl());
    shared->SetNameValue("shared");
    button->SetUserData(shared.Get());
    front->SetUserData(shared.Get());
    // At (20, 30) the mouse is over the button, which spans x 15 to 45 and y 26 to 46 (form at 10,
    // 20 plus offset 5, 6); the press and release there activate back and leave the button
    // awaiting a double click.
    MoveMouse(20, 30);
    StepFrames(2);
    Press(Input::LeftButton);
    Step();
    Release(Input::LeftButton);
    Step();
    ASSERT_EQ(Hud().GetActiveForm(), back.Get());
    // The press focused the button, then activated its form, which took the manager's focus.
    ASSERT_TRUE(button->IsFocused());
    ASSERT_EQ(Hud().GetFocusedControl(), back.Get());
    Hud().SetCursorVisible(false);
    // Taken before the save and reset to 0 below, so the check after loading shows the load put it
    // back.
    const float zCounter = GUI::HUD::GetZCounter();
    const std::vector<std::uint8_t> bytes = SaveState();

    // Elsewhere before loading: the load moves the mouse back.
    MoveMouse(200, 200);
    // The mouse is moved and updated so that its position differs from the saved one; after
    // loading it is read again at (20, 30).
    mouse->Update();
    Hud().SetCursorVisible(true);
    GUI::HUD::SetZCounter(0);
    ASSERT_TRUE(LoadState(bytes));
    EXPECT_FALSE(Hud().GetLoadingFlag());
    mouse->Update();
    EXPECT_EQ(GUI::GetMousePosition(), Math::Vector2D(20, 30));
    EXPECT_FALSE(Hud().IsCursorVisible());
    EXPECT_EQ(GUI::HUD::GetZCounter(), zCounter);

    ASSERT_EQ(Hud().GetForms().size(), 2u);
    Control* loadedBack = Hud().FindFormByName("back");
    Control* loadedFront = Hud().FindFormByName("front");
    ASSERT_NE(loadedBack, nullptr);
    ASSERT_NE(loadedFront, nullptr);
    EXPECT_NE(loadedBack, back.Get()); // new objects
    // The last form in the list is the front one; the press made back the front one even though
    // front was added after it.
    EXPECT_EQ(Hud().GetForms()[1].Get(), loadedBack); // brought to the front by the press
    // Four: the two forms and the two children; the shared object is user data only and is never
    // registered.
    EXPECT_EQ(Hud().GetAllControls().size(), 4u);
    Control* loadedButton = loadedBack->FindControlByName("button");
    Control* loadedLabel = loadedBack->FindControlByName("label");
    ASSERT_NE(loadedButton, nullptr);
    ASSERT_NE(loadedLabel, nullptr);
    EXPECT_EQ(loadedButton->GetParent(), loadedBack);
    EXPECT_EQ(loadedBack->GetLastAddedChild(), loadedLabel);
    EXPECT_EQ(loadedBack->GetLastActivatedChild(), loadedButton);
    // One entry: the label is not a tab stop, so only the button is in the tab list.
    EXPECT_EQ(loadedBack->GetTabList().size(), 1u);
    EXPECT_EQ(loadedBack->GetTabCursor(), 0);
    EXPECT_EQ(Hud().GetActiveForm(), loadedBack);
    EXPECT_EQ(Hud().GetActiveControl(), loadedButton);
    EXPECT_EQ(Hud().GetFocusedControl(), loadedBack);
    EXPECT_EQ(Hud().GetControlUnderMouse(), loadedButton);
    EXPECT_TRUE(loadedButton->IsFocused());
    EXPECT_TRUE(loadedButton->IsAwaitingDoubleClick());
    EXPECT_EQ(loadedButton->GetTextValue(), "OK");
    EXPECT_EQ(loadedButton->GetFontName(), "DefaultFont");
    EXPECT_TRUE(loadedButton->GetFont());
    EXPECT_EQ(loadedButton->GetSkinValue(), "DefaultButtonSkin");
    EXPECT_EQ(loadedButton->GetClipMode(), 1);
    EXPECT_EQ(loadedButton->GetPosition(), Math::Vector2D(5, 6));
    EXPECT_FALSE(loadedLabel->GetEnabledValue());
    EXPECT_FALSE(loadedLabel->GetTabStopValue());
    EXPECT_EQ(loadedLabel->GetOpacityValue(), 0.5f);
    EXPECT_EQ(loadedBack->GetModulationColorValue(), Color(1, 0, 0, 1));
    // Read once, shared.
    ASSERT_NE(loadedButton->GetUserData(), nullptr);
    // Both controls point to one new object: the second reference in the file is resolved to the
    // object already read.
    EXPECT_EQ(loadedButton->GetUserData(), loadedFront->GetUserData());
    EXPECT_NE(loadedButton->GetUserData(), shared.Get());
    // The default cursor is rebuilt with the hot spot a fresh manager gives it.
    EXPECT_EQ(Hud().GetDefaultCursor()->GetHotSpot(), Math::Vector2D(0, 32));
    ExpectConsistent();

    // The loaded GUI works: a click on the loaded button.
    GuiTesting::EventLog log;
    log.Watch(loadedButton);
    // The cursor was hidden by the load; it is shown again so the click goes through as in a live
    // frame.
    Hud().SetCursorVisible(true);
    StepFrames(2);
    Click(Input::LeftButton, 0.6f);
    const std::vector<int> events = log.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), 0), events.end());
}

// Each case writes a file by hand, starting with the form count as a 32-bit integer, and expects
// the load to fail and leave the manager cleared.
TEST_F(GuiHUDSaveTest, BadCountsAndWrongClassesLoadNothing)
{
    BlockHandle kept = AddBlockForm(0, 0, 10, 10);
    GUI::CursorHandle cursor(CORE_NEW GUI::Cursor(Core::String("Arrow.png")));
    struct Case
    {
        const char* what;
        std::function<void(Core::File&)> write;
    };
    // A count of 1000000 asks for more forms than the few bytes of the file can hold, so the read
    // runs out.
    const std::vector<Case> cases = {
        {"negative form count", [](Core::File& f) { Core::WriteInt32(f, -1); }},
        {"form count past the file", [](Core::File& f) { Core::WriteInt32(f, 1000000); }},
        {"a cursor as a form",
         [&](Core::File& f) {
             Core::WriteInt32(f, 1);
             f.WriteObject(cursor.Get());
         }},
        {"an unknown class as a form",
         [&](Core::File& f) {
             // A record written by hand naming GUI::Nothing, which no registered class matches.
             Core::WriteInt32(f, 1);
             f.Write8(1);
             f << Core::String("GUI::Nothing");
             f.Write32(1);
         }},
        {"a cursor as the active form",
         [&](Core::File& f) {
             // Four zero counts leave the four lists empty; taken with the next case, the first
             // object after them is the default cursor, so this cursor reads there validly and the
             // repeated write is then read as the active form.
             for (int list = 0; list < 4; ++list)
                 Core::WriteInt32(f, 0);
             f.WriteObject(cursor.Get());
             f.WriteObject(cursor.Get()); // back-reference of the wrong class
         }},
        {"a control as the default cursor",
         [&](Core::File& f) {
             for (int list = 0; list < 4; ++list)
                 Core::WriteInt32(f, 0);
             // Here that first slot holds a control where a cursor is expected.
             f.WriteObject(kept.Get());
         }},
    };
    // The live count after the first case is the baseline; each later case must end at the same
    // count, so no failed load leaves BlockControls behind.
    int liveAfterFirst = -1;
    for (const Case& c : cases)
    {
        Core::MemoryFile written;
        c.write(written);
        // kept is added again before each load so there is a form for the failed load to clear.
        Hud().AddFormPtr(kept);
        {
            Core::MemoryFile file(written.GetBuffer().GetData(), written.GetBuffer().GetSize());
            Hud().Load(file);
            EXPECT_TRUE(file.HasFailed()) << c.what;
        }
        EXPECT_TRUE(Hud().GetForms().empty()) << c.what; // cleared
        EXPECT_TRUE(Hud().GetAllControls().empty()) << c.what;
        EXPECT_FALSE(Hud().GetLoadingFlag()) << c.what;
        // Even after a failed load the default cursor is a GUI::Cursor, including when the file
        // offered a control in its place.
        EXPECT_EQ(Hud().GetDefaultCursor()->GetClassName(), std::string("GUI::Cursor")) << c.what;
        // Frames run before counting so that controls queued for destruction are gone.
        StepFrames(2);
        if (liveAfterFirst < 0)
            liveAfterFirst = BlockControl::GetLiveCount();
        EXPECT_EQ(BlockControl::GetLiveCount(), liveAfterFirst) << c.what;
    }
}

TEST_F(GuiHUDSaveTest, ForeignPointersCyclesAndSharedChildrenAreRepaired)
{
    BlockHandle form = AddBlockForm(0, 0, 200, 200);
    form->SetNameValue("form");
    // Run before building so the live count taken below is not changed by what these frames make.
    StepFrames(2); // what the first frames make once
    BlockHandle child = AddBlockChild(form.Get(), 10, 10, 50, 50);
    Core::ObjectHandle<LooseBlock> grandchild(CORE_NEW LooseBlock(5, 5, 10, 10));
    child->AddControlPtr(grandchild);
    BlockHandle other = AddBlockForm(100, 0, 50, 50);
    other->SetNameValue("other");
    // A control outside every form, named by the manager and as a parent.
    BlockHandle stray(CORE_NEW BlockControl(0, 0, 20, 20));
    // grandchild stays in child's list while its parent becomes stray, so the file records a
    // parent that is not the list holding it.
    stray->AddControlPtr(grandchild); // grandchild: in child's list, parent now the stray
    Hud().SetFocusedControl(stray.Get());
    Hud().SetActiveControl(stray.Get());
    Hud().RequestBringToFront(stray.Get());
    // A cycle: the form inside its own grandchild; another form inside a child.
    grandchild->AppendChildOnly(form);
    // A form inside a child: the load cuts it out, leaving child one control.
    child->AddControlPtr(other);
    // stray is in no form's tree; the manager names it as focus, active control, bring-to-front
    // request and queued destruction, and the load drops each of these.
    Hud().QueueDestroy(stray.Get());
    const std::vector<std::uint8_t> bytes = SaveState();
    // The saved tree is cyclic in memory: take it apart before the handles go.
    for (Control* control : {static_cast<Control*>(grandchild.Get()), static_cast<Control*>(child.Get()),
                             static_cast<Control*>(stray.Get())})
        control->TakeChildren();

    // Counted while the test's handles still hold the originals; after the loaded trees are
    // cleared the count must come back to this.
    const int liveBefore = BlockControl::GetLiveCount();
    ASSERT_TRUE(LoadState(bytes));
    ExpectConsistent();
    ASSERT_EQ(Hud().GetForms().size(), 2u);
    Control* loadedForm = Hud().FindFormByName("form");
    ASSERT_NE(loadedForm, nullptr);
    ASSERT_EQ(loadedForm->GetControlsCountValue(), 1);
    Control* loadedChild = loadedForm->GetControlAt(0);
    // Of its two entries, grandchild and the form other, only grandchild is left.
    ASSERT_EQ(loadedChild->GetControlsCountValue(), 1); // the other form was cut out
    Control* loadedGrandchild = loadedChild->GetControlAt(0);
    EXPECT_EQ(loadedGrandchild->GetParent(), loadedChild);
    EXPECT_EQ(loadedGrandchild->GetControlsCountValue(), 0); // the cycle was cut
    EXPECT_EQ(Hud().GetFocusedControl(), nullptr);
    EXPECT_EQ(Hud().GetActiveControl(), nullptr);
    EXPECT_EQ(Hud().GetBringToFrontRequest(), nullptr);
    EXPECT_TRUE(Hud().GetDestructionQueue().empty());
    // What only the file held is gone with it; frames run over the repaired trees.
    StepFrames(3);
    Hud().Clear();
    EXPECT_EQ(BlockControl::GetLiveCount(), liveBefore);
}

TEST_F(GuiHUDSaveTest, AFileCutShortAnywhereLeavesAClearedOrWholeManager)
{
    BlockHandle form = AddBlockForm(0, 0, 200, 200);
    BlockHandle a = AddBlockChild(form.Get(), 10, 10, 50, 50);
    BlockHandle b = AddBlockChild(a.Get(), 5, 5, 10, 10);
    // b's user data is its own form, so form holds a, a holds b and b holds form: a cycle through
    // user data.
    b->SetUserData(form.Get());
    AddBlockForm(100, 0, 50, 50);
    Step();
    const std::vector<std::uint8_t> bytes = SaveState();
    int liveAfterFirst = -1;
    // Every 13th length from 0 (an empty file) up to one byte short; each prefix must fail and
    // leave no forms.
    for (std::size_t length = 0; length < bytes.size(); length += 13)
    {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(LoadState(cut)) << length;
        EXPECT_TRUE(Hud().GetForms().empty()) << length;
        Step();
        // Nothing a failed load made stays, cycles through user data included.
        if (liveAfterFirst < 0)
            liveAfterFirst = BlockControl::GetLiveCount();
        // A failed load must free what it read, including the user data cycle, so the count stays
        // at the first one.
        EXPECT_EQ(BlockControl::GetLiveCount(), liveAfterFirst) << length;
    }
    ASSERT_TRUE(LoadState(bytes));
    ASSERT_EQ(Hud().GetForms().size(), 2u);
    // The loaded cycle (a grandchild holding its form) is taken apart by hand, as the saved one.
    Hud().GetForms()[0]->GetControlAt(0)->GetControlAt(0)->SetUserData(nullptr);
    // The original cycle is broken too so the test's handles can free it.
    b->SetUserData(nullptr);
}

} // namespace
