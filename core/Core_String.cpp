/*
 * Implements the String helpers on the pool-backed standard string: number formatting, substring
 * and erase that answer empty or unchanged instead of throwing on bad ranges, splitting on a
 * character set, widening, and length-prefixed file I/O. Also owns the shared whitespace set,
 * which Core start-up creates and shut-down destroys through Object's allocation operators.
 */
#include "core/Core_String.h"

#include "core/Core_File.h"
#include "core/Core_Object.h"

#include <cstdio>
#include <new>

namespace Core
{

bool IsInCharacterSet(char character, const CharacterSet& set)
{
    // A linear scan, so an empty set never matches.
    for (char element : set)
        if (element == character)
            return true;
    return false;
}

namespace
{
// Null before CreateWhitespaceSet and again after DestroyWhitespaceSet, so GetWhitespaceSet
// answers null outside that window.
CharacterSet* g_whitespace = nullptr;
}

void CreateWhitespaceSet()
{
    // A second create keeps the existing set, so pointers handed out earlier stay valid.
    if (g_whitespace)
        return;
    // Raw memory from Object's operator new, then placement construction; DestroyWhitespaceSet
    // mirrors this with an explicit destructor call and a sized delete of the same size.
    void* memory = Object::operator new(sizeof(CharacterSet), __FILE__, __LINE__);
    g_whitespace = new (memory) CharacterSet{'\t', ' '};
}

void DestroyWhitespaceSet()
{
    if (!g_whitespace)
        return;
    g_whitespace->~CharacterSet();
    Object::operator delete(g_whitespace, sizeof(CharacterSet));
    // Reset so a later create after shut-down builds a fresh set.
    g_whitespace = nullptr;
}

const CharacterSet* GetWhitespaceSet()
{
    return g_whitespace;
}

String String::FromInt(int value)
{
    // Any int fits easily: at most 11 characters with the sign.
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%i", value);
    return String(buffer);
}

String String::FromDouble(double value)
{
    // Fixed notation can be hundreds of digits long: size the text before formatting.
    char buffer[64];
    // snprintf answers the length it needed, so one pass decides whether the text fits; for
    // example 1e300 needs over 300 digits before the point and takes the second pass.
    int needed = std::snprintf(buffer, sizeof(buffer), "%.16lf", value);
    if (needed < 0)
        return String();
    if (static_cast<std::size_t>(needed) < sizeof(buffer))
        return String(buffer, static_cast<std::size_t>(needed));
    String text(static_cast<std::size_t>(needed), '\0');
    // size() + 1 lets snprintf write its terminator into the place a standard string keeps after
    // its last character.
    std::snprintf(text.data(), text.size() + 1, "%.16lf", value);
    return text;
}

String String::Concatenate(const String& a, const String& b)
{
    String result;
    result.reserve(a.size() + b.size());
    result.append(a).append(b);
    return result;
}

bool String::EndsWith(const String& suffix) const
{
    if (suffix.size() > size())
        return false;
    return compare(size() - suffix.size(), suffix.size(), suffix) == 0;
}

String String::SubstringFrom(std::uint32_t index) const
{
    // The empty check comes first because Length() - 1 would wrap to the largest value on an empty
    // string. "abc" from 3 gives empty.
    if (empty() || index > Length() - 1)
        return String();
    return String(substr(index));
}

String String::Substring(std::uint32_t index, std::uint32_t count) const
{
    // The 64-bit sum keeps index 2 with count 0xFFFFFFFF from wrapping into a small, accepted
    // range.
    if (empty() || count == 0 || index > Length() - 1 ||
        static_cast<std::uint64_t>(index) + count > Length())
        return String();
    return String(substr(index, count));
}

void String::Split(const CharacterSet& delimiters, StringList& output, bool keepDelimiters) const
{
    output.clear();
    // Output was cleared above, so an empty string or an empty delimiter set gives no pieces.
    if (delimiters.empty() || empty())
        return;
    StringList pieces;
    pieces.reserve(64);
    String current;
    for (char character : *this)
    {
        // Runs of delimiters give no empty pieces: "a,,b" on ',' gives "a" and "b", or "a", ",",
        // ",", "b" when delimiters are kept.
        if (IsInCharacterSet(character, delimiters))
        {
            if (!current.empty())
            {
                pieces.push_back(current);
                current.clear();
            }
            if (keepDelimiters)
                pieces.push_back(String(1, character));
        }
        else
        {
            current.push_back(character);
        }
    }
    if (!current.empty())
        pieces.push_back(current);
    output.resize(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        output[i] = pieces[i];
}

WideString String::ToWideString() const
{
    WideString wide;
    wide.reserve(size());
    for (char character : *this)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(character)));
    return wide;
}

String& String::AppendChar(char character)
{
    push_back(character);
    return *this;
}

String& String::TrimRight(const CharacterSet& set)
{
    if (empty() || set.empty())
        return *this;
    std::size_t keep = size();
    while (keep > 0 && IsInCharacterSet((*this)[keep - 1], set))
        --keep;
    resize(keep);
    return *this;
}

String& String::Erase(std::uint32_t index, int count)
{
    // Only a range that lies wholly inside the string is erased: "abc" with index 1 and count 5
    // stays "abc", and a count of zero or less does nothing.
    if (empty() || count <= 0 || index >= Length() ||
        static_cast<std::uint64_t>(index) + static_cast<std::uint64_t>(count) > Length())
        return *this;
    erase(index, static_cast<std::size_t>(count));
    return *this;
}

String& String::ToUpper()
{
    // Only ASCII a to z change; other bytes are kept.
    for (char& character : *this)
        if (character >= 'a' && character <= 'z')
            character = static_cast<char>(character - 'a' + 'A');
    return *this;
}

File& String::WriteToFile(File& file, const String& string)
{
    // The 32-bit length prefix counts bytes and no terminator is written, so an empty string is
    // just four zero bytes.
    std::uint32_t length = string.Length();
    file.Write32(length);
    if (length != 0)
        file.Write(string.data(), length);
    return file;
}

File& String::ReadFromFile(File& file, String& string)
{
    std::int32_t length = 0;
    ReadInt32(file, length);
    if (file.HasFailed())
        return file;
    if (length == 0)
    {
        // A stored empty string loads as empty: keeping old text would make the
        // loaded object differ from the saved one.
        string.clear();
        return file;
    }
    // A length that the remaining bytes cannot hold, or a negative one, fails here and leaves the
    // string as it was.
    if (!file.CheckLength(length, 1))
        return file;
    // Reading into a temporary keeps the destination unchanged if the read fails.
    String text(static_cast<std::size_t>(length), '\0');
    file.Read(text.data(), static_cast<std::size_t>(length));
    if (file.HasFailed())
        return file;
    // The text ends at the first zero byte: a stored length 4 with 'a', 0, 'b', 'c' loads as "a".
    text.resize(std::char_traits<char>::length(text.c_str()));
    string = std::move(text);
    return file;
}

std::string ToNativePath(std::string_view enginePath)
{
    std::string path(enginePath);
    for (char& character : path)
        if (character == '\\')
            character = '/';
    return path;
}

} // namespace Core
