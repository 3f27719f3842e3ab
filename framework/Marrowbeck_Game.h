#pragma once
// The framework's application: owns the engines (GUI manager, collision, physics, sound, network
// layer) and the scene graph, holds the level factory and the current level, and is reached
// everywhere through its singleton. The game's own application derives from it and overrides
// its hooks.

#include "app/Engine_RenderingApplication.h"
#include "collision/Collision_CollisionActor.h"
#include "collision/Collision_Engine.h"
#include "core/Core_File.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "framework/Marrowbeck_GUIManager.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_LevelFactory.h"
#include "framework/Marrowbeck_NetworkLayer.h"
#include "framework/Marrowbeck_ReplayFrame.h"
#include "physics/Physics_PhysicsEngine.h"
#include "scene/Engine_SceneGraph.h"
#include "sound/Sound_SoundEngine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Marrowbeck
{

class BeckPlayer;
class NetMessage;
class Sprite;

class Game : public Engine::RenderingApplication
{
public:
    // Request codes served at the start of a frame.
    enum RequestCode : std::int32_t
    {
        kNoRequest = 0,
        kSaveRequest = 1,
        kLoadRequest = 2,
        kReplayWriteRequest = 3,
        kReplayReadRequest = 4
    };

    // The whole application: window and renderer, GUI manager, scene graph, the engines and the
    // network layer; no level until the first frame. A starting index that is not below the
    // factory's level count becomes 0.
    Game(LevelFactory* levelFactory, const Engine::RenderingSettings& settings, std::uint32_t startingLevelIndex);
    // Only the window part with the default settings (800 x 600, windowed): no GUI manager,
    // engines, factory or singleton.
    Game();
    ~Game() override;

    // The eight slots of every object.
    LuaScript* GetScript() override { return script; }
    void PushToScript(lua_State* state) override;
    // The Game state: the object slots of saving and loading are SaveState and LoadState.
    void Save(Core::File& file) override { SaveState(file); }
    void Load(Core::File& file) override { LoadState(file); }
    std::size_t GetSize() const override { return sizeof(Game); }

    // The main loop's shut-down: GUI manager, network session, level, collision assets and
    // factory go, then the network layer, sound, physics and collision engines in that order;
    // then the replay frames and the managed objects. Safe to call again.
    void Shutdown() override;

    // The application's frame update: at start-up the first level is built and started (no frame
    // work in that update); then, unless the last frame took no time, the frame's work with the
    // last frame's duration in seconds; then the frame clock.
    void Update();
    void FrameUpdate() override { Update(); }
    // One frame in its fixed order: requests, level switch, input, GUI, the game's hook, level
    // passes 1 to 3, physics around the collision update, network, pass 4, scene graph, clearing,
    // pass 5 (the viewports) and the GUI's drawing.
    void UpdateFrame(float dt);
    // Carries out a pending level switch (nothing when none is pending); the new level is current
    // and started when it returns.
    void ChangeLevel();
    // The online-session list := the announcements heard whose session name is the network
    // layer's (compared byte for byte), in the layer's order.
    void RefreshOnlineSessions();
    // A debugging aid: line objects along the borders of that collision layer's grid cells, added
    // to the current level's layer of the same index.
    void ShowCollisionGrid(std::uint32_t layerIndex);
    // Saves, loads and replays. Requests are served at the start of the next frame (one request
    // code: a later request replaces an earlier one, each path keeps its last value); each is
    // refused during a network game. Names are bare: only the last path component counts, and
    // ".", ".." and empty names are refused with one line. Files live in the program folder's
    // "Saves" folder, which the program never creates: without it nothing happens.
    void RequestSaveGame(const Core::String& name);
    void RequestLoadGame(const Core::String& name);
    void RequestReplayDataWrite(const Core::String& path);
    void RequestReplayDataRead(const Core::String& path);
    // The path a name is saved under (program folder + "\Saves\" + last component), or empty
    // when the name is refused.
    static Core::String GetSavePath(const Core::String& name);
    // Served in this order at the start of a frame.
    void RunReplayWriteRequest();
    void RunReplayReadRequest();
    void RunSaveLoadRequest();
    // Ends the level and empties the engines, the GUI and the input states behind it.
    void EndCurrentLevel();
    // The clean-up of a level switch without building a level.
    void ResetBeforeLoad();
    // The Game state: collision actors and engine, the current level, frame time, resolution,
    // level indices, flags, GUI state, title, active camera, next object id and the physics
    // engine. A load that fails leaves the file failed; the caller rebuilds a level.
    void SaveState(Core::File& file);
    void LoadState(Core::File& file);
    // Why the last LoadState failed (empty after a good one).
    const char* GetLoadError() const { return loadError; }

    // Recording: the starting state is saved at the start of the next frame, each frame's input
    // is kept, and the replay data are written when the recording ends. Refused while replaying
    // and during a network game.
    void BeginRecording(const Core::String& name);
    void RecordFrame(float dt);
    void EndRecording();
    // The frames but the last, then the random generator's state at the recording's start.
    void WriteReplayData(Core::File& file);
    // Appends the frames read; false (frames unchanged) for data that do not hold what they say.
    bool ReadReplayData(Core::File& file);
    // Playback: the current state is kept as a snapshot, the recording's starting state loaded,
    // and each frame's input and time step replaced by the recorded ones; at the end (the stop
    // key, the last frame or EndReplay) the snapshot comes back a frame later.
    void BeginReplay(const Core::String& name);
    void PlayBackFrame(float& dt);
    void EndReplay();
    const std::vector<ReplayFrame>& GetReplayFrames() const { return replayFrames; }
    void ClearReplayFrames() { replayFrames.clear(); }
    std::int32_t GetPlaybackIndex() const { return playbackIndex; }
    const Core::String& GetSavePathValue() const { return savePath; }
    const Core::String& GetLoadPathValue() const { return loadPath; }
    const Core::String& GetReplayPathValue() const { return replayPath; }

    // Test hook: called with a written save before it is closed (a test marks it failed).
    using SaveWrittenHook = void (*)(Core::DiskFile& file);
    static SaveWrittenHook SetSaveWrittenHook(SaveWrittenHook hook);

    // The Game's hooks, in this order.
    // Once, when the first level has been created at start-up.
    virtual void OnLevelCreated();
    // Every frame after input, GUI update and recording, before the level's first pass.
    virtual void OnUpdate(float dt);
    // For each contact point about to become a physics contact; `other` is null for statics.
    // Base: restitution 0.3, friction 0.5, true.
    virtual bool FilterCollisionPair(Sprite* sprite, Sprite* other, float& restitution, float& friction);
    // Every frame after the collision update, before the second physics part.
    virtual void OnAfterCollision(float dt);
    // The network hooks, called by OnNetworkMessage. Base: accept every join, do nothing else.
    virtual bool OnPlayerJoinRequest(BeckPlayer* player);
    virtual void OnSessionAccepted(std::int32_t answer);
    virtual void OnSessionJoined();
    virtual void OnSessionHosted();
    virtual void OnSessionEnded();
    virtual void OnPlayerJoined(BeckPlayer* player);
    virtual void OnPlayerLeft(BeckPlayer* player);
    virtual void OnTextMessage(BeckPlayer* sender, const Core::String& text);
    virtual void OnDataMessage(BeckPlayer* sender, std::int32_t dataType, std::uint32_t size, const std::uint8_t* data);

    // The singleton: set by the full constructor, cleared when that Game is destroyed.
    static Game* GetInstance();

    // Engines and state.
    Collision2D::CollisionEngine* GetCollisionEnginePtr() const { return collisionEngine.get(); }
    Physics2D::PhysicsEngine* GetPhysicsEnginePtr() const { return physicsEngine.Get(); }
    SoundEngine* GetSoundEnginePtr() const { return soundEngine.get(); }
    INetworkLayer* GetNetworkEnginePtr() const { return networkLayer.get(); }
    IGUIManager* GetGUIManagerPtr() const { return guiManager.get(); }
    const Core::ObjectHandle<Engine::SceneGraph>& GetSceneGraph() const { return sceneGraph; }
    const LevelFactoryHandle& GetLevelFactory() const { return levelFactory; }
    Level* GetCurrentLevelPtr() const { return currentLevel.Get(); }
    std::uint32_t GetCurrentLevelIndexValue() const { return currentLevelIndex; }
    std::uint32_t GetStartingLevelIndexValue() const { return startingLevelIndex; }
    std::uint32_t GetRequestedLevelIndexValue() const { return requestedLevelIndex; }
    bool IsLevelChangePending() const { return levelChangePending; }
    // The factory's level count (0 without a factory).
    std::uint32_t GetLevelsCountValue() const;
    std::int32_t GetResolutionWidthValue() const { return resolutionWidth; }
    std::int32_t GetResolutionHeightValue() const { return resolutionHeight; }
    Core::DiskFile* GetCurrentFile() const { return currentFile; }
    std::int32_t GetRequestCode() const { return requestCode; }
    bool IsReplaying() const { return replaying; }
    bool IsRecording() const { return recording; }
    double GetFrameClock() const { return frameClock; }
    double GetLastFrameTime() const { return lastFrameTime; }

    // The network layer's answers (false without a layer).
    bool IsNetworkGameValue() const;
    bool IsServerValue() const;

    // The window's title and icon.
    void SetTitleValue(const Core::String& text);
    Core::String GetTitleValue();
    void SetIconValue(const Core::String& fileName);
    Core::String GetIconValue();

    // The program's folder without a trailing separator: every resource and save path starts here.
    static Core::String GetProgramDirectory();
    static Core::String GetExecutableNameValue();
    // The program's name without ".exe" (exactly that, case-sensitive) when it ends with it.
    static Core::String GetExecutableNameNoExtensionValue();
    // Appends the names of the plain files of the program folder's "Saves" folder (folders,
    // "." and ".." among them, system files and saves being written are skipped); the order is
    // the system's.
    static void ListSaveFiles(Core::StringList& list);
    // A save is written as "~" + name + ".saving" beside its target and renamed over it once
    // complete; the listings skip such names.
    static bool IsSaveInProgressName(const Core::String& name);
    // Empties the list, then the save files ending in "_replayData" (any case), without it.
    static void ListReplayFiles(Core::StringList& list);
    // Empties the list, then the save files ending neither in "_gameSaved" nor "_replayData".
    static void ListSavedGames(Core::StringList& list);

    // Clamped into [0, 10] (not a number gives 0) and handed to the sound engine.
    void SetMasterVolumeValue(float volume);
    // The sound engine's master volume (0 without a sound engine).
    float GetMasterVolumeValue() const;

    // The collision actors of the current level, owned by the Game with their animations and
    // frames. Null and an actor already held are ignored.
    void AddCollisionActor(Collision2D::CollisionActor* actor);
    std::vector<Collision2D::CollisionActor*> GetCollisionAssetsList() const { return collisionAssets; }
    // Deletes every actor with its animations and their frames, then empties the list.
    void FreeCollisionAssets();

    // Level requests: each records the requested index (served by the next frame); an index
    // that is not below the level count is ignored. Relative requests count from the current
    // index, not from a request still pending.
    void GoToLevelByIndex(std::uint32_t index);
    void GoToLevelByName(const Core::String& name);
    void GoToNextLevel();
    void GoToPreviousLevel();
    void GoToLastLevel();
    void GoToFirstLevel();
    void GoToStartingLevel();
    void RestartLevel();

    // Network operations (the script methods' work).
    // Restarts the layer as a client listening for sessions of `sessionName`.
    bool StartNetwork(const Core::String& sessionName);
    bool StopNetwork();
    // Only after a shut-down that answered true: starts as host with the session name and the
    // text as password, then hosts with the player name and the player count.
    bool HostNetworkGameValue(const Core::String& playerName, const Core::String& sessionName,
                              const Core::String& text, std::uint32_t playerCount);
    bool JoinNetworkGameValue(const Core::String& playerName, const BeckBroadcast& announcement,
                              const Core::String& text);
    std::uint32_t GetOnlineSessionsCountValue() const { return static_cast<std::uint32_t>(onlineSessions.size()); }
    // False, target unchanged, for an index out of range.
    bool GetOnlineSessionCopy(std::uint32_t index, BeckBroadcast& target) const;

    // The callback given to the network layer: dispatches a session event to the hooks.
    // False without a Game or message, and for a join request the hook refused.
    static bool OnNetworkMessage(NetMessage* message);
    // The physics engine's contact-list callback (`data` is the Game).
    static void PhysicsContactCallback(Physics2D::PhysicsEngine* engine, void* data);
    // Set by the collision-pair filter to attach a sprite's contact against the static world.
    static bool s_oneWayCollision;

    // An object a script hands over, deleted at shut-down.
    void AddManagedObject(Core::Object* object, const Core::String& name);
    std::size_t GetManagedObjectsCount() const { return managedObjects.size(); }

private:
    enum class LoadOutcome
    {
        NotOpened,
        Loaded,
        Failed
    };
    // Writes the Game state through a temporary file renamed over `path` once complete.
    bool WriteStateFile(const Core::String& path);
    // Resets and loads; a state that fails to read is reported and a level of the stored index
    // (else the index before the load) is built on a fresh physics engine.
    LoadOutcome LoadStateFile(const Core::String& path);
    void RecoverFromFailedLoad(const Core::String& path, std::uint32_t indexBefore, std::uint32_t accuracy);

    LuaScript* script = nullptr;
    bool scriptHostStarted = false;
    std::vector<Core::Object*> managedObjects;
    Core::StringList managedObjectNames;
    LevelFactoryHandle levelFactory;
    Core::DiskFile* currentFile = nullptr;
    BeckBroadcastList onlineSessions;
    Core::ObjectHandle<Engine::SceneGraph> sceneGraph;
    std::unique_ptr<Collision2D::CollisionEngine> collisionEngine;
    // Held by a counted handle: saved files refer to it through counted references.
    Core::ObjectHandle<Physics2D::PhysicsEngine> physicsEngine;
    std::unique_ptr<SoundEngine> soundEngine;
    std::unique_ptr<INetworkLayer> networkLayer;
    LevelHandle currentLevel;
    double frameClock = 0.0;
    double lastFrameTime = 0.0;
    std::int32_t resolutionWidth = 0;
    std::int32_t resolutionHeight = 0;
    std::uint32_t currentLevelIndex = 0;
    std::uint32_t startingLevelIndex = 0;
    std::uint32_t requestedLevelIndex = 0;
    bool levelChangePending = false;
    std::int32_t requestCode = kNoRequest;
    Core::String savePath;
    Core::String loadPath;
    std::vector<Collision2D::CollisionActor*> collisionAssets;
    bool recording = false;
    bool replaying = false;
    std::vector<ReplayFrame> replayFrames;
    Core::String replayName;
    Core::String replayPath;
    // The random generator's state when the recording's starting state was saved, and whether
    // the replay data read carried one.
    std::uint32_t replayRandomState = 0;
    bool replayRandomStateKnown = false;
    const char* loadError = "";
    std::int32_t playbackIndex = 0;
    std::unique_ptr<IGUIManager> guiManager;
};

// The Game (null before it is built and after it is destroyed).
Game* GetGame();

// The sprite a game object is, for the collision-pair filter; null for other kinds.
Sprite* SpriteOf(GameObject* object);

// Over the current level's layers in order: the first object of that name that is a T, in each
// layer's filing order; null without a current level or a match.
template <class T> T* FindGameObjectByName(const Core::String& name)
{
    Game* game = Game::GetInstance();
    Level* level = game ? game->GetCurrentLevelPtr() : nullptr;
    if (!level)
        return nullptr;
    for (std::uint32_t i = 0; i < level->GetLayersCountValue(); ++i)
        if (Layer* layer = level->GetLayerAt(i))
            if (T* object = layer->FindGameObjectOfClass<T>(name))
                return object;
    return nullptr;
}

// Empties the list, then the current level's objects of that name, layer by layer.
void CollectGameObjectsByName(const Core::String& name, GameObjectList& list);

} // namespace Marrowbeck
