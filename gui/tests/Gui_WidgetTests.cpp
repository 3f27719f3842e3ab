// Labels, buttons and radio buttons with the generated skins and DefaultFont, driven by
// scripted mouse frames.

#include "gui/Gui_Button.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_Label.h"
#include "gui/Gui_RadioButton.h"
#include "gui/testing/Gui_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{

using GuiTesting::BlockHandle;
using GuiTesting::EventLog;
using GUI::Button;
using GUI::ButtonHandle;
using GUI::Control;
using GUI::ControlHandle;
using GUI::Label;
using GUI::RadioButton;
using GUI::RadioButtonHandle;

// Tests labels, buttons and radio buttons placed on one block form that fills a 320 x 240 screen,
// checking them through scripted mouse and focus frames. SetUp builds that form, and Add creates a
// widget, positions it and attaches it to a given parent or to the form. Each test then advances
// frames with Step or StepFrames and inspects what was queued for drawing, the skin's state index
// and the events raised. IsQueued finds a record among the queued screen objects by pointer.
// LaidAt runs DrawBatch directly, producing the quads a caption should have so they can be
// compared exactly.
class GuiWidgetTest : public GuiTesting::GuiFixture
{
protected:
    // A plain block form filling the screen, widgets added to it.
    void SetUp() override
    {
        // The base setup runs first; the block form is added only after it.
        GuiFixture::SetUp();
        // This form is the default parent for Add, so widget positions in the tests are relative
        // to (0, 0).
        form = AddBlockForm(0, 0, 320, 240);
    }

    // Positions are relative to the parent: a button at (30, 40) in a form at (5, 6) draws its
    // face at (35, 46).
    template <class W> Core::ObjectHandle<W> Add(float x, float y, Control* parent = nullptr)
    {
        Core::ObjectHandle<W> widget(CORE_NEW W());
        widget->SetPositionXY(x, y);
        (parent ? parent : form.Get())->AddControlPtr(widget);
        return widget;
    }

    // Matches by pointer identity, so a record counts as queued only if that same object was
    // submitted in the last frame.
    bool IsQueued(const Engine::ScreenObject* record) const
    {
        return std::any_of(Queued().begin(), Queued().end(),
                           [record](const Engine::ScreenObjectHandle& h) { return h.Get() == record; });
    }

    // The glyph quads DrawBatch lays for `text` at (x, y) within `clip`.
    std::vector<Math::Vector3D> LaidAt(float x, float y, const Core::String& text, const Engine::BitmapFontHandle& font,
                                       const GUI::NRectangle& clip)
    {
        Engine::StringRenderContextHandle record(CORE_NEW Engine::StringRenderContext());
        GUI::Graphics& graphics = Hud().GetGraphics();
        // Reset clears drawing values left over from earlier frames, so the quads depend only on
        // the arguments and the clip.
        graphics.Reset();
        graphics.SetClipRectangle(clip);
        graphics.DrawBatch(record, x, y, text, font);
        return record->vertices;
    }

    BlockHandle form;
};

// ---- Labels ----

TEST_F(GuiWidgetTest, ALabelFitsItsTextOneLineHigh)
{
    auto label = Add<Label>(10, 10);
    ASSERT_TRUE(label->GetFont());
    EXPECT_FALSE(label->GetTabStopValue());
    // With no text yet, the label is one line high and zero wide.
    EXPECT_EQ(label->GetHeightValue(), label->GetFont()->GetLineHeight());
    EXPECT_EQ(label->GetWidthValue(), 0.0f);
    for (const char* text : {"Name", "A much longer caption", "two\nlines"})
    {
        label->SetTextValue(text);
        float w = 0, h = 0;
        label->GetFont()->MeasureText(text, w, h);
        EXPECT_EQ(label->GetWidthValue(), w) << text;
        // The height stays one line even for "two\nlines", while the width follows MeasureText.
        EXPECT_EQ(label->GetHeightValue(), label->GetFont()->GetLineHeight()) << text;
    }
    // The same font name fits nothing; another font refits the old text.
    label->SetControlSizeValue(Math::Vector2D(5, 5));
    // Setting the font it already has does not refit the label, so the 5 x 5 size stays.
    label->SetFontValue("DefaultFont");
    EXPECT_EQ(label->GetWidthValue(), 5.0f);
    // A different font refits the last text set, "two\nlines", to that font's measure.
    label->SetFontValue("DefaultFont0");
    float w = 0, h = 0;
    label->GetFont()->MeasureText("two\nlines", w, h);
    EXPECT_EQ(label->GetWidthValue(), w);
    EXPECT_EQ(label->GetHeightValue(), label->GetFont()->GetLineHeight());
    // No event 12 for a label's size change.
    EventLog log;
    log.Watch(label.Get());
    label->SetTextValue("x");
    EXPECT_TRUE(log.Events().empty());
}

