#pragma once
// The class makers: from a row's class name to a function that builds the object with the
// recipe's constructor arguments (text and font path, the animation list, the sound's file and
// settings, a camera's field of view), which the class registry's argument-less create functions
// cannot. The engine's Marrowbeck::Text, Marrowbeck::Sprite, Marrowbeck::Sound and
// Marrowbeck::Camera are always there; the game's classes are added with the Register functions
// (MakerOf<T> gives the usual maker). Level classes take no arguments: a name without a level
// maker is made through the class registry.

#include "core/Core_String.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_SpriteAnimation.h"
#include "framework/Marrowbeck_Text.h"
#include "game/levels/Levels_Rows.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Levels
{

using TextMaker = Marrowbeck::Text* (*)(const Core::String& text, const Core::String& fontPath);
using SpriteMaker = Marrowbeck::Sprite* (*)(const Marrowbeck::SpriteAnimationList& animations);
using SoundMaker = Marrowbeck::Sound* (*)(const Core::String& path, std::int32_t positionMode, float intensity,
                                          bool looping, float loopPoint, bool loadWhole);
using CameraMaker = Marrowbeck::Camera* (*)(float fieldOfView);
using LevelMaker = Marrowbeck::Level* (*)();

// Registering a name again replaces its maker.
void RegisterTextMaker(std::string_view className, TextMaker maker);
void RegisterSpriteMaker(std::string_view className, SpriteMaker maker);
void RegisterSoundMaker(std::string_view className, SoundMaker maker);
void RegisterCameraMaker(std::string_view className, CameraMaker maker);
void RegisterLevelMaker(std::string_view className, LevelMaker maker);

// Null for a name without a maker of that recipe.
TextMaker FindTextMaker(std::string_view className);
SpriteMaker FindSpriteMaker(std::string_view className);
SoundMaker FindSoundMaker(std::string_view className);
CameraMaker FindCameraMaker(std::string_view className);
LevelMaker FindLevelMaker(std::string_view className);

// A new level (count 0) from the level maker of that name, else from the class registered
// under it; null when neither makes a level.
Marrowbeck::Level* MakeLevelByName(std::string_view className);

// The maker of class T for each recipe.
template <class T> constexpr TextMaker TextMakerOf()
{
    return [](const Core::String& text, const Core::String& fontPath) -> Marrowbeck::Text* {
        return new T(text, fontPath);
    };
}
template <class T> constexpr SpriteMaker SpriteMakerOf()
{
    return [](const Marrowbeck::SpriteAnimationList& animations) -> Marrowbeck::Sprite* { return new T(animations); };
}
template <class T> constexpr SoundMaker SoundMakerOf()
{
    return [](const Core::String& path, std::int32_t positionMode, float intensity, bool looping, float loopPoint,
              bool loadWhole) -> Marrowbeck::Sound* {
        return new T(path, positionMode, intensity, looping, loopPoint, loadWhole);
    };
}

template <class T> constexpr LevelMaker LevelMakerOf()
{
    return []() -> Marrowbeck::Level* { return new T(); };
}
template <class T> constexpr CameraMaker CameraMakerOf()
{
    return [](float fieldOfView) -> Marrowbeck::Camera* { return new T(fieldOfView); };
}

// Whether the row's class has a maker of the row's recipe.
bool HasMaker(const ObjectRow& row);
// The class names of the tables' rows that have no maker of their recipe, each once, in the
// order first met.
std::vector<std::string> FindMissingMakers(std::span<const LayerTable> tables);

} // namespace Levels
