// Forms with the generated skins: geometry, frame setters, the close button, dragging,
// show-only-controls, colours, flashing, modality, skins and saving.

#include "core/Core_File.h"
#include "gui/Gui_Button.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_Label.h"
#include "gui/testing/Gui_TestSupport.h"
#include "pal/PAL_Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

using GuiTesting::BlockHandle;
using GUI::Control;
using GUI::Form;
using GUI::FormHandle;
using GUI::NRectangle;

// Counts each OnClose and OnAddedToHUD call, so tests can check that each fires exactly once.
class ClosingForm : public Form
{
public:
    void OnClose() override { ++closes; }
    void OnAddedToHUD() override { ++added; }
    int closes = 0;
    int added = 0;
};

// A form that sizes itself in its constructor, before anything holds it.
class SizedForm : public Form
{
public:
    // The test below checks that sizing here, before any handle exists, leaves the reference count
    // at 2 once the form is added.
    SizedForm() { SetControlSizeValue(Math::Vector2D(120, 90)); }
};

class GuiFormTest : public GuiTesting::GuiFixture
{
protected:
    // The form is positioned before AddFormPtr, so it is laid out where it will be used.
    // Afterwards the returned handle and the manager each hold a reference.
    template <class F = Form> Core::ObjectHandle<F> AddForm(float x, float y)
    {
        Core::ObjectHandle<F> form(CORE_NEW F());
        form->SetPositionXY(x, y);
        Hud().AddFormPtr(form);
        return form;
    }

    // A linear scan compares raw pointers with the queued handles, telling whether a record is
    // drawn this frame.
    bool IsQueued(const Engine::ScreenObject* record) const
    {
        return std::any_of(Queued().begin(), Queued().end(),
                           [record](const Engine::ScreenObjectHandle& h) { return h.Get() == record; });
    }

    // On failure, prints left, bottom, width and height, the order NRectangle's constructor is
    // given in these tests.
    static void ExpectRectangle(const NRectangle& actual, const NRectangle& expected, const char* what)
    {
        EXPECT_FALSE(GUI::IsRectangleDifferent(actual, expected))
            << what << ": " << actual.GetLeft() << ", " << actual.GetBottom() << ", " << actual.GetWidth() << ", "
            << actual.GetHeight();
    }
};

TEST_F(GuiFormTest, TheDefaultGeometry)
{
    auto form = AddForm(0, 0);
    form->UpdateRectangles();
    EXPECT_EQ(form->GetControlSizeValue(), Math::Vector2D(256, 256));
    // Borders are 8 and the caption 32: width 256 - 8 - 8 = 240, height 256 - 32 - 8 = 216, and
    // the caption starts at 256 - 32 = 224.
    ExpectRectangle(form->GetClientRectangle(), NRectangle(8, 8, 240, 216), "client");
    EXPECT_EQ(form->GetCaptionPiece()->GetPosition(), Math::Vector2D(0, 224));
    EXPECT_EQ(form->GetCaptionPiece()->GetHeight(), 32.0f);
    EXPECT_EQ(form->GetLeftPiece()->GetHeight(), 216.0f);
    EXPECT_EQ(form->GetRightPiece()->GetPosition(), Math::Vector2D(248, 8));
    GUI::Button* close = form->GetCloseButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetControlSizeValue(), Math::Vector2D(20, 20));
    // 226 is 256 - 8 - 20 - 2, relative to the client offset of 8. Adding that offset gives 234,
    // which leaves the button 2 pixels in from the form's top-right corner.
    EXPECT_EQ(close->GetPosition(), Math::Vector2D(226, 226));
    EXPECT_EQ(close->GetAbsolutePosition(), Math::Vector2D(234, 234));
    EXPECT_EQ(close->GetNameValue(), "CloseCloseClose");
    EXPECT_FALSE(close->GetTabStopValue());
    EXPECT_FALSE(close->GetEnterClicks());
    EXPECT_EQ(close->GetClipMode(), 1);
    EXPECT_EQ(close->GetSkinImage()->GetStateIndex(), 4u);
    EXPECT_EQ(form->GetFontName(), "DefaultFont");
    EXPECT_EQ(form->GetPictureName(), GUI::GetSkinFile("Gray.png"));
    EXPECT_EQ(form->GetModulationColorValue(), GUI::FormActiveColor);
    EXPECT_EQ(form->GetInactiveModulationColorValue(), GUI::FormInactiveColor);
    EXPECT_EQ(form->GetClientOffset(), Math::Vector2D(8, 8));
}