TEST_F(GuiWidgetTest, ALabelDrawsItsSkinOnlyWithoutShowOnlyTextAndGreyWhenDisabled)
{
    auto label = Add<Label>(10, 10);
    label->SetTextValue("Score");
    label->SetTextModulationColorValue(Color(1, 0, 0, 1));
    Step();
    EXPECT_TRUE(IsQueued(label->GetCaptionRecord().Get()));
    // The caption sits 0.1 above the label's own z order.
    EXPECT_EQ(label->GetCaptionRecord()->GetOrder(), label->GetZOrder() + 0.1f);
    EXPECT_EQ(label->GetCaptionRecord()->GetColor(), Color(1, 0, 0, 1));
    auto skinQueued = [&] {
        for (int k = 0; k < GUI::GuiImage::PieceCount; ++k)
            if (IsQueued(label->GetSkinImage()->GetContext(k).Get()))
                return true;
        return false;
    };
    // By default a label shows only its text, so none of its skin pieces are queued.
    EXPECT_FALSE(skinQueued());
    label->SetShowOnlyTextValue(false);
    Step();
    EXPECT_TRUE(skinQueued());
    EXPECT_EQ(label->GetSkinImage()->GetWidth(), label->GetWidthValue());
    EXPECT_EQ(label->GetSkinImage()->GetPosition(), label->GetAbsolutePosition());
    EXPECT_EQ(label->GetSkinImage()->GetColor(), Color::White);
    label->SetEnabledValue(false);
    Step();
    // A disabled label's caption uses DisabledTextColor instead of its modulation colour.
    EXPECT_EQ(label->GetCaptionRecord()->GetColor(), GUI::DisabledTextColor);
}

TEST_F(GuiWidgetTest, ALabelsTextIsClippedByItsParentsClientArea)
{
    // The panel spans 20..60 and the label starts at 20 + 10 = 30, so its text is kept between x
    // 30 and 60 even though it is wider than 60.
    BlockHandle panel = AddBlockChild(form.Get(), 20, 20, 40, 40);
    auto label = Add<Label>(10, 10, panel.Get());
    label->SetTextValue("WWWWWWWWWWWWWWWWWWWW");
    ASSERT_GT(label->GetWidthValue(), 60.0f);
    Step();
    const auto& vertices = label->GetCaptionRecord()->vertices;
    ASSERT_FALSE(vertices.empty());
    for (const Math::Vector3D& v : vertices)
    {
        EXPECT_LE(v.x, 60.0f);
        EXPECT_GE(v.x, 30.0f);
    }
}

// ---- Buttons ----

