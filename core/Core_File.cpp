/*
 * Writes and reads a little-endian byte stream: fixed-size values go through Write32/Write8 and
 * Read32/Read8 over the subclass's raw Write and Read, strings carry a 32-bit length, and object
 * references carry a presence byte, a class name and an id. The first write of an object gives it
 * a new id and its Save data follows; later writes repeat only the name and id. On reading, the id
 * is looked up to answer the object built earlier, so shared and cyclic graphs rebuild. Failure is
 * sticky: once marked, reads do nothing and callers test HasFailed. DiskFile backs the stream with
 * an fstream, MemoryFile with a growing byte vector.
 */
#include "core/Core_File.h"

#include <cstring>
#include <filesystem>

namespace Core
{

// ---- File ----

File& WriteString(File& file, const String& string)
{
    // Length() goes out as the 32-bit prefix; for an empty string nothing follows it.
    file.Write32(string.Length());
    if (!string.empty())
        file.Write(string.data(), string.size());
    return file;
}

File& ReadString(File& file, String& string)
{
    std::uint32_t length = 0;
    file.Read32(length);
    if (file.HasFailed())
        return file;
    if (length == 0)
    {
        string.clear();
        return file;
    }
    // The length is checked against the bytes left before anything is allocated, so a corrupt
    // prefix near 4 000 000 000 fails the file instead of allocating that much.
    if (!file.CheckLength(length, 1))
        return file;
    String text(static_cast<std::size_t>(length), '\0');
    file.Read(text.data(), text.size());
    if (file.HasFailed())
        return file;
    // The text is cut at its first zero byte: a stored length 4 holding a, b, zero, c reads as
    // "ab".
    text.resize(std::char_traits<char>::length(text.c_str()));
    // `string` is assigned only after a full read, so any failure leaves the caller's string as it
    // was.
    string = std::move(text);
    return file;
}

bool File::CheckLength(std::int64_t count, std::size_t minimumBytes)
{
    // Dividing the bytes left keeps count * minimumBytes from overflowing, and a minimum of 0
    // counts as 1. With 10 bytes left and 4-byte items, 2 passes and 3 fails.
    if (count < 0 || static_cast<std::uint64_t>(count) > GetBytesLeft() / (minimumBytes ? minimumBytes : 1))
    {
        MarkFailed();
        return false;
    }
    return true;
}

void File::Write32(std::uint32_t value)
{
    // The least significant byte goes first: 0x11223344 is written as 44 33 22 11 whatever the
    // host byte order.
    std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                             static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    Write(bytes, 4);
}

void File::Write8(std::uint8_t value)
{
    Write(&value, 1);
}

void File::Read32(std::uint32_t& value)
{
    std::uint8_t bytes[4];
    // A failed file reads nothing, and `value` is assembled only after a successful read, so it
    // keeps its old contents on any failure.
    if (HasFailed())
        return;
    Read(bytes, 4);
    if (HasFailed())
        return;
    value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void File::Read8(std::uint8_t& value)
{
    std::uint8_t byte;
    if (HasFailed())
        return;
    Read(&byte, 1);
    if (!HasFailed())
        value = byte;
}

File::~File()
{
    ClearObjectTable();
}

void File::ClearObjectTable()
{
    // Taken out first: a released object's destructor may use this file.
    std::unordered_map<Object*, Written> written;
    std::unordered_map<std::uint32_t, Object*> read;
    // Swapping empties the members before any Release runs, so a destructor that uses this file
    // sees an empty table rather than one being iterated.
    written.swap(idsByObject);
    read.swap(objectsById);
    // WriteObject pre-increments, so the next id handed out is 1.
    idCounter = 0;
    // Only counted entries took an AddReference in WriteObject; an uncounted object is named by
    // address and is not released.
    for (auto& [object, entry] : written)
        if (entry.counted)
            object->Release();
    // Every read object took one reference in ReadObject, so each is released once here.
    for (auto& [id, object] : read)
        object->Release();
}

void File::WriteObject(Object* object)
{
    if (!object)
    {
        Write8(0);
        return;
    }
    Write8(1);
    String name(object->GetClassName());
    auto found = idsByObject.find(object);
    // The object was already written: only its name and id are repeated, so the reader resolves it
    // to the object it built before and Save does not run twice.
    if (found != idsByObject.end())
    {
        String::WriteToFile(*this, name);
        Write32(found->second.id);
        return;
    }
    std::uint32_t id = static_cast<std::uint32_t>(++idCounter);
    // An object at count 0 has no counting owner; a reference taken here would let the later
    // Release free a member or stack object, so such an object is recorded as uncounted.
    bool counted = object->GetReferenceCount() > 0;
    if (counted)
        object->AddReference();
    // The entry is made before Save runs, so a reference back to this object inside its own data
    // is written as a repeat instead of recursing.
    idsByObject.emplace(object, Written{id, counted});
    String::WriteToFile(*this, name);
    Write32(id);
    object->Save(*this);
}

Object* File::ReadObject(ObjectTypeCheck accepts)
{
    std::uint8_t presence = 0;
    Read8(presence);
    // A failed stream and a null reference both answer null; only the failed case leaves the file
    // marked.
    if (HasFailed() || presence == 0)
        return nullptr;
    // Any presence byte other than 0 or 1 means the stream is out of step.
    if (presence != 1)
    {
        MarkFailed();
        return nullptr;
    }
    String name;
    String::ReadFromFile(*this, name);
    std::uint32_t id = 0;
    Read32(id);
    if (HasFailed())
        return nullptr;

    // A known id answers the earlier object without reading more data, matching the writer, which
    // wrote no data for a repeat; the name read with it is not compared.
    auto found = objectsById.find(id);
    if (found != objectsById.end())
    {
        Object* known = found->second;
        // `accepts` is checked again because the same id may be read as a different class at a
        // later site.
        if (!known || (accepts && !accepts(known)))
        {
            MarkFailed();
            return nullptr;
        }
        return known;
    }

    Object* object = ClassRegistry::CreateObject(name);
    // The nesting cap stops Load recursion after kMaximumObjectNesting levels, so a deep chain of
    // new objects fails the file rather than the stack.
    if (!object || (accepts && !accepts(object)) || nesting >= kMaximumObjectNesting)
    {
        // Its data cannot be skipped: the rest of the stream would be misread.
        delete object;
        MarkFailed();
        return nullptr;
    }
    // The table's own reference keeps the object alive until ClearObjectTable, whenever its first
    // holder lets go.
    object->AddReference();
    // The object is entered before Load so that references to it inside its own data resolve as
    // known.
    objectsById.emplace(id, object);
    ++nesting;
    object->Load(*this);
    --nesting;
    return object;
}

File& WriteInt32(File& file, std::int32_t value)
{
    file.Write32(static_cast<std::uint32_t>(value));
    return file;
}

File& ReadInt32(File& file, std::int32_t& value)
{
    // `raw` is seeded from `value`; a failed Read32 leaves `raw` alone, so `value` stays unchanged
    // as well.
    std::uint32_t raw = static_cast<std::uint32_t>(value);
    file.Read32(raw);
    value = static_cast<std::int32_t>(raw);
    return file;
}

File& WriteUInt32(File& file, std::uint32_t value)
{
    file.Write32(value);
    return file;
}

File& ReadUInt32(File& file, std::uint32_t& value)
{
    file.Read32(value);
    return file;
}

File& WriteBool(File& file, bool value)
{
    file.Write8(value ? 1 : 0);
    return file;
}

File& ReadBool(File& file, bool& value)
{
    // Seeded from `value` for the same reason: a failed read leaves the bool as it was.
    std::uint8_t raw = value ? 1 : 0;
    file.Read8(raw);
    value = raw != 0;
    return file;
}

bool ReadFlag(File& file)
{
    // Starting at false makes a file with no byte left answer false.
    bool value = false;
    ReadBool(file, value);
    return value;
}

File& WriteFloat(File& file, float value)
{
    std::uint32_t raw;
    std::memcpy(&raw, &value, 4);
    file.Write32(raw);
    return file;
}

File& ReadFloat(File& file, float& value)
{
    std::uint32_t raw;
    // Seeding `raw` from the float's bits makes a failed read write back the same value.
    std::memcpy(&raw, &value, 4);
    file.Read32(raw);
    std::memcpy(&value, &raw, 4);
    return file;
}

File& WriteDouble(File& file, double value)
{
    std::uint64_t raw;
    std::memcpy(&raw, &value, 8);
    // The low word goes first, then the high word, each little-endian, so the 8 bytes form one
    // little-endian 64-bit value.
    file.Write32(static_cast<std::uint32_t>(raw));
    file.Write32(static_cast<std::uint32_t>(raw >> 32));
    return file;
}

File& ReadDouble(File& file, double& value)
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    file.Read32(low);
    file.Read32(high);
    // `value` changes only when both halves were read.
    if (file.HasFailed())
        return file;
    std::uint64_t raw = static_cast<std::uint64_t>(high) << 32 | low;
    std::memcpy(&value, &raw, 8);
    return file;
}

File& WriteObjectReference(File& file, Object* object)
{
    file.WriteObject(object);
    return file;
}

File& WriteObjectData(File& file, Object& object)
{
    object.Save(file);
    return file;
}

File& ReadObjectData(File& file, Object& object)
{
    // Load is skipped on a failed file, so no object reads from a stream already out of step.
    if (!file.HasFailed())
        object.Load(file);
    return file;
}

// ---- DiskFile ----

DiskFile::DiskFile(const String& path, int mode)
{
    Open(path, mode);
}

DiskFile::~DiskFile()
{
    Close();
}

bool DiskFile::Open(const String& path, int mode)
{
    // Closing first means reopening drops the previous stream, object table and failure mark.
    Close();
    std::string native = ToNativePath(path);
    if (mode == ReadMode)
    {
        reading = true;
        // A folder opens as a stream on this system; only regular files are read.
        std::error_code error;
        // The error_code form answers false for a missing path instead of throwing.
        if (std::filesystem::is_regular_file(native, error))
            stream.open(native, std::ios::in | std::ios::binary);
        if (stream.is_open())
        {
            // The size is read once here; from then on Read counts the position, so GetBytesLeft
            // needs no stream call.
            stream.seekg(0, std::ios::end);
            std::streamoff end = stream.tellg();
            stream.seekg(0, std::ios::beg);
            // tellg answers -1 when it fails, which is taken as an empty file.
            size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
            position = 0;
        }
    }
    else if (mode == WriteMode)
    {
        stream.open(native, std::ios::out | std::ios::binary | std::ios::trunc);
        reading = false;
    }
    if (!stream.is_open())
        stream.setstate(std::ios::failbit);
    return stream.is_open();
}

bool DiskFile::Close()
{
    bool ok = true;
    if (stream.is_open())
    {
        stream.close();
        // close flushes the last buffered bytes, so a write error shows up in this test.
        ok = !stream.fail();
    }
    // The error bits are cleared so the next Open starts clean.
    stream.clear();
    ClearObjectTable();
    ClearFailure();
    size = 0;
    position = 0;
    unflushed = false;
    return ok;
}

bool DiskFile::HasFailed() const
{
    // Written bytes wait in the stream's buffer: push them out so a write error shows now,
    // but only when some were written since the last look.
    if (unflushed && stream.is_open() && !stream.fail())
        stream.flush();
    unflushed = false;
    // A read that ran off the end sets eofbit, and that counts as failure here too.
    return File::HasFailed() || !stream.is_open() || stream.eof() || stream.fail() || stream.bad();
}

void DiskFile::Write(const void* data, std::size_t count)
{
    if (stream.is_open() && count)
    {
        stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(count));
        unflushed = true;
    }
}