TEST_F(GuiFormTest, FrameSettersAndSizeChangesLayEverythingOutAgain)
{
    auto form = AddForm(10, 20);
    struct Case
    {
        float caption;
        float side;
    };
    // Each case pairs a caption height with the close button's expected side: 8 for 10, 2 for 3,
    // and 20 for both 100 and 32, so the side stops growing at 20.
    for (const Case& c : {Case{10, 8}, Case{3, 2}, Case{100, 20}, Case{32, 20}})
    {
        form->SetCaptionHeightValue(c.caption);
        GUI::Button* close = form->GetCloseButton();
        EXPECT_EQ(close->GetWidthValue(), c.side) << c.caption;
        EXPECT_EQ(close->GetPosition(), Math::Vector2D(256 - 8 - c.side - 2, 256 - 8 - c.side - 2)) << c.caption;
        EXPECT_EQ(form->GetCaptionPiece()->GetHeight(), c.caption);
        // The form sits at (10, 20), so the caption piece's absolute y is 20 + 256 - caption.
        EXPECT_EQ(form->GetCaptionPiece()->GetPosition(), Math::Vector2D(10, 20 + 256 - c.caption));
        EXPECT_EQ(form->GetLeftPiece()->GetHeight(), 256 - c.caption - 8);
    }
    form->SetLeftBorderWidthValue(4);
    form->SetRightBorderWidthValue(6);
    form->SetBottomBorderHeightValue(10);
    BlockHandle child = AddBlockChild(form.Get(), 1, 2, 10, 10);
    form->UpdateRectangles();
    // Left 10 + 4 = 14, bottom 20 + 10 = 30, width 256 - 4 - 6 = 246, height 256 - 32 - 10 = 214.
    // The child at (1, 2) therefore lands at (15, 32).
    ExpectRectangle(form->GetClientRectangle(), NRectangle(14, 30, 246, 214), "client");
    EXPECT_EQ(child->GetAbsolutePosition(), Math::Vector2D(15, 32));
    // The right piece starts above the bottom border, at y 30, and at x 10 + 256 - 6 = 260.
    EXPECT_EQ(form->GetRightPiece()->GetPosition(), Math::Vector2D(10 + 256 - 6, 30));
    GuiTesting::EventLog log;
    log.Watch(form.Get());
    form->SetControlSizeValue(Math::Vector2D(200, 100));
    // The size change logs exactly one event, with code 12.
    EXPECT_EQ(log.Events(), (std::vector<int>{12}));
    EXPECT_EQ(form->GetCaptionPiece()->GetWidth(), 200.0f);
    EXPECT_EQ(form->GetCaptionPiece()->GetPosition(), Math::Vector2D(10, 20 + 100 - 32));
    // The close button keeps 2 pixels from the form's top-right corner, measured from the client
    // origin: x 200 - 20 - 2 - 4 (left border) = 174, y 100 - 20 - 2 - 10 (bottom border) = 68.
    EXPECT_EQ(form->GetCloseButton()->GetPosition(), Math::Vector2D(200 - 4 - 20 - 2, 100 - 10 - 20 - 2));
    // Width 200 - 4 - 6 = 190 and height 100 - 32 - 10 = 58, with the same origin as before.
    ExpectRectangle(form->GetClientRectangle(), NRectangle(14, 30, 190, 58), "client after resize");
}

TEST_F(GuiFormTest, AFormResizedInItsConstructorSurvivesItsSizeEvent)
{
    // Freed by its own size event, the form would be used after its release here.
    auto form = AddForm<SizedForm>(5, 5);
    EXPECT_EQ(form->GetControlSizeValue(), Math::Vector2D(120, 90));
    // The count of 2 shows that the size event in the constructor has not released the form.
    EXPECT_EQ(form->GetReferenceCount(), 2) << "the test's handle and the GUI manager's";
    EXPECT_EQ(form->GetCaptionPiece()->GetWidth(), 120.0f);
}

