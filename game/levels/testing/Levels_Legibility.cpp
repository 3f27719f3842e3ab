#include "game/levels/testing/Levels_Legibility.h"

#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "game/MyGame.h"
#include "pal/PAL_Image.h"
#include "scene/Engine_BitmapFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace Levels::Testing
{
namespace
{
constexpr int kWidth = 800;
constexpr int kHeight = 600;

double Channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A font's picture with the colour of its glyphs' fill, told apart from their outline.
struct FontInk
{
    PAL::Bitmap picture;
    std::array<int, 3> fill{};
    int capRows = 0; // the fill's rows in the capital H
    bool IsFill(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
            return false;
        const std::uint8_t* p = picture.pixels.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
        return p[3] >= 160 && std::abs(p[0] - fill[0]) + std::abs(p[1] - fill[1]) + std::abs(p[2] - fill[2]) <= 90;
    }
};

// The glyph cell of `code`: ten to a row from the top-left.
void CellOf(int code, int cell, int& x, int& y)
{
    const int index = std::clamp(code, 32, 127) - 32;
    x = (index % 10) * cell;
    y = (index / 10) * cell;
}

const FontInk* InkOf(const Engine::BitmapFont& font)
{
    static std::map<std::string, FontInk> fonts;
    const std::string path = font.GetPath().ToStd();
    const auto known = fonts.find(path);
    if (known != fonts.end())
        return known->second.picture.IsEmpty() ? nullptr : &known->second;
    FontInk& ink = fonts[path];
    if (!PAL::LoadImageFile(path + ".png", ink.picture))
        return nullptr;
    // The fill is the commonest colour of the opaque pixels unlike the outline's, the colour of
    // the opaque pixels at the glyphs' edges.
    const int width = ink.picture.width, height = ink.picture.height;
    const auto pixel = [&](int x, int y) {
        return ink.picture.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    };
    const auto bin = [](const std::uint8_t* p) { return std::array<int, 3>{p[0] / 8 * 8 + 4, p[1] / 8 * 8 + 4, p[2] / 8 * 8 + 4}; };
    std::map<std::array<int, 3>, int> edges, opaque;
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x)
        {
            if (pixel(x, y)[3] != 255)
                continue;
            ++opaque[bin(pixel(x, y))];
            if (pixel(x - 1, y)[3] < 128 || pixel(x + 1, y)[3] < 128 || pixel(x, y - 1)[3] < 128 || pixel(x, y + 1)[3] < 128)
                ++edges[bin(pixel(x, y))];
        }
    const auto commonest = [](const std::map<std::array<int, 3>, int>& counts, const std::array<int, 3>* unlike) {
        std::array<int, 3> found{255, 255, 255};
        int best = 0;
        for (const auto& [colour, count] : counts)
        {
            const bool far = !unlike || std::abs(colour[0] - (*unlike)[0]) + std::abs(colour[1] - (*unlike)[1]) +
                                                std::abs(colour[2] - (*unlike)[2]) > 90;
            if (far && count > best)
                best = count, found = colour;
        }
        return std::pair{found, best};
    };
    const auto [outline, edgeCount] = commonest(edges, nullptr);
    const auto [fill, fillCount] = commonest(opaque, &outline);
    ink.fill = fillCount > 0 ? fill : outline;
    const int cell = font.GetCellSize();
    int cellX = 0, cellY = 0;
    CellOf('H', cell, cellX, cellY);
    int first = cell, last = -1;
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x)
            if (ink.IsFill(cellX + x, cellY + y))
                first = std::min(first, y), last = std::max(last, y);
    ink.capRows = last >= first ? last - first + 1 : 0;
    return &ink;
}

// The texts' glyph quads as the text node lays them out: (left, bottom) in the text's own units.
struct Quad
{
    int code;
    float left;
    float bottom;
};

