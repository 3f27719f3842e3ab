#include "framework/Marrowbeck_Playlist.h"

#include "core/Core_File.h"
#include "framework/Marrowbeck_JukeBox.h"
#include "sound/Sound_SoundData.h"

namespace Marrowbeck
{

CORE_IMPLEMENT_CLASS(Playlist, "Marrowbeck::Playlist")

void Playlist::Save(Core::File& file)
{
    Core::WriteString(file, name);
    Core::WriteObjectReference(file, jukeBox);
    Core::WriteUInt32(file, static_cast<std::uint32_t>(entries.size()));
    for (const PlaylistEntry& entry : entries)
    {
        Core::WriteString(file, entry.trackName);
        Core::WriteInt32(file, entry.repeats);
    }
}

void Playlist::Load(Core::File& file)
{
    Core::ReadString(file, name);
    JukeBox* owner = file.ReadObjectAs<JukeBox>();
    std::uint32_t count = 0;
    Core::ReadUInt32(file, count);
    entries.clear();
    // Each entry is a length and a count at least.
    if (!file.HasFailed() && file.CheckLength(count, 8))
    {
        // The owner read finds the tracks while the file holds it.
        jukeBox = owner;
        for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i)
        {
            Core::String trackName;
            std::int32_t repeats = 0;
            Core::ReadString(file, trackName);
            Core::ReadInt32(file, repeats);
            if (!file.HasFailed())
                AddTrack(trackName, repeats);
        }
    }
    // Kept only when that juke-box lists this playlist (it clears the owner when it goes);
    // a juke-box reading its playlists makes itself their owner afterwards.
    jukeBox = owner && owner->HasPlaylist(this) ? owner : nullptr;
}

bool Playlist::AddTrack(const Core::String& trackName, std::int32_t repeats)
{
    if (!jukeBox)
        return false;
    for (SoundData* sound : jukeBox->GetTracks())
    {
        if (sound && sound->GetFileName() == trackName)
        {
            PlaylistEntry entry;
            entry.trackName = trackName;
            entry.sound = sound;
            entry.repeats = repeats < 0 ? 0 : repeats;
            entries.push_back(entry);
            return true;
        }
    }
    return false;
}

bool Playlist::AllPlayed() const
{
    for (const PlaylistEntry& entry : entries)
        if (!entry.played)
            return false;
    return true;
}

void Playlist::ClearPlayed()
{
    for (PlaylistEntry& entry : entries)
        entry.played = false;
}

PlaylistEntry* Playlist::GetEntry(std::int32_t index)
{
    if (index < 0 || index >= GetEntryCount())
        return nullptr;
    return &entries[static_cast<std::size_t>(index)];
}

} // namespace Marrowbeck
