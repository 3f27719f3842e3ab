/*
 * Tests the binary file layer through memory and disk files: little-endian scalars,
 * length-prefixed strings and object references. A reference is a presence byte, then the class
 * name as a 32-bit length and its bytes, then a 32-bit id; the first write of an object is
 * followed by its saved data, a later write of the same object by nothing, and a reader maps a
 * repeated id back to the object it already built. Node saves a value and another Node, so chains,
 * self-links and nesting can be built; Other loads nothing and counts its loads, showing when bad
 * input never reached a load.
 */
#include "core/Core_File.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// An object with a value and a reference to another node (possibly itself).
class Node : public Core::Object
{
    CORE_DECLARE_CLASS(Node)
public:
    void Save(Core::File& file) override
    {
        Core::WriteInt32(file, value);
        file.WriteObject(next);
    }
    void Load(Core::File& file) override
    {
        ++loads;
        Core::ReadInt32(file, value);
        // next is a plain pointer and adds no reference, so what keeps the next node alive is a
        // handle elsewhere or the reading file's id table.
        next = file.ReadObjectAs<Node>();
    }
    std::int32_t value = 0;
    Node* next = nullptr;
    static int loads;
};
int Node::loads = 0;
CORE_IMPLEMENT_CLASS(Node, "Test::Node")

class Other : public Core::Object
{
    CORE_DECLARE_CLASS(Other)
public:
    // Other reads no data, so nothing follows its reference in a stream.
    void Load(Core::File&) override { ++loads; }
    static int loads;
};
int Other::loads = 0;
CORE_IMPLEMENT_CLASS(Other, "Test::Other")

Bytes Contents(const Core::MemoryFile& file)
{
    const auto& buffer = file.GetBuffer();
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

Bytes Reference(const char* name, std::uint32_t id)
{
    // 1 + 4 + name length + 4 bytes: "Test::Node" with id 1 is 19 bytes, 1, 10, 0, 0, 0, the ten
    // name bytes, then 1, 0, 0, 0.
    Bytes bytes{1};
    std::uint32_t length = static_cast<std::uint32_t>(std::strlen(name));
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    bytes.insert(bytes.end(), name, name + length);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(FileTest, StringAndValueBytes)
{
    Core::MemoryFile file;
    file << Core::String("abc") << Core::String("");
    Core::WriteInt32(file, -2);
    Core::WriteBool(file, true);
    Core::WriteFloat(file, 1.0f);
    Core::WriteDouble(file, 1.0);
    // Little-endian throughout: the length 3 before "abc", a bare zero length for the empty
    // string, -2 as FE FF FF FF, the bool as one byte, then 1.0f and 1.0 in IEEE form.
    EXPECT_EQ(Contents(file), (Bytes{3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1,
                                     0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));

    Core::String a("old");
    Core::String b("stale text");
    // The same memory file reads back from its start while its writes went to the end.
    file >> a >> b;
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "") << "a stored empty string loads as empty";
    std::int32_t i = 0;
    bool flag = false;
    float f = 0;
    double d = 0;
    Core::ReadInt32(file, i);
    Core::ReadBool(file, flag);
    Core::ReadFloat(file, f);
    Core::ReadDouble(file, d);
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(flag);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, 1.0);
    EXPECT_FALSE(file.HasFailed());
}

// Flags as values: any byte but 0 is true; a file with none left reads false (and fails).
TEST(FileTest, FlagsReadAsValues)
{
    const std::uint8_t bytes[] = {0, 1, 7};
    Core::MemoryFile file(bytes, sizeof(bytes));
    EXPECT_FALSE(Core::ReadFlag(file));
    EXPECT_TRUE(Core::ReadFlag(file));
    EXPECT_TRUE(Core::ReadFlag(file));
    EXPECT_FALSE(file.HasFailed());
    EXPECT_FALSE(Core::ReadFlag(file));
    EXPECT_TRUE(file.HasFailed());
}

TEST(FileTest, UnsignedLengthStrings)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        const char* expected; // null: the read fails and the string keeps "kept"
    };
    // In "ends at a zero byte" all four stored bytes are consumed but the text stops at the zero;
    // "short length" holds only two of the four length bytes.
    const Case cases[] = {
        {"text", {3, 0, 0, 0, 'a', 'b', 'c'}, "abc"},
        {"empty", {0, 0, 0, 0}, ""},
        {"ends at a zero byte", {4, 0, 0, 0, 'a', 0, 'b', 'c'}, "a"},
        {"length beyond the bytes left", {5, 0, 0, 0, 'a', 'b'}, nullptr},
        {"huge length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, nullptr},
        {"short length", {1, 0}, nullptr},
    };
    for (const Case& c : cases)
    {
        Core::MemoryFile file(c.bytes.data(), c.bytes.size());
        Core::String text("kept");
        Core::ReadString(file, text);
        EXPECT_EQ(file.HasFailed(), c.expected == nullptr) << c.what;
        // A failed read leaves the earlier text in place.
        EXPECT_EQ(text, c.expected ? c.expected : "kept") << c.what;
    }
    Core::MemoryFile out;
    Core::WriteString(out, Core::String("hi"));
    Core::WriteString(out, Core::String());
    EXPECT_EQ(Contents(out), (Bytes{2, 0, 0, 0, 'h', 'i', 0, 0, 0, 0}));
}

