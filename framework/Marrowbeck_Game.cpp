/*
 * Drives a game from construction to shut-down. The constructor builds the collision, physics,
 * sound and network engines and the script host. Update runs one frame at a time, and Shutdown or
 * the destructor lets everything go. The GoTo methods only request a level switch; ChangeLevel
 * applies it at the start of the next frame, after pending replay and save/load requests. The
 * physics engine calls back into PhysicsContactCallback, which turns each body's collision results
 * into contacts, and the network layer calls OnNetworkMessage, which forwards to overridable
 * hooks.
 */
#include "framework/Marrowbeck_Game.h"

#include "core/Core_Clock.h"
#include "framework/Marrowbeck_LineCircle.h"
#include "framework/Marrowbeck_Sprite.h"
#include "physics/Physics_Contact.h"
#include "network/Marrowbeck_BeckPlayer.h"
#include "network/Marrowbeck_NetMessage.h"
#include "pal/PAL_Paths.h"
#include "script/Script_Bindings.h"
#include "script/Script_ScriptEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace Marrowbeck
{
namespace
{
// The Game built last. The constructor sets it, and the destructor clears it only if it still
// points to that same Game.
Game* g_game = nullptr;

// The values the Game hands to the layer's start: event budgets of 5 and 3 ms per frame, 60
// sends a second, announcements on port 3000, the host's stream socket on any free port.
constexpr std::uint32_t kTotalBudget = 5;
constexpr std::uint32_t kIdleBudget = 3;
constexpr std::uint32_t kSendRate = 60;
constexpr std::uint16_t kBroadcastPort = 3000;
constexpr std::uint16_t kServerPort = 0;
// A host announces itself on the local network every quarter second.
constexpr std::int32_t kBroadcastScope = 1;
constexpr float kAnnouncementInterval = 0.25f;
// A client's word to the host that it has switched levels.
constexpr std::uint32_t kLevelSwitchedMessage = 16;

// The host's own player plays with the application's keyboard and mouse.
Input::Keyboard* ApplicationKeyboard()
{
    // Looked up at each call, so once no Game exists the hook installed in the constructor answers
    // null instead of holding an old pointer.
    Game* game = Game::GetInstance();
    return game ? game->GetKeyboard().Get() : nullptr;
}

Input::Mouse* ApplicationMouse()
{
    Game* game = Game::GetInstance();
    return game ? game->GetMouse().Get() : nullptr;
}

// Upper-cases a copy before the suffix test, so "run1_replaydata" matches "_REPLAYDATA". The
// caller's name is left as it was.
bool EndsWithUpperCased(const Core::String& name, const char* suffix)
{
    Core::String upper(name);
    upper.ToUpper();
    return upper.EndsWith(suffix);
}

// Used only by the default constructor: an 800 by 600 window.
Engine::RenderingSettings DefaultSettings()
{
    return Engine::RenderingSettings(800, 600);
}
} // namespace

bool Game::s_oneWayCollision = false;

Game::Game(LevelFactory* factory, const Engine::RenderingSettings& settings, std::uint32_t startingLevel)
    : RenderingApplication(settings)
{
    guiManager.reset(CreateGUIManager());
    // Set before the engines and hooks are made, so ApplicationKeyboard and ApplicationMouse
    // already find this Game.
    g_game = this;
    levelFactory = factory;
    frameClock = Core::GetTimeMilliseconds();
    lastFrameTime = 0.0;
    sceneGraph = new Engine::SceneGraph(GetRenderer().Get());
    // Needs levelFactory, which is set just above. A starting index past the factory's count falls
    // back to 0: for example, 7 with 5 levels starts at level 0.
    startingLevelIndex = startingLevel < GetLevelsCountValue() ? startingLevel : 0;
    currentLevelIndex = startingLevelIndex;
    collisionEngine.reset(new Collision2D::CollisionEngine());
    physicsEngine = new Physics2D::PhysicsEngine();
    // The callback is static. The Game passed as its data pointer below is what
    // PhysicsContactCallback casts back.
    physicsEngine->SetContactListUpdateCallback(&Game::PhysicsContactCallback);
    physicsEngine->SetContactListUpdateDataPtr(this);
    soundEngine.reset(new SoundEngine());
    // Without an audio device the game runs silent.
    soundEngine->Init(-1, 30);
    soundEngine->SetDistanceModel(2);
    networkLayer.reset(CreateNetworkLayer());
    requestedLevelIndex = 0;
    levelChangePending = false;
    resolutionWidth = settings.width;
    resolutionHeight = settings.height;
    requestCode = kNoRequest;
    recording = false;
    replaying = false;
    playbackIndex = 0;
    script = nullptr;
    BeckPlayer::SetLocalInputSource(&ApplicationKeyboard, &ApplicationMouse);
    // Scripts of levels and objects run on the Game's host, from now until its shut-down (a host
    // started before the Game is left to whoever started it).
    scriptHostStarted = ScriptEngine::GetLuaState() == nullptr;
    ScriptEngine::Init();
    // Scripts reach the Game through the shared global `Game`.
    SetSharedGlobalObject("Game", this);
}

// Builds only the rendering base with DefaultSettings. This body creates no engine and does not
// set the instance pointer.
Game::Game() : RenderingApplication(DefaultSettings())
{
}

Game::~Game()
{
    // A Game destroyed without its shut-down still lets go of its engines in their order
    // (the sound engine's thread among them).
    Game::Shutdown();
    // A Game built later keeps its own instance pointer.
    if (g_game == this)
        g_game = nullptr;
}

Game* Game::GetInstance()
{
    return g_game;
}

Game* GetGame()
{
    return Game::GetInstance();
}

void Game::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "Game");
}

