#pragma once
// The byte stream of payloads that carry game objects. Object references travel in a network
// form: presence byte, class name, then the object's own network data (no per-file ids).

#include "core/Core_File.h"

#include <cstddef>
#include <cstdint>

namespace Marrowbeck
{

class NetworkFile;

// What an object must offer to travel in a network file; game objects implement it.
class INetworkObject
{
public:
    virtual void NetworkSave(NetworkFile& file) = 0;
    // Reads what NetworkSave wrote; a short payload fails the file.
    virtual void NetworkLoad(NetworkFile& file) = 0;

protected:
    ~INetworkObject() = default;
};

class NetworkFile : public Core::MemoryFile
{
public:
    static constexpr int kMaximumObjectNesting = 64;

    NetworkFile() = default;
    // A file for reading over a copy of the bytes.
    NetworkFile(const void* data, std::size_t length) : MemoryFile(data, length) {}

    std::size_t GetSize() const { return GetBuffer().GetSize(); }
    const std::uint8_t* GetData() const { return GetBuffer().GetData(); }

    // Null writes the byte 0. An object without the network form writes nothing and fails the file.
    void WriteNetworkObject(Core::Object* object);
    // A new object (reference count 0: the caller takes it into a handle), or null for the byte 0.
    // A class that is not registered, that `accepts` refuses or that has no network form, and a
    // payload that ends early, fail the file and give null with nothing left behind.
    Core::Object* ReadObject(Core::ObjectTypeCheck accepts) override;

private:
    int nesting = 0;
};

} // namespace Marrowbeck