TEST(FileTest, SameObjectTwiceIsOneFullReferenceThenOneWithoutData)
{
    Core::ObjectHandle<Node> node(CORE_NEW Node());
    node->value = 7;
    Core::MemoryFile file;
    file.WriteObject(nullptr);
    file.WriteObject(node.Get());
    file.WriteObject(node.Get());
    // A null object is the single byte 0; the node's first write is its full reference, then its
    // value 7 and its null next; the second is the reference alone.
    Bytes expected = Concat({{0}, Reference("Test::Node", 1), {7, 0, 0, 0, 0}, Reference("Test::Node", 1)});
    EXPECT_EQ(Contents(file), expected);

    Core::MemoryFile in(expected.data(), expected.size());
    EXPECT_EQ(in.ReadObjectAs<Node>(), nullptr);
    Core::ObjectHandle<Node> first(in.ReadObjectAs<Node>());
    Node* second = in.ReadObjectAs<Node>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second);
    EXPECT_EQ(first->value, 7);
    EXPECT_EQ(first->GetReferenceCount(), 2) << "the handle's and the file's id table's";
    EXPECT_FALSE(in.HasFailed());
}

// Writes `objects` in turn through a memory file and through a disk file.
Bytes WriteThroughBoth(const std::function<void(Core::File&)>& write, Bytes& fromDisk)
{
    // The process id in the name keeps parallel test runs from sharing the file.
    auto path = std::filesystem::temp_directory_path() / ("emberhold_table_" + std::to_string(::getpid()) + ".bin");
    {
        Core::DiskFile disk(Core::String(path.string()), Core::DiskFile::WriteMode);
        write(disk);
        // Close must succeed so the bytes are on disk before they are read raw below.
        EXPECT_TRUE(disk.Close());
    }
    std::ifstream raw(path, std::ios::binary);
    fromDisk.assign(std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    Core::MemoryFile memory;
    write(memory);
    return Contents(memory);
}

TEST(FileTest, AnObjectReleasedAfterSavingKeepsItsIdFromANewObject)
{
    // Freed pool elements are reused last-freed first: without the table's reference the
    // second object would take the first one's address and be written as a back-reference.
    auto write = [](Core::File& file) {
        {
            Core::ObjectHandle<Node> first(CORE_NEW Node());
            first->value = 1;
            // The only handle goes at the end of this block; the file's id table still holds the
            // object, so its address is not handed to the second node.
            file.WriteObject(first.Get());
        }
        Core::ObjectHandle<Node> second(CORE_NEW Node());
        second->value = 2;
        file.WriteObject(second.Get());
    };
    Bytes fromDisk;
    Bytes fromMemory = WriteThroughBoth(write, fromDisk);
    // Two distinct ids, 1 and 2, each followed by full data.
    Bytes expected = Concat({Reference("Test::Node", 1), {1, 0, 0, 0, 0}, Reference("Test::Node", 2), {2, 0, 0, 0, 0}});
    EXPECT_EQ(fromMemory, expected);
    EXPECT_EQ(fromDisk, expected);

    Core::MemoryFile in(expected.data(), expected.size());
    Core::ObjectHandle<Node> a(in.ReadObjectAs<Node>());
    Core::ObjectHandle<Node> b(in.ReadObjectAs<Node>());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a->value, 1);
    EXPECT_EQ(b->value, 2);
}