// The order matters here. The GUI goes first, the network layer is shut down before the level
// ends, and collision assets are freed while the collision engine still exists. A second call, as
// the destructor makes after an explicit shut-down, finds the level, layer and lists already
// emptied.
void Game::Shutdown()
{
    guiManager.reset();
    if (networkLayer)
        networkLayer->Shutdown();
    if (currentLevel)
    {
        currentLevel->End();
        currentLevel = nullptr;
    }
    FreeCollisionAssets();
    levelFactory = nullptr;
    networkLayer.reset();
    soundEngine.reset();
    physicsEngine = nullptr;
    collisionEngine.reset();
    replayFrames.clear();
    // Objects handed over by AddManagedObject are owned here and deleted once. Their names, kept
    // in a parallel list, go with them.
    for (Core::Object* object : managedObjects)
        delete object;
    managedObjects.clear();
    managedObjectNames.clear();
    // A host that outlives the Game keeps no global naming it.
    if (g_game == this && !scriptHostStarted)
        SetSharedGlobalObject("Game", nullptr);
    if (scriptHostStarted)
    {
        ScriptEngine::Shutdown();
        scriptHostStarted = false;
    }
}

// Hooks: the base behaviour.

void Game::OnLevelCreated()
{
}

void Game::OnUpdate(float)
{
}

// Base filter: every pair collides with restitution 0.3 and friction 0.5. An override may change
// either value, return false to drop the contact, or set s_oneWayCollision to have the contact
// attached with partner id 0.
bool Game::FilterCollisionPair(Sprite*, Sprite*, float& restitution, float& friction)
{
    restitution = 0.3f;
    friction = 0.5f;
    return true;
}

void Game::OnAfterCollision(float)
{
}

bool Game::OnPlayerJoinRequest(BeckPlayer*)
{
    return true;
}

void Game::OnSessionAccepted(std::int32_t)
{
}

void Game::OnSessionJoined()
{
}

void Game::OnSessionHosted()
{
}

void Game::OnSessionEnded()
{
}

void Game::OnPlayerJoined(BeckPlayer*)
{
}

void Game::OnPlayerLeft(BeckPlayer*)
{
}

void Game::OnTextMessage(BeckPlayer*, const Core::String&)
{
}

void Game::OnDataMessage(BeckPlayer*, std::int32_t, std::uint32_t, const std::uint8_t*)
{
}

// Accessors.

std::uint32_t Game::GetLevelsCountValue() const
{
    // Without a factory there are 0 levels, so every GoTo request is ignored.
    return levelFactory ? levelFactory->GetLevelsCount() : 0;
}

bool Game::IsNetworkGameValue() const
{
    return networkLayer && networkLayer->IsNetworkGame();
}

