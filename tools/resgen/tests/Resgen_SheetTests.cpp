// The sprite sheets the build wrote, decoded back: frames where the grid puts them, pictures
// on their collision shapes.

#include "pal/PAL_Image.h"
#include "tools/resgen/Resgen_Art.h"
#include "tools/resgen/Resgen_AttackShapes.h"
#include "tools/resgen/Resgen_Generator.h"
#include "tools/resgen/Resgen_Manifest.h"
#include "tools/resgen/Resgen_Montage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using Resgen::ResourceKind;
using Resgen::ResourceRecord;

// A decoded sheet and the frame geometry of its record.
struct Sheet
{
    // The manifest record whose grid gives the frame geometry; Load leaves it null when no
    // resource matches the name.
    const ResourceRecord* record = nullptr;
    // The decoded sheet image; it stays empty when the file fails to load.
    PAL::Bitmap image;

    // Pixel of frame i at actor coordinates (x, y): origin at the cell's centre, y up.
    const std::uint8_t* At(int frame, int x, int y) const
    {
        // Frames are counted left to right, from the bottom row up. Image rows run top-down, so
        // the row is flipped and y is negated. Example: 64 x 64 frames on a 3 x 2 grid, frame 4 at
        // actor (0, 0): column 1, row 1, px = 64 + 32 = 96, py = 0 * 64 + 32 - 0 - 1 = 31. The -1
        // maps actor y 0 to the first image row above the cell's centre line.
        const Resgen::SheetGrid& g = record->grid;
        const int column = frame % g.columns;
        const int row = frame / g.columns; // from the bottom edge
        const int px = column * g.frameWidth + g.frameWidth / 2 + x;
        const int py = (g.rows - 1 - row) * g.frameHeight + g.frameHeight / 2 - y - 1;
        return image.Pixel(px, py);
    }
    // Byte 3 of the pixel is read as alpha. The other helpers rely on the same four-byte-per-pixel
    // layout, comparing pixels with a 4-byte memcmp.
    int Alpha(int frame, int x, int y) const { return At(frame, x, y)[3]; }

    // Whether any pixel of cell i (counted like frames) has ink.
    bool CellHasInk(int cell) const
    {
        const Resgen::SheetGrid& g = record->grid;
        // The bounds -h/2 and h - h/2 cover exactly h rows even when h is odd. For h = 5 that is
        // -2..2. The search stops at the first inked pixel.
        for (int y = -g.frameHeight / 2; y < g.frameHeight - g.frameHeight / 2; ++y)
        {
            for (int x = -g.frameWidth / 2; x < g.frameWidth - g.frameWidth / 2; ++x)
            {
                if (Alpha(cell, x, y) != 0)
                {
                    return true;
                }
            }
        }
        return false;
    }

    // Two frames are equal only if all four bytes of every pixel in their cells match. The first
    // difference ends the scan.
    bool FramesEqual(int a, int b) const
    {
        const Resgen::SheetGrid& g = record->grid;
        for (int y = -g.frameHeight / 2; y < g.frameHeight - g.frameHeight / 2; ++y)
        {
            for (int x = -g.frameWidth / 2; x < g.frameWidth - g.frameWidth / 2; ++x)
            {
                if (std::memcmp(At(a, x, y), At(b, x, y), 4) != 0)
                {
                    return false;
                }
            }
        }
        return true;
    }

    // The lowest y (actor coordinates) of a pixel whose alpha is above the threshold.
    int LowestInk(int frame, int threshold) const
    {
        const Resgen::SheetGrid& g = record->grid;
        // Rows are scanned from the bottom up, so the first row with a hit is the lowest. When no
        // pixel exceeds the threshold, frameHeight is returned, which is larger than any row
        // scanned.
        for (int y = -g.frameHeight / 2; y < g.frameHeight / 2; ++y)
        {
            for (int x = -g.frameWidth / 2; x < g.frameWidth / 2; ++x)
            {
                if (Alpha(frame, x, y) > threshold)
                {
                    return y;
                }
            }
        }
        return g.frameHeight;
    }
};

