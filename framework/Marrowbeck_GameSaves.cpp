// The Game's saves, loads and replays: requests recorded during a frame and served at the start
// of the next, the Game state file, and the recording and playback of input.

#include "framework/Marrowbeck_Game.h"

#include "core/Core_Clock.h"
#include "core/Core_Log.h"
#include "framework/Marrowbeck_Camera.h"
#include "math/Math_Random.h"
#include "pal/PAL_Paths.h"

#include <cstdio>
#include <cstring>
#include <functional>

namespace Marrowbeck
{
namespace
{
// Called by WriteSafely after the content is written and before the file's failure flag is read.
// Anything the hook writes, and any failure it marks, therefore decides whether the target is
// replaced.
Game::SaveWrittenHook g_saveWrittenHook = nullptr;

// The state saved when a replay begins and loaded again by EndReplay, so that playing a recording
// leaves the session as it was.
constexpr const char* kSnapshotName = "gameSaved_OnReplayStart";
// Joined to a recording's bare name, these two suffixes form its files: "run1" gives
// "run1_gameSaved" for the starting state and "run1_replayData" for the frames.
constexpr const char* kStartStateSuffix = "_gameSaved";
constexpr const char* kReplayDataSuffix = "_replayData";
// WriteSafely builds the temporary name from these two: a target "slot1" is first written as
// "~slot1.saving". IsSaveInProgressName recognizes the same shape.
constexpr const char* kSavingPrefix = "~";
constexpr const char* kSavingSuffix = ".saving";

// The smallest a saved collision actor can be (its animation count), and a replay frame (two
// presence bytes, the cursor and dt).
constexpr std::size_t kMinimumActorBytes = 4;
// That is 14 bytes, the least a frame can take when neither device is present. ReadReplayData
// checks its frame count against it, so 1000 frames need at least 14000 bytes left.
constexpr std::size_t kMinimumReplayFrameBytes = 1 + 1 + 4 + 4 + 4;

// The last path component of a name, or empty for a name that is no file name.
Core::String BareName(const Core::String& name)
{
    // An empty name, ".", ".." and any name holding a NUL character are refused. Folders in the
    // name are dropped, so every request names a file directly inside the Saves folder.
    const Core::String bare = Core::GetFileName(name);
    if (bare.empty() || bare == "." || bare == ".." || bare.find('\0') != Core::String::npos)
        return Core::String();
    return bare;
}

Core::String SavesFolder()
{
    return Game::GetProgramDirectory() + "\\Saves\\";
}

// Writes a file through a temporary one beside it, renamed over the target only once it is
// complete: a failed write keeps the old file. Nothing happens when the folder cannot be written
// (no "Saves" folder). Answers whether the target was replaced.
bool WriteSafely(const Core::String& path, const std::function<void(Core::DiskFile&)>& write)
{
    // Both separators count. For "C:\Game\Saves\slot1" the folder keeps its trailing separator and
    // the temporary becomes "C:\Game\Saves\~slot1.saving", in the same folder as the target.
    const std::size_t separator = path.find_last_of("\\/");
    const Core::String folder = separator == Core::String::npos ? Core::String() : path.Substring(0, static_cast<std::uint32_t>(separator + 1));
    const Core::String temporary = folder + kSavingPrefix + Core::GetFileName(path) + kSavingSuffix;
    // When the temporary cannot be opened, the function returns before anything is written or
    // reported.
    Core::DiskFile file(temporary, Core::DiskFile::WriteMode);
    if (file.HasFailed())
        return false;
    write(file);
    if (g_saveWrittenHook)
        g_saveWrittenHook(file);
    bool written = !file.HasFailed();
    // Close comes first in the expression, so it runs even after a failed write. A failed close
    // also counts as a failed write.
    written = file.Close() && written;
    // The rename happens only once the file is complete and closed; until then the old target
    // stays untouched.
    if (written)
        written = PAL::RenameFile(temporary.c_str(), path.c_str());
    if (!written)
    {
        // The partial temporary is removed so that no "~...saving" file stays behind. The message
        // goes to standard error.
        PAL::RemoveFile(temporary.c_str());
        std::fprintf(stderr, "Save \"%s\" could not be written; the previous file is kept\n",
                     Core::ToNativePath(path).c_str());
    }
    return written;
}
} // namespace

// Returns the hook that was set before, so a caller can put it back; passing null turns the hook
// off.
Game::SaveWrittenHook Game::SetSaveWrittenHook(SaveWrittenHook hook)
{
    const SaveWrittenHook previous = g_saveWrittenHook;
    g_saveWrittenHook = hook;
    return previous;
}

// True only when the name both starts with "~" and ends with ".saving", as in "~slot1.saving", the
// temporary name WriteSafely makes.
bool Game::IsSaveInProgressName(const Core::String& name)
{
    return name.compare(0, std::strlen(kSavingPrefix), kSavingPrefix) == 0 && name.EndsWith(kSavingSuffix);
}

// Returns empty for a refused name; every request treats an empty path as a refusal.
Core::String Game::GetSavePath(const Core::String& name)
{
    const Core::String bare = BareName(name);
    return bare.empty() ? Core::String() : SavesFolder() + bare;
}

// ---- requests ----

namespace
{
// The path of a request's name, or empty (with one line) when the name is refused.
Core::String RequestPath(const char* what, const Core::String& name)
{
    Core::String path = Game::GetSavePath(name);
    if (path.empty())
        Core::ReportRefusedFile(what, name.c_str(), "not a file name");
    return path;
}
} // namespace

// In a network game every request is ignored without a message. All four requests share one
// requestCode, so a later request replaces an earlier one's code, while each kind keeps its path
// in its own field.
void Game::RequestSaveGame(const Core::String& name)
{
    if (IsNetworkGameValue())
        return;
    const Core::String path = RequestPath("save", name);
    if (path.empty())
        return;
    requestCode = kSaveRequest;
    savePath = path;
}

void Game::RequestLoadGame(const Core::String& name)
{
    if (IsNetworkGameValue())
        return;
    const Core::String path = RequestPath("load", name);
    if (path.empty())
        return;
    requestCode = kLoadRequest;
    loadPath = path;
}

void Game::RequestReplayDataWrite(const Core::String& path)
{
    if (IsNetworkGameValue())
        return;
    const Core::String placed = RequestPath("replay data", path);
    if (placed.empty())
        return;
    requestCode = kReplayWriteRequest;
    replayPath = placed;
}

void Game::RequestReplayDataRead(const Core::String& path)
{
    if (IsNetworkGameValue())
        return;
    const Core::String placed = RequestPath("replay data", path);
    if (placed.empty())
        return;
    requestCode = kReplayReadRequest;
    replayPath = placed;
}

// ---- serving ----

void Game::RunReplayWriteRequest()
{
    if (requestCode != kReplayWriteRequest)
        return;
    WriteSafely(replayPath, [this](Core::DiskFile& file) { WriteReplayData(file); });
}

// On success the frames are appended and the request stays set for RunSaveLoadRequest, which then
// takes the snapshot and loads the starting state.
void Game::RunReplayReadRequest()
{
    if (requestCode != kReplayReadRequest)
        return;
    Core::DiskFile file(replayPath, Core::DiskFile::ReadMode);
    bool read = !file.HasFailed();
    if (read && !ReadReplayData(file))
    {
        Core::ReportRefusedFile("replay data", replayPath.c_str(), "frames do not match the file");
        read = false;
    }
    // Without frames there is nothing to play: the replay ends before it changes anything.
    if (!read || replayFrames.empty())
    {
        // With requestCode cleared, RunSaveLoadRequest's replay case no longer matches: no
        // snapshot is taken and nothing is loaded.
        requestCode = kNoRequest;
        replaying = false;
        replayFrames.clear();
    }
}

// currentFile points at the open temporary only while Save runs. The write goes through
// WriteSafely, so a failed save keeps the previous file.
bool Game::WriteStateFile(const Core::String& path)
{
    return WriteSafely(path, [this](Core::DiskFile& file) {
        currentFile = &file;
        Save(file);
        currentFile = nullptr;
    });
}

Game::LoadOutcome Game::LoadStateFile(const Core::String& path)
{
    // A file that cannot be opened returns before anything is reset, so the running game is left
    // untouched.
    Core::DiskFile file(path, Core::DiskFile::ReadMode);
    if (file.HasFailed())
        return LoadOutcome::NotOpened;
    // The level index, the recording flag and the physics accuracy are kept before
    // ResetBeforeLoad, so that RecoverFromFailedLoad can bring them back after a failed load.
    const std::uint32_t indexBefore = currentLevelIndex;
    const bool recordingBefore = recording;
    const std::uint32_t accuracy = physicsEngine ? physicsEngine->GetAccuracyValue() : 0;
    currentFile = &file;
    ResetBeforeLoad();
    Load(file);
    currentFile = nullptr;
    // A load counts only when the file never failed and both a level and a physics engine came out
    // of it.
    const bool loaded = !file.HasFailed() && currentLevel && physicsEngine;
    if (!loaded && !*loadError)
        loadError = "the file ends early or does not hold a Game state";
    // Objects only the file still holds (a level read halfway) go now, while their collision
    // objects and bodies are still where they left them.
    file.Close();
    if (!loaded)
    {
        recording = recordingBefore;
        RecoverFromFailedLoad(path, indexBefore, accuracy);
    }
    // The frame clock restarts after the load, whether it succeeded or failed.
    frameClock = Core::GetTimeMilliseconds();
    return loaded ? LoadOutcome::Loaded : LoadOutcome::Failed;
}

// Rebuilds a playable game after a failed load. It makes a fresh physics engine wired to the
// Game's contact callback, with the earlier accuracy, pulls the level indices back into range, and
// has the factory make and start the current level. With 3 levels, a current index of 5 falls back
// to the earlier index if that is below 3, else to 0.
void Game::RecoverFromFailedLoad(const Core::String& path, std::uint32_t indexBefore, std::uint32_t accuracy)
{
    ResetBeforeLoad();
    physicsEngine = new Physics2D::PhysicsEngine();
    physicsEngine->SetContactListUpdateCallback(&Game::PhysicsContactCallback);
    physicsEngine->SetContactListUpdateDataPtr(this);
    if (accuracy != 0)
        physicsEngine->SetAccuracyValue(accuracy);
    const std::uint32_t count = GetLevelsCountValue();
    if (currentLevelIndex >= count)
        currentLevelIndex = indexBefore < count ? indexBefore : 0;
    if (startingLevelIndex >= count)
        startingLevelIndex = 0;
    if (requestedLevelIndex >= count)
        requestedLevelIndex = 0;
    levelChangePending = false;
    if (levelFactory)
        currentLevel = levelFactory->CreateLevel(currentLevelIndex);
    if (currentLevel)
        currentLevel->OnStart();
    // The message carries the first reason LoadState recorded, or the general one LoadStateFile
    // set.
    Core::ReportRefusedFile("saved game", path.c_str(), loadError);
}

void Game::RunSaveLoadRequest()
{
    switch (requestCode)
    {
    // By this point savePath holds the snapshot's path and loadPath the recording's starting
    // state, both set by BeginReplay's requests. Once the start is loaded, recording stops and the
    // generator is seeded with the state saved in the replay data, so the random draws repeat
    // those of the recording.
    case kReplayReadRequest:
    {
        // Without a snapshot the state before the replay could not come back: no replay.
        if (!WriteStateFile(savePath))
            replaying = false;
        else
        {
            const LoadOutcome outcome = LoadStateFile(loadPath);
            if (outcome == LoadOutcome::Loaded)
            {
                recording = false;
                if (replayRandomStateKnown)
                    Math::SeedRandomGenerator(replayRandomState);
            }
            else
                replaying = false;
        }
        if (!replaying)
            replayFrames.clear();
        requestCode = kNoRequest;
        savePath.clear();
        break;
    }
    case kSaveRequest:
        // The recording's starting state: the random sequence from here is the recording's.
        if (recording && savePath == GetSavePath(replayName + kStartStateSuffix))
            replayRandomState = Math::GetRandomGeneratorState();
        WriteStateFile(savePath);
        requestCode = kNoRequest;
        savePath.clear();
        break;
    case kLoadRequest:
        LoadStateFile(loadPath);
        loadPath.clear();
        break;
    default:
        break;
    }
}

// Ends the level, resets the factory and restarts object ids from 0. LoadState later sets the id
// counter from the file.
void Game::ResetBeforeLoad()
{
    EndCurrentLevel();
    if (levelFactory)
        levelFactory->Reset();
    GameObject::ResetNextId();
    levelChangePending = false;
    frameClock = Core::GetTimeMilliseconds();
}

// ---- the Game state ----

void Game::SaveState(Core::File& file)
{
    // The write order here is the read order of LoadState, so a change to one needs the same
    // change to the other.
    if (!collisionEngine || !physicsEngine || !guiManager)
    {
        // A Game after its shut-down has no state to give.
        file.MarkFailed();
        return;
    }
    Core::WriteUInt32(file, static_cast<std::uint32_t>(collisionAssets.size()));
    for (const Collision2D::CollisionActor* actor : collisionAssets)
        actor->Save(file);
    collisionEngine->Save(file);
    Core::WriteObjectReference(file, currentLevel.Get());
    Core::WriteDouble(file, lastFrameTime);
    Core::WriteInt32(file, resolutionWidth);
    Core::WriteInt32(file, resolutionHeight);
    Core::WriteUInt32(file, currentLevelIndex);
    Core::WriteUInt32(file, startingLevelIndex);
    Core::WriteUInt32(file, requestedLevelIndex);
    file.Write8(levelChangePending ? 1 : 0);
    file.Write8(s_oneWayCollision ? 1 : 0);
    file.Write8(recording ? 1 : 0);
    guiManager->Save(file);
    file << GetTitleValue();
    Camera::SaveActiveCamera(file);
    Core::WriteUInt32(file, GameObject::GetNextId());
    // Pointers cannot be stored, so two flags record whether the engine's contact callback and
    // data pointer are the Game's own. LoadState installs them again after reading the engine.
    Core::WriteInt32(file, physicsEngine->GetContactListUpdateCallback() == &Game::PhysicsContactCallback ? 1 : 0);
    Core::WriteInt32(file, physicsEngine->GetContactListUpdateDataPtr() == this ? 1 : 0);
    Core::WriteObjectReference(file, physicsEngine.Get());
}

void Game::LoadState(Core::File& file)
{
    // fail keeps only the first reason and marks the file failed, which is how LoadStateFile
    // learns of the failure.
    loadError = "";
    const auto fail = [&](const char* reason) {
        if (!*loadError)
            loadError = reason;
        file.MarkFailed();
    };
    if (!collisionEngine || !guiManager)
        return fail("the Game has been shut down");

    // 1. Collision actors, counted against the bytes left before any is made.
    std::uint32_t actorCount = 0;
    Core::ReadUInt32(file, actorCount);
    // The count is checked before any actor is made: one million actors at 4 bytes each need four
    // million bytes left.
    if (file.HasFailed() || !file.CheckLength(actorCount, kMinimumActorBytes))
        return fail("collision actors: the count is beyond the file");
    Collision2D::LoadBudget budget;
    // New actors go after those already held, and only the new ones are loaded. The same budget
    // then limits the collision engine's load as well.
    const std::size_t first = collisionAssets.size();
    for (std::uint32_t i = 0; i < actorCount; ++i)
    {
        collisionAssets.push_back(new Collision2D::CollisionActor());
        collisionAssets.back()->heldBy = this;
    }
    for (std::size_t i = first; i < collisionAssets.size() && !file.HasFailed(); ++i)
        collisionAssets[i]->Load(file, budget);
    if (file.HasFailed())
        return fail("collision actors");

    // 2. The collision engine.
    collisionEngine->Load(file, budget);
    if (file.HasFailed())
        return fail("collision engine");

    // 3. The level.
    currentLevel = file.ReadObjectAs<Level>();
    if (file.HasFailed())
        return fail("current level");
    if (!currentLevel)
        return fail("no current level");

    // 4. Frame time, resolution, level indices and flags.
    double frameTime = 0.0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t indices[3] = {};
    std::uint8_t flags[3] = {};
    Core::ReadDouble(file, frameTime);
    Core::ReadInt32(file, width);
    Core::ReadInt32(file, height);
    for (std::uint32_t& index : indices)
        Core::ReadUInt32(file, index);
    for (std::uint8_t& flag : flags)
        file.Read8(flag);
    if (file.HasFailed())
        return fail("frame values");
    const std::uint32_t count = GetLevelsCountValue();
    if (indices[0] >= count || indices[1] >= count || indices[2] >= count)
        return fail("a level index beyond the level count");
    lastFrameTime = frameTime;
    resolutionWidth = width;
    resolutionHeight = height;
    currentLevelIndex = indices[0];
    startingLevelIndex = indices[1];
    requestedLevelIndex = indices[2];
    levelChangePending = flags[0] != 0;
    s_oneWayCollision = flags[1] != 0;
    recording = flags[2] != 0;

    // 5. GUI state, title, active camera, next object id.
    guiManager->Load(file);
    if (file.HasFailed())
        return fail("GUI state");
    Core::String title;
    file >> title;
    if (file.HasFailed())
        return fail("window title");
    SetTitleValue(title);
    Camera::LoadActiveCamera(file);
    if (file.HasFailed())
        return fail("active camera");
    std::uint32_t nextId = 0;
    Core::ReadUInt32(file, nextId);
    if (file.HasFailed())
        return fail("next object id");
    // Objects made after the load continue the numbering that was saved with the file.
    GameObject::SetNextId(nextId);

    // 6. The physics engine.
    std::int32_t ownCallback = 0;
    std::int32_t ownData = 0;
    Core::ReadInt32(file, ownCallback);
    Core::ReadInt32(file, ownData);
    if (file.HasFailed())
        return fail("physics callback flags");
    physicsEngine = nullptr;
    physicsEngine = file.ReadObjectAs<Physics2D::PhysicsEngine>();
    if (file.HasFailed() || !physicsEngine)
        return fail("physics engine");
    // Only a stored 1 installs the Game's callback or data; any other value leaves the loaded
    // engine's own setting.
    if (ownCallback == 1)
        physicsEngine->SetContactListUpdateCallback(&Game::PhysicsContactCallback);
    if (ownData == 1)
        physicsEngine->SetContactListUpdateDataPtr(this);

    // 7. Bodies and their objects.
    const std::vector<Core::ObjectHandle<Physics2D::RigidBody>> bodies(physicsEngine->GetRigidBodyVector().begin(),
                                                                       physicsEngine->GetRigidBodyVector().end());
    GameObject::RestoreRigidBodyCallbacks(bodies);
    GameObjectList objects;
    currentLevel->CollectGameObjects(objects);
    for (std::size_t slot = 0; slot < bodies.size(); ++slot)
    {
        if (!bodies[slot])
            continue;
        const std::uint32_t bodyId = static_cast<std::uint32_t>(slot + 1);
        for (GameObject* object : objects)
            if (object && object->GetPhysicsIdValue() == bodyId)
                bodies[slot]->SetCallbackData(object);
    }
}

// ---- recording ----

void Game::BeginRecording(const Core::String& name)
{
    // Refused while replaying or in a network game. recording is set before the start-state save
    // is served, which lets RunSaveLoadRequest capture the generator state for it.
    if (replaying || IsNetworkGameValue())
        return;
    const Core::String bare = BareName(name);
    if (bare.empty())
    {
        Core::ReportRefusedFile("recording", name.c_str(), "not a file name");
        return;
    }
    recording = true;
    replayFrames.clear();
    replayName = bare;
    RequestSaveGame(bare + kStartStateSuffix);
}

void Game::RecordFrame(float dt)
{
    if (!recording || replaying)
        return;
    // A device's input is kept only when its GetRecording answers true; the cursor values go
    // straight into the frame either way.
    ReplayFrame frame;
    if (Input::Keyboard* keyboard = GetKeyboard().Get())
    {
        auto record = std::make_unique<KeyboardRecording>();
        if (keyboard->GetRecording(record->keys, record->states))
            frame.keyboard = std::move(record);
    }
    if (Input::Mouse* mouse = GetMouse().Get())
    {
        auto record = std::make_unique<MouseRecording>();
        if (mouse->GetRecording(frame.mouseValues, record->buttons, record->states))
            frame.mouse = std::move(record);
    }
    frame.dt = dt;
    replayFrames.push_back(std::move(frame));
}

void Game::EndRecording()
{
    if (!recording || replaying)
        return;
    // The frames are written once RunReplayWriteRequest serves this request, under the name plus
    // "_replayData".
    recording = false;
    RequestReplayDataWrite(replayName + kReplayDataSuffix);
}

namespace
{
template <class List> void WriteByteList(Core::File& file, const List& list)
{
    // Writes a count, then the elements as raw bytes: list.size() bytes, one per element.
    Core::WriteUInt32(file, static_cast<std::uint32_t>(list.size()));
    if (!list.empty())
        file.Write(list.data(), list.size());
}

template <class List> void WriteStateList(Core::File& file, const List& list)
{
    Core::WriteUInt32(file, static_cast<std::uint32_t>(list.size()));
    for (const Input::KeyState& state : list)
    {
        // Five bytes per state, in this fixed order; ReadStateList rebuilds each state from the
        // same order.
        const std::uint8_t bytes[5] = {state.pressed, state.triggered, state.held, state.down, state.up};
        file.Write(bytes, sizeof(bytes));
    }
}

// Each list's count is checked against the bytes left before the list is made.
template <class List> bool ReadByteList(Core::File& file, List& list)
{
    // For 300 entries at least 300 bytes must be left (1500 for a state list); a failed check
    // returns false before the list is resized.
    std::uint32_t count = 0;
    Core::ReadUInt32(file, count);
    if (file.HasFailed() || !file.CheckLength(count, 1))
        return false;
    list.resize(count);
    if (count != 0)
        file.Read(list.data(), count);
    return !file.HasFailed();
}

template <class List> bool ReadStateList(Core::File& file, List& list)
{
    std::uint32_t count = 0;
    Core::ReadUInt32(file, count);
    if (file.HasFailed() || !file.CheckLength(count, 5))
        return false;
    list.resize(count);
    for (Input::KeyState& state : list)
    {
        std::uint8_t bytes[5] = {};
        file.Read(bytes, sizeof(bytes));
        state = Input::KeyState{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]};
    }
    return !file.HasFailed();
}
} // namespace