TEST_F(GuiFormTest, TheCloseButtonClosesTheFormAfterThatUpdate)
{
    auto form = AddForm<ClosingForm>(0, 0);
    EXPECT_EQ(form->added, 1);
    // The default close button spans 234 to 253 on both axes. Two frames let the control under the
    // mouse update before the press.
    MoveMouse(240, 240);
    StepFrames(2);
    ASSERT_EQ(Hud().GetControlUnderMouse(), form->GetCloseButton());
    Press(Input::LeftButton);
    Step();
    Release(Input::LeftButton);
    Step();
    EXPECT_EQ(form->closes, 1);
    // After the release step the controls are gone at once. The form leaves the form list only on
    // the next Step, which leaves the test's handle as the sole reference.
    EXPECT_TRUE(Hud().GetAllControls().empty());
    Step();
    EXPECT_TRUE(Hud().GetForms().empty());
    EXPECT_EQ(form->GetReferenceCount(), 1);
    // Enter never clicks the close button.
    auto second = AddForm<ClosingForm>(0, 0);
    second->GetCloseButton()->GotFocus();
    TapKey(GUI::EnterKeyIndex);
    EXPECT_EQ(second->closes, 0);
}

TEST_F(GuiFormTest, DraggingByTheCaptionBarOnly)
{
    // The caption bar from y 184 to 216 in the 240-pixel window.
    auto form = AddForm(10, -40);
    BlockHandle child = AddBlockChild(form.Get(), 5, 5, 20, 20);
    struct Case
    {
        const char* what;
        float x, y;
        bool showOnlyControls;
        bool moves;
    };
    // Only a press on the caption bar of a form that draws its frame starts a drag.
    for (const Case& c : {Case{"caption bar", 50, 200, false, true}, Case{"client area", 50, 100, false, false},
                          Case{"caption of a show-only-controls form", 50, 200, true, false}})
    {
        // Each case starts from the same position, because an earlier case may have moved the
        // form.
        form->SetPositionXY(10, -40);
        form->SetShowOnlyControlsValue(c.showOnlyControls);
        MoveMouse(c.x, c.y);
        StepFrames(2);
        Press(Input::LeftButton);
        Step();
        EXPECT_EQ(form->IsDragging(), c.moves) << c.what;
        MoveMouse(c.x + 30, c.y - 20);
        Step();
        MoveMouse(c.x + 40, c.y - 25);
        Step();
        Release(Input::LeftButton);
        Step();
        EXPECT_FALSE(form->IsDragging()) << c.what;
        // The mouse moves by (40, -25) in all, so a dragged form goes from (10, -40) to (50, -65).
        const Math::Vector2D expected = c.moves ? Math::Vector2D(50, -65) : Math::Vector2D(10, -40);
        EXPECT_EQ(form->GetPosition(), expected) << c.what;
        // The child at (5, 5) plus the client offset of 8 gives +13; the child and the caption
        // piece must follow the form.
        EXPECT_EQ(child->GetAbsolutePosition(), Math::Vector2D(expected.x + 13, expected.y + 13)) << c.what;
        EXPECT_EQ(form->GetCaptionPiece()->GetPosition(), Math::Vector2D(expected.x, expected.y + 224)) << c.what;
    }
}

TEST_F(GuiFormTest, ShowOnlyControlsDrawsOnlyTheChildren)
{
    auto form = AddForm(0, 0);
    form->SetTextValue("Title");
    BlockHandle child = AddBlockChild(form.Get(), 5, 5, 20, 20);
    StepFrames(2);
    EXPECT_TRUE(IsQueued(form->GetPictureRecord().Get()));
    EXPECT_TRUE(IsQueued(form->GetCaptionRecord().Get()));
    EXPECT_TRUE(IsQueued(form->GetCaptionPiece()->GetContext(4).Get()));
    EXPECT_TRUE(form->GetCloseButton()->GetVisibleValue());
    // The caption record's order is 0.1 above the form's, which draws the title over the frame.
    EXPECT_EQ(form->GetCaptionRecord()->GetOrder(), form->GetZOrder() + 0.1f);
    form->SetShowOnlyControlsValue(true);
    MoveMouse(100, 100);
    StepFrames(2);
    EXPECT_FALSE(IsQueued(form->GetPictureRecord().Get()));
    EXPECT_FALSE(IsQueued(form->GetCaptionRecord().Get()));
    EXPECT_FALSE(IsQueued(form->GetCaptionPiece()->GetContext(4).Get()));
    EXPECT_FALSE(form->GetCloseButton()->GetVisibleValue());
    EXPECT_TRUE(IsQueued(child->GetRecord().Get()));
    EXPECT_EQ(Hud().GetControlUnderMouse(), form.Get()); // still hit over its whole rectangle
    // The close button's visibility follows the three conditions.
    form->SetShowOnlyControlsValue(false);
    form->SetCloseButtonVisibleValue(false);
    EXPECT_FALSE(form->GetCloseButton()->GetVisibleValue());
    form->SetCloseButtonVisibleValue(true);
    EXPECT_TRUE(form->GetCloseButton()->GetVisibleValue());
    form->SetVisibleValue(false);
    EXPECT_FALSE(form->GetCloseButton()->GetVisibleValue());
}