// Each name is looked up and decoded once per test run; later calls return the cached Sheet.
// std::less<> lets find take the string_view without building a string. std::map nodes do not move
// when more entries are added, so references handed out earlier stay valid. A failed lookup or
// load is cached as well, so its failure is reported only on the first call.
const Sheet& Load(std::string_view name)
{
    static std::map<std::string, Sheet, std::less<>> cache;
    auto found = cache.find(name);
    if (found != cache.end())
    {
        return found->second;
    }
    Sheet sheet;
    // Sheets are looked up as "Animations\\NAME.png", the same form NameOf strips back off.
    sheet.record = Resgen::FindResource("Animations\\" + std::string(name) + ".png");
    EXPECT_NE(sheet.record, nullptr) << name;
    if (sheet.record != nullptr)
    {
        const std::filesystem::path path =
            std::filesystem::path(RESGEN_OUTPUT_FOLDER) / Resgen::GetOutputPath(*sheet.record);
        std::string reason;
        EXPECT_TRUE(PAL::LoadImageFile(path.string(), sheet.image, &reason)) << name << ": " << reason;
    }
    return cache.emplace(std::string(name), std::move(sheet)).first->second;
}

// This inverts Load's naming by dropping everything through the first backslash and the last four
// characters. "Animations\\IMP_DEATH.png" gives "IMP_DEATH". With no backslash, npos + 1 wraps to
// 0 and only the last four characters are removed.
std::string NameOf(const ResourceRecord& record)
{
    std::string name(record.path.substr(record.path.find('\\') + 1));
    return name.substr(0, name.size() - 4);
}

} // namespace

// The enemies' death animations: the game holds their last frame long after the enemy is
// beaten, so that frame is drawn empty.
const std::set<std::string, std::less<>> kDeathSheets = {"IMP_DEATH", "PIG_DEATH", "MINI_PIG_DEATH",
                                                         "WRAITH_DEATH", "MINI_WRAITH_DEATH"};

// The grid can hold more cells than frames. Every used frame must have ink and every spare cell
// must be blank; a death sheet's held last frame must also be blank. Example: 5 frames on a 3 x 2
// grid give inked = 4 for a death sheet, so cells 0-3 need ink and cells 4 and 5 must be empty.
TEST(ResgenSheetTest, EveryUsedFrameHasInkAndSpareCellsStayEmpty)
{
    for (const ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind != ResourceKind::Sheet && record.kind != ResourceKind::MapTile)
        {
            continue;
        }
        const Sheet& sheet = Load(NameOf(record));
        // An ASSERT inside the loop ends the whole test at the first sheet that failed to load.
        ASSERT_FALSE(sheet.image.IsEmpty()) << record.path;
        const int inked = kDeathSheets.contains(NameOf(record)) ? record.grid.frames - 1 : record.grid.frames;
        for (int cell = 0; cell < record.grid.columns * record.grid.rows; ++cell)
        {
            EXPECT_EQ(sheet.CellHasInk(cell), cell < inked) << record.path << " cell " << cell;
        }
    }
}

// Per-frame ink is the sum of alpha over the whole cell. The checks index frames - 3, so each
// death sheet needs at least three frames.
TEST(ResgenSheetTest, ADeathPuffFadesOutBeforeTheHeldLastFrame)
{
    for (const std::string& name : kDeathSheets)
    {
        const Sheet& sheet = Load(name);
        const Resgen::SheetGrid& g = sheet.record->grid;
        std::vector<double> ink; // summed alpha of each frame
        for (int frame = 0; frame < g.frames; ++frame)
        {
            double sum = 0;
            for (int y = -g.frameHeight / 2; y < g.frameHeight - g.frameHeight / 2; ++y)
            {
                for (int x = -g.frameWidth / 2; x < g.frameWidth - g.frameWidth / 2; ++x)
                {
                    sum += sheet.Alpha(frame, x, y);
                }
            }
            ink.push_back(sum);
        }
        // The frame before the held one is a faint wisp of what the body was; each of the last
        // frames shows less than the one before.
        EXPECT_LT(ink[g.frames - 2], ink[0] * 0.25) << name;
        EXPECT_LT(ink[g.frames - 2], ink[g.frames - 3]) << name;
        EXPECT_EQ(ink[g.frames - 1], 0.0) << name;
    }
}

// Every pair is compared, so an n-frame sheet costs n(n-1)/2 full-cell comparisons. Map tiles and
// single-frame sheets are skipped.
TEST(ResgenSheetTest, AnAnimationsFramesDifferPairwise)
{
    for (const ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind != ResourceKind::Sheet || record.grid.frames < 2)
        {
            continue;
        }
        const Sheet& sheet = Load(NameOf(record));
        for (int a = 0; a < record.grid.frames; ++a)
        {
            for (int b = a + 1; b < record.grid.frames; ++b)
            {
                EXPECT_FALSE(sheet.FramesEqual(a, b)) << record.path << " frames " << a << " and " << b;
            }
        }
    }
}