bool Game::IsServerValue() const
{
    return networkLayer && networkLayer->IsServer();
}

void Game::SetTitleValue(const Core::String& text)
{
    GetWindow().SetTitle(text.c_str());
}

Core::String Game::GetTitleValue()
{
    return GetWindow().GetTitle();
}

void Game::SetIconValue(const Core::String& fileName)
{
    GetWindow().SetIcon(fileName.c_str());
}

Core::String Game::GetIconValue()
{
    return GetWindow().GetIconFile();
}

Core::String Game::GetProgramDirectory()
{
    return Core::String(PAL::GetExecutableDirectory());
}

Core::String Game::GetExecutableNameValue()
{
    return Core::String(PAL::GetExecutableName());
}

Core::String Game::GetExecutableNameNoExtensionValue()
{
    Core::String name = GetExecutableNameValue();
    // For example, "Game.exe" becomes "Game"; any other name is returned whole.
    if (name.EndsWith(".exe"))
        name.resize(name.size() - 4);
    return name;
}

// Appends to the list without emptying it. It adds the names of plain files in the Saves folder
// beside the executable, skipping folders, system files and names IsSaveInProgressName flags.
void Game::ListSaveFiles(Core::StringList& list)
{
    const Core::String folder = GetProgramDirectory() + "\\Saves";
    Core::StringList entries;
    PAL::ListDirectory(folder.c_str(), entries);
    for (const Core::String& name : entries)
    {
        const Core::String path = folder + "\\" + name;
        if (!PAL::IsDirectory(path.c_str()) && !PAL::IsSystemFile(path.c_str()) && !IsSaveInProgressName(name))
            list.push_back(name);
    }
}

void Game::ListReplayFiles(Core::StringList& list)
{
    static constexpr std::uint32_t kSuffixLength = 11; // "_REPLAYDATA"
    list.clear();
    Core::StringList files;
    ListSaveFiles(files);
    for (const Core::String& name : files)
    {
        if (EndsWithUpperCased(name, "_REPLAYDATA"))
            list.push_back(name.Substring(0, name.Length() - kSuffixLength));
    }
}

void Game::ListSavedGames(Core::StringList& list)
{
    list.clear();
    Core::StringList files;
    ListSaveFiles(files);
    for (const Core::String& name : files)
    {
        // A file carrying neither suffix counts as a saved game.
        if (!EndsWithUpperCased(name, "_GAMESAVED") && !EndsWithUpperCased(name, "_REPLAYDATA"))
            list.push_back(name);
    }
}

void Game::SetMasterVolumeValue(float volume)
{
    // Clamped to the range 0 to 10, with NaN treated as 0. For example, 12.5 becomes 10 and -1
    // becomes 0.
    if (std::isnan(volume) || volume < 0.0f)
        volume = 0.0f;
    else if (volume > 10.0f)
        volume = 10.0f;
    if (soundEngine)
        soundEngine->SetMasterVolume(volume);
}

float Game::GetMasterVolumeValue() const
{
    return soundEngine ? soundEngine->GetMasterVolume() : 0.0f;
}

// Collision assets.

void Game::AddCollisionActor(Collision2D::CollisionActor* actor)
{
    // Held here or by another game, it would be freed twice.
    if (!actor || actor->heldBy)
        return;
    // Marks the actor as held, so a second add, here or by another Game, is ignored.
    // FreeCollisionAssets deletes each actor in the list.
    actor->heldBy = this;
    collisionAssets.push_back(actor);
}

void Game::FreeCollisionAssets()
{
    // Each part is deleted once even when actors share animations or animations share frames.
    // Parts that scripts made and added to an actor here are taken from the host first, so its
    // clean-up does not free them again.
    std::unordered_set<const void*> deleted;
    for (Collision2D::CollisionActor* actor : collisionAssets)
    {
        for (Collision2D::CollisionAnimation* animation : actor->animations)
        {
            if (!animation || !deleted.insert(animation).second)
                continue;
            for (Collision2D::CollisionFrame* frame : animation->frames)
            {
                if (frame && deleted.insert(frame).second)
                {
                    TakeScriptMadeValue(frame);
                    delete frame;
                }
            }
            TakeScriptMadeValue(animation);
            delete animation;
        }
        // Actors are not tracked in the set. The heldBy check in AddCollisionActor keeps each one
        // in the list only once.
        TakeScriptMadeValue(actor);
        delete actor;
    }
    collisionAssets.clear();
}