TEST_F(GuiFormTest, ActiveAndInactiveColoursAndAPressBringingAFormToTheFront)
{
    // The form added last starts as the active one. Pixel (10, 100) lies only over back, because
    // front starts at x 30.
    auto back = AddForm(0, 0);
    auto front = AddForm(30, 0);
    StepFrames(2);
    EXPECT_EQ(front->GetFrameColor(), GUI::FormActiveColor);
    EXPECT_EQ(back->GetFrameColor(), GUI::FormInactiveColor);
    EXPECT_EQ(back->GetCaptionPiece()->GetColor(), GUI::FormInactiveColor);
    MoveMouse(10, 100);
    StepFrames(2);
    Click();
    // The press moves back to the end of the form list, makes it active and raises its z order
    // above front's.
    EXPECT_EQ(Hud().GetForms().back().Get(), back.Get());
    EXPECT_EQ(back->GetFrameColor(), GUI::FormActiveColor);
    EXPECT_EQ(front->GetFrameColor(), GUI::FormInactiveColor);
    EXPECT_GT(back->GetZOrder(), front->GetZOrder());
}

TEST_F(GuiFormTest, TheFlashPhasesAndTheirEnd)
{
    auto other = AddForm(0, 0);
    auto modal = AddForm(100, 0);
    modal->SetModalValue(true);
    EXPECT_EQ(Hud().GetModalForm(), modal.Get());
    // A flash request on a form that is not the active form does nothing.
    other->RequestFlash();
    EXPECT_FALSE(other->IsFlashing());
    MoveMouse(50, 100);
    StepFrames(2);
    ASSERT_EQ(Hud().GetControlUnderMouse(), other.Get());
    Press(Input::LeftButton);
    Step(0.0f); // the press is refused and asks the modal form to flash
    Release(Input::LeftButton);
    ASSERT_TRUE(modal->IsFlashing());
    EXPECT_EQ(Hud().GetActiveForm(), modal.Get());
    // Steps of 0.04 s: the phase turns when the toggle timer passes 0.1 s (every third frame),
    // the flash ends when its timer passes 0.8 s.
    std::vector<bool> inactive;
    // The cap of 40 steps ends the loop even if the flash never stops.
    for (int i = 0; i < 40 && modal->IsFlashing(); ++i)
    {
        Step(0.04f);
        inactive.push_back(modal->GetFrameColor() == GUI::FormInactiveColor);
    }
    EXPECT_FALSE(modal->IsFlashing());
    EXPECT_TRUE(modal->GetFlashPhase());
    EXPECT_EQ(modal->GetFrameColor(), GUI::FormActiveColor);
    // 0.8 s / 0.04 s = 20 steps; rounding in the accumulated timer may add one more.
    ASSERT_GE(inactive.size(), 20u);
    EXPECT_LE(inactive.size(), 21u);
    const std::vector<bool> expected = {true, true, false, false, false, true, true, true, false, false, false};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(inactive[i], expected[i]) << i;
    EXPECT_FALSE(inactive.back()); // the last frame shows the active colour again
}

TEST_F(GuiFormTest, ModalityIsHandedFromOneFormToAnother)
{
    auto a = AddForm(0, 0);
    auto b = AddForm(50, 0);
    a->SetModalValue(true);
    EXPECT_EQ(Hud().GetModalForm(), a.Get());
    EXPECT_EQ(Hud().GetActiveForm(), a.Get());
    // Making b modal takes modality from a, so at most one form is modal at a time.
    b->SetModalValue(true);
    EXPECT_FALSE(a->GetModalValue());
    EXPECT_EQ(Hud().GetModalForm(), b.Get());
    a->SetModalValue(false); // not the modal form: nothing
    EXPECT_EQ(Hud().GetModalForm(), b.Get());
    b->SetModalValue(false);
    EXPECT_EQ(Hud().GetModalForm(), nullptr);
}