// A threshold of 0 counts any non-transparent pixel, so even a faint antialiased edge below -70
// would fail.
TEST(ResgenSheetTest, StandingAndRunningHeroHasItsFeetAtTheBottomOfItsBodyCircle)
{
    for (const char* name : {"STAND_0", "RUN_1"})
    {
        const Sheet& sheet = Load(name);
        for (int frame = 0; frame < sheet.record->grid.frames; ++frame)
        {
            // The row just above y -70 holds the soles; nothing lies below it.
            EXPECT_EQ(sheet.LowestInk(frame, 0), -70) << name << " frame " << frame;
        }
    }
}

// Each case probes frame 0 at actor coordinates. A true case requires some alpha there; a false
// case requires it to be fully transparent.
TEST(ResgenSheetTest, PicturesSitOnTheirCollisionShapes)
{
    struct Case
    {
        const char* sheet;
        int x, y;
        bool ink;
    };
    const Case cases[] = {
        {"IMP_HOPPING", -12, -2, true},   // body circles
        {"MINI_WRAITH", -2, 2, true},
        {"WRAITH_FLYING", -2, 11, true},
        {"MINI_PIG_CHARGING", 1, -1, true},
        {"PIG_CHARGING", 5, -9, true},
        {"PIG_SLEEPING", 5, -9, true},
        {"POTION", -4, -8, true},         // the flask on the potion's circle
        {"STAND_0", 0, -50, true},        // the hero's body circle
        {"BASIC_STILL", 0, 53, true},     // platform tops just under their surfaces
        {"BASIC_STILL", 0, 62, false},
        {"MINI_FLAT", 0, 39, true},
        {"MINI_FLAT", 0, 44, false},
        {"SMALL_CRUMBLY", 0, 52, true},
        {"SMALL_CRUMBLY", 0, 58, false},
        {"FLAT", 0, 38, true},
        {"FLAT", 0, 43, false},
        {"WALL", -50, 160, true},         // the wall inside its outline
        {"WALL", 51, -160, true},
        {"WALL", -56, 0, false},
        {"WALL", 56, 0, false},
    };
    for (const Case& c : cases)
    {
        const Sheet& sheet = Load(c.sheet);
        EXPECT_EQ(sheet.Alpha(0, c.x, c.y) > 0, c.ink) << c.sheet << " at (" << c.x << ", " << c.y << ")";
    }
}

// Animation numbers from the attack tables map to sheet names here. map::at throws for an unlisted
// number, which gtest reports as a failure of this test.
TEST(ResgenSheetTest, EachBlowIsDrawnWhereItsAttackShapesLie)
{
    const std::map<int, const char*> sheets = {{3, "SLASH_3_11"}, {4, "OVERHEAD_4_14"}, {5, "SMASH_5_13"},
                                               {6, "COMBO_6_15"}};
    for (const Resgen::AttackCircle& c : Resgen::GetAttackCircles())
    {
        const Sheet& sheet = Load(sheets.at(c.animation));
        // The circle's centre pixel in its own frame must have ink.
        EXPECT_GT(sheet.Alpha(c.frame, c.x, c.y), 0) << sheet.record->path << " frame " << c.frame;
    }
    // A lone segment is lit at its middle; a frame's closed outlines, whose light fades out
    // before their edges, hold light inside them.
    std::map<std::pair<int, int>, std::vector<Resgen::AttackSegment>> frames;
    for (const Resgen::AttackSegment& s : Resgen::GetAttackSegments())
        frames[{s.animation, s.frame}].push_back(s);
    for (const auto& [key, segments] : frames)
    {
        const Sheet& sheet = Load(sheets.at(key.first));
        std::vector<Resgen::AttackSegment> loose;
        // Outlines returns the closed outlines built from this frame's segments and puts the
        // segments it leaves over into loose.
        const auto outlines = Resgen::Art::Outlines(segments, loose);
        for (const Resgen::AttackSegment& s : loose)
            EXPECT_GT(sheet.Alpha(s.frame, (s.ax + s.bx) / 2, (s.ay + s.by) / 2), 0)
                << sheet.record->path << " frame " << s.frame;
        if (outlines.empty())
            continue;
        // Lit counts are pooled over all of the frame's outlines, so one lit sample inside any
        // outline is enough.
        int lit = 0;
        for (const auto& outline : outlines)
        {
            // The start values are beyond any coordinate, so the first point sets all four bounds.
            double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
            for (const auto& [x, y] : outline)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
            // Samples fall every 2 units across the outline's bounding box, starting at its
            // lower-left corner.
            for (double y = bottom; y <= top; y += 2)
                for (double x = left; x <= right; x += 2)
                {
                    bool in = false;
                    // Even-odd ray test: each edge that a rightward ray from (x, y) crosses flips
                    // the result. j trails i, so the edge from the last point back to the first is
                    // included. Edges with both ends on the same side of y are skipped, which also
                    // avoids dividing by zero on horizontal edges.
                    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++)
                        if ((outline[i].second > y) != (outline[j].second > y) &&
                            x < (outline[j].first - outline[i].first) * (y - outline[i].second) /
                                        (outline[j].second - outline[i].second) + outline[i].first)
                            in = !in;
                    // The sample is rounded to the nearest whole actor coordinate before the sheet
                    // is read.
                    if (in && sheet.Alpha(key.second, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))) > 0)
                        ++lit;
                }
        }
        EXPECT_GT(lit, 0) << sheet.record->path << " frame " << key.second;
    }
}

