#include "game/levels/testing/Levels_Legibility.h"

#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "game/MyGame.h"
#include "pal/PAL_Image.h"
#include "pal/PAL_Paths.h"
#include "scene/Engine_BitmapFont.h"
#include "scene/Engine_PixelGrid.h"
#include "scene/Engine_RenderQueue.h"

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

// A picture's ink: the opaque pixels of the colour of its letters' fill, told apart from their
// outline.
struct PictureInk
{
    PAL::Bitmap picture;
    std::array<int, 3> fill{};
    std::array<int, 3> outline{};
    // How much of the texel (x, y) the letters' fill covers, 0 to 1: its opacity, times how far its
    // colour lies from the outline's towards the fill's. `tint` is the colour the picture is drawn
    // in: a tint that darkens fill and outline alike (black ink) draws the outline as part of the
    // letters.
    double FillShare(int x, int y, const std::array<double, 3>& tint = {1.0, 1.0, 1.0}) const
    {
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
            return 0.0;
        const std::uint8_t* p = picture.pixels.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
        double apart = 0.0, span = 0.0;
        for (std::size_t c = 0; c < 3; ++c)
        {
            apart += std::fabs(tint[c] * (p[c] - fill[c]));
            span += std::fabs(tint[c] * (outline[c] - fill[c]));
        }
        // Within 90 of the fill (summed over the channels) is fill, as a picture's fill varies a little.
        const double towardsFill = span <= 90.0 ? 1.0 : std::clamp((span - apart) / (span - 90.0), 0.0, 1.0);
        return p[3] / 255.0 * towardsFill;
    }
};

// A window pixel's share of letter: drawn from a footprint of texels (the texels its filtered
// sample takes in), the least and the most of them covered by the fill.
struct Coverage
{
    double least = 1.0;
    double most = 0.0;
    // The glyph covers the pixel wholly: a pixel of the strokes.
    bool Full() const { return least >= 0.9; }
    // Partly covered: a pixel of the letters' edge, neither stroke nor ground.
    bool Some() const { return most >= 0.05; }
};

// The texels round (u, v) that a pixel's sample takes in, `spanU` and `spanV` texels per pixel:
// the pixel's own texels when the picture is drawn smaller, the texels next to the sample point
// when it is drawn at or above its size. `share(x, y)` answers a texel's share (texel rows from
// the bottom of the area `share` knows).
template <typename Share>
Coverage CoverageAt(double u, double v, double spanU, double spanV, Share share)
{
    const double halfU = std::max(0.5, 0.5 * spanU), halfV = std::max(0.5, 0.5 * spanV);
    Coverage coverage;
    // The drawing path puts texel corners on pixels to within float rounding: a texel the footprint
    // reaches into by less than a fiftieth is not taken in.
    constexpr double kTouch = 0.02;
    for (int y = static_cast<int>(std::floor(v - halfV + kTouch)); y <= static_cast<int>(std::ceil(v + halfV - kTouch)) - 1; ++y)
        for (int x = static_cast<int>(std::floor(u - halfU + kTouch)); x <= static_cast<int>(std::ceil(u + halfU - kTouch)) - 1; ++x)
        {
            const double s = share(x, y);
            coverage.least = std::min(coverage.least, s);
            coverage.most = std::max(coverage.most, s);
        }
    return coverage;
}

// The glyph cell of `code`: ten to a row from the top-left.
void CellOf(int code, int cell, int& x, int& y)
{
    const int index = std::clamp(code, 32, 127) - 32;
    x = (index % 10) * cell;
    y = (index / 10) * cell;
}

// The picture at `path` with its fill colour; null when it cannot be read. Pictures are read once.
const PictureInk* InkOf(const std::string& path)
{
    static std::map<std::string, PictureInk> pictures;
    const auto known = pictures.find(path);
    if (known != pictures.end())
        return known->second.picture.IsEmpty() ? nullptr : &known->second;
    PictureInk& ink = pictures[path];
    if (!PAL::LoadImageFile(path, ink.picture))
        return nullptr;
    // The fill is the commonest colour of the opaque pixels unlike the outline's, the colour of
    // the opaque pixels at the letters' edges.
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
    ink.outline = edgeCount > 0 ? outline : ink.fill;
    return &ink;
}