std::vector<Quad> LayOut(const Engine::BitmapFont& font, const std::string& text)
{
    std::vector<Quad> quads;
    const Engine::BitmapGlyph space = font.GetGlyph(' ');
    const float lineHeight = static_cast<float>(static_cast<std::int32_t>(font.GetLineHeight()));
    float penX = 0.0f, penY = 0.0f;
    for (const unsigned char c : text)
    {
        switch (c)
        {
        case '\n':
            penY -= lineHeight;
            penX = 0.0f;
            continue;
        case ' ':
            penX += static_cast<float>(space.advance);
            continue;
        case '\t':
            penX += 4.0f * static_cast<float>(space.advance);
            continue;
        case '\r':
            continue;
        default:
            break;
        }
        const Engine::BitmapGlyph glyph = font.GetGlyph(c);
        float shift = glyph.xOffset;
        if (penX != 0.0f)
        {
            shift = std::ceil(glyph.xOffset);
            penX += static_cast<float>(glyph.kerning);
        }
        const float glyphX = penX;
        penX = glyphX + static_cast<float>(glyph.advance);
        if (penX != 0.0f)
            penX -= static_cast<float>(glyph.kerning);
        quads.push_back({c, glyphX - shift, penY});
    }
    return quads;
}

double Median(std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

double LuminanceAt(const std::vector<std::uint8_t>& rgb, int column, int row)
{
    const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(row) * kWidth + column) * 3;
    return Luminance(p[0], p[1], p[2]);
}

void Measure(const Marrowbeck::Text& object, const std::vector<std::uint8_t>& rgb, std::vector<TextReading>& out)
{
    const Engine::TextHandle& node = object.GetEngineText();
    if (!node || !node->GetFont() || object.GetOpacityValue() < 0.5f || !object.GetVisibleValue())
        return;
    const Engine::BitmapFont& font = *node->GetFont();
    const FontInk* ink = InkOf(font);
    const std::string text = object.GetTextValue().ToStd();
    if (!ink || text.find_first_not_of(" \t\r\n") == std::string::npos)
        return;
    const int cell = font.GetCellSize();
    const float sx = object.GetScaleXValue(), sy = object.GetScaleYValue();
    const Math::Vector2D at = object.GetPositionValue();
    TextReading reading;
    reading.name = object.GetNameValue().ToStd();
    reading.content = text;
    reading.capHeight = ink->capRows * std::fabs(sy);
    reading.left = kWidth, reading.bottom = kHeight, reading.right = 0, reading.top = 0;
    std::vector<double> inkLuminance;
    for (const Quad& quad : LayOut(font, text))
    {
        int cellX = 0, cellY = 0;
        CellOf(quad.code, cell, cellX, cellY);
        // The quad on the window, in pixels from the bottom-left corner.
        const float x0 = at.x + sx * quad.left + kWidth / 2.0f, x1 = at.x + sx * (quad.left + cell) + kWidth / 2.0f;
        const float y0 = at.y + sy * quad.bottom + kHeight / 2.0f, y1 = at.y + sy * (quad.bottom + cell) + kHeight / 2.0f;
        for (int row = static_cast<int>(std::floor(std::min(y0, y1))); row <= static_cast<int>(std::ceil(std::max(y0, y1))); ++row)
            for (int column = static_cast<int>(std::floor(std::min(x0, x1))); column <= static_cast<int>(std::ceil(std::max(x0, x1))); ++column)
            {
                const float u = (column + 0.5f - kWidth / 2.0f - at.x) / sx - quad.left;
                const float v = (row + 0.5f - kHeight / 2.0f - at.y) / sy - quad.bottom;
                if (u < 0 || v < 0 || u >= cell || v >= cell)
                    continue;
                if (!ink->IsFill(cellX + static_cast<int>(u), cellY + cell - 1 - static_cast<int>(v)))
                    continue;
                reading.left = std::min(reading.left, column);
                reading.right = std::max(reading.right, column + 1);
                reading.bottom = std::min(reading.bottom, row);
                reading.top = std::max(reading.top, row + 1);
                if (column < 0 || row < 0 || column >= kWidth || row >= kHeight)
                    continue;
                ++reading.inkPixels;
                inkLuminance.push_back(LuminanceAt(rgb, column, row));
            }
    }
    // A text wholly off the window is not on the screen; one partly off it is cut (its box
    // reaches past the window).
    if (reading.inkPixels == 0)
        return;
    // The pixels round the box: a band from 3 to 8 pixels outside it.
    std::vector<double> around;
    for (int row = reading.bottom - 8; row < reading.top + 8; ++row)
        for (int column = reading.left - 8; column < reading.right + 8; ++column)
        {
            const bool inner = row >= reading.bottom - 3 && row < reading.top + 3 && column >= reading.left - 3 &&
                               column < reading.right + 3;
            if (inner || column < 0 || row < 0 || column >= kWidth || row >= kHeight)
                continue;
            around.push_back(LuminanceAt(rgb, column, row));
        }
    // The ink's own colour: its edges mix with what lies round each glyph (strokes at half scale
    // are mostly edge, with few pixels of full colour), so the fiftieth of the ink farthest from
    // the surroundings stands for it.
    const double ground = Median(around);
    std::sort(inkLuminance.begin(), inkLuminance.end());
    const bool darkInk = inkLuminance[inkLuminance.size() / 2] < ground;
    const double inkColour = inkLuminance[darkInk ? inkLuminance.size() / 50 : inkLuminance.size() * 49 / 50];
    reading.contrast = ContrastRatio(inkColour, ground);
    out.push_back(reading);
}

} // namespace