TEST_F(GuiWidgetTest, TheButtonsVisualStatesThroughMouseFrames)
{
    auto button = Add<Button>(20, 20);
    button->SetControlSizeValue(Math::Vector2D(75, 25));
    auto other = Add<Button>(150, 20);
    other->SetControlSizeValue(Math::Vector2D(75, 25));
    Step();
    // Nothing was focused before the first Step, and that update gave focus to the first tab stop.
    ASSERT_TRUE(button->IsFocused()); // the first update's first tab stop
    struct Row
    {
        const char* what;
        std::function<void()> act;
        std::int32_t state;
        // Face indices seen here: 0 normal, 1 pressed, 2 hover, 3 focused, 4 disabled.
        std::uint32_t record; // the face shown after the next draw
    };
    const std::vector<Row> rows = {
        {"mouse enters", [&] { MoveMouse(30, 30); StepFrames(2); }, Button::StateHover, 2},
        {"button goes down", [&] { Press(Input::LeftButton); Step(); }, Button::StatePressed, 1},
        {"released after the press", [&] { Release(Input::LeftButton); Step(); }, Button::StateHover, 2},
        {"mouse leaves, focused", [&] { MoveMouse(300, 200); StepFrames(2); }, Button::StateFocused, 3},
        {"loses the focus", [&] { other->GotFocus(); button->LostFocus(); Step(); }, Button::StateNormal, 0},
        {"gets the focus", [&] { button->GotFocus(); Step(); }, Button::StateFocused, 3},
        {"disabled", [&] { button->SetEnabledValue(false); Step(); }, Button::StateDisabled, 4},
        {"enabled", [&] { button->SetEnabledValue(true); Step(); }, Button::StateNormal, 0},
    };
    for (const Row& row : rows)
    {
        row.act();
        EXPECT_EQ(button->GetVisualState(), row.state) << row.what;
        EXPECT_EQ(button->GetSkinImage()->GetStateIndex(), row.record) << row.what;
    }
}

TEST_F(GuiWidgetTest, ADisabledButtonRaisesNothingAndLetsTheMouseThrough)
{
    // The button's absolute span is 30..105 by 30..55, so the mouse at (40, 40) lies over it, yet
    // the control under the mouse is the block below.
    BlockHandle below = AddBlockChild(form.Get(), 10, 10, 100, 50);
    auto button = Add<Button>(20, 20, below.Get());
    button->SetControlSizeValue(Math::Vector2D(75, 25));
    button->SetEnabledValue(false);
    EventLog log;
    log.Watch(button.Get());
    log.Watch(below.Get());
    MoveMouse(40, 40);
    StepFrames(2);
    EXPECT_EQ(Hud().GetControlUnderMouse(), below.Get());
    Click();
    const std::vector<int> belowEvents = log.Events(below.Get());
    // Each of events 0, 3, 9 and 10 reaches the block at least once when the click passes through.
    for (int event : {0, 3, 9, 10})
        EXPECT_NE(std::count(belowEvents.begin(), belowEvents.end(), event), 0) << event;
    EXPECT_TRUE(log.Events(button.Get()).empty());
    // Its own operations stay silent while disabled, as a script's calls would.
    button->OnClick();
    button->OnMouseEnter();
    EXPECT_TRUE(log.Events(button.Get()).empty());
    EXPECT_EQ(button->GetVisualState(), Button::StateDisabled);
    EXPECT_EQ(button->GetSkinImage()->GetStateIndex(), 4u);
}

TEST_F(GuiWidgetTest, APressThatGivesTheFocusKeepsThePressedFace)
{
    auto first = Add<Button>(20, 20);
    auto second = Add<Button>(150, 20);
    for (auto* b : {first.Get(), second.Get()})
        b->SetControlSizeValue(Math::Vector2D(75, 25));
    Step();
    ASSERT_TRUE(first->IsFocused());
    // (160, 30) lies over the second button, which spans 150..225.
    MoveMouse(160, 30);
    StepFrames(2);
    Press(Input::LeftButton);
    Step();
    // The press moves focus to the second button, and its face shows pressed (1) rather than
    // focused.
    EXPECT_TRUE(second->IsFocused());
    EXPECT_EQ(second->GetVisualState(), Button::StatePressed);
    EXPECT_EQ(second->GetSkinImage()->GetStateIndex(), 1u);
    EXPECT_EQ(first->GetVisualState(), Button::StateNormal);
    Release(Input::LeftButton);
    // Releasing leaves the mouse button up at the end of the test.
    Step();
}