// The texts' glyph quads as the text node lays them out: (left, bottom) in the text's own units.
struct Quad
{
    int code;
    float left;
    float bottom;
};

// How the drawing path maps a drawable's local plane onto the window: the overlay pass's camera for
// HUD nodes, the level's first viewport and its camera otherwise; a textured item's texels put on
// the pixel grid as the render queue puts them.
Engine::WindowMapping DrawnMapping(const Math::Matrix4x4& world, bool overlay, const Engine::TexelGrid& grid)
{
    Math::Matrix4x4 projection = Engine::RenderQueue::OverlayProjection(kWidth, kHeight);
    Math::Matrix4x4 view = Engine::RenderQueue::OverlayView(kHeight);
    Renderer::ViewportRecord viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
    const Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    const Marrowbeck::Level* level = game ? game->GetCurrentLevelPtr() : nullptr;
    const Marrowbeck::Viewport* shown = level && level->GetViewportsCountValue() > 0 ? level->GetViewportAt(0) : nullptr;
    if (!overlay && shown && shown->GetCameraObject() && shown->GetCameraObject()->GetEngineCamera())
    {
        const Engine::Camera& camera = *shown->GetCameraObject()->GetEngineCamera();
        shown->GetRect(viewport.x, viewport.y, viewport.width, viewport.height);
        projection = camera.MakeProjection(viewport.width, viewport.height);
        Math::Matrix4x4::Inverse(camera.GetWorldTransform(), view);
    }
    return Engine::MapToWindow(projection, view, Engine::AlignTexelsToPixels(world, projection, view, viewport, grid),
                               viewport);
}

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

double Median(std::vector<double> values)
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

// Where letters stand on the window: for each window pixel the letter (glyph) that covers it wholly
// (a stroke) or partly (an edge), or -1; the pixels off the window only widen the box.
struct InkMask
{
    std::vector<int> letterAt = std::vector<int>(static_cast<std::size_t>(kWidth) * kHeight, -1);
    std::vector<char> stroke = std::vector<char>(static_cast<std::size_t>(kWidth) * kHeight, 0);
    std::vector<int> pixels; // the strokes' window indices, row * kWidth + column
    std::vector<int> edges;  // the edges'
    int left = kWidth, bottom = kHeight, right = 0, top = 0;
    void Add(int column, int row, int letter, const Coverage& coverage)
    {
        if (!coverage.Some())
            return;
        left = std::min(left, column), right = std::max(right, column + 1);
        bottom = std::min(bottom, row), top = std::max(top, row + 1);
        if (column < 0 || row < 0 || column >= kWidth || row >= kHeight)
            return;
        const std::size_t at = static_cast<std::size_t>(row) * kWidth + column;
        if (letterAt[at] >= 0 && stroke[at])
            return; // a stroke of a letter before stays one
        if (letterAt[at] < 0)
            (coverage.Full() ? pixels : edges).push_back(row * kWidth + column);
        else if (coverage.Full())
        {
            edges.erase(std::find(edges.begin(), edges.end(), row * kWidth + column));
            pixels.push_back(row * kWidth + column);
        }
        letterAt[at] = letter;
        stroke[at] = coverage.Full() ? 1 : 0;
    }
    bool Empty() const { return pixels.empty() && edges.empty(); }
};

// The pixels round the letters: their strokes and edges grown by two pixels, less both.
constexpr int kRing = 2;