// Level requests.

void Game::GoToLevelByIndex(std::uint32_t index)
{
    // Only records the request; ChangeLevel applies it at the start of the next frame. An index
    // past the count is ignored, and a later request in the same frame replaces an earlier one.
    if (index >= GetLevelsCountValue())
        return;
    requestedLevelIndex = index;
    levelChangePending = true;
}

void Game::GoToLevelByName(const Core::String& name)
{
    std::uint32_t index = 0;
    if (levelFactory && levelFactory->GetLevelIndexByName(name, index))
        GoToLevelByIndex(index);
}

void Game::GoToNextLevel()
{
    // At the last level nothing is requested.
    if (currentLevelIndex + 1 < GetLevelsCountValue())
        GoToLevelByIndex(currentLevelIndex + 1);
}

void Game::GoToPreviousLevel()
{
    // At level 0 nothing is requested, which also keeps the index from wrapping below zero.
    if (currentLevelIndex != 0)
        GoToLevelByIndex(currentLevelIndex - 1);
}

void Game::GoToLastLevel()
{
    const std::uint32_t count = GetLevelsCountValue();
    if (count != 0)
        GoToLevelByIndex(count - 1);
}

void Game::GoToFirstLevel()
{
    GoToLevelByIndex(0);
}

void Game::GoToStartingLevel()
{
    GoToLevelByIndex(startingLevelIndex);
}

void Game::RestartLevel()
{
    // Requests the current index, so ChangeLevel ends the level and builds it anew like any other
    // switch.
    GoToLevelByIndex(currentLevelIndex);
}

// Network operations.

bool Game::StartNetwork(const Core::String& sessionName)
{
    if (!networkLayer)
        return false;
    // Any running session is shut down first. Unlike hosting, the result of this shut-down does
    // not stop the start.
    networkLayer->Shutdown();
    // The shut-down's hooks may have shut the Game down, which let the layer go.
    if (!networkLayer)
        return false;
    // Started with false where hosting passes true, and with an empty session name and text.
    const bool started = networkLayer->Start(false, &Game::OnNetworkMessage, Core::String(), Core::String(),
                                             kTotalBudget, kIdleBudget, kSendRate, kBroadcastPort, kServerPort);
    if (started)
        networkLayer->SetNetworkID(sessionName);
    return started;
}

bool Game::StopNetwork()
{
    return networkLayer && networkLayer->Shutdown();
}

bool Game::HostNetworkGameValue(const Core::String& playerName, const Core::String& sessionName,
                                const Core::String& text, std::uint32_t playerCount)
{
    // Only a layer that had been started is restarted as host.
    if (!networkLayer || !networkLayer->Shutdown())
        return false;
    // The shut-down's hooks may have shut the Game down, which let the layer go.
    if (!networkLayer || !networkLayer->Start(true, &Game::OnNetworkMessage, sessionName, text, kTotalBudget,
                                              kIdleBudget, kSendRate, kBroadcastPort, kServerPort))
        return false;
    // Announces the session on the local network every kAnnouncementInterval seconds.
    return networkLayer->HostSession(playerName, playerCount, kBroadcastScope, kAnnouncementInterval);
}

bool Game::JoinNetworkGameValue(const Core::String& playerName, const BeckBroadcast& announcement,
                                const Core::String& text)
{
    return networkLayer && networkLayer->JoinSession(playerName, announcement.GetAddress(), text);
}

// Indexes the list that RefreshOnlineSessions rebuilds each frame. An index out of range answers
// false and leaves target unchanged.
bool Game::GetOnlineSessionCopy(std::uint32_t index, BeckBroadcast& target) const
{
    if (index >= onlineSessions.size())
        return false;
    target = onlineSessions[index];
    return true;
}