// The flurry's and the smash's swooshes, each frame's blows drawn alone: soft at their edges, and
// no light outside the attack shapes beyond two units of edge and smoothing, so a figure whose row sets it near the edge of
// its panel shows no more of a blow than its shapes reach. A lone segment is a streak, a lens 11
// units wide either side of it.
TEST(ResgenSheetTest, EachSwooshStaysInsideItsAttackShapes)
{
    using Point = std::pair<double, double>;
    // The point is projected onto the segment with t clamped to [0, 1], and the distance to that
    // point is measured. Example: a (0, 0), b (10, 0), p (15, 3) gives t = 1.5, clamped to 1,
    // distance hypot(5, 3) ≈ 5.83. The 1e-9 floor turns a zero-length segment into the distance to
    // a.
    const auto distanceToSegment = [](Point p, Point a, Point b) {
        const double dx = b.first - a.first, dy = b.second - a.second;
        const double length2 = std::max(1e-9, dx * dx + dy * dy);
        const double t = std::clamp(((p.first - a.first) * dx + (p.second - a.second) * dy) / length2, 0.0, 1.0);
        return std::hypot(p.first - a.first - t * dx, p.second - a.second - t * dy);
    };
    const auto inside = [](Point p, const std::vector<Point>& outline) {
        bool in = false;
        for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++)
        {
            const Point& a = outline[i];
            const Point& b = outline[j];
            if ((a.second > p.second) != (b.second > p.second) &&
                p.first < (b.first - a.first) * (p.second - a.second) / (b.second - a.second) + a.first)
                in = !in;
        }
        return in;
    };
    // The canvas is centred on the actor origin with y flipped, so the blows are drawn in the same
    // actor coordinates as the attack shapes.
    constexpr int kWidth = 700, kHeight = 400;
    for (const int animation : {4, 5})
    {
        std::map<int, std::vector<Resgen::AttackSegment>> frames;
        for (const Resgen::AttackSegment& s : Resgen::GetAttackSegments())
            if (s.animation == animation)
                frames[s.frame].push_back(s);
        ASSERT_FALSE(frames.empty());
        for (const auto& [frame, segments] : frames)
        {
            SCOPED_TRACE("animation " + std::to_string(animation) + " frame " + std::to_string(frame));
            std::vector<Resgen::AttackSegment> loose;
            const std::vector<std::vector<Point>> outlines = Resgen::Art::Outlines(segments, loose);
            // In cairo's ARGB32 format each pixel is a native-endian 32-bit word with alpha in its
            // top 8 bits, which is how the loops below read it.
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
            cairo_t* cr = cairo_create(surface);
            cairo_translate(cr, kWidth / 2.0, kHeight / 2.0);
            cairo_scale(cr, 1, -1);
            Resgen::Art::Blows(cr, animation, frame);
            cairo_destroy(cr);
            // The surface is flushed so that the drawing is complete before its raw data is read.
            cairo_surface_flush(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            int outside = 0, inked = 0;
            double farthest = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    std::uint32_t pixel;
                    std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
                    // Alpha below 12 is ignored as negligible haze.
                    if ((pixel >> 24) < 12)
                        continue;
                    ++inked;
                    // The pixel centre is converted to actor coordinates. Pixel (0, 0) becomes
                    // (-349.5, 199.5).
                    const Point p{x + 0.5 - kWidth / 2.0, kHeight / 2.0 - (y + 0.5)};
                    double nearest = 1e9;
                    bool within = false;
                    for (const std::vector<Point>& outline : outlines)
                    {
                        // A pixel is inside if any outline contains it. nearest tracks its
                        // distance to the nearest edge of any outline.
                        within = within || inside(p, outline);
                        for (std::size_t i = 0; i < outline.size(); ++i)
                            nearest = std::min(nearest, distanceToSegment(p, outline[i], outline[(i + 1) % outline.size()]));
                    }
                    for (const Resgen::AttackSegment& s : loose)
                        nearest = std::min(nearest, distanceToSegment(p, {s.ax, s.ay}, {s.bx, s.by}) - 11.0);
                    // The 2.5-unit allowance covers the edge and smoothing that the test
                    // tolerates.
                    if (!within && nearest > 2.5)
                    {
                        ++outside;
                        farthest = std::max(farthest, nearest);
                    }
                }
            // Soft edges: where a swoosh's light ends, it has faded to a glimmer (a lone segment's
            // streak keeps its blunt bright ends).
            int hard = 0;
            // Positions off the canvas read as transparent, so strong light on the canvas border
            // counts as a hard edge.
            const auto alphaAt = [&](int x, int y) {
                if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
                    return 0u;
                std::uint32_t pixel;
                std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, 4);
                return static_cast<unsigned>(pixel >> 24);
            };
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (loose.empty() && alphaAt(x, y) >= 96 && (alphaAt(x - 1, y) < 12 || alphaAt(x + 1, y) < 12 ||
                                                alphaAt(x, y - 1) < 12 || alphaAt(x, y + 1) < 12))
                        ++hard;
            // The surface is destroyed only after both scans, because data points into its memory.
            cairo_surface_destroy(surface);
            EXPECT_GT(inked, 0);
            EXPECT_EQ(outside, 0) << "light up to " << farthest << " units outside the shapes";
            EXPECT_EQ(hard, 0) << "pixels of strong light at the edge of the light";
        }
    }
}

