// The GUI files the build draws and places beside this program.

#include "core/Core_File.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_GuiImage.h"
#include "pal/PAL_Image.h"
#include "scene/Engine_BitmapFont.h"
#include "tools/fontgen/Tools_FontGenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace
{

struct Size
{
    float width, height;
};

struct SkinCase
{
    const char* name;
    std::vector<Size> sizes; // per record; 0 where the widgets leave the size open
};

const SkinCase kSkins[] = {
    {"DefaultFormSkin", {{0, 32}, {8, 0}, {8, 0}, {0, 8}, {20, 20}, {20, 20}, {20, 20}}},
    {"DefaultButtonSkin", {{75, 25}, {75, 25}, {75, 25}, {75, 25}, {75, 25}}},
    {"DefaultLabelSkin", {{0, 0}}},
    {"DefaultTextBoxSkin", {{0, 0}}},
    {"DefaultRadioButtonSkin", std::vector<Size>(10, Size{13, 13})},
    // The name-entry form's.
    {"DefaultFormSkin1", {{0, 32}, {8, 0}, {8, 0}, {0, 8}, {20, 20}, {20, 20}, {20, 20}}},
    {"DefaultButtonSkin1", {{58, 20}, {58, 20}, {58, 20}, {58, 20}, {58, 20}}},
    {"DefaultLabelSkin1", {{0, 0}}},
    {"DefaultLabelSkin00", {{0, 0}}},
    {"DefaultTextBoxSkin1", {{0, 0}}},
};

std::vector<GUI::SkinState> ReadStates(const Core::String& skin)
{
    std::vector<GUI::SkinState> states;
    Core::DiskFile file(skin + ".gui", Core::DiskFile::ReadMode);
    EXPECT_TRUE(GUI::ReadSkinStates(file, states)) << skin;
    EXPECT_EQ(file.GetBytesLeft(), 0u) << skin;
    return states;
}

// RGBA of the picture's pixel (x, y), y counted up from the bottom as the records do.
std::array<int, 4> At(const PAL::Bitmap& bitmap, float x, float y)
{
    const std::uint8_t* p = bitmap.Pixel(static_cast<int>(x), bitmap.height - 1 - static_cast<int>(y));
    return {p[0], p[1], p[2], p[3]};
}

TEST(GuiResources, EverySkinHasItsRecordsInSizeOnItsPicture)
{
    for (const SkinCase& c : kSkins)
    {
        const Core::String skin = GUI::GetSkinPath(c.name);
        const std::vector<GUI::SkinState> states = ReadStates(skin);
        ASSERT_EQ(states.size(), c.sizes.size()) << c.name;
        PAL::Bitmap picture;
        ASSERT_TRUE(PAL::LoadImageFile(skin.ToStd() + ".png", picture)) << c.name;
        std::set<std::array<int, 4>> centres;
        for (std::size_t k = 0; k < states.size(); ++k)
        {
            const GUI::SkinState& s = states[k];
            if (c.sizes[k].width > 0)
            {
                EXPECT_EQ(s.width, c.sizes[k].width) << c.name << " record " << k;
            }
            if (c.sizes[k].height > 0)
            {
                EXPECT_EQ(s.height, c.sizes[k].height) << c.name << " record " << k;
            }
            ASSERT_GE(s.x, 1.0f);
            ASSERT_GE(s.y, 1.0f);
            ASSERT_LE(s.x + s.width + 1, static_cast<float>(picture.width)) << c.name;
            ASSERT_LE(s.y + s.height + 1, static_cast<float>(picture.height)) << c.name;
            EXPECT_TRUE(s.leftCut <= s.rightCut && s.bottomCut <= s.topCut) << c.name << " record " << k;

            // Transparent around the region.
            EXPECT_EQ(At(picture, s.x - 1, s.y + s.height / 2)[3], 0) << c.name << " record " << k;
            EXPECT_EQ(At(picture, s.x + s.width, s.y + s.height / 2)[3], 0) << c.name << " record " << k;
            EXPECT_EQ(At(picture, s.x + s.width / 2, s.y - 1)[3], 0) << c.name << " record " << k;
            EXPECT_EQ(At(picture, s.x + s.width / 2, s.y + s.height)[3], 0) << c.name << " record " << k;

            // Corners, borders and centre in their own shades, where the record has them.
            const bool sides = s.leftCut >= 1 && s.width - s.rightCut >= 1;
            const bool rows = s.bottomCut >= 1 && s.height - s.topCut >= 1;
            const auto centre = At(picture, s.x + (s.leftCut + s.rightCut) / 2, s.y + (s.bottomCut + s.topCut) / 2);
            if (sides && rows)
            {
                const auto corner = At(picture, s.x + s.leftCut - 1, s.y + s.bottomCut - 1);
                const auto border = At(picture, s.x + s.leftCut - 1, s.y + (s.bottomCut + s.topCut) / 2);
                EXPECT_EQ(corner[3], 255) << c.name << " record " << k;
                EXPECT_NE(corner, border) << c.name << " record " << k;
                EXPECT_NE(border, centre) << c.name << " record " << k;
                EXPECT_NE(corner, centre) << c.name << " record " << k;
            }
            EXPECT_EQ(centre[3], 255) << c.name << " record " << k;
            // Each state in its own colours.
            EXPECT_TRUE(centres.insert(At(picture, s.x + s.leftCut, s.y + s.height / 2)).second || s.leftCut < 1)
                << c.name << " record " << k;
        }
    }
}

TEST(GuiResources, RoundedCornersAreTransparent)
{
    for (const char* name : {"DefaultButtonSkin", "DefaultRadioButtonSkin", "DefaultButtonSkin1"})
    {
        const Core::String skin = GUI::GetSkinPath(name);
        const std::vector<GUI::SkinState> states = ReadStates(skin);
        PAL::Bitmap picture;
        ASSERT_TRUE(PAL::LoadImageFile(skin.ToStd() + ".png", picture));
        for (const GUI::SkinState& s : states)
            for (auto [x, y] : {std::pair{s.x, s.y}, std::pair{s.x + s.width - 1, s.y},
                                std::pair{s.x, s.y + s.height - 1}, std::pair{s.x + s.width - 1, s.y + s.height - 1}})
                EXPECT_EQ(At(picture, x, y)[3], 0) << name << " at " << x << ", " << y;
    }
}

TEST(GuiResources, PicturesAndCursorsExist)
{
    struct Case
    {
        Core::String path;
        int width, height;
    };
    const Case cases[] = {
        {GUI::GetSkinFile("Gray.png"), 0, 0},
        {GUI::GetSkinFile("White.png"), 0, 0},
        {GUI::GetOverlayFile("ComboDown.png"), 0, 0},
        {GUI::GetOverlayFile("ComboDownDisabled.png"), 0, 0},
        {GUI::GetCursorFile("Arrow.png"), 32, 32},
        {GUI::GetCursorFile("EditCursor.png"), 32, 32},
        {GUI::GetCursorFile("Caret.png"), 0, 0},
        {GUI::GetFormsDirectory() + "\\HighScoreForm\\HighScoreForm.png", 256, 256},
    };
    for (const Case& c : cases)
    {
        PAL::Bitmap picture;
        ASSERT_TRUE(PAL::LoadImageFile(c.path.ToStd(), picture)) << c.path;
        if (c.width)
        {
            EXPECT_EQ(picture.width, c.width) << c.path;
            EXPECT_EQ(picture.height, c.height) << c.path;
        }
    }
    // The arrow's tip is its top-left pixel.
    PAL::Bitmap arrow;
    ASSERT_TRUE(PAL::LoadImageFile(GUI::GetCursorFile("Arrow.png").ToStd(), arrow));
    EXPECT_EQ(arrow.Pixel(0, 0)[3], 255);
    EXPECT_EQ(arrow.Pixel(1, 0)[3], 0);
    EXPECT_EQ(arrow.Pixel(31, 31)[3], 0);
}

TEST(GuiResources, DefaultFontLinesFitTheButtonAndCaptionCentres)
{
    const Engine::BitmapFontHandle font(new Engine::BitmapFont(GUI::GetFontPath("DefaultFont")));
    ASSERT_GT(font->GetLineHeight(), 0.0f) << "the generated DefaultFont is missing";
    struct Case
    {
        const char* skin;
        std::size_t record;
        float drawnHeight;
    };
    // A 75 x 25 button and the caption bar drawn 32 high.
    for (const Case& c : {Case{"DefaultButtonSkin", 0, 25}, Case{"DefaultFormSkin", 0, 32}})
    {
        const std::vector<GUI::SkinState> states = ReadStates(GUI::GetSkinPath(c.skin));
        ASSERT_GT(states.size(), c.record);
        const GUI::SkinState& s = states[c.record];
        const float centre = c.drawnHeight - (s.height - s.topCut) - s.bottomCut;
        EXPECT_LE(font->GetLineHeight(), centre) << c.skin;
    }
}

// Where a font's ink lies in its cells, rows above a cell's bottom edge.
Tools::InkRows InkRowsOf(const char* name, Engine::BitmapFontHandle& font)
{
    font = Engine::BitmapFontHandle(new Engine::BitmapFont(GUI::GetFontPath(name)));
    Tools::GeneratedFont measured;
    measured.metrics = font->GetMetrics();
    Tools::InkRows rows;
    EXPECT_TRUE(PAL::LoadImageFile(GUI::GetFontPath(name).ToStd() + ".png", measured.picture)) << name;
    EXPECT_TRUE(Tools::MeasureInkRows(measured, rows)) << name;
    return rows;
}

TEST(GuiResources, TextBoxSkinsAreOneLineOfTheirFontHigh)
{
    for (auto [skin, fontName] : {std::pair{"DefaultTextBoxSkin", "DefaultFont"},
                                  std::pair{"DefaultTextBoxSkin1", "DefaultFont0"}})
    {
        const Engine::BitmapFontHandle font(new Engine::BitmapFont(GUI::GetFontPath(fontName)));
        ASSERT_GT(font->GetLineHeight(), 0.0f) << fontName;
        const std::vector<GUI::SkinState> states = ReadStates(GUI::GetSkinPath(skin));
        ASSERT_EQ(states.size(), 1u) << skin;
        EXPECT_EQ(states[0].height, font->GetLineHeight()) << skin;
        // 1-pixel borders all round.
        EXPECT_EQ(states[0].leftCut, 1.0f);
        EXPECT_EQ(states[0].width - states[0].rightCut, 1.0f);
        EXPECT_EQ(states[0].bottomCut, 1.0f);
        EXPECT_EQ(states[0].height - states[0].topCut, 1.0f);
    }
}

// Every glyph's ink, placed the way each control lays out its text, lies inside the piece the
// text is clipped to: a button's and a caption bar's centre piece (the line raised by half the
// room left, when there is room), a text box's centre piece (its box one line high, the first
// line standing a line below the piece's top), a label's line.
TEST(GuiResources, GuiFontsKeepTheirInkInsideTheirControlsTextPieces)
{
    enum class Layout
    {
        Centred,  // buttons and the form caption
        TextBox,  // the text box: box height = line height, line 0 stands on centre top - line
        Line,     // labels: clipped to one line from the position
    };
    struct Case
    {
        const char* font;
        const char* skin;
        std::size_t record;
        float drawnHeight; // the skin piece's height on screen (text boxes: the line height)
        Layout layout;
    };
    const Case cases[] = {
        {"DefaultFont", "DefaultButtonSkin", 0, 25, Layout::Centred},
        {"DefaultFont", "DefaultFormSkin", 0, 32, Layout::Centred},
        {"DefaultFont", "DefaultTextBoxSkin", 0, 0, Layout::TextBox},
        {"DefaultFont", nullptr, 0, 0, Layout::Line},
        // The name-entry form: its OK button 58 x 20, its 17-pixel text box, its labels.
        {"DefaultFont0", "DefaultButtonSkin1", 0, 20, Layout::Centred},
        {"DefaultFont0", "DefaultTextBoxSkin1", 0, 0, Layout::TextBox},
        {"IMMUNE_FONT", nullptr, 0, 0, Layout::Line},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.font) + " in " + (c.skin ? c.skin : "a label"));
        Engine::BitmapFontHandle font;
        const Tools::InkRows ink = InkRowsOf(c.font, font);
        const float line = font->GetLineHeight();
        ASSERT_GT(line, 0.0f);
        float bottomBorder = 0, topBorder = 0, drawn = line;
        if (c.skin)
        {
            const std::vector<GUI::SkinState> states = ReadStates(GUI::GetSkinPath(c.skin));
            ASSERT_GT(states.size(), c.record);
            bottomBorder = states[c.record].bottomCut;
            topBorder = states[c.record].height - states[c.record].topCut;
            drawn = c.layout == Layout::TextBox ? line : c.drawnHeight;
        }
        const float piece = drawn - bottomBorder - topBorder; // the clip, from its bottom
        float cellBottom = 0;                                 // the line's cell, from the clip's bottom
        switch (c.layout)
        {
        case Layout::Centred: cellBottom = piece > line ? (piece - line) / 2 : 0; break;
        case Layout::TextBox: cellBottom = piece - line; break;
        case Layout::Line: cellBottom = 0; break;
        }
        EXPECT_GE(cellBottom + static_cast<float>(ink.bottom), 0.0f) << "ink rows " << ink.bottom << ".." << ink.top;
        EXPECT_LE(cellBottom + static_cast<float>(ink.top), piece) << "ink rows " << ink.bottom << ".." << ink.top;
    }
}

} // namespace