// Static, so it finds the Game through GetInstance. It returns the join hook's verdict for join
// requests and true for every other message, handled or not.
bool Game::OnNetworkMessage(NetMessage* message)
{
    Game* game = GetInstance();
    if (!game || !message)
        return false;
    switch (message->GetType())
    {
    case kSessionHosted:
        game->OnSessionHosted();
        break;
    case kSessionJoined:
        game->OnSessionJoined();
        break;
    case kJoinRequest:
        // The hook's verdict goes back to the layer as this call's result.
        return game->OnPlayerJoinRequest(static_cast<NetPlayerMessage*>(message)->GetPlayer());
    case kJoinAnswer:
    {
        // The answer is the first 32-bit value of the data: 0 accepted, negative a refusal; a
        // message too short to hold one counts as a refusal.
        const auto* data = static_cast<NetDataMessage*>(message);
        std::int32_t answer = -1;
        if (data->GetData() && data->GetDataSize() >= sizeof(answer))
        {
            const std::uint8_t* bytes = data->GetData();
            // Assembled from four little-endian bytes.
            answer = static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                               std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
        }
        // Positive answers count as accepted. For example, 5 gives 0, 0 gives 0, -3 stays -3, and
        // a message too short to hold an answer gives -1.
        game->OnSessionAccepted(answer < 1 ? answer : 0);
        break;
    }
    case kPlayerJoined:
        game->OnPlayerJoined(static_cast<NetPlayerMessage*>(message)->GetPlayer());
        break;
    case kPlayerLeft:
        game->OnPlayerLeft(static_cast<NetPlayerMessage*>(message)->GetPlayer());
        break;
    case kTextMessage:
    {
        const auto* text = static_cast<NetTextMessage*>(message);
        game->OnTextMessage(text->GetSender(), text->GetText());
        break;
    }
    case kDataMessage:
    {
        const auto* data = static_cast<NetDataMessage*>(message);
        game->OnDataMessage(data->GetSender(), data->GetDataType(), data->GetDataSize(), data->GetData());
        break;
    }
    case kSessionClosed:
    {
        INetworkLayer* layer = game->networkLayer.get();
        // Only clients destroy their network objects when the session closes.
        if (layer && !layer->IsServer())
            layer->DestroyNetObjects();
        game->OnSessionEnded();
        // The hook may have stopped the layer, started it again or joined or hosted anew: only a
        // client left in no session listens for announcements again.
        layer = game->networkLayer.get();
        if (layer && !layer->IsServer() && !layer->IsNetworkGame())
            layer->OpenBroadcastSocket();
        break;
    }
    default:
        break;
    }
    return true;
}

// The frame.

void Game::Update()
{
    if (!currentLevel && levelFactory)
    {
        // Start-up; a factory that answers no level is asked again next frame.
        currentLevel = levelFactory->CreateLevel(currentLevelIndex);
        if (currentLevel)
        {
            OnLevelCreated();
            currentLevel->OnStart();
            // Restarts the frame clock, so the time spent creating the level is not counted in the
            // next frame's dt.
            frameClock = Core::GetTimeMilliseconds();
        }
    }
    // lastFrameTime is in milliseconds, so 16.7 ms gives a dt of 0.0167 s. The first call has 0,
    // runs no frame and only starts the clock.
    const float dt = static_cast<float>(lastFrameTime / 1000.0);
    if (dt != 0.0f)
        UpdateFrame(dt);
    const double now = Core::GetTimeMilliseconds();
    // Measured after the frame and used by the next call, so each dt is the length of the previous
    // whole frame.
    lastFrameTime = now - frameClock;
    frameClock = now;
}

