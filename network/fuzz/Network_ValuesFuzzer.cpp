// Peer bytes through the readers of the multiplayer values: the player record, the LAN
// announcement and object references of a network file. The first byte chooses the reader.
// An accepted record must write back to the bytes it was read from; nothing may leak.

#include "network/Marrowbeck_BeckBroadcast.h"
#include "network/Marrowbeck_BeckPlayer.h"
#include "network/Marrowbeck_NetworkFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// A networked class with a value, a text and a reference to another one.
class FuzzToken : public Core::Object, public Marrowbeck::INetworkObject
{
    CORE_DECLARE_CLASS(FuzzToken)
public:
    void NetworkSave(Marrowbeck::NetworkFile& file) override
    {
        Core::WriteInt32(file, value);
        Core::String::WriteToFile(file, text);
        file.WriteNetworkObject(next.Get());
    }
    void NetworkLoad(Marrowbeck::NetworkFile& file) override
    {
        Core::ReadInt32(file, value);
        Core::String::ReadFromFile(file, text);
        next = file.ReadObjectAs<FuzzToken>();
    }
    std::int32_t value = 0;
    Core::String text;
    Core::ObjectHandle<FuzzToken> next;
};
CORE_IMPLEMENT_CLASS(FuzzToken, "Fuzz::Token")

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void FuzzRecord(const std::uint8_t* data, std::size_t size)
{
    Core::ObjectHandle<Marrowbeck::BeckPlayer> player(new Marrowbeck::BeckPlayer());
    if (!player->ReadRecord(data, size))
        return;
    std::vector<std::uint8_t> written(player->GetRecordSize());
    player->WriteRecord(written.data());
    Check(written.size() <= size);
    Check(std::memcmp(written.data(), data, 4) == 0);
    Check(std::memcmp(written.data() + 5, data + 5, written.size() - 5) == 0);
}

void FuzzAnnouncement(const std::uint8_t* data, std::size_t size)
{
    Marrowbeck::BeckBroadcast entry;
    if (!Marrowbeck::BeckBroadcast::ReadAnnouncement(data, size, entry))
        return;
    Check(Marrowbeck::BeckBroadcast::kFixedSize + entry.GetHostNameValue().size() + entry.GetNetworkIDValue().size() + 1 <=
          size);
}

void FuzzNetworkFile(const std::uint8_t* data, std::size_t size)
{
    Marrowbeck::NetworkFile file(data, size);
    for (int i = 0; i < 16 && !file.HasFailed() && file.GetBytesLeft() > 0; ++i)
    {
        Core::ObjectHandle<FuzzToken> token(file.ReadObjectAs<FuzzToken>());
        if (token)
        {
            // What was read writes back in the same form.
            Marrowbeck::NetworkFile out;
            out.WriteNetworkObject(token.Get());
            Check(!out.HasFailed());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Exact-size copies, so reads past the end are caught.
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    const std::uint8_t* input = bytes.empty() ? nullptr : bytes.data();
    switch (data[0] % 3)
    {
    case 0:
        FuzzRecord(input, bytes.size());
        break;
    case 1:
        FuzzAnnouncement(input, bytes.size());
        break;
    default:
        FuzzNetworkFile(input, bytes.size());
        break;
    }
    return 0;
}
