#pragma once
// Serialising streams: little-endian values, strings and object references that
// rebuild object graphs by class name.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <unordered_map>
#include <vector>

namespace Core
{

// Answers whether an object read from a file is of the class the caller expects.
using ObjectTypeCheck = bool (*)(const Object* object);

template <class T> bool IsA(const Object* object)
{
    return dynamic_cast<const T*>(object) != nullptr;
}

class File
{
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Releases the objects the id table holds.
    virtual ~File();
    virtual void Write(const void* data, std::size_t count) = 0;
    // Reads `count` bytes; on a short read the destination is left unchanged and the file fails.
    virtual void Read(void* data, std::size_t count) = 0;
    virtual void WriteObject(Object* object);
    // Reads a reference. A class that is not registered, an object that `accepts` refuses,
    // or a failed stream fails the whole read and answers null.
    virtual Object* ReadObject(ObjectTypeCheck accepts);

    template <class T> T* ReadObjectAs() { return static_cast<T*>(ReadObject(&IsA<T>)); }

    virtual bool HasFailed() const { return failed; }
    void MarkFailed() { failed = true; }

    // Bytes that a read can still deliver; used to refuse lengths a file cannot hold.
    virtual std::uint64_t GetBytesLeft() const = 0;
    // True when `count` items of at least `minimumBytes` each can still be read; else fails the file.
    bool CheckLength(std::int64_t count, std::size_t minimumBytes);

    void Write32(std::uint32_t value);
    void Write8(std::uint8_t value);
    // Leave `value` unchanged when the read fails.
    void Read32(std::uint32_t& value);
    void Read8(std::uint8_t& value);

    static constexpr int kMaximumObjectNesting = 512;

protected:
    // Releases every object the table holds (one read by nobody is freed here) and restarts ids at 1.
    void ClearObjectTable();
    void ClearFailure() { failed = false; }

private:
    // The table holds a counted reference on each object it names, so an id keeps naming the
    // object it was given to: a saved object cannot be freed and its address handed to a new
    // one, and a back-reference read after its first holder let go still finds a live object.
    // An object written while nothing counted it (a member or a stack object) is not owned by
    // anyone the file could ask, so it is named by address only.
    struct Written
    {
        std::uint32_t id;
        bool counted;
    };
    std::unordered_map<Object*, Written> idsByObject; // objects written
    std::unordered_map<std::uint32_t, Object*> objectsById; // objects read, each counted
    std::int32_t idCounter = 0;
    int nesting = 0;
    bool failed = false;
};

// Stream forms; each answers the file so calls chain.
File& WriteInt32(File& file, std::int32_t value);
File& ReadInt32(File& file, std::int32_t& value);
File& WriteUInt32(File& file, std::uint32_t value);
File& ReadUInt32(File& file, std::uint32_t& value);
File& WriteBool(File& file, bool value);
File& ReadBool(File& file, bool& value);
// A flag read as a value: one byte, false when the file has none left.
bool ReadFlag(File& file);
File& WriteFloat(File& file, float value);
File& ReadFloat(File& file, float& value);
File& WriteDouble(File& file, double value);
File& ReadDouble(File& file, double& value);

// Strings with an unsigned 32-bit length, the characters following without terminator (the
// network forms). A stored length of 0 reads as empty, the text ends at its first zero byte, and
// a length beyond the bytes left fails the file with the string unchanged.
File& WriteString(File& file, const String& string);
File& ReadString(File& file, String& string);

File& WriteObjectReference(File& file, Object* object);
template <class T> File& ReadObjectReference(File& file, T*& object)
{
    object = file.ReadObjectAs<T>();
    return file;
}
File& WriteObjectData(File& file, Object& object);
File& ReadObjectData(File& file, Object& object);

template <class T> File& WriteHandle(File& file, const ObjectHandle<T>& handle)
{
    file.WriteObject(handle.Get());
    return file;
}

template <class T> File& ReadHandle(File& file, ObjectHandle<T>& handle)
{
    // Also on failure: a half-read object still belongs to the handle, never to nobody.
    handle = file.ReadObjectAs<T>();
    return file;
}

template <class T, class Alloc> File& WriteHandleVector(File& file, const std::vector<ObjectHandle<T>, Alloc>& handles)
{
    WriteInt32(file, static_cast<std::int32_t>(handles.size()));
    for (const auto& handle : handles)
        WriteHandle(file, handle);
    return file;
}

template <class T, class Alloc> File& ReadHandleVector(File& file, std::vector<ObjectHandle<T>, Alloc>& handles)
{
    std::int32_t count = 0;
    ReadInt32(file, count);
    if (file.HasFailed() || !file.CheckLength(count, 1))
        return file;
    handles.resize(static_cast<std::size_t>(count));
    for (auto& handle : handles)
    {
        ReadHandle(file, handle);
        if (file.HasFailed())
            break;
    }
    return file;
}

inline File& operator<<(File& file, const String& string)
{
    return String::WriteToFile(file, string);
}
inline File& operator>>(File& file, String& string)
{
    return String::ReadFromFile(file, string);
}

class DiskFile : public File
{
public:
    enum Mode
    {
        ReadMode = 0,
        WriteMode = 1
    };

    DiskFile() = default;
    // `path` is an engine path; backslashes are turned into the system's separators here.
    DiskFile(const String& path, int mode);
    ~DiskFile() override;

    bool Open(const String& path, int mode);
    // False when the file could not be written out completely (a full disk, say).
    bool Close();
    bool HasFailed() const override;

    void Write(const void* data, std::size_t count) override;
    void Read(void* data, std::size_t count) override;
    std::uint64_t GetBytesLeft() const override;

private:
    mutable std::fstream stream;
    std::uint64_t size = 0;
    std::uint64_t position = 0; // of the next read, kept here: asking the stream costs a system call
    mutable bool unflushed = false;
    bool reading = false;
};

class MemoryBuffer
{
public:
    std::size_t GetSize() const { return bytes.size(); }
    const std::uint8_t* GetData() const { return bytes.data(); }
    std::uint8_t* GetData() { return bytes.data(); }

    std::vector<std::uint8_t> bytes;
    std::size_t readPosition = 0;
};

class MemoryFile : public File
{
public:
    MemoryFile() = default;
    MemoryFile(const void* data, std::size_t length);

    void Write(const void* data, std::size_t count) override;
    void Read(void* data, std::size_t count) override;
    std::uint64_t GetBytesLeft() const override;

    MemoryBuffer& GetBuffer() { return buffer; }
    const MemoryBuffer& GetBuffer() const { return buffer; }

private:
    MemoryBuffer buffer;
};

} // namespace Core
