// The framework's script tables: every table's names in order, as the classes' lists give them
// (a missing, extra or moved entry fails), the names the kinds answer to, and the kinds' userdata
// reaching the game object at the same address.

#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// One framework script table as these tests expect it: the table object, the name it must report
// and be registered under, and its method names in the exact order its entries appear. The first
// test walks the table and compares its names with methods. The second looks the table up by name
// and compares the result with scriptClass by address.
struct ExpectedTable
{
    // Address of the framework's own table object. The registration test requires FindScriptClass
    // to return this very pointer, so registering must not hand out a copy of the table.
    const ScriptClass* scriptClass;
    // Must equal the table's name field character for character, and it is the key that
    // FindScriptClass is asked with in the second test.
    const char* name;
    // Order counts here: the walk compares the whole vector, so a reordered name fails as surely
    // as a missing or extra one.
    std::vector<std::string> methods;
};

std::vector<ExpectedTable> ExpectedTables()
{
    using namespace Marrowbeck;
    // Eleven tables, each checked on its own, so their order in this list decides only the order
    // in which failures are reported.
    return {
        {&GameScriptClass, "Game",
         {"ObjectFunction", "SetTitle", "GetTitle", "SetIcon", "GetIcon", "GetDirectory",
          "GetExecutableName", "GetExecutableNameNoExtension", "GetCurrentLevel", "GetCurrentLevelIndex",
          "GetLevelsCount", "GoToLevel", "GoToNextLevel", "GoToPreviousLevel", "GoToLastLevel",
          "GoToFirstLevel", "GoToStartingLevel", "RestartLevel", "Save", "Load", "GetCollisionEngine",
          "GetPhysicsEngine", "GetSoundEngine", "GetNetworkEngine", "GetSceneGraph", "SetMasterVolume",
          "GetMasterVolume", "GetResolutionWidth", "GetResolutionHeight", "AddCollisionAssets",
          "GetCollisionAssets", "NetworkStart", "NetworkShutdown", "HostNetworkGame", "JoinNetworkGame",
          "IsNetworkGame", "IsServer", "GetOnlineSessionsCount", "GetOnlineSession", "ReplayRecordingStart",
          "ReplayRecordingStop", "ReplayStart", "ReplayStop", "SetDesiredFrameRate", "LockFrameRate",
          "IsFrameRateLocked", "GetDesiredFrameRate", "GetCurrentFrameRate", "GetKeyboard", "GetMouse",
          "SetVSync", "IsVSync", "ToggleFullScreen", "IsFullScreen", "AutoToggleFullScreen", "Exit",
          "GetReplayFiles", "GetSavedGames", "SetOneWayCollision", "AddManagedObject"}},
        {&LevelScriptClass, "Level",
         {"ObjectFunction", "AddManagedObject", "SetName", "GetName", "AddLayer", "GetLayersCount",
          "GetLayer", "AddViewport", "RemoveViewport", "GetViewportsCount", "GetViewport", "CreateJukeBox",
          "GetJukeBox", "SetClearBackBuffer", "GetClearBackBuffer", "SetClearColor", "GetClearColor",
          "GetGameObjects", "GetGameObjectsByName", "SetScript", "RunScript"}},
        {&LayerScriptClass, "Layer",
         {"SetName", "GetName", "SetZOrder", "GetZOrder", "SetScale", "GetScale", "SetRotation",
          "GetRotation", "GetIndex", "GetLayerCollision", "AddGameObject", "AddNetworkGameObject",
          "RemoveGameObject", "AddCollisionData", "ReadInformation_StaticCollision",
          "SetCollisionProperties", "GetCollisionId", "GetGameObjects", "GetGameObjectsCount",
          "SetVisibleCollisionData", "GetVisibleCollisionData", "SetCollisionDataColor",
          "GetCollisionDataColor", "SetVisibleLayerPartition", "GetVisibleLayerPartition",
          "SetLayerPartitionColor", "GetLayerPartitionColor"}},
        {&GameObjectScriptClass, "GameObject",
         {"ObjectFunction", "AddManagedObject", "Mount", "GetMount", "UnMount", "GetMountsCount",
          "IsMounted", "GetMountSupport", "GetLayer", "SetName", "GetName", "GetID", "SetLifeTime",
          "GetLifeTime", "GetAge", "ResetAge", "SetVisible", "GetVisible", "Destroy", "IsDestroyed",
          "SetPosition", "SetPositionX", "SetPositionY", "GetPosition", "GetPositionX", "GetPositionY",
          "SetOldPosition", "SetZOrder", "GetZOrder", "SetRotationAngle", "SetOldRotationAngle",
          "GetRotationAngle", "SetDirection", "SetDirectionX", "SetDirectionY", "GetDirection",
          "GetDirectionX", "GetDirectionY", "SetScale", "SetScaleX", "SetScaleY", "GetScale", "GetScaleX",
          "GetScaleY", "SetCenter", "SetCenterX", "SetCenterY", "GetCenter", "GetCenterX", "GetCenterY",
          "SetModulationColor", "SetModulationR", "SetModulationG", "SetModulationB", "GetModulationColor",
          "GetModulationR", "GetModulationG", "GetModulationB", "SetOpacity", "GetOpacity", "AddCollision",
          "RemoveCollision", "ObjectInCollision", "GetCollisionId", "GetCollisionObject",
          "GetTileMapCollisionObject", "AddPhysicalProperties", "RemovePhysicalProperties",
          "SetMassProperties", "GetMassProperties", "GetCenterOfMass", "SetVelocity", "GetVelocity",
          "SetAngularVelocity", "GetAngularVelocity", "SetSpeed", "GetSpeed", "SetVelocityDirection",
          "GetVelocityDirection", "AddForce", "RemoveForce", "RemoveAllForces", "GetPhysicsId",
          "GetNetworkKeyboard", "GetNetworkMouse", "GetNetworkOwner", "ChangeNetworkOwner",
          "GetNumberOfCollidedSprites", "GetNumberOfCollidedCircles", "GetNumberOfCollidedLineSegments",
          "GetNumberOfCollidedTileMaps", "GetCollidedSprite", "GetCollidedTileMap", "IsCollidedWithSprite",
          "IsCollidedWithSpriteLineSegment", "IsCollidedWithSpriteCircle", "IsCollidedWithLineSegment",
          "IsCollidedWithCircle", "IsCollidedWithTileMap", "IsMyLineSegmentCollided", "IsMyCircleCollided",
          "GetTileMapNewEntries_UsingBoundingRectangle", "GetTileMapStaticEntries_UsingBoundingRectangle",
          "GetTileMapNewEntries_UsingHotSpot", "GetTileMapStaticEntries_UsingHotSpot",
          "GetCollidedCircleData", "GetCollidedLineSegmentData", "GetCollidedTileMapData",
          "GetCollidedSpriteData", "SetScript", "RunScript"}},
        {&SpriteScriptClass, "Sprite",
         {"ObjectFunction", "Mount", "GetMount", "UnMount", "GetMountsCount", "IsMounted", "GetMountSupport",
          "GetLayer", "SetName", "GetName", "GetID", "SetLifeTime", "GetLifeTime", "GetAge", "ResetAge",
          "SetVisible", "GetVisible", "Destroy", "IsDestroyed", "SetPosition", "SetPositionX",
          "SetPositionY", "GetPosition", "GetPositionX", "GetPositionY", "SetOldPosition", "SetZOrder",
          "GetZOrder", "SetRotationAngle", "SetOldRotationAngle", "GetRotationAngle", "SetDirection",
          "SetDirectionX", "SetDirectionY", "GetDirection", "GetDirectionX", "GetDirectionY", "SetScale",
          "SetScaleX", "SetScaleY", "GetScale", "GetScaleX", "GetScaleY", "SetCenter", "SetCenterX",
          "SetCenterY", "GetCenter", "GetCenterX", "GetCenterY", "SetModulationColor", "SetModulationR",
          "SetModulationG", "SetModulationB", "GetModulationColor", "GetModulationR", "GetModulationG",
          "GetModulationB", "SetOpacity", "GetOpacity", "AddCollision", "RemoveCollision",
          "ObjectInCollision", "GetCollisionId", "GetCollisionObject", "GetTileMapCollisionObject",
          "AddPhysicalProperties", "RemovePhysicalProperties", "SetMassProperties", "GetMassProperties",
          "GetCenterOfMass", "SetVelocity", "GetVelocity", "SetAngularVelocity", "GetAngularVelocity",
          "SetSpeed", "GetSpeed", "SetVelocityDirection", "GetVelocityDirection", "AddForce", "RemoveForce",
          "RemoveAllForces", "GetPhysicsId", "GetNetworkKeyboard", "GetNetworkMouse", "GetNetworkOwner",
          "GetNumberOfCollidedSprites", "GetNumberOfCollidedCircles", "GetNumberOfCollidedLineSegments",
          "GetNumberOfCollidedTileMaps", "GetCollidedSprite", "GetCollidedTileMap", "IsCollidedWithSprite",
          "IsCollidedWithSpriteLineSegment", "IsCollidedWithSpriteCircle", "IsCollidedWithLineSegment",
          "IsCollidedWithCircle", "IsCollidedWithTileMap", "IsMyLineSegmentCollided", "IsMyCircleCollided",
          "GetTileMapNewEntries_UsingBoundingRectangle", "GetTileMapStaticEntries_UsingBoundingRectangle",
          "GetTileMapNewEntries_UsingHotSpot", "GetTileMapStaticEntries_UsingHotSpot",
          "GetCollidedCircleData", "GetCollidedLineSegmentData", "GetCollidedTileMapData",
          "GetCollidedSpriteData", "SetScript", "RunScript", "AddManagedObject", "SaveNetworkData",
          "LoadNetworkData", "SetFlipHorizontal", "GetFlipHorizontal", "SetFlipVertical", "GetFlipVertical",
          "GetCurrentFrameDelay", "GetFrameDelay", "GetFramesCount", "GetFrameWidth", "GetFrameHeight",
          "SetCurrentFrameIndex", "GetCurrentFrameIndex", "IsEndOfAnimation", "SetLoop", "GetLoop",
          "GoToFirstFrame", "GoToLastFrame", "SetAnimationSpeed", "GetAnimationSpeed", "Play", "Stop",
          "IsPlaying", "Pause", "IsPaused", "GetAnimationsCount", "SetCurrentAnimationIndex",
          "GetCurrentAnimationIndex", "SetCurrentAnimationName", "GetCurrentAnimationName", "IsInViewport",
          "SetHUDObject", "IsHUDObject", "SetCollisionActorIndex", "SetVisibleCollisionData",
          "GetVisibleCollisionData", "SetCollisionDataColor", "GetCollisionDataColor",
          "SetVisibleBoundingRectangle", "GetVisibleBoundingRectangle", "SetBoundingRectangleColor",
          "GetBoundingRectangleColor", "Clone"}},
        {&SpriteAnimationScriptClass, "SpriteAnimation",
         {"SetName", "GetName", "GetFrameWidth", "GetFrameHeight", "GetFramesCount", "GetFrameDelay",
          "SetLoopStartingFrame", "GetLoopStartingFrame", "SetLoopEndingFrame", "GetLoopEndingFrame"}},
        {&TextScriptClass, "Text",
         {"ObjectFunction", "AddManagedObject", "Mount", "GetMount", "UnMount", "GetMountsCount",
          "IsMounted", "GetMountSupport", "GetLayer", "SetName", "GetName", "GetID", "SetLifeTime",
          "GetLifeTime", "GetAge", "ResetAge", "SetVisible", "GetVisible", "Destroy", "IsDestroyed",
          "SetPosition", "SetPositionX", "SetPositionY", "GetPosition", "GetPositionX", "GetPositionY",
          "SetOldPosition", "SetZOrder", "GetZOrder", "SetRotationAngle", "SetOldRotationAngle",
          "GetRotationAngle", "SetDirection", "SetDirectionX", "SetDirectionY", "GetDirection",
          "GetDirectionX", "GetDirectionY", "SetScale", "SetScaleX", "SetScaleY", "GetScale", "GetScaleX",
          "GetScaleY", "SetCenter", "SetCenterX", "SetCenterY", "GetCenter", "GetCenterX", "GetCenterY",
          "SetModulationColor", "SetModulationR", "SetModulationG", "SetModulationB", "GetModulationColor",
          "GetModulationR", "GetModulationG", "GetModulationB", "SetOpacity", "GetOpacity", "AddCollision",
          "RemoveCollision", "ObjectInCollision", "GetCollisionId", "GetCollisionObject",
          "GetTileMapCollisionObject", "AddPhysicalProperties", "RemovePhysicalProperties",
          "SetMassProperties", "GetMassProperties", "GetCenterOfMass", "SetVelocity", "GetVelocity",
          "SetAngularVelocity", "GetAngularVelocity", "SetSpeed", "GetSpeed", "SetVelocityDirection",
          "GetVelocityDirection", "AddForce", "RemoveForce", "RemoveAllForces", "GetPhysicsId",
          "GetNetworkKeyboard", "GetNetworkMouse", "GetNetworkOwner", "GetNumberOfCollidedSprites",
          "GetNumberOfCollidedCircles", "GetNumberOfCollidedLineSegments", "GetNumberOfCollidedTileMaps",
          "GetCollidedSprite", "GetCollidedTileMap", "IsCollidedWithSprite",
          "IsCollidedWithSpriteLineSegment", "IsCollidedWithSpriteCircle", "IsCollidedWithLineSegment",
          "IsCollidedWithCircle", "IsCollidedWithTileMap", "IsMyLineSegmentCollided", "IsMyCircleCollided",
          "GetTileMapNewEntries_UsingBoundingRectangle", "GetTileMapStaticEntries_UsingBoundingRectangle",
          "GetTileMapNewEntries_UsingHotSpot", "GetTileMapStaticEntries_UsingHotSpot", "SetScript",
          "RunScript", "SaveNetworkData", "LoadNetworkData", "SetText", "GetText", "SetHUDObject",
          "IsHUDObject", "Clone"}},
        {&SoundScriptClass, "Sound",
         {"ObjectFunction", "AddManagedObject", "Mount", "GetMount", "UnMount", "GetMountsCount",
          "IsMounted", "GetMountSupport", "GetLayer", "SetName", "GetName", "GetID", "SetLifeTime",
          "GetLifeTime", "GetAge", "ResetAge", "SetVisible", "GetVisible", "Destroy", "IsDestroyed",
          "SetPosition", "SetPositionX", "SetPositionY", "GetPosition", "GetPositionX", "GetPositionY",
          "SetOldPosition", "SetZOrder", "GetZOrder", "SetRotationAngle", "SetOldRotationAngle",
          "GetRotationAngle", "SetDirection", "SetDirectionX", "SetDirectionY", "GetDirection",
          "GetDirectionX", "GetDirectionY", "SetScale", "SetScaleX", "SetScaleY", "GetScale", "GetScaleX",
          "GetScaleY", "SetCenter", "SetCenterX", "SetCenterY", "GetCenter", "GetCenterX", "GetCenterY",
          "SetModulationColor", "SetModulationR", "SetModulationG", "SetModulationB", "GetModulationColor",
          "GetModulationR", "GetModulationG", "GetModulationB", "SetOpacity", "GetOpacity", "AddCollision",
          "RemoveCollision", "ObjectInCollision", "GetCollisionId", "GetCollisionObject",
          "GetTileMapCollisionObject", "AddPhysicalProperties", "RemovePhysicalProperties",
          "SetMassProperties", "GetMassProperties", "GetCenterOfMass", "SetVelocity", "GetVelocity",
          "SetAngularVelocity", "GetAngularVelocity", "SetSpeed", "GetSpeed", "SetVelocityDirection",
          "GetVelocityDirection", "AddForce", "RemoveForce", "RemoveAllForces", "GetPhysicsId",
          "GetNetworkKeyboard", "GetNetworkMouse", "GetNetworkOwner", "GetNumberOfCollidedSprites",
          "GetNumberOfCollidedCircles", "GetNumberOfCollidedLineSegments", "GetNumberOfCollidedTileMaps",
          "GetCollidedSprite", "GetCollidedTileMap", "IsCollidedWithSprite",
          "IsCollidedWithSpriteLineSegment", "IsCollidedWithSpriteCircle", "IsCollidedWithLineSegment",
          "IsCollidedWithCircle", "IsCollidedWithTileMap", "IsMyLineSegmentCollided", "IsMyCircleCollided",
          "GetTileMapNewEntries_UsingBoundingRectangle", "GetTileMapStaticEntries_UsingBoundingRectangle",
          "GetTileMapNewEntries_UsingHotSpot", "GetTileMapStaticEntries_UsingHotSpot", "SetScript",
          "RunScript", "SaveNetworkData", "LoadNetworkData", "GetFileName", "Play", "Stop", "Pause",
          "Rewind", "IsPlaying", "SetVolume", "GetVolume", "SetPitch", "GetPitch", "SetIntensity",
          "GetIntensity", "SetLooping", "GetLooping", "Clone"}},
        {&CameraScriptClass, "Camera",
         {"ObjectFunction", "Mount", "GetMount", "UnMount", "GetMountsCount", "IsMounted", "GetMountSupport",
          "GetLayer", "SetName", "GetName", "GetID", "SetLifeTime", "GetLifeTime", "GetAge", "ResetAge",
          "SetVisible", "GetVisible", "Destroy", "IsDestroyed", "SetPosition", "SetPositionX",
          "SetPositionY", "GetPosition", "GetPositionX", "GetPositionY", "SetOldPosition", "SetZOrder",
          "GetZOrder", "SetRotationAngle", "SetOldRotationAngle", "GetRotationAngle", "SetDirection",
          "SetDirectionX", "SetDirectionY", "GetDirection", "GetDirectionX", "GetDirectionY", "SetScale",
          "SetScaleX", "SetScaleY", "GetScale", "GetScaleX", "GetScaleY", "SetCenter", "SetCenterX",
          "SetCenterY", "GetCenter", "GetCenterX", "GetCenterY", "SetModulationColor", "SetModulationR",
          "SetModulationG", "SetModulationB", "GetModulationColor", "GetModulationR", "GetModulationG",
          "GetModulationB", "SetOpacity", "GetOpacity", "AddCollision", "RemoveCollision",
          "ObjectInCollision", "GetCollisionId", "GetCollisionObject", "GetTileMapCollisionObject",
          "AddPhysicalProperties", "RemovePhysicalProperties", "SetMassProperties", "GetMassProperties",
          "GetCenterOfMass", "SetVelocity", "GetVelocity", "SetAngularVelocity", "GetAngularVelocity",
          "SetSpeed", "GetSpeed", "SetVelocityDirection", "GetVelocityDirection", "AddForce", "RemoveForce",
          "RemoveAllForces", "GetPhysicsId", "GetNetworkKeyboard", "GetNetworkMouse", "GetNetworkOwner",
          "GetNumberOfCollidedSprites", "GetNumberOfCollidedCircles", "GetNumberOfCollidedLineSegments",
          "GetNumberOfCollidedTileMaps", "GetCollidedSprite", "GetCollidedTileMap", "IsCollidedWithSprite",
          "IsCollidedWithSpriteLineSegment", "IsCollidedWithSpriteCircle", "IsCollidedWithLineSegment",
          "IsCollidedWithCircle", "IsCollidedWithTileMap", "IsMyLineSegmentCollided", "IsMyCircleCollided",
          "GetTileMapNewEntries_UsingBoundingRectangle", "GetTileMapStaticEntries_UsingBoundingRectangle",
          "GetTileMapNewEntries_UsingHotSpot", "GetTileMapStaticEntries_UsingHotSpot", "SetScript",
          "RunScript", "SaveNetworkData", "LoadNetworkData", "AddManagedObject", "SetFOV", "GetFOV",
          "UpdateFromKeyboard", "MakeActiveListener", "IsActiveListener", "Clone"}},
        {&ViewportScriptClass, "Viewport",
         {"GetWidth", "GetHeight", "Set", "Get", "SetWidth", "SetHeight", "SetPosition", "SetPositionX",
          "SetPositionY", "GetPosition", "GetPositionX", "GetPositionY", "SetClearColor", "GetClearColor",
          "SetCamera", "GetCamera", "SetName", "GetName", "SetBackground", "GetBackground"}},
        {&JukeBoxScriptClass, "JukeBox",
         {"PlayMusic", "SetCurrentPlaylist", "StopMusic", "PauseMusic", "RewindMusic", "IsPlaying",
          "SetMusicVolume", "GetMusicVolume", "SetRepeat", "GetRepeat", "SetShuffle", "GetShuffle",
          "SetFadeTime", "GetFadeTime", "GetCurrentTrack", "NextTrack", "PreviousTrack"}},
    };
}

