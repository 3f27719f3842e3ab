// Forms and buttons with the generated skins under Xvfb with the OpenGL renderer, read back
// and saved as pictures beside the program. Skipped without a display.

#include "gui/Gui_Button.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_Label.h"
#include "gui/testing/Gui_TestSupport.h"
#include "pal/PAL_Image.h"
#include "pal/PAL_Paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 400;
constexpr int kHeight = 300;

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class GuiWidgetGLTest : public GuiTesting::GuiFixture
{
protected:
    void SetUp() override { Build(true, kWidth, kHeight); }

    // A frame over a scene cleared to dark green (the GUI is drawn over whatever the scene drew).
    void Frame(float dt = 1.0f / 60.0f)
    {
        renderer->ClearAll(Color(0.0f, 0.25f, 0.0f, 1.0f), 1.0f, 0);
        Step(dt);
        renderer->ReadPixels(pixels);
    }

    Rgb PixelAt(int x, int y) const
    {
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 3;
        return Rgb{pixels[at], pixels[at + 1], pixels[at + 2]};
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
                const Rgb c = PixelAt(x, y);
                std::uint8_t* p = shot.Pixel(x, kHeight - 1 - y);
                p[0] = static_cast<std::uint8_t>(c.r);
                p[1] = static_cast<std::uint8_t>(c.g);
                p[2] = static_cast<std::uint8_t>(c.b);
            }
        PAL::SavePng(std::string(PAL::GetExecutableDirectory()) + "/" + name, shot);
    }

    GUI::FormHandle AddForm(float x, float y, float w, float h, const char* caption)
    {
        GUI::FormHandle form(CORE_NEW GUI::Form());
        form->SetControlSizeValue(Math::Vector2D(w, h));
        form->SetPositionXY(x, y);
        form->SetTextValue(caption);
        Hud().AddFormPtr(form);
        return form;
    }

    std::vector<std::uint8_t> pixels;
};

const Rgb kScene{0, 64, 0};

// The front form's dark blue panel, and the back form's grey picture.
bool IsPanel(const Rgb& c)
{
    return c.b > c.r + 30 && c.b > c.g + 20;
}

bool IsGrey(const Rgb& c)
{
    return c.r == c.g && c.g == c.b && c.r > 60;
}

TEST_F(GuiWidgetGLTest, TwoFormsAButtonTheCloseButtonAndADrag)
{
    GUI::FormHandle back = AddForm(20, 20, 200, 160, "Back");
    GUI::ButtonHandle button(CORE_NEW GUI::Button());
    button->SetControlSizeValue(Math::Vector2D(75, 25));
    button->SetPositionXY(10, 10);
    button->SetTextValue("OK");
    back->AddControlPtr(button);
    GUI::FormHandle front = AddForm(150, 60, 200, 160, "Front");
    // Its own picture (the name-entry form's dark panel), so the two client areas differ.
    front->LoadPicture(GUI::GetFormsDirectory() + "\\HighScoreForm\\HighScoreForm.png");
    MoveMouse(390, 290);
    for (int i = 0; i < 3; ++i)
        Frame();
    SavePicture("forms_two.png");
    // The front form covers the back one where they overlap (its picture, not the back's frame).
    EXPECT_TRUE(IsPanel(PixelAt(300, 100))) << PixelAt(300, 100);
    EXPECT_TRUE(IsPanel(PixelAt(160, 100))) << "the front form's client area over the back form";
    EXPECT_TRUE(IsGrey(PixelAt(60, 100))) << PixelAt(60, 100);
    EXPECT_EQ(PixelAt(5, 5), kScene);
    // The back frame in the inactive colour, the front one in the active colour: the same
    // place of each caption bar shows different colours.
    const Rgb backCaption = PixelAt(40, 20 + 160 - 4);
    const Rgb frontCaption = PixelAt(170, 60 + 160 - 4);
    EXPECT_NE(backCaption, frontCaption);
    // The caption's ink inside the caption bar: some pixel of the bar's left part differs
    // from the bar's plain colour, none below it in the client area's top row.
    int ink = 0;
    for (int x = 175; x < 230; ++x)
        for (int y = 60 + 160 - 28; y < 60 + 160 - 2; ++y)
            ink += PixelAt(x, y) != PixelAt(240, y) ? 1 : 0;
    EXPECT_GT(ink, 10) << "caption ink";

    // The button's face: normal, hovered, pressed differ.
    const int bx = 20 + 8 + 10 + 37, by = 20 + 8 + 10 + 3;
    const Rgb normal = PixelAt(bx, by);
    MoveMouse(static_cast<float>(bx), static_cast<float>(by));
    Frame();
    Frame();
    const Rgb hover = PixelAt(bx, by);
    Press(Input::LeftButton);
    Frame();
    const Rgb pressed = PixelAt(bx, by);
    SavePicture("forms_pressed_button.png");
    Release(Input::LeftButton);
    Frame();
    EXPECT_NE(normal, hover);
    EXPECT_NE(hover, pressed);
    EXPECT_NE(normal, pressed);

    // The press brought the back form to the front: it now covers the front form.
    EXPECT_TRUE(IsGrey(PixelAt(160, 100))) << PixelAt(160, 100);

    // Dragging the front form by its caption moves its pixels.
    const Rgb before = PixelAt(340, 200);
    MoveMouse(300, 60 + 160 - 10);
    Frame();
    Frame();
    Press(Input::LeftButton);
    Frame();
    MoveMouse(300 - 100, 60 + 160 - 10 - 50);
    Frame();
    Release(Input::LeftButton);
    Frame();
    Frame();
    SavePicture("forms_dragged.png");
    EXPECT_EQ(front->GetPosition(), Math::Vector2D(50, 10));
    EXPECT_EQ(PixelAt(340, 200), kScene);
    EXPECT_EQ(PixelAt(340 - 100, 200 - 50), before);

    // The close button of the front form: the form is gone from the picture.
    EXPECT_TRUE(IsPanel(PixelAt(240, 100))) << PixelAt(240, 100);
    const Math::Vector2D close = front->GetCloseButton()->GetAbsolutePosition();
    MoveMouse(close.x + 10, close.y + 10);
    Frame();
    Frame();
    Click();
    Frame();
    Frame();
    SavePicture("forms_closed.png");
    EXPECT_TRUE(Hud().GetForms().size() == 1u);
    EXPECT_EQ(PixelAt(240, 100), kScene);
}

} // namespace
