/*
 * Builds the game's levels from a table of level rows. The constructor registers makers for the
 * game's level, camera, sprite and text classes by name. CreateLevel recreates the collision
 * actors in the shared build context, then BuildLevel assembles one level. BuildLevel first
 * gathers and prepares every sprite sheet of the level's layers through the recipe steps. It then
 * creates the level object, an optional juke-box, the layers, the camera and the viewport, runs
 * each layer's builder, closes the prepared sheets and finally mounts the camera on the hero.
 * Created objects are kept in fixed slot arrays indexed by level or music, which Reset nulls and
 * the slot getters read with range checks.
 */
#include "game/levels/MyLevelFactory.h"

#include "core/Core_ClassRegistry.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "game/Enemies.h"
#include "game/GameCameras.h"
#include "game/HeroClass.h"
#include "game/HudTexts.h"
#include "game/LevelClasses.h"
#include "game/MenuCursors.h"
#include "game/Platforms.h"
#include "game/PotionClass.h"
#include "game/SurvivalEnemies.h"
#include "game/levels/Levels_ClassMakers.h"
#include "game/levels/Levels_CollisionActors.h"
#include "game/levels/Levels_Recipes.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_HUD.h"
#include "math/Math_Random.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace
{
// Default clock: the value of std::time, widened to 64 bits.
std::int64_t CalendarSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// The clock CreateJukeBox reads for its random seed. SetCalendarClock replaces a null clock with
// CalendarSeconds, so this never holds null.
MyLevelFactory::CalendarClock s_calendarClock = &CalendarSeconds;

// Every viewport's clear colour: 64/255 grey.
constexpr float kViewportGrey = 64.0f / 255.0f;
// Every level's viewport starts at the origin and spans 800 by 600.
constexpr std::int32_t kViewportWidth = 800;
constexpr std::int32_t kViewportHeight = 600;

// Asks the level registry for the named class. When no maker is found, it reports the name and
// builds a plain Marrowbeck::Level, so the caller always receives a level to configure.
Marrowbeck::Level* MakeLevel(std::string_view className)
{
    if (Marrowbeck::Level* level = Levels::MakeLevelByName(className))
        return level;
    Levels::ReportLevelError("no level class \"" + std::string(className) + "\"; a plain level stands in");
    return new Marrowbeck::Level();
}

// Same fallback for cameras: a found maker receives the field of view, and otherwise a plain
// Marrowbeck::Camera is built with it.
Marrowbeck::Camera* MakeCamera(std::string_view className, float fieldOfView)
{
    if (Levels::CameraMaker maker = Levels::FindCameraMaker(className))
        return maker(fieldOfView);
    Levels::ReportLevelError("no camera class \"" + std::string(className) + "\"; a plain camera stands in");
    return new Marrowbeck::Camera(fieldOfView);
}
} // namespace

