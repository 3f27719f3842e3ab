/*
 * Keeps one map from class name to maker per recipe, held in a function-local static that is
 * filled with the engine's five classes on first use. Register puts a maker or erases the name
 * when given null, Find returns null when absent, and MakeLevelByName tries a level maker before
 * the class registry. FindMissingMakers walks every row of the given tables and collects the class
 * names without a maker of their recipe.
 */
#include "game/levels/Levels_ClassMakers.h"

#include "core/Core_ClassRegistry.h"
#include "core/Core_ObjectHandle.h"

#include <algorithm>
#include <map>

namespace Levels
{
namespace
{
struct Makers
{
    // A null maker registered under one of these names removes it as well.
    Makers()
    {
        text.emplace("Marrowbeck::Text", TextMakerOf<Marrowbeck::Text>());
        sprite.emplace("Marrowbeck::Sprite", SpriteMakerOf<Marrowbeck::Sprite>());
        sound.emplace("Marrowbeck::Sound", SoundMakerOf<Marrowbeck::Sound>());
        camera.emplace("Marrowbeck::Camera", CameraMakerOf<Marrowbeck::Camera>());
        level.emplace("Marrowbeck::Level", LevelMakerOf<Marrowbeck::Level>());
    }
    // std::less<> lets find take a string_view directly, without building a std::string per
    // lookup.
    std::map<std::string, TextMaker, std::less<>> text;
    std::map<std::string, SpriteMaker, std::less<>> sprite;
    std::map<std::string, SoundMaker, std::less<>> sound;
    std::map<std::string, CameraMaker, std::less<>> camera;
    std::map<std::string, LevelMaker, std::less<>> level;
};

// A function-local static is built on first call, so Register calls from other static initialisers
// still find the maps ready.
Makers& Get()
{
    static Makers makers;
    return makers;
}

template <class M> void Put(std::map<std::string, M, std::less<>>& map, std::string_view name, M maker)
{
    // A null maker erases the name, so Find then returns null for it.
    if (maker)
        map.insert_or_assign(std::string(name), maker);
    else
        map.erase(std::string(name));
}

template <class M> M Find(const std::map<std::string, M, std::less<>>& map, std::string_view name)
{
    const auto found = map.find(name);
    return found == map.end() ? nullptr : found->second;
}
} // namespace

void RegisterTextMaker(std::string_view className, TextMaker maker)
{
    Put(Get().text, className, maker);
}

void RegisterSpriteMaker(std::string_view className, SpriteMaker maker)
{
    Put(Get().sprite, className, maker);
}

void RegisterSoundMaker(std::string_view className, SoundMaker maker)
{
    Put(Get().sound, className, maker);
}

void RegisterCameraMaker(std::string_view className, CameraMaker maker)
{
    Put(Get().camera, className, maker);
}

CameraMaker FindCameraMaker(std::string_view className)
{
    return Find(Get().camera, className);
}

void RegisterLevelMaker(std::string_view className, LevelMaker maker)
{
    Put(Get().level, className, maker);
}

LevelMaker FindLevelMaker(std::string_view className)
{
    return Find(Get().level, className);
}

Marrowbeck::Level* MakeLevelByName(std::string_view className)
{
    // A registered level maker wins over the class registry for the same name.
    if (LevelMaker maker = FindLevelMaker(className))
        return maker();
    Core::Object* made = Core::ClassRegistry::CreateObject(className);
    if (!made)
        return nullptr;
    if (auto* level = dynamic_cast<Marrowbeck::Level*>(made))
        return level;
    // Not a level: nothing holds it yet, so it is freed here.
    Core::ObjectHandle<Core::Object> drop(made);
    return nullptr;
}

TextMaker FindTextMaker(std::string_view className)
{
    return Find(Get().text, className);
}

SpriteMaker FindSpriteMaker(std::string_view className)
{
    return Find(Get().sprite, className);
}

SoundMaker FindSoundMaker(std::string_view className)
{
    return Find(Get().sound, className);
}

bool HasMaker(const ObjectRow& row)
{
    if (const auto* text = std::get_if<TextRow>(&row))
        return FindTextMaker(text->className) != nullptr;
    if (const auto* sprite = std::get_if<SpriteRow>(&row))
        return FindSpriteMaker(sprite->className) != nullptr;
    // A row that is neither text nor sprite is read as a sound row.
    return FindSoundMaker(std::get<SoundRow>(row).className) != nullptr;
}

std::vector<std::string> FindMissingMakers(std::span<const LayerTable> tables)
{
    std::vector<std::string> missing;
    for (const LayerTable& table : tables)
        for (const ObjectRow& row : table.rows)
        {
            if (HasMaker(row))
                continue;
            std::string name(ClassNameOf(row));
            // The linear search keeps each name once, in first-met order, across all tables.
            if (std::find(missing.begin(), missing.end(), name) == missing.end())
                missing.push_back(std::move(name));
        }
    return missing;
}

} // namespace Levels
