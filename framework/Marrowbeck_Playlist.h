#pragma once
// A named list of a juke-box's tracks in play order, with how often each is played again and
// which have played since the marks were last cleared.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"

#include <cstdint>
#include <vector>

class SoundData;

namespace Marrowbeck
{

class JukeBox;

struct PlaylistEntry
{
    Core::String trackName;     // the path the juke-box loaded the track from
    SoundData* sound = nullptr; // owned by the sound engine
    std::int32_t repeats = 0;   // plays after the first; never negative
    bool played = false;
};

class Playlist : public Core::Object
{
    CORE_DECLARE_CLASS(Playlist)

public:
    Playlist() = default;
    ~Playlist() override = default;

    // The name, the owner as a reference, then each entry's track name and repeats.
    void Save(Core::File& file) override;
    // Entries are added again through AddTrack: a name that matches none of the owner's tracks
    // is left out; the played marks start clear.
    void Load(Core::File& file) override;

    // False without an owner or when none of the owner's tracks was loaded from `trackName`.
    // Negative repeats count as 0.
    bool AddTrack(const Core::String& trackName, std::int32_t repeats);
    // True for an empty playlist.
    bool AllPlayed() const;
    void ClearPlayed();

    void SetNameValue(const Core::String& value) { name = value; }
    const Core::String& GetNameValue() const { return name; }
    JukeBox* GetJukeBoxPtr() const { return jukeBox; }
    void SetJukeBoxPtr(JukeBox* owner) { jukeBox = owner; }

    std::vector<PlaylistEntry>& GetEntries() { return entries; }
    const std::vector<PlaylistEntry>& GetEntries() const { return entries; }
    std::int32_t GetEntryCount() const { return static_cast<std::int32_t>(entries.size()); }
    // Null for an index out of range.
    PlaylistEntry* GetEntry(std::int32_t index);

private:
    std::vector<PlaylistEntry> entries;
    Core::String name;
    JukeBox* jukeBox = nullptr; // the owner, not counted
};

using PlaylistHandle = Core::ObjectHandle<Playlist>;

} // namespace Marrowbeck