// A null steps argument is replaced by Levels::EngineSteps, so the builders can always dereference
// steps. The registrations map the class names used in the rows to makers. A level or camera class
// name missing from this list falls back to the plain object made by MakeLevel or MakeCamera.
MyLevelFactory::MyLevelFactory(std::span<const Levels::LayerTable> tables_,
                               std::unique_ptr<Levels::RecipeSteps> steps_)
    : tables(tables_), steps(steps_ ? std::move(steps_) : std::make_unique<Levels::EngineSteps>())
{
    Levels::RegisterCameraMaker("TutorialCameraClass", Levels::CameraMakerOf<TutorialCameraClass>());
    Levels::RegisterCameraMaker("CampaignPartI_CameraClass", Levels::CameraMakerOf<CampaignPartI_CameraClass>());
    Levels::RegisterCameraMaker("SurvivalCameraClass", Levels::CameraMakerOf<SurvivalCameraClass>());
    Levels::RegisterCameraMaker("CampaignPartII_CameraClass", Levels::CameraMakerOf<CampaignPartII_CameraClass>());
    Levels::RegisterLevelMaker("PlayingLevelClass", Levels::LevelMakerOf<PlayingLevelClass>());
    Levels::RegisterLevelMaker("BackToMenuClass", Levels::LevelMakerOf<BackToMenuClass>());
    Levels::RegisterLevelMaker("HighScoresMenuClass", Levels::LevelMakerOf<HighScoresMenuClass>());
    Levels::RegisterLevelMaker("LoadClass", Levels::LevelMakerOf<LoadClass>());
    Levels::RegisterLevelMaker("NextLevelClass", Levels::LevelMakerOf<NextLevelClass>());
    Levels::RegisterLevelMaker("OptionLevelClass", Levels::LevelMakerOf<OptionLevelClass>());
    Levels::RegisterLevelMaker("StartScreenLevelClass", Levels::LevelMakerOf<StartScreenLevelClass>());
    Levels::RegisterSpriteMaker("MenuCursorClass", Levels::SpriteMakerOf<MenuCursorClass>());
    Levels::RegisterSpriteMaker("GameModeClass", Levels::SpriteMakerOf<GameModeClass>());
    Levels::RegisterSpriteMaker("ControlsCursorClass", Levels::SpriteMakerOf<ControlsCursorClass>());
    Levels::RegisterSpriteMaker("OptionCursorClass", Levels::SpriteMakerOf<OptionCursorClass>());
    Levels::RegisterSpriteMaker("HighscoreAndCreditsCursorClass",
                                Levels::SpriteMakerOf<HighscoreAndCreditsCursorClass>());
    Levels::RegisterSpriteMaker("StageClearCursorClass", Levels::SpriteMakerOf<StageClearCursorClass>());
    // The playing levels' classes.
    Levels::RegisterTextMaker("FPSClass", Levels::TextMakerOf<FPSClass>());
    Levels::RegisterTextMaker("ScoreClass", Levels::TextMakerOf<ScoreClass>());
    Levels::RegisterTextMaker("ImmuneClass", Levels::TextMakerOf<ImmuneClass>());
    Levels::RegisterTextMaker("HealthClass", Levels::TextMakerOf<HealthClass>());
    Levels::RegisterTextMaker("ComboClass", Levels::TextMakerOf<ComboClass>());
    Levels::RegisterTextMaker("HitClass", Levels::TextMakerOf<HitClass>());
    Levels::RegisterSpriteMaker("HeroClass", Levels::SpriteMakerOf<HeroClass>());
    Levels::RegisterSpriteMaker("TutorialFloat1Class", Levels::SpriteMakerOf<TutorialFloat1Class>());
    Levels::RegisterSpriteMaker("Float1Class", Levels::SpriteMakerOf<Float1Class>());
    Levels::RegisterSpriteMaker("Float2Class", Levels::SpriteMakerOf<Float2Class>());
    Levels::RegisterSpriteMaker("WallClass", Levels::SpriteMakerOf<WallClass>());
    Levels::RegisterSpriteMaker("PotionClass", Levels::SpriteMakerOf<PotionClass>());
    Levels::RegisterSpriteMaker("ImpClass", Levels::SpriteMakerOf<ImpClass>());
    Levels::RegisterSpriteMaker("WraithClass", Levels::SpriteMakerOf<WraithClass>());
    Levels::RegisterSpriteMaker("MiniPigClass", Levels::SpriteMakerOf<MiniPigClass>());
    Levels::RegisterSpriteMaker("PigClass", Levels::SpriteMakerOf<PigClass>());
    Levels::RegisterSpriteMaker("SleepingPigClass", Levels::SpriteMakerOf<SleepingPigClass>());
    // The survival level's enemies and spawner.
    Levels::RegisterSpriteMaker("Level2ImpClass", Levels::SpriteMakerOf<Level2ImpClass>());
    Levels::RegisterSpriteMaker("Level2PigClass", Levels::SpriteMakerOf<Level2PigClass>());
    Levels::RegisterSpriteMaker("Level2MiniPigClass", Levels::SpriteMakerOf<Level2MiniPigClass>());
    Levels::RegisterSpriteMaker("Level2WraithClass", Levels::SpriteMakerOf<Level2WraithClass>());
    Levels::RegisterSpriteMaker("SpawnerClass", Levels::SpriteMakerOf<SpawnerClass>());
}

// Levels::kLevelCount also sizes the camera and level slot arrays, so every index below this count
// has a slot.
std::uint32_t MyLevelFactory::GetLevelsCount() const
{
    return Levels::kLevelCount;
}

Marrowbeck::LevelHandle MyLevelFactory::CreateLevel(std::uint32_t index)
{
    // Without a running Game instance, this returns an empty handle before any collision actor is
    // touched.
    Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    if (!game)
    {
        Levels::ReportLevelError("no level is built without a running game");
        return Marrowbeck::LevelHandle();
    }
    // The actors come first, whatever the index.
    Levels::CreateAllCollisionActors(context, *game);
    // The handle wraps whatever BuildLevel returns, which is null for an index past the last row.
    return Marrowbeck::LevelHandle(BuildLevel(index));
}