TEST_F(GuiFormTest, ANewSkinKeepsEachPiecesState)
{
    auto form = AddForm(0, 0);
    form->SetSkinValue("DefaultFormSkin1");
    EXPECT_EQ(form->GetCaptionPiece()->GetName(), GUI::GetSkinPath("DefaultFormSkin1"));
    // The caption, left, right and bottom pieces keep states 0 to 3 under the new skin name, and
    // the layout does not move.
    EXPECT_EQ(form->GetCaptionPiece()->GetStateIndex(), 0u);
    EXPECT_EQ(form->GetLeftPiece()->GetStateIndex(), 1u);
    EXPECT_EQ(form->GetRightPiece()->GetStateIndex(), 2u);
    EXPECT_EQ(form->GetBottomPiece()->GetStateIndex(), 3u);
    EXPECT_EQ(form->GetCloseButton()->GetSkinValue(), "DefaultFormSkin1");
    EXPECT_EQ(form->GetCaptionPiece()->GetPosition(), Math::Vector2D(0, 224));
}

TEST_F(GuiFormTest, ASaveAndLoadRoundTripWithTheCloseHandlerWorkingAgain)
{
    auto form = AddForm<Form>(20, -40);
    form->SetNameValue("form");
    form->SetTextValue("Title");
    form->SetCaptionHeightValue(24);
    form->SetInactiveModulationColorValue(Color(0.5f, 0.5f, 0.5f, 1));
    Core::ObjectHandle<GUI::Label> label(CORE_NEW GUI::Label());
    label->SetTextValue("Name");
    form->AddControlPtr(label);
    form->LoadPicture(GUI::GetFormsDirectory() + "\\HighScoreForm\\HighScoreForm.png");
    StepFrames(2);
    Core::MemoryFile file;
    // The whole manager is saved and cleared, then read back from a second file over a copy of the
    // saved bytes.
    Hud().Save(file);
    Hud().Clear();
    Core::MemoryFile reading(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    Hud().Load(reading);
    ASSERT_FALSE(reading.HasFailed());
    auto* loaded = dynamic_cast<Form*>(Hud().FindFormByName("form"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetCaptionHeightValue(), 24.0f);
    EXPECT_EQ(loaded->GetInactiveModulationColorValue(), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(loaded->GetPictureName(), GUI::GetFormsDirectory() + "\\HighScoreForm\\HighScoreForm.png");
    // The picture's texture is loaded again after reading.
    EXPECT_TRUE(loaded->GetPictureTexture());
    ASSERT_NE(loaded->GetCloseButton(), nullptr);
    EXPECT_EQ(loaded->GetCloseButton()->GetParent(), loaded);
    EXPECT_EQ(loaded->GetCloseButton()->GetWidthValue(), 20.0f);
    auto* loadedLabel = dynamic_cast<GUI::Label*>(loaded->FindControlByName(""));
    (void)loadedLabel;
    // The two controls are the label and the close button.
    EXPECT_EQ(loaded->GetControlsCountValue(), 2);
    // The close button closes the loaded form.
    const Math::Vector2D close = loaded->GetCloseButton()->GetAbsolutePosition();
    MoveMouse(close.x + 5, close.y + 5);
    StepFrames(2);
    ASSERT_EQ(Hud().GetControlUnderMouse(), loaded->GetCloseButton());
    Click();
    Step();
    EXPECT_TRUE(Hud().GetForms().empty());
}

TEST_F(GuiFormTest, APictureNameReadFromAFileIsTrustedOnlyBelowResources)
{
    const Core::String resources = Core::String(PAL::GetExecutableDirectory()) + "\\Resources";
    struct Case
    {
        const char* saved;
        Core::String expected;
    };
    // A saved path keeps only its part below a Resources component, placed under this program's
    // Resources folder. A ".." above that part, a path without Resources, a bare "Resources" and
    // an empty name all give Gray.png.
    for (const Case& c : {Case{"C:\\Game\\Resources\\Forms\\A\\A.png", resources + "\\Forms\\A\\A.png"},
                          Case{"/elsewhere/Resources/Skins/Gray.png", resources + "\\Skins\\Gray.png"},
                          Case{"C:\\Game\\Resources\\..\\secret.png", GUI::GetSkinFile("Gray.png")},
                          Case{"C:\\Windows\\win.ini", GUI::GetSkinFile("Gray.png")},
                          Case{"Resources", GUI::GetSkinFile("Gray.png")}, Case{"", GUI::GetSkinFile("Gray.png")}})
        EXPECT_EQ(GUI::GetTrustedPicturePath(c.saved), c.expected) << c.saved;
}

} // namespace