// Walks each table's entries up to the one whose name is null and compares the collected names
// with the expected list, so a missing, extra or moved entry fails, as does an entry without a
// function. CountScriptMethods must then agree with the walk. Example: SpriteAnimation has ten
// expected names, so on a passing table the walk stops at the eleventh entry and the count must be
// 10.
TEST(FrameworkScriptTablesTest, EveryTableListsItsNamesInOrder)
{
    // One pass per table. An ASSERT failure inside the loop ends the whole test, so the tables
    // after it go unchecked in that run.
    for (const ExpectedTable& expected : ExpectedTables())
    {
        // ASSERT rather than EXPECT, because a null table would be dereferenced on the very next
        // lines.
        ASSERT_NE(expected.scriptClass, nullptr);
        // EXPECT_STREQ compares the characters, not the pointers, so an equal name stored at
        // another address still passes.
        EXPECT_STREQ(expected.scriptClass->name, expected.name);
        // Collects the table's names in their stored order for the single comparison after the
        // loop.
        std::vector<std::string> names;
        // The entry with a null name marks the end, and the loop has no other bound, so each table
        // must finish with such an entry.
        for (const ScriptMethod* method = expected.scriptClass->methods; method->name; ++method)
        {
            // Copies the C string into a std::string, so the vector holds its own text.
            names.emplace_back(method->name);
            // The message names the entry as Table.Method, for example Sprite.Play, so a failure
            // shows which binding has no function. The walk goes on past that entry.
            EXPECT_NE(method->function, nullptr) << expected.name << "." << method->name;
        }
        // Comparing the vectors checks length and order at once. For example, swapping Play and
        // Stop in Sprite's table keeps the length but still fails at those two positions. The
        // table's name is added to the failure output.
        EXPECT_EQ(names, expected.methods) << expected.name;
        // The size is cast to int to compare it with CountScriptMethods, which must report the
        // same number of entries the walk found before the null name.
        EXPECT_EQ(CountScriptMethods(*expected.scriptClass), static_cast<int>(expected.methods.size()));
    }
}