TEST(FileTest, BackReferenceAfterTheFirstHolderLetGoFindsALiveObject)
{
    // A full object with id 1 and value 5, then a back-reference to id 1.
    Bytes bytes = Concat({Reference("Test::Node", 1), {5, 0, 0, 0, 0}, Reference("Test::Node", 1)});
    const int before = Core::Object::GetLiveObjectCount();
    {
        Core::MemoryFile in(bytes.data(), bytes.size());
        Core::ObjectHandle<Node> first(in.ReadObjectAs<Node>());
        ASSERT_TRUE(first);
        // Dropping the only handle leaves the file's table reference, so the back-reference below
        // still finds the object.
        first = nullptr;
        Core::ObjectHandle<Node> again(in.ReadObjectAs<Node>());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->value, 5);
        EXPECT_FALSE(in.HasFailed());

        // An object read that nobody took lives as long as the file's table.
        Core::MemoryFile unclaimed(bytes.data(), bytes.size());
        EXPECT_NE(unclaimed.ReadObjectAs<Node>(), nullptr);
        // Two more live objects: the one held by `again` and in's table, and the one only
        // unclaimed's table holds.
        EXPECT_EQ(Core::Object::GetLiveObjectCount(), before + 2);
    }
    EXPECT_EQ(Core::Object::GetLiveObjectCount(), before) << "closing the files frees what nobody holds";
}

TEST(FileTest, UncountedObjectsAreNamedButNeverReleasedByTheFile)
{
    // A stack object with reference count 0: the file names it with an id but takes no reference
    // on it.
    Node local;
    local.value = 4;
    {
        Core::MemoryFile file;
        file.WriteObject(&local);
        file.WriteObject(&local);
        EXPECT_EQ(Contents(file), Concat({Reference("Test::Node", 1), {4, 0, 0, 0, 0}, Reference("Test::Node", 1)}));
    }
    EXPECT_EQ(local.GetReferenceCount(), 0);
}

TEST(FileTest, SelfReferenceRoundTrips)
{
    Core::ObjectHandle<Node> node(CORE_NEW Node());
    node->value = 3;
    node->next = node.Get();
    Core::MemoryFile file;
    file.WriteObject(node.Get());
    // No null byte follows the value: next is the node itself, written as a back-reference to id
    // 1.
    EXPECT_EQ(Contents(file), Concat({Reference("Test::Node", 1), {3, 0, 0, 0}, Reference("Test::Node", 1)}));
    Core::ObjectHandle<Node> read(file.ReadObjectAs<Node>());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->next, read.Get());
    EXPECT_EQ(read->value, 3);
}

TEST(FileTest, HandleVectorWithEmptyMiddle)
{
    std::vector<Core::ObjectHandle<Node>> handles{CORE_NEW Node(), nullptr, CORE_NEW Node()};
    handles[2]->value = 9;
    Core::MemoryFile file;
    Core::WriteHandleVector(file, handles);
    // A 32-bit count of 3; the first node's reference and data, a single 0 byte for the null
    // middle, then the second node with id 2 and value 9.
    EXPECT_EQ(Contents(file), Concat({{3, 0, 0, 0}, Reference("Test::Node", 1), {0, 0, 0, 0, 0}, {0},
                                      Reference("Test::Node", 2), {9, 0, 0, 0, 0}}));
    // Starts with one element to show the read replaces the contents rather than appending.
    std::vector<Core::ObjectHandle<Node>> read{CORE_NEW Node()};
    Core::ReadHandleVector(file, read);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(read[0]);
    EXPECT_FALSE(read[1]);
    EXPECT_EQ(read[2]->value, 9);
}

TEST(FileTest, MemoryFileAppendsWithoutMovingReadPositionAndKeepsOneTable)
{
    Core::ObjectHandle<Node> a(CORE_NEW Node());
    Core::ObjectHandle<Node> b(CORE_NEW Node());
    Core::MemoryFile file;
    Core::WriteInt32(file, 1);
    std::int32_t value = 0;
    Core::ReadInt32(file, value);
    Core::WriteInt32(file, 2);
    Core::ReadInt32(file, value);
    EXPECT_EQ(value, 2);
    file.WriteObject(a.Get());
    file.WriteObject(b.Get());
    file.WriteObject(a.Get());
    // Two 4-byte values make 8; each new object is a 19-byte reference plus 5 data bytes; the
    // repeat of a is a bare 19-byte reference.
    EXPECT_EQ(Contents(file).size(), 8u + 2 * (19u + 5u) + 19u);
    // Offset 8 + 24 is the second reference; 15 more bytes (presence, length, name) reach the
    // first byte of its id.
    EXPECT_EQ(Contents(file)[8 + 24 + 15], 2) << "the second object gets id 2";
}