TEST_F(GuiWidgetTest, TheCaptionIsCentredInTheCentrePieceThenTwoPixelsRightAndClippedToIt)
{
    auto button = Add<Button>(20, 20);
    button->SetControlSizeValue(Math::Vector2D(75, 25));
    Step();
    // Empty: only the face.
    EXPECT_FALSE(IsQueued(button->GetCaptionRecord().Get()));
    struct Case
    {
        const char* text;
        bool wide;
    };
    for (const Case& c : {Case{"OK", false}, Case{"A caption far wider than the button", true}})
    {
        button->SetTextValue(c.text);
        Step();
        const GUI::TRectangle& centre = button->GetSkinImage()->GetPiece(4);
        float w = 0, h = 0;
        button->GetFont()->MeasureText(c.text, w, h);
        const float lineHeight = button->GetFont()->GetLineHeight();
        EXPECT_EQ(w > centre.GetWidth(), c.wide);
        // Half the spare width is added, or nothing when the text is wider, then 2 more; for
        // example, a centre 60 wide and text 20 wide puts x at left + 20 + 2.
        float x = centre.GetLeft() + (centre.GetWidth() > w ? (centre.GetWidth() - w) / 2 : 0) + 2;
        float y = centre.GetBottom() + (centre.GetHeight() > lineHeight ? (centre.GetHeight() - lineHeight) / 2 : 0);
        ASSERT_TRUE(IsQueued(button->GetCaptionRecord().Get())) << c.text;
        // The caption is clipped to the centre piece, so laying the same text with that clip must
        // give the same vertices.
        EXPECT_EQ(button->GetCaptionRecord()->vertices, LaidAt(x, y, c.text, button->GetFont(), centre)) << c.text;
        EXPECT_EQ(button->GetCaptionRecord()->GetOrder(), button->GetZOrder() + 0.1f);
        for (const Math::Vector3D& v : button->GetCaptionRecord()->vertices)
        {
            EXPECT_GE(v.x, centre.GetLeft());
            EXPECT_LE(v.x, centre.GetRight());
        }
    }
    button->SetEnabledValue(false);
    Step();
    EXPECT_EQ(button->GetCaptionRecord()->GetColor(), GUI::DisabledTextColor);
}

TEST_F(GuiWidgetTest, TheArrowShowsOnlyForAPartOfItsParentWithTheDisabledPictureWhenDisabled)
{
    auto button = Add<Button>(20, 20);
    button->SetControlSizeValue(Math::Vector2D(40, 25));
    Step();
    // The arrow is drawn only when the button is part of its parent.
    EXPECT_FALSE(IsQueued(button->GetArrowRecord().Get()));
    button->SetPartOfParent(true);
    Step();
    ASSERT_TRUE(IsQueued(button->GetArrowRecord().Get()));
    const auto& arrow = *button->GetArrowRecord();
    // The arrow's order is z + 0.01, below the caption's z + 0.1.
    EXPECT_EQ(arrow.GetOrder(), button->GetZOrder() + 0.01f);
    EXPECT_EQ(arrow.texture.Get(), button->GetArrowTexture().Get());
    // The square: the smallest of width, height and the picture's width, centred.
    const float side = std::min({40.0f, 25.0f, static_cast<float>(button->GetArrowTexture()->GetWidth())});
    const Math::Vector2D at = button->GetAbsolutePosition();
    EXPECT_EQ(arrow.corners[0].x, at.x + (40 - side) / 2);
    EXPECT_EQ(arrow.corners[0].y, at.y + (25 - side) / 2);
    EXPECT_EQ(arrow.corners[2].x - arrow.corners[0].x, side);
    button->SetEnabledValue(false);
    Step();
    EXPECT_EQ(button->GetArrowRecord()->texture.Get(), button->GetDisabledArrowTexture().Get());
}

TEST_F(GuiWidgetTest, AButtonMovedInsideItsParentPlacesItsFaceAtOnce)
{
    auto button = Add<Button>(20, 20);
    form->SetPositionXY(5, 6);
    button->SetPositionXY(30, 40);
    // Moving the button updates its skin without a Step: (5, 6) + (30, 40) = (35, 46).
    EXPECT_EQ(button->GetSkinImage()->GetPosition(), Math::Vector2D(35, 46));
    ButtonHandle loose(CORE_NEW Button());
    loose->SetPositionXY(7, 8);
    // A button without a parent places its face at its own position.
    EXPECT_EQ(loose->GetSkinImage()->GetPosition(), Math::Vector2D(7, 8));
}