// Registers the tables, then checks three things through the lookup functions: that each name
// finds the table's own object, which tables answer to GameObject, and which tables carry a
// constructor.
TEST(FrameworkScriptTablesTest, RegistrationFindsEveryClassAndTheKindsAnswerToGameObject)
{
    // Registration comes first so the lookups below see the framework's classes.
    Marrowbeck::RegisterFrameworkScriptClasses();
    // Compares addresses, not names. FindScriptClass must return the same object that
    // ExpectedTables points at for that name.
    for (const ExpectedTable& expected : ExpectedTables())
        EXPECT_EQ(FindScriptClass(expected.name), expected.scriptClass) << expected.name;
    // The four kinds must answer to GameObject. The last test checks that a kind's address then
    // serves unchanged as a GameObject pointer.
    for (const char* kind : {"Sprite", "Text", "Sound", "Camera"})
        EXPECT_TRUE(ScriptClassAnswersTo(kind, "GameObject")) << kind;
    // The six other tables must not answer to GameObject. GameObject itself is in neither list, so
    // what it answers to is not checked here.
    for (const char* other : {"Game", "Level", "Layer", "Viewport", "JukeBox", "SpriteAnimation"})
        EXPECT_FALSE(ScriptClassAnswersTo(other, "GameObject")) << other;
    // Constructors: every class a script may make.
    for (const char* made : {"Layer", "GameObject", "Sprite", "SpriteAnimation", "Text", "Sound", "Camera",
                             "Viewport", "JukeBox"})
        EXPECT_NE(FindScriptClass(made)->constructor, nullptr) << made;
    // Game and Level, the only two tables left out of the list above, must have no constructor.
    // Between the two lists, all eleven tables are covered.
    for (const char* notMade : {"Game", "Level"})
        EXPECT_EQ(FindScriptClass(notMade)->constructor, nullptr) << notMade;
}

// A kind's userdata holds the kind's pointer; the game object's bindings read it as the game
// object, so the two must be one address.
TEST(FrameworkScriptTablesTest, KindsReachTheGameObjectAtTheirOwnAddress)
{
    // These objects are built only so their addresses can be taken; no method is called on them.
    Marrowbeck::Sprite sprite;
    Marrowbeck::Text text;
    Marrowbeck::Sound sound;
    Marrowbeck::Camera camera;
    // Converting to GameObject* moves the address whenever the GameObject part does not start the
    // object, for example with another base that has data placed ahead of it. The void* comparison
    // then fails. The same check repeats for each of the four kinds.
    EXPECT_EQ(static_cast<void*>(static_cast<Marrowbeck::GameObject*>(&sprite)), static_cast<void*>(&sprite));
    EXPECT_EQ(static_cast<void*>(static_cast<Marrowbeck::GameObject*>(&text)), static_cast<void*>(&text));
    EXPECT_EQ(static_cast<void*>(static_cast<Marrowbeck::GameObject*>(&sound)), static_cast<void*>(&sound));
    EXPECT_EQ(static_cast<void*>(static_cast<Marrowbeck::GameObject*>(&camera)), static_cast<void*>(&camera));
}

} // namespace