double Luminance(int r, int g, int b)
{
    return 0.2126 * Channel(r) + 0.7152 * Channel(g) + 0.0722 * Channel(b);
}

double ContrastRatio(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::vector<TextReading> ReadTexts(MyGame& game, const std::vector<std::uint8_t>& rgb, bool overlaysOnly)
{
    std::vector<TextReading> readings;
    const Marrowbeck::Level* level = game.GetCurrentLevelPtr();
    if (!level || rgb.size() < static_cast<std::size_t>(kWidth) * kHeight * 3)
        return readings;
    for (std::uint32_t i = 0; i < level->GetLayersCountValue(); ++i)
    {
        const Marrowbeck::Layer* layer = level->GetLayerAt(i);
        if (!layer)
            continue;
        Marrowbeck::GameObjectList objects;
        layer->CollectGameObjects(objects);
        for (const Marrowbeck::GameObject* object : objects)
            if (const auto* text = dynamic_cast<const Marrowbeck::Text*>(object))
                if (!overlaysOnly || text->IsDrawableOverlay())
                    Measure(*text, rgb, readings);
    }
    return readings;
}

PictureWords ReadPictureWords(const Marrowbeck::Sprite& sprite, const std::vector<std::uint8_t>& rgb)
{
    PictureWords words;
    if (rgb.size() < static_cast<std::size_t>(kWidth) * kHeight * 3)
        return words;
    const int animation = std::max(0, sprite.GetCurrentAnimationIndexValue());
    const float halfWidth = std::fabs(sprite.GetScaleXValue()) * sprite.GetFrameWidthValue(animation) / 2.0f;
    const float halfHeight = std::fabs(sprite.GetScaleYValue()) * sprite.GetFrameHeightValue(animation) / 2.0f;
    const Math::Vector2D at = sprite.GetPositionValue();
    const int left = static_cast<int>(std::lround(at.x - halfWidth + kWidth / 2.0f));
    const int right = static_cast<int>(std::lround(at.x + halfWidth + kWidth / 2.0f));
    const int bottom = static_cast<int>(std::lround(at.y - halfHeight + kHeight / 2.0f));
    const int top = static_cast<int>(std::lround(at.y + halfHeight + kHeight / 2.0f));
    std::vector<double> inside, around;
    for (int row = std::max(0, bottom - 8); row < std::min(kHeight, top + 8); ++row)
        for (int column = std::max(0, left - 8); column < std::min(kWidth, right + 8); ++column)
        {
            const bool within = row >= bottom && row < top && column >= left && column < right;
            const bool band = !(row >= bottom - 3 && row < top + 3 && column >= left - 3 && column < right + 3);
            if (within)
                inside.push_back(LuminanceAt(rgb, column, row));
            else if (band)
                around.push_back(LuminanceAt(rgb, column, row));
        }
    if (inside.empty() || around.empty())
        return words;
    std::vector<double> sorted = inside;
    std::sort(sorted.begin(), sorted.end());
    const double letters = sorted[sorted.size() * 9 / 10];
    const double ground = Median(around);
    words.contrast = ContrastRatio(letters, ground);
    // Rows holding letter pixels: nearer the letters' luminance than the surroundings'.
    const double threshold = (letters + ground) / 2.0;
    int lowest = kHeight, highest = -1;
    for (int row = std::max(0, bottom); row < std::min(kHeight, top); ++row)
        for (int column = std::max(0, left); column < std::min(kWidth, right); ++column)
            if (LuminanceAt(rgb, column, row) >= threshold)
            {
                lowest = std::min(lowest, row);
                highest = std::max(highest, row);
                break;
            }
    words.capHeight = highest >= lowest ? highest - lowest + 1 : 0.0;
    return words;
}

PictureWords ReadWordsInRectangle(int left, int bottom, int right, int top, const std::vector<std::uint8_t>& rgb)
{
    PictureWords words;
    if (rgb.size() < static_cast<std::size_t>(kWidth) * kHeight * 3)
        return words;
    left = std::max(0, left), bottom = std::max(0, bottom);
    right = std::min(kWidth, right), top = std::min(kHeight, top);
    std::vector<double> inside;
    for (int row = bottom; row < top; ++row)
        for (int column = left; column < right; ++column)
            inside.push_back(LuminanceAt(rgb, column, row));
    if (inside.empty())
        return words;
    std::vector<double> sorted = inside;
    std::sort(sorted.begin(), sorted.end());
    const double ground = sorted[sorted.size() / 2];
    const double darkest = sorted[sorted.size() / 100];
    const double lightest = sorted[sorted.size() - 1 - sorted.size() / 100];
    const double letters = ContrastRatio(lightest, ground) >= ContrastRatio(darkest, ground) ? lightest : darkest;
    words.contrast = ContrastRatio(letters, ground);
    int lowest = kHeight, highest = -1;
    for (int row = bottom; row < top; ++row)
        for (int column = left; column < right; ++column)
            if (std::fabs(LuminanceAt(rgb, column, row) - letters) < std::fabs(LuminanceAt(rgb, column, row) - ground))
            {
                lowest = std::min(lowest, row);
                highest = std::max(highest, row);
                break;
            }
    words.capHeight = highest >= lowest ? highest - lowest + 1 : 0.0;
    return words;
}

void ExpectReadable(const TextReading& text, const std::string& where, double capHeight, double contrast)
{
    const std::string what = where + " \"" + text.name + "\" (" + text.content.substr(0, 24) + ") box (" +
                             std::to_string(text.left) + ", " + std::to_string(text.bottom) + ") to (" +
                             std::to_string(text.right) + ", " + std::to_string(text.top) + "), " +
                             std::to_string(text.inkPixels) + " ink pixels";
    EXPECT_GE(text.capHeight, capHeight) << what << ": capitals " << text.capHeight << " pixels high";
    EXPECT_GE(text.contrast, contrast) << what << ": contrast " << text.contrast << " : 1";
    EXPECT_TRUE(text.InsideWindow()) << what << ": ink from (" << text.left << ", " << text.bottom << ") to ("
                                     << text.right << ", " << text.top << ") leaves the window";
}

} // namespace Levels::Testing