// ---- Radio buttons ----

struct CheckedLog
{
    // Records each control whose checked event fires, in firing order.
    void OnChecked(Control* control) { order.push_back(control); }
    std::vector<Control*> order;
};

TEST_F(GuiWidgetTest, CheckingOneUnchecksItsCheckedSiblingsOnly)
{
    // Radio buttons in this block form their own group, apart from those placed directly on the
    // form.
    BlockHandle otherGroup = AddBlockChild(form.Get(), 200, 0, 100, 100);
    std::vector<RadioButtonHandle> group, others;
    for (int i = 0; i < 3; ++i)
        group.push_back(Add<RadioButton>(10.0f + 20 * i, 10));
    for (int i = 0; i < 2; ++i)
        others.push_back(Add<RadioButton>(10.0f + 20 * i, 10, otherGroup.Get()));
    Step(); // the first update checks the first of each group
    EXPECT_TRUE(group[0]->GetCheckedValue());
    EXPECT_TRUE(others[0]->GetCheckedValue());
    CheckedLog log;
    for (auto& radio : group)
        radio->AddCheckedHandler(&log, &CheckedLog::OnChecked);
    // The event runs while the previous one is still checked.
    struct Snoop
    {
        void OnChecked(Control*) { stillChecked = first->GetCheckedValue(); }
        RadioButton* first;
        bool stillChecked = false;
    } snoop{group[0].Get()};
    group[2]->AddCheckedHandler(&snoop, &Snoop::OnChecked);
    group[2]->SetCheckedValue(true);
    // The checked event fires before the siblings are unchecked.
    EXPECT_TRUE(snoop.stillChecked);
    EXPECT_EQ(log.order, (std::vector<Control*>{group[2].Get()}));
    EXPECT_FALSE(group[0]->GetCheckedValue());
    EXPECT_FALSE(group[1]->GetCheckedValue());
    // The button in the other parent is not unchecked.
    EXPECT_TRUE(others[0]->GetCheckedValue());
    // No event on re-checking or unchecking.
    group[2]->SetCheckedValue(true);
    group[2]->SetCheckedValue(false);
    EXPECT_EQ(log.order.size(), 1u);
    // A click checks.
    MoveMouse(35, 15);
    StepFrames(2);
    Click();
    EXPECT_TRUE(group[1]->GetCheckedValue());
    EXPECT_EQ(log.order.back(), group[1].Get());
    // Without a parent: a group of one.
    RadioButtonHandle alone(CORE_NEW RadioButton());
    // With no siblings to uncheck, checking it just sets the value.
    alone->SetCheckedValue(true);
    EXPECT_TRUE(alone->GetCheckedValue());
}

TEST_F(GuiWidgetTest, TheFirstEnabledRadioButtonIsCheckedAtTheFirstUpdateUnlessOneIs)
{
    BlockHandle a = AddBlockChild(form.Get(), 0, 0, 100, 100);
    auto disabled = Add<RadioButton>(0, 0, a.Get());
    // Being disabled, this first button is skipped at the first update, so the second one in the
    // group is checked instead.
    disabled->SetEnabledValue(false);
    auto second = Add<RadioButton>(20, 0, a.Get());
    BlockHandle b = AddBlockChild(form.Get(), 100, 0, 100, 100);
    auto first = Add<RadioButton>(0, 0, b.Get());
    auto chosen = Add<RadioButton>(20, 0, b.Get());
    // A group that already has a checked button keeps it, and its first button stays unchecked.
    chosen->SetCheckedValue(true);
    Step();
    EXPECT_FALSE(disabled->GetCheckedValue());
    EXPECT_TRUE(second->GetCheckedValue());
    EXPECT_FALSE(first->GetCheckedValue());
    EXPECT_TRUE(chosen->GetCheckedValue());
}