void Game::UpdateFrame(float dt)
{
    // Replay requests run first, then save/load requests, all before the level switch. requestCode
    // is reset afterwards so each request runs once.
    RunReplayWriteRequest();
    RunReplayReadRequest();
    RunSaveLoadRequest();
    requestCode = kNoRequest;
    // Applies a GoTo request made during the previous frame.
    ChangeLevel();
    // The level of this frame is held to its end whatever the frame's calls do.
    const LevelHandle level = currentLevel;
    // While replaying, the mouse is not polled and PlayBackFrame runs instead, before the GUI and
    // game updates.
    if (!replaying && GetMouse())
        GetMouse()->Update();
    if (GetKeyboard())
        GetKeyboard()->Update();
    if (replaying)
        PlayBackFrame(dt);
    if (guiManager)
        guiManager->Update(dt);
    RecordFrame(dt);
    OnUpdate(dt);
    ScriptEngine::UpdateAll(dt);
    if (level)
    {
        level->UpdateObjects(dt);
        level->UpdateObjectsStage2(dt);
        level->UpdateObjectsStage3(dt);
    }
    // The physics step runs before collision detection. OnAfterCollision then sees the fresh
    // collision results, and the post-collision physics step runs after that hook.
    if (physicsEngine)
        physicsEngine->UpdateStep(dt);
    if (collisionEngine)
        collisionEngine->Update(dt);
    OnAfterCollision(dt);
    if (physicsEngine)
        physicsEngine->PostCollisionUpdateStep(dt);
    if (networkLayer)
    {
        networkLayer->UpdateNetworkInput(dt);
        networkLayer->Update(dt);
    }
    RefreshOnlineSessions();
    // Transforms are updated after this frame's physics, collision and network steps.
    if (level)
        level->UpdateTransforms();
    if (sceneGraph)
    {
        sceneGraph->UpdateAsCurrent(dt);
        // Runs after the scene graph update, and only when the level asks for its background to be
        // cleared.
        if (level && level->GetClearBackBufferValue())
            sceneGraph->ClearScreen(level->GetClearColorValue());
    }
    if (level)
        level->PrepareViewports(dt);
    // Last of the frame.
    if (guiManager)
        guiManager->Render();
}

// GUI forms go first, and the level is ended before the engines are cleared. Collision assets and
// script-made objects are freed only after the collision engine has been cleared.
void Game::EndCurrentLevel()
{
    if (guiManager)
        guiManager->Clear();
    if (currentLevel)
    {
        currentLevel->End();
        currentLevel = nullptr;
    }
    if (collisionEngine)
        collisionEngine->Clear();
    if (physicsEngine)
        physicsEngine->ResetWorld();
    if (soundEngine)
        soundEngine->RemoveAllSources();
    if (GetKeyboard())
        GetKeyboard()->ClearAndWaitForRelease();
    if (GetMouse())
        GetMouse()->ResetState();
    FreeCollisionAssets();
    // What scripts made and handed to nobody goes with the level.
    FreeScriptMadeObjects();
}