void Game::WriteReplayData(Core::File& file)
{
    // The last frame recorded is left out; an empty recording writes no frame.
    const std::size_t count = replayFrames.empty() ? 0 : replayFrames.size() - 1;
    Core::WriteUInt32(file, static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        const ReplayFrame& frame = replayFrames[i];
        file.Write8(frame.keyboard ? 1 : 0);
        if (frame.keyboard)
        {
            WriteByteList(file, frame.keyboard->keys);
            WriteStateList(file, frame.keyboard->states);
        }
        file.Write8(frame.mouse ? 1 : 0);
        if (frame.mouse)
        {
            WriteByteList(file, frame.mouse->buttons);
            WriteStateList(file, frame.mouse->states);
        }
        Core::WriteInt32(file, frame.mouseValues.currentX);
        Core::WriteInt32(file, frame.mouseValues.currentY);
        Core::WriteFloat(file, frame.dt);
    }
    // The random generator's state at the start of the recording, so that what a session drew
    // is drawn again when it is played back.
    Core::WriteUInt32(file, replayRandomState);
}

bool Game::ReadReplayData(Core::File& file)
{
    std::uint32_t count = 0;
    Core::ReadUInt32(file, count);
    if (file.HasFailed() || !file.CheckLength(count, kMinimumReplayFrameBytes))
        return false;
    // Frames are collected in a local list and appended to replayFrames only after every frame has
    // been read, so a failure partway adds nothing. replayFrames is added to, not replaced.
    std::vector<ReplayFrame> read;
    read.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        ReplayFrame frame;
        std::uint8_t present = 0;
        file.Read8(present);
        if (present != 0)
        {
            frame.keyboard = std::make_unique<KeyboardRecording>();
            if (!ReadByteList(file, frame.keyboard->keys) || !ReadStateList(file, frame.keyboard->states))
                return false;
        }
        present = 0;
        file.Read8(present);
        if (present != 0)
        {
            frame.mouse = std::make_unique<MouseRecording>();
            if (!ReadByteList(file, frame.mouse->buttons) || !ReadStateList(file, frame.mouse->states))
                return false;
        }
        Core::ReadInt32(file, frame.mouseValues.currentX);
        Core::ReadInt32(file, frame.mouseValues.currentY);
        Core::ReadFloat(file, frame.dt);
        if (file.HasFailed())
            return false;
        read.push_back(std::move(frame));
    }
    // Data written by another program may end without the generator's state.
    replayRandomStateKnown = false;
    // Four or more bytes left after the frames are read as the generator state. With fewer, the
    // state stays unknown and RunSaveLoadRequest leaves the generator as it is.
    if (file.GetBytesLeft() >= 4)
    {
        Core::ReadUInt32(file, replayRandomState);
        replayRandomStateKnown = !file.HasFailed();
    }
    for (ReplayFrame& frame : read)
        replayFrames.push_back(std::move(frame));
    return true;
}