// The letters' strokes as drawn (the median of the pixels they cover wholly) and the ground right
// round them (the median of the ring's): a text whose strokes are mostly washed out reads as washed
// out, however bright a few of its pixels stay; the edges, part letter and part ground, count for
// neither.
struct StrokesAndGround
{
    double strokes = 0.0;
    double ground = 0.0;
    // The letters' own colour: the tenth of the strokes farthest from the ground, so that where a
    // part of the strokes is washed out towards a ground that is darker or lighter right round them
    // (a halo) it does not count as drawn ink.
    double letters = 0.0;
    // A pixel of drawn ink: nearer the letters' luminance than the ground's.
    bool IsInk(double luminance) const { return std::fabs(luminance - letters) < std::fabs(luminance - ground); }
};

StrokesAndGround MeasureStrokes(const InkMask& mask, const std::vector<std::uint8_t>& rgb)
{
    std::vector<double> strokes, ground;
    std::vector<char> ring(mask.letterAt.size(), 0);
    for (const int index : mask.pixels)
        strokes.push_back(LuminanceAt(rgb, index % kWidth, index / kWidth));
    for (const std::vector<int>* seeds : {&mask.pixels, &mask.edges})
        for (const int index : *seeds)
        {
            const int column = index % kWidth, row = index / kWidth;
            for (int dy = -kRing; dy <= kRing; ++dy)
                for (int dx = -kRing; dx <= kRing; ++dx)
                {
                    const int c = column + dx, r = row + dy;
                    if (dx * dx + dy * dy > kRing * kRing + 1 || c < 0 || r < 0 || c >= kWidth || r >= kHeight)
                        continue;
                    const std::size_t at = static_cast<std::size_t>(r) * kWidth + c;
                    if (mask.letterAt[at] >= 0 || ring[at])
                        continue;
                    ring[at] = 1;
                    ground.push_back(LuminanceAt(rgb, c, r));
                }
        }
    StrokesAndGround measured{Median(strokes), Median(ground)};
    std::sort(strokes.begin(), strokes.end());
    measured.letters = strokes.empty()                     ? measured.strokes
                       : measured.strokes >= measured.ground ? strokes[strokes.size() * 9 / 10]
                                                             : strokes[strokes.size() / 10];
    return measured;
}

// The rows of drawn ink of each letter: its strokes' and edges' pixels (grown by one pixel, so a
// stroke drawn a pixel off still counts) that show ink on the frame. Answers (lowest row, highest
// row) per letter, highest below lowest for a letter without drawn ink.
std::vector<std::pair<int, int>> DrawnRows(const InkMask& mask, int letters, const StrokesAndGround& measured,
                                           const std::vector<std::uint8_t>& rgb)
{
    std::vector<std::pair<int, int>> rows(static_cast<std::size_t>(letters), {kHeight, -1});
    std::vector<int> footprint = mask.pixels;
    footprint.insert(footprint.end(), mask.edges.begin(), mask.edges.end());
    for (const int index : footprint)
    {
        const int letter = mask.letterAt[static_cast<std::size_t>(index)];
        const int column = index % kWidth, row = index / kWidth;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int c = column + dx, r = row + dy;
                if (c < 0 || r < 0 || c >= kWidth || r >= kHeight)
                    continue;
                const int owner = mask.letterAt[static_cast<std::size_t>(r) * kWidth + c];
                if ((owner >= 0 && owner != letter) || !measured.IsInk(LuminanceAt(rgb, c, r)))
                    continue;
                auto& [lowest, highest] = rows[static_cast<std::size_t>(letter)];
                lowest = std::min(lowest, r), highest = std::max(highest, r);
            }
    }
    return rows;
}