TEST(FileTest, DiskFileIdsRestartAtOneAfterReopen)
{
    auto path = std::filesystem::temp_directory_path() / ("emberhold_file_ids_" + std::to_string(::getpid()) + ".bin");
    Core::ObjectHandle<Node> a(CORE_NEW Node());
    Core::ObjectHandle<Node> b(CORE_NEW Node());
    Core::DiskFile file(Core::String(path.string()), Core::DiskFile::WriteMode);
    ASSERT_FALSE(file.HasFailed());
    file.WriteObject(a.Get());
    file.WriteObject(b.Get());
    // Reopening for writing starts the file anew: the expected bytes hold only b, under id 1.
    file.Open(Core::String(path.string()), Core::DiskFile::WriteMode);
    file.WriteObject(b.Get());
    file.Close();

    std::ifstream raw(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, Concat({Reference("Test::Node", 1), {0, 0, 0, 0, 0}}));

    Core::DiskFile in(Core::String(path.string()), Core::DiskFile::ReadMode);
    Core::ObjectHandle<Node> read(in.ReadObjectAs<Node>());
    EXPECT_TRUE(read);
    EXPECT_FALSE(in.HasFailed());
    std::uint8_t extra = 42;
    // The file is fully read, so Read8 fails and leaves 42 in place.
    in.Read8(extra);
    EXPECT_EQ(extra, 42) << "a read past the end leaves the destination unchanged";
    EXPECT_TRUE(in.HasFailed());
    std::filesystem::remove(path);

    // A missing folder, a mode value other than ReadMode or WriteMode, and a folder opened as a
    // file must each fail.
    Core::DiskFile missing(Core::String("/nonexistent/dir/file.bin"), Core::DiskFile::ReadMode);
    EXPECT_TRUE(missing.HasFailed());
    Core::DiskFile badMode(Core::String(path.string()), 7);
    EXPECT_TRUE(badMode.HasFailed());
    Core::DiskFile folder(Core::String(std::filesystem::temp_directory_path().string()), Core::DiskFile::ReadMode);
    EXPECT_TRUE(folder.HasFailed()) << "a folder is not a readable file";
}

TEST(FileTest, DiskFileStartsAfreshAfterAFailedReadAndReportsWriteErrors)
{
    auto folder = std::filesystem::temp_directory_path();
    auto bad = folder / ("emberhold_bad_" + std::to_string(::getpid()) + ".bin");
    auto good = folder / ("emberhold_good_" + std::to_string(::getpid()) + ".bin");
    {
        Core::DiskFile out(Core::String(good.string()), Core::DiskFile::WriteMode);
        out << Core::String("fine");
        EXPECT_TRUE(out.Close());
    }
    // A raw file whose length prefix is 0x7FFFFFFF with no text after it, so the string read
    // fails.
    std::ofstream(bad, std::ios::binary) << std::string("\xFF\xFF\xFF\x7F", 4);

    Core::DiskFile file(Core::String(bad.string()), Core::DiskFile::ReadMode);
    Core::String text;
    file >> text;
    EXPECT_TRUE(file.HasFailed());
    file.Open(Core::String(good.string()), Core::DiskFile::ReadMode);
    EXPECT_FALSE(file.HasFailed()) << "a new open starts without the old failure";
    file >> text;
    EXPECT_EQ(text, "fine");
    {
        Core::DiskFile writing(Core::String(good.string()), Core::DiskFile::WriteMode);
        std::int32_t unread = 5;
        Core::ReadInt32(writing, unread);
        EXPECT_EQ(unread, 5);
        EXPECT_TRUE(writing.HasFailed()) << "a file opened for writing reads nothing";
    }
    std::filesystem::remove(bad);
    std::filesystem::remove(good);

    // Writes to /dev/full fail for lack of space; the check runs only where that device exists.
    if (std::filesystem::exists("/dev/full"))
    {
        Core::DiskFile full(Core::String("/dev/full"), Core::DiskFile::WriteMode);
        full << Core::String("lost");
        EXPECT_TRUE(full.HasFailed()) << "the write error shows before the file is closed";
        EXPECT_FALSE(full.Close());
    }
}

struct BadInput
{
    const char* what;
    Bytes bytes;
};

