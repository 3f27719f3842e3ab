/*
 * Helpers for the screen levels' tests fall into two groups. The first finds a layer's compiled-in
 * table and splits a layer-dump line into its "Name(arguments)" steps, dropping the steps that
 * only the network guard decides. The second handles the 800 x 600 frame read back from the
 * renderer. WithoutGuarded builds on StepsOfLine, NameOfStep and the kGuarded set. SavePicture
 * reads the pixels and passes them to SaveFrame, which writes them upright as a PNG. Brightness
 * and PixelAt sample the same bottom-row-first buffer, so every frame helper relies on kWidth and
 * kHeight matching the fixture's window.
 */
#include "game/levels/testing/Levels_ScreenChecks.h"

#include "game/MyGame.h"
#include "game/levels/Levels_Content.h"
#include "pal/PAL_Image.h"
#include "renderer/Renderer_IRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace Levels::Testing
{
namespace
{
// These must equal the window the fixture builds. Each frame helper below measures a full frame as
// kWidth x kHeight x 3 bytes, which is 1,440,000 here.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The transparent comparator std::less<> lets lookups compare against the set's strings without
// building a new key type.
const std::set<std::string, std::less<>> kGuarded = {"IsNetworkGame",
                                                     "IsServer",
                                                     "MakeBody",
                                                     "AttachCollisionData",
                                                     "SetCollisionType",
                                                     "SetCollisionThickness",
                                                     "SetBoundingRectangleCheckingTileMap",
                                                     "SetZCollision",
                                                     "SetCanCollid",
                                                     "SetUpdateOnIdle",
                                                     "GetCollisionId",
                                                     "AddCollisionObject",
                                                     "CreateRigidBody",
                                                     "AddGravityForce",
                                                     "SetVelocity",
                                                     "SetAngularVelocity"};
} // namespace

LayerTable TableOf(std::uint32_t level, std::uint32_t layer)
{
    // This is a linear search over the compiled-in tables. A pair with no table yields an empty
    // table instead of a failure, so the guard and loader can still run for it.
    for (const LayerTable& table : GetLayerTables())
        if (table.level == level && table.layer == layer)
            return table;
    return LayerTable{level, layer, {}, {}};
}

std::vector<std::string> StepsOfLine(const std::string& line)
{
    // This is true when one or more letters start at `at` and are followed at once by '('. In
    // "A(x) B(y)", position 5 starts "B(" and is a step. A space inside the arguments that is
    // followed by a word without '(' is not a boundary.
    const auto startsStep = [&](std::size_t at) {
        std::size_t end = at;
        while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end])))
            ++end;
        return end > at && end < line.size() && line[end] == '(';
    };
    std::vector<std::string> steps;
    // If the line has no space, find returns npos, and npos + 1 wraps to 0, so the whole line is
    // split from its start.
    std::size_t begin = line.find(' ') + 1; // after the label
    // A boundary is a ')' followed by a space and a new step. For "k1: A(x) B(y, z)", begin starts
    // at 'A'. The ')' of "A(x)" closes the first step, and begin moves to 'B'.
    for (std::size_t i = begin; i + 1 < line.size(); ++i)
        if (line[i] == ')' && line[i + 1] == ' ' && startsStep(i + 2))
        {
            steps.push_back(line.substr(begin, i + 1 - begin));
            begin = i + 2;
        }
    // The text after the last boundary is always kept as the final step, even when it is empty.
    steps.push_back(line.substr(begin));
    return steps;
}

std::string NameOfStep(const std::string& step)
{
    // This takes everything before the first '('. A step without '(' comes back whole, because
    // find returns npos and substr takes the rest.
    return step.substr(0, step.find('('));
}

bool IsGuardedStep(const std::string& name)
{
    return kGuarded.count(name) != 0;
}

std::vector<std::string> WithoutGuarded(const std::string& line)
{
    const std::vector<std::string> steps = StepsOfLine(line);
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        const std::string name = NameOfStep(steps[i]);
        if (IsGuardedStep(name))
            continue;
        // A SetCenter directly followed by CreateRigidBody belongs to the rigid body and is
        // dropped with it. A SetCenter anywhere else is kept.
        if (name == "SetCenter" && i + 1 < steps.size() && NameOfStep(steps[i + 1]) == "CreateRigidBody")
            continue;
        kept.push_back(steps[i]);
    }
    return kept;
}

std::vector<std::uint8_t> SavePicture(MyGame& game, const std::string& path)
{
    std::vector<std::uint8_t> rgb;
    game.GetRenderer()->ReadPixels(rgb);
    // A short read gives an empty vector and saves nothing. Brightness then reports -1, and
    // PixelAt returns the default colour.
    if (rgb.size() < static_cast<std::size_t>(kWidth) * kHeight * 3)
        return {};
    SaveFrame(rgb, path);
    return rgb;
}

void SaveFrame(const std::vector<std::uint8_t>& rgb, const std::string& path)
{
    // A failing ASSERT inside this void function returns at once, so no picture is written for a
    // short buffer.
    ASSERT_GE(rgb.size(), static_cast<std::size_t>(kWidth) * kHeight * 3) << path;
    PAL::Bitmap picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // The source is stored bottom row first, so output row y reads source row kHeight - 1
            // - y. For example, y = 0 reads source row 599.
            const std::uint8_t* from = rgb.data() + (static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x) * 3;
            std::uint8_t* to = picture.Pixel(x, y);
            std::copy(from, from + 3, to);
            // The bitmap has four bytes per pixel against three in the source, so alpha is filled
            // in as opaque.
            to[3] = 255;
        }
    EXPECT_TRUE(PAL::SavePng(path, picture)) << path;
}

double Brightness(const std::vector<std::uint8_t>& rgb)
{
    // An empty buffer is reported as -1, which is outside the 0 to 255 range of a real mean.
    if (rgb.empty())
        return -1.0;
    double sum = 0.0;
    for (const std::uint8_t value : rgb)
        sum += value;
    // This is the mean of every channel byte, not a weighted luminance.
    return sum / static_cast<double>(rgb.size());
}

Rgb PixelAt(const std::vector<std::uint8_t>& rgb, int x, int y)
{
    // The centre pixel (400, 300) is layer (0, 0). y is added directly because the buffer's rows
    // already run bottom up, so layer y up matches rising row numbers. For example, (-10, 20)
    // reads column 390 of row 320.
    const int column = kWidth / 2 + x;
    const int row = kHeight / 2 + y;
    if (column < 0 || column >= kWidth || row < 0 || row >= kHeight ||
        rgb.size() < static_cast<std::size_t>(kWidth) * kHeight * 3)
        return {};
    const std::uint8_t* at = rgb.data() + (static_cast<std::size_t>(row) * kWidth + column) * 3;
    return Rgb{at[0], at[1], at[2]};
}

} // namespace Levels::Testing