// The height of words whose letters are not known one by one (a picture, a caption): the letters
// are the mask's column runs; the baseline is where most of them end below, and the words' cap
// height the tallest letter standing on it, so descenders do not count.
double HeightOnBaseline(const std::vector<std::pair<int, int>>& letterRows)
{
    std::map<int, int> bottoms;
    for (const auto& [lowest, highest] : letterRows)
        if (highest >= lowest)
            for (int r = lowest - 1; r <= lowest + 1; ++r)
                ++bottoms[r];
    if (bottoms.empty())
        return 0.0;
    const int baseline =
        std::max_element(bottoms.begin(), bottoms.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    int tallest = 0;
    for (const auto& [lowest, highest] : letterRows)
        if (highest >= lowest && std::abs(lowest - baseline) <= 1)
            tallest = std::max(tallest, highest - baseline + 1);
    return tallest;
}

// The mask's letters split into column runs (for words not known letter by letter).
int SplitIntoColumnRuns(InkMask& mask)
{
    std::vector<char> inked(kWidth, 0);
    std::vector<int> footprint = mask.pixels;
    footprint.insert(footprint.end(), mask.edges.begin(), mask.edges.end());
    for (const int index : footprint)
        inked[static_cast<std::size_t>(index % kWidth)] = 1;
    std::vector<int> runOf(kWidth, -1);
    int runs = 0;
    for (int column = 0; column < kWidth; ++column)
        if (inked[static_cast<std::size_t>(column)])
            runOf[static_cast<std::size_t>(column)] =
                column > 0 && inked[static_cast<std::size_t>(column - 1)] ? runs - 1 : runs++;
    for (const int index : footprint)
        mask.letterAt[static_cast<std::size_t>(index)] = runOf[static_cast<std::size_t>(index % kWidth)];
    return runs;
}

// What the cap height is read from: capitals and digits, else letters with ascenders (as tall),
// else none (the caller takes another text's in the same font at the same scale).
int CapClass(int code)
{
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return 2;
    if (code == 'b' || code == 'd' || code == 'f' || code == 'h' || code == 'k' || code == 'l')
        return 1;
    return 0;
}

struct Measured
{
    TextReading reading;
    std::string fontPath;
    double scale = 0.0;
    double xHeight = 0.0; // the median letter's height, for a text with no tall letter
};

bool Measure(const Marrowbeck::Text& object, const std::vector<std::uint8_t>& rgb, Measured& out)
{
    const Engine::TextHandle& node = object.GetEngineText();
    if (!node || !node->GetFont() || object.GetOpacityValue() < 0.5f || !object.GetVisibleValue())
        return false;
    const Engine::BitmapFont& font = *node->GetFont();
    const PictureInk* ink = InkOf(font.GetPath().ToStd() + ".png");
    const std::string text = object.GetTextValue().ToStd();
    if (!ink || text.find_first_not_of(" \t\r\n") == std::string::npos)
        return false;
    const int cell = font.GetCellSize();
    TextReading& reading = out.reading;
    reading.name = object.GetNameValue().ToStd();
    reading.content = text;
    out.fontPath = font.GetPath().ToStd();
    out.scale = std::fabs(object.GetScaleYValue());
    const Math::Matrix4x4 world =
        node->GetParent() ? node->GetParent()->GetWorldTransform() : Math::Matrix4x4::Identity();
    const Engine::WindowMapping drawn = DrawnMapping(world, node->IsOverlay(), Engine::TexelGrid{});
    if (!drawn.flat)
        return false;
    const Color& modulation = object.GetModulationColorValue();
    const std::array<double, 3> tint{std::clamp<double>(modulation.r, 0.0, 1.0), std::clamp<double>(modulation.g, 0.0, 1.0),
                                     std::clamp<double>(modulation.b, 0.0, 1.0)};
    InkMask mask;
    const std::vector<Quad> quads = LayOut(font, text);
    for (std::size_t letter = 0; letter < quads.size(); ++letter)
    {
        const Quad& quad = quads[letter];
        int cellX = 0, cellY = 0;
        CellOf(quad.code, cell, cellX, cellY);
        // The quad on the window, in pixels from the bottom-left corner.
        const double x0 = drawn.ColumnOf(quad.left), x1 = drawn.ColumnOf(quad.left + cell);
        const double y0 = drawn.RowOf(quad.bottom), y1 = drawn.RowOf(quad.bottom + cell);
        for (int row = static_cast<int>(std::floor(std::min(y0, y1))); row <= static_cast<int>(std::ceil(std::max(y0, y1))); ++row)
            for (int column = static_cast<int>(std::floor(std::min(x0, x1))); column <= static_cast<int>(std::ceil(std::max(x0, x1))); ++column)
            {
                const double u = (column + 0.5 - drawn.originX) / drawn.scaleX - quad.left;
                const double v = (row + 0.5 - drawn.originY) / drawn.scaleY - quad.bottom;
                if (u < 0 || v < 0 || u >= cell || v >= cell)
                    continue;
                const Coverage coverage = CoverageAt(u, v, 1.0 / std::fabs(drawn.scaleX), 1.0 / std::fabs(drawn.scaleY),
                                                     [&](int x, int y) {
                                                         if (x < 0 || y < 0 || x >= cell || y >= cell)
                                                             return 0.0;
                                                         return ink->FillShare(cellX + x, cellY + cell - 1 - y, tint);
                                                     });
                mask.Add(column, row, static_cast<int>(letter), coverage);
            }
    }
    // A text wholly off the window is not on the screen; one partly off it is cut (its box
    // reaches past the window).
    if (mask.Empty())
        return false;
    reading.left = mask.left, reading.bottom = mask.bottom, reading.right = mask.right, reading.top = mask.top;
    reading.inkPixels = static_cast<int>(mask.pixels.size());
    const StrokesAndGround measured = MeasureStrokes(mask, rgb);
    reading.contrast = ContrastRatio(measured.strokes, measured.ground);
    // The cap height: the median drawn height of the tallest class of letters the text holds.
    const std::vector<std::pair<int, int>> rows = DrawnRows(mask, static_cast<int>(quads.size()), measured, rgb);
    std::array<std::vector<double>, 3> heights;
    for (std::size_t letter = 0; letter < quads.size(); ++letter)
    {
        const auto& [lowest, highest] = rows[letter];
        heights[static_cast<std::size_t>(CapClass(quads[letter].code))].push_back(highest >= lowest ? highest - lowest + 1 : 0);
    }
    reading.capHeight = !heights[2].empty() ? Median(heights[2]) : !heights[1].empty() ? Median(heights[1]) : -1.0;
    out.xHeight = Median(heights[0]);
    return true;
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
    std::vector<Measured> measured;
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
                    if (Measured m; Measure(*text, rgb, m))
                        measured.push_back(std::move(m));
    }
    // A text of small letters only ("ann") has the cap height drawn by the texts beside it in its
    // font at its scale; without one, its small letters' height stands for it.
    for (Measured& m : measured)
    {
        if (m.reading.capHeight >= 0.0)
            continue;
        m.reading.capHeight = m.xHeight;
        for (const Measured& other : measured)
            if (other.fontPath == m.fontPath && other.scale == m.scale && other.reading.capHeight >= 0.0 &&
                &other != &m)
                m.reading.capHeight = std::max(m.reading.capHeight, other.reading.capHeight);
    }
    for (Measured& m : measured)
        readings.push_back(std::move(m.reading));
    return readings;
}

