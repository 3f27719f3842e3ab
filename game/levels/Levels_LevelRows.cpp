/*
 * Holds every level's setup and music as compile-time rows: Screen fills the fields that menu and
 * loading screens share, Playing those of the four playing levels, and StartMenu and StartScreen
 * adjust a Screen row afterwards. kLevels is ordered by level number, so entry i is level i, whose
 * name also ends in i. The juke-box rows are keyed by their level field instead, and
 * FindJukeBoxRow finds a level's row by scanning them.
 */
#include "game/levels/Levels_LevelRows.h"

namespace Levels
{
namespace
{
// The camera layer's z in every Screen row and in three of the four playing levels; level 12 sets
// its own.
constexpr float kCameraZ = 724.264f;

// Origin first, then width and height; Grid(-400, -300, 800, 600) equals kStandardGrid.
constexpr GridRow Grid(float x, float y, std::int32_t width, std::int32_t height)
{
    return GridRow{Math::Vector2D(x, y), width, height};
}

// row.music is an int32 so that it can also hold kNoMusic (-1); this turns a Music into that form.
constexpr std::int32_t M(Music music)
{
    return static_cast<std::int32_t>(music);
}

// A default LayerRow: empty name, z 0 and the standard grid.
constexpr LayerRow kHud{};

// A screen level: camera0 at the origin with 45 degrees, HUD, standard grids unless given.
constexpr LevelRow Screen(std::string_view name, std::string_view levelClass, std::int32_t music,
                          std::string_view layer1, float layer1Z, std::string_view layer2,
                          GridRow layer1Grid = kStandardGrid)
{
    LevelRow row{};
    row.name = name;
    row.levelClass = levelClass;
    row.music = music;
    row.cameraClass = "Marrowbeck::Camera";
    row.fieldOfView = 45.0f;
    row.cameraName = "camera0";
    // layerCount keeps its default of 3, so the empty fourth slot counts only where a caller
    // raises the count, as StartMenu does.
    row.layers = {kHud, LayerRow{layer1, layer1Z, layer1Grid}, LayerRow{layer2, kCameraZ, kStandardGrid}, LayerRow{}};
    return row;
}

// A playing level: its own camera class at 50 degrees, the hero's k in layer 1 (0: no mount).
constexpr LevelRow Playing(std::string_view name, std::int32_t music, std::string_view cameraClass,
                           std::string_view cameraName, Math::Vector2D cameraPosition, std::uint32_t heroK,
                           GridRow hudGrid, LayerRow map, LayerRow camera)
{
    LevelRow row{};
    row.name = name;
    row.levelClass = "PlayingLevelClass";
    row.music = music;
    row.cameraClass = cameraClass;
    row.fieldOfView = 50.0f;
    row.cameraName = cameraName;
    row.cameraPosition = cameraPosition;
    row.heroK = heroK;
    // The HUD layer keeps an empty name but takes this level's own grid, unlike Screen's kHud.
    row.layers = {LayerRow{{}, 0.0f, hudGrid}, map, camera, LayerRow{}};
    return row;
}

constexpr LevelRow StartMenu()
{
    LevelRow row = Screen("Start_Menu_Level_3", "Marrowbeck::Level", M(Music::Menu), "Menu_Layer", 0.0f,
                          "Camera_Layer");
    // Raised from 3 so that the cloud layer set in slot 3 just below is counted.
    row.layerCount = 4;
    row.layers[3] = LayerRow{"Cloud_Layer", 100.0f, Grid(-512, -389, 1115, 729)};
    return row;
}

constexpr LevelRow StartScreen()
{
    LevelRow row = Screen("Start_Screen_Level_15", "StartScreenLevelClass", kNoMusic, "layer1", 0.0f, "layer2",
                          Grid(-400, -350, 800, 700));
    // The only row that clears the back buffer.
    row.clearBackBuffer = true;
    return row;
}

// Order is meaning here: index i must be the level named with i, such as StartMenu at 3 and
// StartScreen at 15; more than kLevelCount entries will not compile.
constexpr LevelRow kLevels[kLevelCount] = {
    Playing("Tutorial_Level_0", M(Music::Tutorial), "TutorialCameraClass", "tutorial_camera",
            Math::Vector2D(464, 373), 29, Grid(-413, -300, 813, 600),
            LayerRow{"Map_Layer", 0.0f, Grid(-400, -300, 3746, 1500)},
            LayerRow{"Camera_Layer", kCameraZ, Grid(-400, -300, 880, 689)}),
    Playing("Campaign_PartI_Level_1", M(Music::Campaign), "CampaignPartI_CameraClass", "campaign_I_camera",
            Math::Vector2D(266, 352), 0, Grid(-576, -300, 985, 1283),
            LayerRow{"Map_Layer", 0.0f, Grid(-400, -300, 3600, 2100)},
            LayerRow{"Camera_Layer", kCameraZ, Grid(-400, -300, 800, 668)}),
    Playing("Survival_Level_2", M(Music::Survival), "SurvivalCameraClass", "survival_camera",
            Math::Vector2D(981, 169), 44, kStandardGrid, LayerRow{"Map_Layer", 0.0f, Grid(-400, -832, 2087, 1432)},
            LayerRow{"Camera_Layer", kCameraZ, Grid(-400, -300, 1397, 600)}),
    StartMenu(),
    Screen("Game_Mode_Level_4", "BackToMenuClass", M(Music::Menu), "Menu_Layer", 0.0f, "Camera_Layer"),
    Screen("Controls_Level_5", "BackToMenuClass", M(Music::Menu), "Menu_Layer", 0.0f, "Camera_Layer",
           Grid(-400, -342, 800, 701)),
    Screen("Highscore_Level_6", "HighScoresMenuClass", M(Music::Menu), "Menu_Layer", 0.0f, "Camera_Layer"),
    Screen("Credits_Level_7", "BackToMenuClass", M(Music::Menu), "Menu_Layer", 0.0f, "Camera_Layer"),
    Screen("Game_Over_Level_8", "BackToMenuClass", M(Music::GameOver), "layer1", 0.0f, "layer2"),
    Screen("Victory_Level_9", "BackToMenuClass", M(Music::Victory), "layer1", 0.0f, "layer2"),
    Screen("Load_CampaignI_Level10", "LoadClass", kNoMusic, "layer1", 0.0f, "layer2"),
    Screen("Stage_Clear_Level_11", "NextLevelClass", M(Music::StageCleared), "Menu_Layer", 5.0f, "layer2"),
    // Its map layer stands at 0.1 and its camera layer at 724.364.
    Playing("Campaign_PartII_Level_12", M(Music::Campaign), "CampaignPartII_CameraClass", "campaign_II_camera",
            Math::Vector2D(2432, 1723), 73, Grid(-690, -353, 1092, 1924),
            LayerRow{"Map_Layer", 0.1f, Grid(-400, -300, 3669, 2700)},
            LayerRow{"Camera_Layer", 724.364f, Grid(-400, -300, 2848, 2039)}),
    Screen("Enter_Name_Level_13", "Marrowbeck::Level", kNoMusic, "layer1", 0.0f, "layer2"),
    Screen("Option_Menu_Level_14", "OptionLevelClass", M(Music::Menu), "Menu_Layer", 0.0f, "Camera_Layer",
           Grid(-400, -385, 800, 685)),
    StartScreen(),
    Screen("Load_CampaignII_Level_16", "LoadClass", kNoMusic, "layer1", 0.0f, "layer2"),
    Screen("Load_Survival_Level_17", "LoadClass", kNoMusic, "layer1", 0.0f, "layer2"),
    Screen("Load_Tutorial_Level_18", "LoadClass", kNoMusic, "layer1", 0.0f, "layer2"),
};

// Shared by the five menu rows and level 14's; like every path here it is appended to the program
// folder.
constexpr std::string_view kMenuMusic = "\\Resources\\JukeBoxes\\Menu\\GeneralMenuMusic.wav";
constexpr std::string_view kCampaignMusic =
    "\\Resources\\JukeBoxes\\CampaignSoundtrack\\05 - Rock And A Hard Place.wav";

// Levels 10, 13 and 15 to 18 have no row, so an index here does not match a level number: the row
// at index 10 is level 12's.
constexpr JukeBoxRow kJukeBoxes[] = {
    {0, Music::Tutorial, "\\Resources\\JukeBoxes\\TutorialSoundtrack\\21 - Android Aneurysm.wav", 0.0f, true, 0.8f},
    {1, Music::Campaign, kCampaignMusic, 1.0f, true, 0.8f},
    {2, Music::Survival, "\\Resources\\JukeBoxes\\SurvivalSoundtrack\\SurvivalSoundtrack.wav", 0.0f, true, 1.0f},
    {3, Music::Menu, kMenuMusic, 1.0f, true, 1.0f},
    {4, Music::Menu, kMenuMusic, 1.0f, true, 1.0f},
    {5, Music::Menu, kMenuMusic, 1.0f, true, 1.0f},
    {6, Music::Menu, kMenuMusic, 1.0f, true, 1.0f},
    {7, Music::Menu, kMenuMusic, 1.0f, true, 1.0f},
    {8, Music::GameOver, "\\Resources\\JukeBoxes\\GameOver\\GameOver.wav", 0.0f, false, 1.0f},
    {9, Music::Victory, "\\Resources\\JukeBoxes\\Victory\\95 - Crowd Reaction Sweetener, Excited- Swell.wav", 1.0f,
     false, 1.0f},
    {11, Music::StageCleared,
     "\\Resources\\JukeBoxes\\StageCleared\\96 - Stadium Crowd, Congratulatory Applause.wav", 1.0f, false, 1.0f},
    {12, Music::Campaign, kCampaignMusic, 1.0f, true, 0.8f},
    {14, Music::Menu, kMenuMusic, 1.0f, true, 1.0f},
};
} // namespace

// The span covers all kLevelCount rows, in level order.
std::span<const LevelRow> GetLevelRows()
{
    return kLevels;
}

std::span<const JukeBoxRow> GetJukeBoxRows()
{
    return kJukeBoxes;
}

// Returns the first row whose level matches: level 12 gives the campaign row, level 10 gives null.
const JukeBoxRow* FindJukeBoxRow(std::uint32_t level)
{
    for (const JukeBoxRow& row : kJukeBoxes)
        if (row.level == level)
            return &row;
    return nullptr;
}

} // namespace Levels
