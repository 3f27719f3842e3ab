/*
 * Checks the resource manifest through its three lookups, GetManifest, FindResource and IsListed,
 * without reading any generated file. IsListed is held to the path forms the game uses. Records
 * are counted kind by kind and checked for unique paths. Sample sheets are compared field by field
 * with their expected grids, every sheet grid is checked for size, and the GUI records are matched
 * against the file list SkinGen draws. Each test walks the manifest on its own, so they run in any
 * order.
 */
#include "tools/resgen/Resgen_Manifest.h"
#include "tools/skingen/SkinGen_Skins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using Resgen::ResourceKind;

// Three forms all name the same record: a bare path with backslashes, the same with a leading
// \Resources\, and a forward-slash form. A change of letter case, one missing space, an unlisted
// sound, a padded level number such as level012, a folder alone and the empty string all fail, so
// matching is exact apart from the prefix and separators.
TEST(ResgenManifestTest, LookupTakesTheGamesPathFormsAndKeepsCase)
{
    struct Case
    {
        const char* path;
        bool listed;
    };
    const Case cases[] = {
        {"Animations\\HP.png", true},
        {"\\Resources\\Animations\\HP.png", true},
        {"Resources/Animations/HP.png", true},
        {"Animations\\hp.png", false},
        {"Animations\\Tutorial.png", true},
        {"Animations\\TUTORIAL.png", false},
        {"JukeBoxes\\Victory\\95 - Crowd Reaction Sweetener, Excited- Swell.wav", true},
        {"JukeBoxes\\Victory\\95 - Crowd Reaction Sweetener, Excited-Swell.wav", false},
        {"\\Resources\\Layers Collisions\\level3_layer3.txt", true},
        {"\\Resources\\Layers Collisions\\level4_layer3.txt", false},
        {"\\Resources\\Layers Collisions\\level012_layer1.txt", false},
        {"Sounds\\MiniPig_dies2.wav", true},
        {"Sounds\\Fire3.wav", false},
        {"Sounds\\cursor0.wav", true},
        {"GameIcon\\GameIcon.ico", true},
        {"Animations\\", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Resgen::IsListed(c.path), c.listed) << c.path;
    }
}

TEST(ResgenManifestTest, PathsAreUniqueAndEachKindHasItsFiles)
{
    std::set<std::string> paths;
    // operator[] inserts a zero count the first time a kind is seen, so the increment starts each
    // kind at one, and a kind with no records reads as zero below.
    std::map<ResourceKind, int> perKind;
    for (const Resgen::ResourceRecord& record : Resgen::GetManifest())
    {
        // insert's second member is false for a path already in the set, so each duplicate fails
        // here with its name.
        EXPECT_TRUE(paths.insert(std::string(record.path)).second) << record.path;
        EXPECT_FALSE(record.usedBy.empty()) << record.path;
        ++perKind[record.kind];
    }
    EXPECT_EQ(perKind[ResourceKind::LayerCollision], 58); // 19 levels x 3 layers, and the menu's fourth
    EXPECT_EQ(perKind[ResourceKind::MapTile], 26);
    EXPECT_EQ(perKind[ResourceKind::Sheet], 82);
    EXPECT_EQ(perKind[ResourceKind::Sound], 66); // 16 events x 4 copies, and two cursor sounds
    EXPECT_EQ(perKind[ResourceKind::Music], 7);
}