PictureWords ReadPictureWords(const Marrowbeck::Sprite& sprite, const std::vector<std::uint8_t>& rgb)
{
    PictureWords words;
    if (rgb.size() < static_cast<std::size_t>(kWidth) * kHeight * 3)
        return words;
    // The sprite's sheet, named after its animation; the current frame's cell, frames counted
    // along the rows from the sheet's bottom-left as the sprite node cuts them.
    const std::string path = std::string(PAL::GetExecutableDirectory()) + "\\Resources\\Animations\\" +
                             sprite.GetCurrentAnimationNameValue().ToStd() + ".png";
    const PictureInk* ink = InkOf(path);
    const int animation = std::max(0, sprite.GetCurrentAnimationIndexValue());
    const int frameWidth = sprite.GetFrameWidthValue(animation), frameHeight = sprite.GetFrameHeightValue(animation);
    if (!ink || frameWidth <= 0 || frameHeight <= 0)
        return words;
    const int columns = std::max(1, ink->picture.width / frameWidth), sheetRows = std::max(1, ink->picture.height / frameHeight);
    const int frame = std::max(0, sprite.GetCurrentFrameIndexValue());
    const int cellX = frame % columns * frameWidth;
    const int cellY = (sheetRows - 1 - frame / columns % sheetRows) * frameHeight;
    const Engine::SpriteHandle& node = sprite.GetEngineSprite();
    if (!node)
        return words;
    // The unit quad from -0.5 to 0.5 scaled to the frame, as the sprite node draws it.
    Math::Matrix4x4 world =
        node->GetParent() ? node->GetParent()->GetWorldTransform() : Math::Matrix4x4::Identity();
    Math::Matrix4x4 frameScale;
    frameScale.MakeScale(static_cast<float>(sprite.GetFlipHorizontalValue() ? -frameWidth : frameWidth),
                         static_cast<float>(sprite.GetFlipVerticalValue() ? -frameHeight : frameHeight), 1.0f);
    world.Multiply(frameScale, world);
    const Engine::WindowMapping drawn = DrawnMapping(
        world, node->IsOverlay(), Engine::TexelGrid{static_cast<double>(frameWidth), static_cast<double>(frameHeight), -0.5, -0.5});
    if (!drawn.flat)
        return words;
    const double x0 = drawn.ColumnOf(-0.5), x1 = drawn.ColumnOf(0.5);
    const double y0 = drawn.RowOf(-0.5), y1 = drawn.RowOf(0.5);
    InkMask mask;
    for (int row = static_cast<int>(std::floor(std::min(y0, y1))); row <= static_cast<int>(std::ceil(std::max(y0, y1))); ++row)
        for (int column = static_cast<int>(std::floor(std::min(x0, x1))); column <= static_cast<int>(std::ceil(std::max(x0, x1))); ++column)
        {
            // The pixel's centre in the frame's texels, from its bottom-left corner.
            const double u = ((column + 0.5 - drawn.originX) / drawn.scaleX + 0.5) * frameWidth;
            const double v = ((row + 0.5 - drawn.originY) / drawn.scaleY + 0.5) * frameHeight;
            if (u < 0 || v < 0 || u >= frameWidth || v >= frameHeight)
                continue;
            const Coverage coverage = CoverageAt(
                u, v, frameWidth / std::fabs(drawn.scaleX), frameHeight / std::fabs(drawn.scaleY), [&](int x, int y) {
                    if (x < 0 || y < 0 || x >= frameWidth || y >= frameHeight)
                        return 0.0;
                    return ink->FillShare(cellX + x, cellY + frameHeight - 1 - y);
                });
            mask.Add(column, row, 0, coverage);
        }
    if (mask.Empty())
        return words;
    const StrokesAndGround measured = MeasureStrokes(mask, rgb);
    words.contrast = ContrastRatio(measured.strokes, measured.ground);
    const int letters = SplitIntoColumnRuns(mask);
    words.capHeight = HeightOnBaseline(DrawnRows(mask, letters, measured, rgb));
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
    // No picture tells where the letters should be: every pixel a quarter of the way or more from
    // the ground towards the letters' extreme is taken for a stroke, so faint strokes weigh in
    // the median as they weigh on the eye.
    InkMask mask;
    for (int row = bottom; row < top; ++row)
        for (int column = left; column < right; ++column)
            if ((LuminanceAt(rgb, column, row) - ground) / (letters - ground) >= 0.25)
                mask.Add(column, row, 0, Coverage{1.0, 1.0});
    if (mask.pixels.empty() || letters == ground)
        return words;
    const StrokesAndGround measured = MeasureStrokes(mask, rgb);
    words.contrast = ContrastRatio(measured.strokes, measured.ground);
    const int runs = SplitIntoColumnRuns(mask);
    words.capHeight = HeightOnBaseline(DrawnRows(mask, runs, measured, rgb));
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