Marrowbeck::Level* MyLevelFactory::BuildLevel(std::uint32_t index)
{
    const std::span<const Levels::LevelRow> rows = Levels::GetLevelRows();
    // An out-of-range index returns before any sheet, slot or layer is touched.
    if (index >= rows.size())
        return nullptr;
    const Levels::LevelRow& row = rows[index];

    // The sheets are read ahead while the level takes shape; the sprites take them as they are made.
    std::vector<Core::String> sheets;
    // Collects each distinct sheet path over all of the level's layers, in first-seen order. For
    // example, layers listing a,b and b,c give a,b,c, so each sheet is prepared once.
    for (std::uint32_t m = 0; m < row.layerCount; ++m)
        for (Core::String& path : Levels::SheetPaths(FindTable(index, m), steps->GetProgramDirectory()))
            if (std::find(sheets.begin(), sheets.end(), path) == sheets.end())
                sheets.push_back(std::move(path));
    // PrepareSheets must bracket the layer builds together with EndPreparedSheets, which runs
    // after the last BuildLayer.
    steps->PrepareSheets(sheets);

    Marrowbeck::Level* level = MakeLevel(row.levelClass);
    levels[index] = level;
    level->SetNameValue(Core::String(row.name));
    level->SetClearBackBufferValue(row.clearBackBuffer);
    // A level that clears its back buffer clears it to opaque black.
    if (row.clearBackBuffer)
        level->SetClearColorValue(Color(0.0f, 0.0f, 0.0f, 1.0f));

    // CreateJukeBox stores into the slot of its own juke-box row's music. The level then attaches
    // whatever the slot for the level row's music holds.
    if (row.music != Levels::kNoMusic)
    {
        CreateJukeBox(index);
        level->AttachJukeBox(jukeBoxes[static_cast<std::size_t>(row.music)]);
    }

    for (std::uint32_t m = 0; m < row.layerCount; ++m)
    {
        const Levels::LayerRow& layerRow = row.layers[m];
        // Layers go into context.layers by index, so the layer builders and GetLayerSlot can find
        // them. Layer 0 takes the level's name plus "_HUD": a level named "Tutorial" gets
        // "Tutorial_HUD". Each layer gets a collision grid from its row's origin and size, using
        // the shared cell size.
        auto* layer = new Marrowbeck::Layer(layerRow.z);
        context.layers[m] = layer;
        layer->SetNameValue(m == 0 ? Core::String(std::string(row.name) + "_HUD") : Core::String(layerRow.name));
        layer->SetCollisionGrid(layerRow.grid.origin, layerRow.grid.width, layerRow.grid.height,
                                Levels::kGridCellSize);
    }

    Marrowbeck::Camera* camera = MakeCamera(row.cameraClass, row.fieldOfView);
    cameras[index] = camera;
    camera->SetNameValue(Core::String(row.cameraName));
    camera->SetPositionPoint(row.cameraPosition);
    // The camera is placed in layer 2, so this row must have at least three layers.
    context.layers[2]->Add(camera, false, nullptr);

    // One viewport slot serves all levels. Each build replaces it with a new viewport bound to
    // this level's camera.
    viewport = new Marrowbeck::Viewport(0, 0, kViewportWidth, kViewportHeight);
    viewport->SetClearColorValue(Color(kViewportGrey, kViewportGrey, kViewportGrey, 1.0f));
    viewport->SetCameraValue(camera);

    // The layers are appended in index order and then the viewport, all before any layer content
    // is built.
    for (std::uint32_t m = 0; m < row.layerCount; ++m)
        level->AppendLayer(context.layers[m]);
    level->AppendViewport(viewport);

    for (std::uint32_t m = 0; m < row.layerCount; ++m)
        BuildLayer(index, m);
    steps->EndPreparedSheets();

    // The hero comes from the layer-1 builder; while a level's content is not compiled in its
    // slot stays empty and the camera stays where it was put.
    if (row.heroK != 0)
        if (Marrowbeck::GameObject* hero = context.objects.Get(index, 1, row.heroK))
            hero->MountObject(camera);

    // Runs after the layers and the camera mount, so level-specific additions see the finished
    // level.
    OnLevelCreated(index);
    return levels[index];
}

