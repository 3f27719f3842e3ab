#pragma once
// The game's level factory: its nineteen levels by index and by name. Every level creation
// rebuilds the 101 collision actors and hands them to the Game, then runs the level builder of
// its row: level object, juke-box, layers, camera and viewport, the layer builders (rows of the
// level content where they are compiled in) and the camera's mount on the hero. Its slots are
// plain pointers that hold no reference; the level, its layers and the Game own what they point to.

#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_JukeBox.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_LevelFactory.h"
#include "framework/Marrowbeck_Viewport.h"
#include "game/levels/Levels_BuildContext.h"
#include "game/levels/Levels_Content.h"
#include "game/levels/Levels_EngineSteps.h"
#include "game/levels/Levels_LevelRows.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

class MyLevelFactory : public Marrowbeck::LevelFactory
{
public:
    // The calendar time in whole seconds, which seeds the engine's generator at every juke-box.
    using CalendarClock = std::int64_t (*)();
    // The index of level 13, whose build adds the high-score form.
    static constexpr std::uint32_t kEnterNameLevel = 13;
    static constexpr const char* kHighScoreFormClass = "HighScoreForm";

    // Builds its layers from the given content tables (the compiled-in level content by
    // default) through the given steps (the engine's by default) and registers the makers of
    // the game's level, camera and cursor classes.
    explicit MyLevelFactory(std::span<const Levels::LayerTable> tables = Levels::GetLayerTables(),
                            std::unique_ptr<Levels::RecipeSteps> steps = nullptr);
    std::size_t GetSize() const override { return sizeof(MyLevelFactory); }

    // Always 19.
    std::uint32_t GetLevelsCount() const override;
    // Rebuilds every collision actor, then builds the level; null for an index past the last
    // level (the actors stay with the Game).
    Marrowbeck::LevelHandle CreateLevel(std::uint32_t index) override;
    // Level 13 gets a "HighScoreForm" named "form" in the GUI manager.
    void OnLevelCreated(std::uint32_t index) override;
    // Every level object slot back to null; the collision actor slots stay.
    void Reset() override;
    // Exact, case-sensitive comparison; the index is left alone when nothing matches.
    bool GetLevelIndexByName(const Core::String& name, std::uint32_t& index) const override;

    // The builders: the level of a row (null past the last level), its juke-box (none for a
    // level without music) and one layer builder for every layer of every level.
    Marrowbeck::Level* BuildLevel(std::uint32_t level);
    void CreateJukeBox(std::uint32_t level);
    void BuildLayer(std::uint32_t level, std::uint32_t layer);
    // The compiled-in table of the layer, or an empty one.
    Levels::LayerTable FindTable(std::uint32_t level, std::uint32_t layer) const;

    // The slots.
    Collision2D::CollisionActor* GetActorSlot(std::uint32_t i) const { return context.ActorSlot(std::int32_t(i)); }
    Marrowbeck::Camera* GetCameraSlot(std::uint32_t level) const;
    Marrowbeck::Viewport* GetViewportSlot() const { return viewport; }
    Marrowbeck::Layer* GetLayerSlot(std::uint32_t m) const { return context.LayerSlot(m); }
    Marrowbeck::JukeBox* GetJukeBoxSlot(Levels::Music music) const;
    Marrowbeck::Level* GetLevelSlot(std::uint32_t level) const;
    const Levels::ObjectSlots& GetObjectSlots() const { return context.objects; }

    // The clock the juke-box creators read (the calendar clock at first); gives the one before.
    static CalendarClock SetCalendarClock(CalendarClock clock);

private:
    std::span<const Levels::LayerTable> tables;
    Levels::BuildContext context;
    std::unique_ptr<Levels::RecipeSteps> steps;
    std::array<Marrowbeck::Camera*, Levels::kLevelCount> cameras{};
    Marrowbeck::Viewport* viewport = nullptr;
    std::array<Marrowbeck::JukeBox*, static_cast<std::size_t>(Levels::Music::Count)> jukeBoxes{};
    std::array<Marrowbeck::Level*, Levels::kLevelCount> levels{};
};