TEST_F(GuiWidgetTest, ADisabledRadioButtonIgnoresTheMouseYetIsSetFromCode)
{
    auto radio = Add<RadioButton>(10, 10);
    auto other = Add<RadioButton>(40, 10);
    Step();
    ASSERT_TRUE(radio->GetCheckedValue());
    other->SetEnabledValue(false);
    // Disabling an unchecked radio button shows face 2 at once.
    EXPECT_EQ(other->GetImage()->GetStateIndex(), 2u);
    other->OnClick();
    other->OnMouseEnter();
    EXPECT_FALSE(other->GetCheckedValue());
    EXPECT_EQ(other->GetImage()->GetStateIndex(), 2u);
    // Code can still check it: the face becomes 7 (checked, disabled) and its sibling is
    // unchecked.
    other->SetCheckedValue(true);
    EXPECT_TRUE(other->GetCheckedValue());
    EXPECT_EQ(other->GetImage()->GetStateIndex(), 7u);
    EXPECT_FALSE(radio->GetCheckedValue());
}

TEST_F(GuiWidgetTest, TheTenSkinStates)
{
    auto radio = Add<RadioButton>(10, 10);
    auto other = Add<RadioButton>(100, 100);
    Step();
    ASSERT_TRUE(radio->IsFocused());
    ASSERT_TRUE(radio->GetCheckedValue());
    // Indices 0–4 are the unchecked faces (focused, plain, disabled, over, pressed), and 5–9 are
    // the same faces when checked.
    EXPECT_EQ(radio->GetImage()->GetStateCount(), 10u);
    struct Row
    {
        const char* what;
        std::function<void()> act;
        std::uint32_t state;
    };
    const std::vector<Row> rows = {
        {"checked, focused", [] {}, 5},
        {"mouse over", [&] { MoveMouse(15, 15); StepFrames(2); }, 8},
        {"pressed", [&] { Press(Input::LeftButton); Step(); }, 9},
        {"released over it", [&] { Release(Input::LeftButton); Step(); }, 8},
        {"left, focused", [&] { MoveMouse(200, 200); StepFrames(2); }, 5},
        {"lost the focus", [&] { radio->LostFocus(); }, 6},
        {"disabled", [&] { radio->SetEnabledValue(false); }, 7},
        {"enabled", [&] { radio->SetEnabledValue(true); }, 6},
        {"unchecked", [&] { other->SetCheckedValue(true); }, 1},
        {"unchecked, focused", [&] { radio->GotFocus(); }, 0},
        {"unchecked, over", [&] { radio->OnMouseEnter(); }, 3},
        {"unchecked, pressed", [&] { radio->OnMouseDown(nullptr); }, 4},
        {"unchecked, disabled", [&] { radio->SetEnabledValue(false); }, 2},
    };
    for (const Row& row : rows)
    {
        row.act();
        EXPECT_EQ(radio->GetImage()->GetStateIndex(), row.state) << row.what;
    }
}

TEST_F(GuiWidgetTest, ASkinWithFewerStatesKeepsTheStateItShows)
{
    auto radio = Add<RadioButton>(10, 10);
    // This skin has five faces, so a wanted index of 5 or more leaves the shown index unchanged.
    radio->SetSkinValue("DefaultButtonSkin"); // five records: the checked ones are missing
    ASSERT_EQ(radio->GetImage()->GetStateCount(), 5u);
    radio->OnMouseEnter();
    EXPECT_EQ(radio->GetImage()->GetStateIndex(), 3u);
    radio->SetCheckedValue(true); // wants 6
    EXPECT_EQ(radio->GetImage()->GetStateIndex(), 3u);
    radio->OnMouseDown(nullptr); // wants 9
    EXPECT_EQ(radio->GetImage()->GetStateIndex(), 3u);
    ASSERT_TRUE(radio->IsFocused()); // the press gave it the focus
    // Unchecked and focused wants index 0, which exists, so the face changes.
    radio->SetCheckedValue(false); // 0 exists
    EXPECT_EQ(radio->GetImage()->GetStateIndex(), 0u);
}

} // namespace