TEST(ResgenSheetTest, HudFrontIsOpaqueButForTheWindowsOfTheBarsAndSquares)
{
    // The HUD probes use actor coordinates of frame 0, centred on the HUD's cell.
    const Sheet& front = Load("STATE_BAR_FRONT");
    // Relative to the frame at (-239, 249): the full health bar centred at (54, 4), the power
    // bar at (-27, -29), the squares at x 38, 56, 74, y -13. Emptying bars slide 84 px left,
    // under the opaque part.
    struct Case
    {
        int x, y;
        bool open;
    };
    const Case cases[] = {
        {54, 4, true}, {5, 4, true}, {103, 4, true}, {-27, -29, true}, {-76, -29, true},
        {38, -13, true}, {56, -13, true}, {74, -13, true},
        {54 - 84, 4, false}, {-27 - 84, -29, false}, {47, -13, false}, {0, 30, false}, {-150, 0, false},
    };
    for (const Case& c : cases)
    {
        // Windows must be fully transparent and everything else fully opaque; partial alpha fails
        // either way.
        EXPECT_EQ(front.Alpha(0, c.x, c.y), c.open ? 0 : 255) << "(" << c.x << ", " << c.y << ")";
    }
}

// The game tints these pictures, so they must be drawn light.
TEST(ResgenSheetTest, PicturesTheGameTintsAreDrawnLight)
{
    for (const char* name : {"CURSOR", "white_bg", "TELEPORT", "TP_END", "VOL_BAR_FRAME", "TICK_FRAME", "FLAMES"})
    {
        const Sheet& sheet = Load(name);
        double sum = 0, weight = 0;
        // The image is stepped four bytes at a time as RGBA. Each pixel's mean colour is weighted
        // by its alpha, so transparent areas do not count. Example: (200, 220, 240) at alpha 255
        // adds 255 * 220.
        for (std::size_t i = 0; i < sheet.image.pixels.size(); i += 4)
        {
            const double a = sheet.image.pixels[i + 3];
            sum += a * (sheet.image.pixels[i] + sheet.image.pixels[i + 1] + sheet.image.pixels[i + 2]) / 3.0;
            weight += a;
        }
        ASSERT_GT(weight, 0) << name;
        // A weighted mean above 190 of 255 means the pictures are light.
        EXPECT_GT(sum / weight, 190) << name;
    }
}

TEST(ResgenSheetTest, MontageIsOnePictureOfEverySheet)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("resgen_montage_" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(Resgen::WriteMontage(path.string(), error)) << error;
    PAL::Bitmap montage;
    ASSERT_TRUE(PAL::LoadImageFile(path.string(), montage));
    // The montage is only checked for a size above 1000 pixels in each dimension.
    EXPECT_GT(montage.width, 1000);
    EXPECT_GT(montage.height, 1000);
    std::filesystem::remove(path);
}
