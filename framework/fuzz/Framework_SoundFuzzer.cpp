// Saved games and peers' payloads through the music and sound readers: saved sound objects,
// juke-boxes and playlists by class name, a sound's per-frame network state, and the check of
// saved track paths. The first byte chooses the reader. Whatever is read must update, save and
// go without a fault; nothing may leak.

#include "framework/Marrowbeck_JukeBox.h"
#include "framework/Marrowbeck_Playlist.h"
#include "framework/Marrowbeck_Sound.h"

#include <cstdint>
#include <vector>

namespace
{

void Exercise(Core::Object& object)
{
    if (auto* sound = dynamic_cast<Marrowbeck::Sound*>(&object))
    {
        sound->StartSource(true);
        sound->Update(0.5f);
        sound->SetVolumeValue(sound->GetVolumeValue());
    }
    else if (auto* box = dynamic_cast<Marrowbeck::JukeBox*>(&object))
    {
        box->PlayTrack(-1);
        box->Update(0.5f);
        box->NextTrack();
        box->SetCurrentPlaylistValue("Default");
        box->StopTrack();
    }
    else if (auto* playlist = dynamic_cast<Marrowbeck::Playlist*>(&object))
    {
        playlist->AddTrack("a", 1);
        playlist->ClearPlayed();
    }
    Core::MemoryFile saved;
    saved.WriteObject(&object);
}

void FuzzSaved(const std::uint8_t* data, std::size_t size)
{
    Core::MemoryFile file(data, size);
    std::vector<Core::ObjectHandle<Core::Object>> read;
    for (int i = 0; i < 8 && !file.HasFailed() && file.GetBytesLeft() > 0; ++i)
    {
        Core::ObjectHandle<Core::Object> object(file.ReadObject(&Core::IsA<Core::Object>));
        if (!object)
            break;
        read.push_back(object);
    }
    // After the file has let go of everything it read.
    for (const auto& object : read)
        Exercise(*object);
}

void FuzzState(const std::uint8_t* data, std::size_t size)
{
    Core::MemoryFile file(data, size);
    Core::ObjectHandle<Marrowbeck::Sound> sound(new Marrowbeck::Sound());
    sound->NetworkSyncReceive(file);
    Exercise(*sound);
}

void FuzzTrackPath(const std::uint8_t* data, std::size_t size)
{
    const Core::String path(reinterpret_cast<const char*>(data), size);
    const Core::String saved = Marrowbeck::JukeBox::SavedTrackPath(path);
    if (Marrowbeck::JukeBox::IsAcceptedTrackPath(saved) && saved.find("..") != Core::String::npos)
    {
        // Accepted paths hold ".." only inside a name.
        Core::StringList parts;
        saved.Split(Core::CharacterSet{'\\', '/'}, parts, false);
        for (const Core::String& part : parts)
            if (part == "..")
                __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The kinds are made by class name only: keep their registrations in the program.
    static Core::Object* (*const kinds[])() = {&Marrowbeck::Sound::CreateInstance,
                                               &Marrowbeck::JukeBox::CreateInstance,
                                               &Marrowbeck::Playlist::CreateInstance};
    (void)kinds;
    // Every string length has a pool class of its own that keeps its blocks: longer inputs
    // would fill the pool's 4,096 classes and pass the memory limit without telling more.
    if (size == 0 || size > 1024)
        return 0;
    const int live = Core::Object::GetLiveObjectCount();
    switch (data[0] % 3)
    {
    case 0:
        FuzzSaved(data + 1, size - 1);
        break;
    case 1:
        FuzzState(data + 1, size - 1);
        break;
    default:
        FuzzTrackPath(data + 1, size - 1);
        break;
    }
    // Objects are pooled, out of the leak checker's sight: count them instead.
    if (Core::Object::GetLiveObjectCount() != live)
        __builtin_trap();
    return 0;
}
