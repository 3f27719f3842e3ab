// A name-entry screen as the game builds it (a form with a label, a text box and a button,
// default skins and DefaultFont) under Xvfb with the OpenGL renderer, typed into through the
// scripted keyboard, read back and saved as pictures beside the program. Skipped without a
// display.

#include "gui/Gui_Button.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_Label.h"
#include "gui/Gui_TextBox.h"
#include "gui/testing/Gui_TestSupport.h"
#include "pal/PAL_Image.h"
#include "pal/PAL_Paths.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace
{

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kA = 53;

class GuiTextBoxGLTest : public GuiTesting::GuiFixture
{
protected:
    void SetUp() override { Build(true, kWidth, kHeight); }

    void Frame(float dt = 1.0f / 60.0f)
    {
        // The scene first (a red sprite in the middle, under the form), then the GUI.
        RenderScene();
        Step(dt);
        renderer->ReadPixels(pixels);
    }

    void Tap(int keyIndex)
    {
        HoldKey(keyIndex);
        Frame();
        ReleaseKey(keyIndex);
        Frame();
    }

    using Rgb = std::tuple<int, int, int>;
    Rgb PixelAt(int x, int y) const
    {
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 3;
        return Rgb{pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    // Pixels of the rectangle that differ from its most common colour.
    int InkIn(const GUI::NRectangle& r) const
    {
        std::map<Rgb, int> counts;
        std::vector<Rgb> seen;
        for (int y = static_cast<int>(r.GetBottom()); y < static_cast<int>(r.GetTop()); ++y)
            for (int x = static_cast<int>(r.GetLeft()); x < static_cast<int>(r.GetRight()); ++x)
                seen.push_back(PixelAt(x, y));
        for (const Rgb& c : seen)
            ++counts[c];
        int most = 0;
        for (const auto& [colour, count] : counts)
            most = std::max(most, count);
        return static_cast<int>(seen.size()) - most;
    }

    void SavePicture(const char* name) const
    {
        PAL::Bitmap shot;
        shot.width = kWidth;
        shot.height = kHeight;
        shot.pixels.assign(static_cast<std::size_t>(kWidth * kHeight * 4), 255);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const auto [r, g, b] = PixelAt(x, y);
                std::uint8_t* p = shot.Pixel(x, kHeight - 1 - y);
                p[0] = static_cast<std::uint8_t>(r);
                p[1] = static_cast<std::uint8_t>(g);
                p[2] = static_cast<std::uint8_t>(b);
            }
        PAL::SavePng(std::string(PAL::GetExecutableDirectory()) + "/" + name, shot);
    }

    std::vector<std::uint8_t> pixels;
};

struct Clicks
{
    void OnClick(GUI::Control*) { ++count; }
    int count = 0;
};

TEST_F(GuiTextBoxGLTest, ANameEntryScreenTypedInto)
{
    GUI::FormHandle form(CORE_NEW GUI::Form());
    // Over the left part of the scene's sprite (x 168 to 232, y 118 to 182).
    form->SetControlSizeValue(Math::Vector2D(200, 200));
    form->SetPositionXY(10, 40);
    form->SetTextValue("High score");
    Core::ObjectHandle<GUI::Label> prompt(CORE_NEW GUI::Label());
    prompt->SetTextValue("Enter your name:");
    prompt->SetPositionXY(10, 120);
    form->AddControlPtr(prompt);
    GUI::TextBoxHandle box(CORE_NEW GUI::TextBox());
    box->SetWidthValue(150);
    box->SetPositionXY(10, 80);
    form->AddControlPtr(box);
    GUI::ButtonHandle ok(CORE_NEW GUI::Button());
    ok->SetControlSizeValue(Math::Vector2D(75, 25));
    ok->SetPositionXY(10, 10);
    ok->SetTextValue("OK");
    form->AddControlPtr(ok);
    Clicks clicks;
    ok->AddEventHandler(GUI::EventClick, &clicks, &Clicks::OnClick);
    Hud().AddFormPtr(form);
    MoveMouse(390, 290);
    Frame();
    Frame();
    ASSERT_EQ(Hud().GetActiveControl(), box.Get());
    const GUI::NRectangle centre = box->GetImage()->GetPiece(4);
    const GUI::NRectangle whole = box->GetRectangle();
    const int emptyInk = InkIn(centre);
    EXPECT_EQ(PixelAt(225, 150), (Rgb{255, 0, 0})) << "the scene sprite beside the form";
    EXPECT_EQ(PixelAt(5, 5), (Rgb{0, 64, 0})) << "the scene's clear colour";
    EXPECT_EQ(std::get<0>(PixelAt(190, 150)), std::get<1>(PixelAt(190, 150))) << "the form's grey over the sprite";

    // Typed text inks the centre piece and nothing outside the text box.
    const std::vector<std::uint8_t> before = pixels;
    for (int key : {kA + 12, kA + 0, kA + 17, kA + 0}) // "mara"
        Tap(key);
    SavePicture("name_typed.png");
    EXPECT_EQ(box->GetTextValue(), "mara");
    EXPECT_GT(InkIn(centre), emptyInk + 20);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 3;
            const bool changed = pixels[at] != before[at] || pixels[at + 1] != before[at + 1] ||
                                 pixels[at + 2] != before[at + 2];
            if (changed)
            {
                ASSERT_TRUE(centre.ContainsPoint(static_cast<float>(x), static_cast<float>(y)))
                    << x << ", " << y << " changed outside the centre piece";
            }
        }

    // The caret is seen, then gone half a second later.
    const Math::Vector2D caret = box->GetCaret()->GetPosition();
    const int cx = static_cast<int>(caret.x), cy = static_cast<int>(caret.y + 3);
    ASSERT_TRUE(box->GetCaret()->IsShown());
    const Rgb shown = PixelAt(cx, cy);
    Frame(0.3f);
    Frame(0.3f);
    ASSERT_FALSE(box->GetCaret()->IsShown());
    SavePicture("name_caret_off.png");
    EXPECT_NE(PixelAt(cx, cy), shown);

    // A longer name scrolls: its end stays in view.
    for (int i = 0; i < 20; ++i)
        Tap(kA + (i % 26));
    SavePicture("name_long.png");
    EXPECT_GT(box->GetScrollOffset(), 0.0f);
    const GUI::NRectangle rightHalf(centre.GetLeft() + centre.GetWidth() / 2, centre.GetBottom(), centre.GetWidth() / 2 - 4,
                                    centre.GetHeight());
    EXPECT_GT(InkIn(rightHalf), 20);
    EXPECT_LE(box->GetCaret()->GetPosition().x, whole.GetRight() - 2);

    // A shorter text set by code is scrolled back into view; Backspace removes ink.
    box->SetTextValue("mara");
    EXPECT_EQ(box->GetScrollOffset(), 0.0f);
    Frame();
    const int fourLetters = InkIn(centre);
    EXPECT_GT(fourLetters, emptyInk + 20);
    Tap(GUI::BackspaceKeyIndex);
    Tap(GUI::BackspaceKeyIndex);
    EXPECT_EQ(box->GetTextValue(), "ma");
    EXPECT_LT(InkIn(centre), fourLetters);

    // A click on the button raises its click event.
    const Math::Vector2D at = ok->GetAbsolutePosition();
    MoveMouse(at.x + 20, at.y + 10);
    Frame();
    Frame();
    Press(Input::LeftButton);
    Frame();
    Release(Input::LeftButton);
    Frame();
    EXPECT_EQ(clicks.count, 1);
}

} // namespace