void MyLevelFactory::CreateJukeBox(std::uint32_t index)
{
    const Levels::JukeBoxRow* row = Levels::FindJukeBoxRow(index);
    // A level index without a juke-box row gets no juke-box, and no slot changes.
    if (!row)
        return;
    Core::StringList tracks;
    // The juke-box gets a single track: the program directory joined with the row's relative path.
    tracks.push_back(Core::String::Concatenate(Marrowbeck::Game::GetProgramDirectory(), Core::String(row->path)));
    auto* jukeBox = new Marrowbeck::JukeBox(tracks);
    jukeBoxes[static_cast<std::size_t>(row->music)] = jukeBox;
    jukeBox->SetFadeTimeValue(row->fadeTime);
    // Seeds the engine's random generator from the clock each time a juke-box is made. A fixed
    // clock set through SetCalendarClock gives the same seed on every call.
    Marrowbeck::RandomSeed(static_cast<unsigned int>(s_calendarClock()));
    jukeBox->SetShuffleValue(false);
    jukeBox->SetRepeatValue(row->repeat);
    jukeBox->PlayTrack(-1);
    // After the track started: a juke-box without a current track ignores a music volume.
    jukeBox->SetMusicVolumeValue(row->volume, 0.0f);
}

Levels::LayerTable MyLevelFactory::FindTable(std::uint32_t level, std::uint32_t layer) const
{
    // Linear search in which the first table matching both the level and the layer wins. With no
    // match, a table for that pair with both content parts empty is returned, so callers always
    // get one.
    for (const Levels::LayerTable& compiled : tables)
        if (compiled.level == level && compiled.layer == layer)
            return compiled;
    return Levels::LayerTable{level, layer, {}, {}};
}

void MyLevelFactory::BuildLayer(std::uint32_t level, std::uint32_t layer)
{
    // A layer whose rows are not compiled in still asks the guard and reads its file.
    Levels::BuildLayer(FindTable(level, layer), context, *steps);
}

void MyLevelFactory::OnLevelCreated(std::uint32_t index)
{
    // Only the level at kEnterNameLevel adds anything.
    if (index != kEnterNameLevel)
        return;
    GUI::HUD* hud = GUI::HUD::GetInstance();
    if (!hud)
    {
        Levels::ReportLevelError("no GUI manager for the high-score form");
        return;
    }
    // The object is created by registry name and checked with dynamic_cast. A registered class
    // that is not a GUI::Form is reported the same way as a missing one, and in both failure cases
    // the HUD is left unchanged.
    Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject(kHighScoreFormClass));
    auto* form = dynamic_cast<GUI::Form*>(made.Get());
    if (!form)
    {
        Levels::ReportLevelError(std::string("no form class \"") + kHighScoreFormClass + "\"");
        return;
    }
    form->SetNameValue("form");
    hud->AddFormPtr(GUI::ControlHandle(form));
}

void MyLevelFactory::Reset()
{
    // The pointer arrays are only nulled, and nothing is deleted here.
    context.objects.Clear();
    cameras.fill(nullptr);
    viewport = nullptr;
    context.layers.fill(nullptr);
    jukeBoxes.fill(nullptr);
    levels.fill(nullptr);
}

bool MyLevelFactory::GetLevelIndexByName(const Core::String& name, std::uint32_t& index) const
{
    // Compares a view over the string's data and size with each row's name in row order, and
    // writes out the first match.
    const std::string_view wanted(name.data(), name.size());
    const std::span<const Levels::LevelRow> rows = Levels::GetLevelRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].name == wanted)
        {
            index = static_cast<std::uint32_t>(i);
            return true;
        }
    }
    return false;
}

Marrowbeck::Camera* MyLevelFactory::GetCameraSlot(std::uint32_t level) const
{
    // Indices past the array give null rather than reading out of range.
    return level < cameras.size() ? cameras[level] : nullptr;
}

Marrowbeck::JukeBox* MyLevelFactory::GetJukeBoxSlot(Levels::Music music) const
{
    // A music value at or past Music::Count gives null.
    const auto i = static_cast<std::size_t>(music);
    return i < jukeBoxes.size() ? jukeBoxes[i] : nullptr;
}

Marrowbeck::Level* MyLevelFactory::GetLevelSlot(std::uint32_t level) const
{
    return level < levels.size() ? levels[level] : nullptr;
}

MyLevelFactory::CalendarClock MyLevelFactory::SetCalendarClock(CalendarClock clock)
{
    CalendarClock previous = s_calendarClock;
    // A null clock restores CalendarSeconds. The previous clock is returned so a caller can put it
    // back afterwards.
    s_calendarClock = clock ? clock : &CalendarSeconds;
    return previous;
}