// ---- playback ----

void Game::BeginReplay(const Core::String& name)
{
    // In a network game the requests below would be refused with replaying left set.
    if (IsNetworkGameValue())
        return;
    const Core::String bare = BareName(name);
    if (bare.empty())
    {
        Core::ReportRefusedFile("replay", name.c_str(), "not a file name");
        return;
    }
    // The three requests below share one requestCode, which ends as the replay read. savePath,
    // loadPath and replayPath keep the snapshot, the starting state and the frames, and
    // RunReplayReadRequest and RunSaveLoadRequest serve them from there.
    replaying = true;
    recording = false;
    replayFrames.clear();
    RequestSaveGame(kSnapshotName);
    RequestLoadGame(bare + kStartStateSuffix);
    RequestReplayDataRead(bare + kReplayDataSuffix);
    playbackIndex = 0;
}

void Game::PlayBackFrame(float& dt)
{
    if (!replaying)
        return;
    Input::Keyboard* keyboard = GetKeyboard().Get();
    Input::Mouse* mouse = GetMouse().Get();
    // The key named by the keyboard's user value stops the replay at once; the keyboard is then
    // cleared and taken out of waiting for release.
    if (keyboard && keyboard->IsKeyTriggered(keyboard->GetUserValue()))
    {
        EndReplay();
        keyboard->ClearAndWaitForRelease();
        keyboard->StopWaitingForRelease();
        return;
    }
    // An index outside the frames ends the replay, which also covers an empty frame list.
    if (playbackIndex < 0 || static_cast<std::size_t>(playbackIndex) >= replayFrames.size())
    {
        EndReplay();
        return;
    }
    const ReplayFrame& frame = replayFrames[static_cast<std::size_t>(playbackIndex)];
    if (keyboard)
    {
        if (frame.keyboard)
            keyboard->SetFromRecording(frame.keyboard->keys, frame.keyboard->states);
        else
        {
            // A frame without keyboard input clears the keyboard, since no key was recorded for
            // it.
            keyboard->ClearAndWaitForRelease();
            keyboard->StopWaitingForRelease();
        }
    }
    if (mouse)
    {
        static const Input::ButtonList kNoButtons;
        static const Input::ButtonStateList kNoStates;
        // A frame without a mouse record still applies its recorded cursor, with empty button and
        // state lists.
        if (frame.mouse)
            mouse->SetFromRecording(frame.mouseValues, frame.mouse->buttons, frame.mouse->states);
        else
            mouse->SetFromRecording(frame.mouseValues, kNoButtons, kNoStates);
    }
    // The frame's recorded dt replaces the caller's, so the replay steps time exactly as the
    // recording did.
    dt = frame.dt;
    ++playbackIndex;
    // The replay ends right after its last frame is used: with 9 frames, the ninth call brings the
    // index to 9 and ends it.
    if (static_cast<std::size_t>(playbackIndex) == replayFrames.size())
        EndReplay();
}

void Game::EndReplay()
{
    if (!replaying)
        return;
    replaying = false;
    // Loads the snapshot taken by BeginReplay, returning to the state before playback. A second
    // call finds replaying already false and does nothing.
    RequestLoadGame(kSnapshotName);
}

} // namespace Marrowbeck