void Game::ChangeLevel()
{
    if (!levelChangePending)
        return;
    EndCurrentLevel();
    currentLevelIndex = requestedLevelIndex;
    if (levelFactory)
        levelFactory->Reset();
    if (IsNetworkGameValue())
        networkLayer->ClearBaseNetObjects();
    // Reset before the new level is created, so the new level's objects are numbered afresh.
    GameObject::ResetNextId();
    if (levelFactory)
        currentLevel = levelFactory->CreateLevel(currentLevelIndex);
    if (currentLevel)
        currentLevel->OnStart();
    levelChangePending = false;
    if (IsNetworkGameValue() && !IsServerValue())
    {
        // A client tells the host it has switched: its player id, four bytes, little-endian.
        BeckPlayer* player = networkLayer->GetLocalPlayerPtr();
        const std::uint32_t id = player ? player->GetIDValue() : 0;
        // For example, id 0x0A0B0C0D is sent as the bytes 0D 0C 0B 0A.
        const std::uint8_t payload[4] = {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                         static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
        networkLayer->Send(kLevelSwitchedMessage, payload, sizeof(payload), true);
    }
    // Restarts the frame clock, so the time spent switching is not part of the next dt.
    frameClock = Core::GetTimeMilliseconds();
}

void Game::RefreshOnlineSessions()
{
    // Cleared first, so without a layer the list stays empty.
    onlineSessions.clear();
    if (!networkLayer)
        return;
    const Core::String& session = networkLayer->GetNetworkIDValue();
    // Keeps only announcements whose network id equals this layer's, which StartNetwork set.
    for (const BeckBroadcast& announcement : networkLayer->GetBroadcastList())
        if (announcement.GetNetworkIDValue() == session)
            onlineSessions.push_back(announcement);
}

void Game::ShowCollisionGrid(std::uint32_t layerIndex)
{
    Level* level = currentLevel.Get();
    Layer* layer = level ? level->GetLayerAt(layerIndex) : nullptr;
    // Layer indexes past 255 have no grid.
    const Collision2D::CollisionGrid* grid =
        collisionEngine && layerIndex <= 0xFFu ? collisionEngine->GetLayerGrid(static_cast<std::uint8_t>(layerIndex))
                                               : nullptr;
    if (!layer || !grid || grid->rows < 0 || grid->columns < 0)
        return;
    const float x0 = grid->origin.x;
    const float y0 = grid->origin.y;
    const float size = grid->cellSize;
    const float right = x0 + static_cast<float>(grid->columns) * size;
    const float top = y0 + static_cast<float>(grid->rows) * size;
    // Draws rows+1 horizontal lines and columns+1 vertical lines. For example, 2 rows and 3
    // columns of size 32 from (0,0) give lines at y = 0, 32 and 64 from x 0 to 96, and at x = 0,
    // 32, 64 and 96 from y 0 to 64. Each call adds new lines to the layer.
    for (std::int32_t row = 0; row <= grid->rows; ++row)
    {
        const float y = y0 + static_cast<float>(row) * size;
        layer->Add(CORE_NEW Line(Math::Vector2D(x0, y), Math::Vector2D(right, y)));
    }
    for (std::int32_t column = 0; column <= grid->columns; ++column)
    {
        const float x = x0 + static_cast<float>(column) * size;
        layer->Add(CORE_NEW Line(Math::Vector2D(x, y0), Math::Vector2D(x, top)));
    }
}

// The physics engine's contacts of the frame, made from every body's collision results.

namespace
{
Collision2D::CollisionResultBuffers* BuffersOf(GameObject* object)
{
    return object ? object->GetCollisionResults().GetBuffers() : nullptr;
}

// Clamps a record count to what the vector holds. For example, a count of 5 with 3 records gives
// 3, and a negative count gives 0.
template <class T> std::int32_t CountOf(const std::vector<T>& records, std::int32_t count)
{
    return std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(records.size()));
}

// Clamps a contact's point count in the same way, capped at kMaximumPoints.
std::int32_t PointsOf(const Collision2D::ShapeContactRecord& record)
{
    return std::clamp<std::int32_t>(record.numberOfIntersectedPoints, 0,
                                    Collision2D::ShapeContactRecord::kMaximumPoints);
}

void Attach(Physics2D::PhysicsEngine& engine, std::int32_t id1, std::int32_t id2, Physics2D::Contact* made)
{
    // Held here: a contact the engine does not take (no body on either side) is freed.
    const Core::ObjectHandle<Physics2D::Contact> contact(made);
    engine.AttachContact(id1, id2, contact.Get());
}
} // namespace