TEST(FileTest, BadInputFailsTheReadWithoutLoadingAnything)
{
    // Each case must fail before any object loads. "Name longer than the file" claims 0x00100000 =
    // 1048576 name bytes with one left; "short id" has only 2 of the 4 id bytes.
    const BadInput cases[] = {
        {"unregistered class", Concat({Reference("No::Such", 1), {1, 2, 3, 4}})},
        {"wrong class", Concat({Reference("Test::Other", 1)})},
        {"presence byte not 0 or 1", {7}},
        {"negative name length", {1, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"name longer than the file", {1, 0x00, 0x00, 0x10, 0x00, 'a'}},
        {"short id", Concat({Bytes{1, 10, 0, 0, 0}, Bytes{'T','e','s','t',':',':','N','o','d','e'}, {1, 0}})},
        {"empty", {}},
    };
    for (const BadInput& c : cases)
    {
        Other::loads = 0;
        Core::MemoryFile file(c.bytes.data(), c.bytes.size());
        Core::ObjectHandle<Node> node;
        Core::ReadHandle(file, node);
        EXPECT_FALSE(node) << c.what;
        EXPECT_TRUE(file.HasFailed()) << c.what;
        EXPECT_EQ(Other::loads, 0) << c.what;
    }
}

TEST(FileTest, LaterReferenceToAnObjectOfTheWrongClassFails)
{
    // An Other with id 1, then a back-reference to it; the first read accepts any class, while the
    // second asks for a Node.
    Bytes bytes = Concat({Reference("Test::Other", 1), Reference("Test::Other", 1)});
    Core::MemoryFile file(bytes.data(), bytes.size());
    Core::ObjectHandle<Core::Object> any(file.ReadObject(nullptr));
    ASSERT_TRUE(any);
    EXPECT_EQ(file.ReadObjectAs<Node>(), nullptr);
    EXPECT_TRUE(file.HasFailed());
}

TEST(FileTest, CountsLongerThanTheFileFailWithoutAllocating)
{
    // A count of 0x7FFFFFFF with one byte left must fail before any vector is sized for it.
    Bytes hugeVector{0xFF, 0xFF, 0xFF, 0x7F, 0};
    Core::MemoryFile file(hugeVector.data(), hugeVector.size());
    std::vector<Core::ObjectHandle<Node>> handles{CORE_NEW Node()};
    Core::ReadHandleVector(file, handles);
    EXPECT_TRUE(file.HasFailed());
    EXPECT_EQ(handles.size(), 1u) << "the vector is untouched";

    // A count of -2 fails as well.
    Bytes negative{0xFE, 0xFF, 0xFF, 0xFF};
    Core::MemoryFile second(negative.data(), negative.size());
    Core::ReadHandleVector(second, handles);
    EXPECT_TRUE(second.HasFailed());
}

TEST(FileTest, ShortMemoryReadLeavesDestinationAndLaterReadsAlone)
{
    Bytes three{1, 2, 3};
    Core::MemoryFile file(three.data(), three.size());
    std::int32_t value = 99;
    // Three bytes cannot hold a four-byte value, so value stays 99 and the file fails.
    Core::ReadInt32(file, value);
    EXPECT_EQ(value, 99);
    EXPECT_TRUE(file.HasFailed());
    std::uint8_t byte = 5;
    file.Read8(byte);
    EXPECT_EQ(byte, 5) << "a failed file delivers nothing more";
}

TEST(FileTest, DeepNestingIsRefused)
{
    // A chain of nested objects deeper than any save holds must not exhaust the stack.
    Core::MemoryFile file;
    // Each record is a new Node reference and its value, so node i's next field reads the
    // following record and every Load nests one deeper.
    const int depth = Core::File::kMaximumObjectNesting + 10;
    for (int i = 0; i < depth; ++i)
    {
        Bytes ref = Reference("Test::Node", static_cast<std::uint32_t>(i + 1));
        file.Write(ref.data(), ref.size());
        Core::WriteInt32(file, i);
    }
    Core::File& in = file;
    Node* root = in.ReadObjectAs<Node>();
    EXPECT_TRUE(in.HasFailed());
    // Free whatever part of the chain was built.
    Core::ObjectHandle<Node> keep(root);
    // Handles on every linked node, together with root's, release the part of the chain that was
    // built when the test ends.
    std::vector<Core::ObjectHandle<Node>> chain;
    for (Node* n = root ? root->next : nullptr; n; n = n->next)
        chain.emplace_back(n);
}

} // namespace
