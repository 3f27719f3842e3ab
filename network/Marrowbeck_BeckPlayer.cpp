/*
 * Implements a player's wire record, its id drawing and where its keyboard and mouse come from.
 * Ids come from a process-wide atomic counter. ReadRecord checks the length and the name's zero
 * byte before it changes any field. The host's own player calls the functions installed by
 * SetLocalInputSource, while every other player returns the devices made by CreateNetworkInput.
 */
#include "network/Marrowbeck_BeckPlayer.h"

#include <atomic>
#include <cstring>

namespace Marrowbeck
{
namespace
{
std::atomic<std::uint32_t> playerIdCounter{0};
std::atomic<BeckPlayer::KeyboardSource> localKeyboard{nullptr};
std::atomic<BeckPlayer::MouseSource> localMouse{nullptr};
} // namespace

BeckPlayer::BeckPlayer(const Core::String& playerName, bool isLocal, bool isHost, const Network::NetAddress& playerAddress)
    : name(playerName), local(isLocal), host(isHost), address(playerAddress)
{
}

void BeckPlayer::PushToScript(lua_State* state)
{
    Core::PushPointerToScript(state, this, "BeckPlayer");
}

void BeckPlayer::AssignNewId()
{
    // The counter is atomic, so players numbered on different threads draw different ids.
    id = ++playerIdCounter;
}

void BeckPlayer::WriteRecord(std::uint8_t* destination) const
{
    // Least significant byte first whatever the machine's order, e.g. id 258 is written 02 01 00
    // 00.
    destination[0] = static_cast<std::uint8_t>(id);
    destination[1] = static_cast<std::uint8_t>(id >> 8);
    destination[2] = static_cast<std::uint8_t>(id >> 16);
    destination[3] = static_cast<std::uint8_t>(id >> 24);
    destination[4] = host ? 1 : 0;
    std::memcpy(destination + 5, address.GetBytes().data(), Network::NetAddress::kSize);
    // The name starts at offset 21 and a zero byte follows it, so a three-letter name gives a
    // 25-byte record.
    std::memcpy(destination + kRecordFixedSize, name.data(), name.size());
    destination[kRecordFixedSize + name.size()] = 0;
}

bool BeckPlayer::ReadRecord(const std::uint8_t* source, std::size_t available)
{
    if (!source || available < kMinimumRecordSize)
        return false;
    // The search runs only over the bytes after the fixed part that lie within `available`.
    const void* terminator = std::memchr(source + kRecordFixedSize, 0, available - kRecordFixedSize);
    if (!terminator)
        return false;
    id = static_cast<std::uint32_t>(source[0]) | static_cast<std::uint32_t>(source[1]) << 8 |
         static_cast<std::uint32_t>(source[2]) << 16 | static_cast<std::uint32_t>(source[3]) << 24;
    host = source[4] != 0;
    address.SetBytes(source + 5);
    address.UpdateHostText();
    const auto* text = reinterpret_cast<const char*>(source + kRecordFixedSize);
    // The name ends at the first zero byte, and any bytes after it are ignored.
    name = Core::String(text, static_cast<std::size_t>(static_cast<const char*>(terminator) - text));
    return true;
}

Input::Keyboard* BeckPlayer::GetKeyboard() const
{
    if (local && host)
    {
        const KeyboardSource source = localKeyboard.load();
        // A source that was never installed gives no device.
        return source ? source() : nullptr;
    }
    return networkKeyboard.Get();
}

Input::Mouse* BeckPlayer::GetMouse() const
{
    if (local && host)
    {
        const MouseSource source = localMouse.load();
        return source ? source() : nullptr;
    }
    return networkMouse.Get();
}

void BeckPlayer::CreateNetworkInput()
{
    // Replaces any devices made before for this player.
    networkKeyboard = Input::CreateVirtualKeyboard();
    networkMouse = Input::CreateVirtualMouse();
}

void BeckPlayer::SetLocalInputSource(KeyboardSource keyboard, MouseSource mouse)
{
    localKeyboard.store(keyboard);
    localMouse.store(mouse);
}

} // namespace Marrowbeck