TEST(ResgenManifestTest, SheetsCarryTheirGridsAndActorRectangles)
{
    struct Case
    {
        const char* path;
        int columns, rows, frames, width, height, actor;
    };
    // WRAITH_DEATH's 3 by 2 grid has six cells for five frames, leaving one empty cell in its last
    // row, while COMBO_6_15's 3 by 7 grid fills all 21 cells.
    const Case cases[] = {
        {"Animations\\HP.png", 3, 2, 6, 94, 14, 7},
        {"Animations\\STAND_0.png", 1, 1, 1, 300, 300, 18},
        {"Animations\\RUN_1.png", 3, 2, 6, 220, 300, 18},
        {"Animations\\COMBO_6_15.png", 3, 7, 21, 640, 300, 18},
        {"Animations\\SMASH_5_13.png", 3, 3, 9, 560, 300, 18},
        {"Animations\\WRAITH_DEATH.png", 3, 2, 5, 124, 124, 51},
        {"Animations\\RED_CLOUD1.png", 1, 1, 1, 953, 572, 67},
        {"Animations\\VOL_PLUS.png", 1, 1, 1, 25, 32, 96},
        {"Animations\\FLAMES.png", 4, 3, 10, 200, 288, 53},
        {"Animations\\TP_END.png", 3, 2, 5, 180, 260, 87},
        {"Animations\\c4.png", 1, 1, 1, 800, 600, 83},
        {"Animations\\tt5.png", 1, 1, 1, 800, 600, 10},
    };
    for (const Case& c : cases)
    {
        const Resgen::ResourceRecord* record = Resgen::FindResource(c.path);
        // ASSERT ends the test at the first path FindResource does not know, before the null
        // record is read.
        ASSERT_NE(record, nullptr) << c.path;
        EXPECT_EQ(record->grid.columns, c.columns) << c.path;
        EXPECT_EQ(record->grid.rows, c.rows) << c.path;
        EXPECT_EQ(record->grid.frames, c.frames) << c.path;
        EXPECT_EQ(record->grid.frameWidth, c.width) << c.path;
        EXPECT_EQ(record->grid.frameHeight, c.height) << c.path;
        EXPECT_EQ(record->grid.actor, c.actor) << c.path;
    }
}

TEST(ResgenManifestTest, EveryGridHoldsItsFramesWithoutAnEmptyRow)
{
    for (const Resgen::ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind != ResourceKind::Sheet && record.kind != ResourceKind::MapTile)
        {
            continue;
        }
        const Resgen::SheetGrid& grid = record.grid;
        EXPECT_GT(grid.frameWidth, 0) << record.path;
        EXPECT_GT(grid.frameHeight, 0) << record.path;
        // Together these two checks bound the frame count to the last row. FLAMES, with 4 columns
        // and 3 rows, may hold 9 to 12 frames, so its 10 pass, while 8 would leave a row empty. A
        // 1 by 1 grid needs exactly one frame.
        EXPECT_LE(grid.frames, grid.columns * grid.rows) << record.path;
        EXPECT_GT(grid.frames, grid.columns * (grid.rows - 1)) << record.path;
        EXPECT_TRUE(record.path.starts_with("Animations\\") && record.path.ends_with(".png")) << record.path;
    }
}

TEST(ResgenManifestTest, TheGuiFilesAreListedUnderTheirGamePaths)
{
    std::set<std::string> listed;
    for (const Resgen::ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind == ResourceKind::Gui)
        {
            std::string path(record.path);
            // Backslashes become forward slashes so that this set can equal SkinGen's list entry
            // for entry.
            std::replace(path.begin(), path.end(), '\\', '/');
            listed.insert(path);
        }
    }
    const std::vector<std::string>& drawn = SkinGen::GetGuiFiles();
    EXPECT_EQ(listed, std::set<std::string>(drawn.begin(), drawn.end()));
    // Ten skins, each a picture and a piece file; the overlays inside the skins folder; the form
    // picture in its own folder under Forms.
    EXPECT_EQ(listed.size(), 28u);
    // Skins, overlays, cursors and forms must be found in both the \Resources\-prefixed and the
    // bare form.
    for (const char* path : {"\\Resources\\Skins\\DefaultTextBoxSkin1\\DefaultTextBoxSkin1.gui",
                             "Skins\\DefaultLabelSkin00\\DefaultLabelSkin00.png", "Skins\\Overlays\\ComboDown.png",
                             "Cursors\\Arrow.png", "Forms\\HighScoreForm\\HighScoreForm.png"})
        EXPECT_TRUE(Resgen::IsListed(path)) << path;
    // The overlay is listed only under Skins\Overlays, so its path without the Skins folder must
    // not match.
    EXPECT_FALSE(Resgen::IsListed("Overlays\\ComboDown.png"));
}