void DiskFile::Read(void* data, std::size_t count)
{
    if (count == 0 || File::HasFailed() || !stream.is_open() || !stream.good())
        return;
    // A short read or a read in write mode is refused before the stream is touched, so the
    // destination keeps its bytes; setting eofbit and failbit makes HasFailed true.
    if (!reading || count > GetBytesLeft())
    {
        stream.setstate(std::ios::eofbit | std::ios::failbit);
        return;
    }
    stream.read(static_cast<char*>(data), static_cast<std::streamsize>(count));
    // position advances only after a full read, keeping GetBytesLeft in step with the stream.
    if (stream.good())
        position += count;
}

std::uint64_t DiskFile::GetBytesLeft() const
{
    // Write mode answers 0, so CheckLength refuses any count on a file opened for writing.
    if (!stream.is_open() || !reading || position > size)
        return 0;
    return size - position;
}

// ---- MemoryFile ----

MemoryFile::MemoryFile(const void* data, std::size_t length)
{
    // Null data or a zero length gives an empty buffer.
    if (data && length)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        buffer.bytes.assign(bytes, bytes + length);
    }
}

void MemoryFile::Write(const void* data, std::size_t count)
{
    if (!count)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Bytes are appended at the end whatever readPosition is; reading and writing keep separate
    // positions.
    buffer.bytes.insert(buffer.bytes.end(), bytes, bytes + count);
}

void MemoryFile::Read(void* data, std::size_t count)
{
    if (HasFailed() || count == 0)
        return;
    // A short read fails the file and copies nothing.
    if (count > GetBytesLeft())
    {
        MarkFailed();
        return;
    }
    std::memcpy(data, buffer.bytes.data() + buffer.readPosition, count);
    buffer.readPosition += count;
}

std::uint64_t MemoryFile::GetBytesLeft() const
{
    return buffer.bytes.size() - buffer.readPosition;
}

} // namespace Core