void Game::PhysicsContactCallback(Physics2D::PhysicsEngine* engine, void* data)
{
    Game* game = static_cast<Game*>(data);
    if (!engine || !game)
        return;
    // Walks a copy of the body list, so hooks that add or remove bodies do not disturb this loop.
    const std::vector<Core::ObjectHandle<Physics2D::RigidBody>> bodies(engine->GetRigidBodyVector().begin(),
                                                                       engine->GetRigidBodyVector().end());
    for (const auto& body : bodies)
    {
        if (!body)
            continue;
        // A loaded body can have no game object.
        auto* object = static_cast<GameObject*>(body->GetCallbackData());
        Collision2D::CollisionResultBuffers* buffers = BuffersOf(object);
        // Bodies whose object has no result buffers give no contacts.
        if (!buffers)
            continue;
        const std::int32_t id1 = static_cast<std::int32_t>(object->GetPhysicsIdValue());
        Sprite* sprite = SpriteOf(object);

        for (std::int32_t d = 0; d < CountOf(buffers->dgeoResults, buffers->dgeoCount); ++d)
        {
            const Collision2D::DGEO_C& record = buffers->dgeoResults[static_cast<std::size_t>(d)];
            auto* partner = static_cast<GameObject*>(record.partnerOwner);
            const Math::Vector2D pointOnBody1 = record.contactPosition;
            // Defaults to the partner's position. If one of the partner's own records names this
            // object, its contact position is used instead; when several do, the last one wins.
            Math::Vector2D pointOnBody2 = partner ? partner->GetPositionValue() : Math::Vector2D(0.0f, 0.0f);
            if (Collision2D::CollisionResultBuffers* partnerBuffers = BuffersOf(partner))
                for (std::int32_t p = 0; p < CountOf(partnerBuffers->dgeoResults, partnerBuffers->dgeoCount); ++p)
                {
                    const Collision2D::DGEO_C& back = partnerBuffers->dgeoResults[static_cast<std::size_t>(p)];
                    if (back.partnerOwner == object)
                        pointOnBody2 = back.contactPosition;
                }
            // With no partner the id is 0, the same id the static contacts below are attached
            // with.
            const std::int32_t partnerId = partner ? static_cast<std::int32_t>(partner->GetPhysicsIdValue()) : 0;
            Sprite* partnerSprite = SpriteOf(partner);
            auto contactsOf = [&](const Collision2D::ShapeContactRecord& contact) {
                for (std::int32_t i = 0; i < PointsOf(contact); ++i)
                {
                    float restitution = 0.3f;
                    float friction = 0.5f;
                    // Reset before each hook call, so only the current call decides whether the
                    // contact is one-way.
                    s_oneWayCollision = false;
                    if (!game->FilterCollisionPair(sprite, partnerSprite, restitution, friction))
                        continue;
                    // Each intersected point gives one contact. A one-way pair is attached with
                    // partner id 0, like a static contact.
                    Attach(*engine, id1, s_oneWayCollision ? 0 : partnerId,
                           CORE_NEW Physics2D::Contact(contact.contactPoint[i], contact.normal[i], pointOnBody1,
                                                       pointOnBody2, contact.penetrationDistance, restitution,
                                                       friction, true));
                }
            };
            for (std::int32_t k = 0; k < CountOf(record.lineSegments, record.currentLineSegmentsNumber); ++k)
                contactsOf(record.lineSegments[static_cast<std::size_t>(k)]);
            for (std::int32_t k = 0; k < CountOf(record.circles, record.currentCirclesNumber); ++k)
                contactsOf(record.circles[static_cast<std::size_t>(k)]);
        }

        // Builds contacts with this frame's static line segments and circles. The filter gets a
        // null partner, and each contact uses id 0 and the origin as the second point.
        auto staticContactsOf = [&](const Collision2D::ShapeContactRecord& contact) {
            for (std::int32_t i = 0; i < PointsOf(contact); ++i)
            {
                float restitution = 0.3f;
                float friction = 0.5f;
                s_oneWayCollision = false;
                if (!game->FilterCollisionPair(sprite, nullptr, restitution, friction))
                    continue;
                Attach(*engine, id1, 0,
                       CORE_NEW Physics2D::Contact(contact.contactPoint[i], contact.normal[i], contact.contactPosition,
                                                   Math::Vector2D(0.0f, 0.0f), contact.penetrationDistance,
                                                   restitution, friction, false));
            }
        };
        for (std::int32_t k = 0; k < CountOf(buffers->lnsResults, buffers->lnsCount); ++k)
            staticContactsOf(buffers->lnsResults[static_cast<std::size_t>(k)]);
        for (std::int32_t k = 0; k < CountOf(buffers->cirResults, buffers->cirCount); ++k)
            staticContactsOf(buffers->cirResults[static_cast<std::size_t>(k)]);
    }
}

Sprite* SpriteOf(GameObject* object)
{
    // Null for game objects that are not sprites, and for a null object.
    return dynamic_cast<Sprite*>(object);
}

void CollectGameObjectsByName(const Core::String& name, GameObjectList& list)
{
    // Emptied first, and stays empty when there is no Game or current level.
    list.clear();
    Game* game = Game::GetInstance();
    if (Level* level = game ? game->GetCurrentLevelPtr() : nullptr)
        level->CollectGameObjectsByName(name, list);
}

void Game::AddManagedObject(Core::Object* object, const Core::String& name)
{
    if (!object)
        return;
    // Owned from here on: Shutdown deletes the object. Its name sits at the same index in
    // managedObjectNames.
    managedObjects.push_back(object);
    managedObjectNames.push_back(name);
}

} // namespace Marrowbeck
