/*
 * Defines String, a std::basic_string over PoolStdAllocator with engine helpers, and the wide
 * string, string list and character set types over the same allocator. The index-taking helpers
 * work in 32-bit positions matching Length; the + operators go through Concatenate, which reserves
 * once; ToNativePath turns engine backslashes into slashes.
 */
#pragma once
// The engine's text type: a standard string over the pool.

#include "core/Core_PoolStdAllocator.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Core
{
class File;
class String;

using StdPoolString = std::basic_string<char, std::char_traits<char>, PoolStdAllocator<char>>;
using WideString = std::basic_string<char16_t, std::char_traits<char16_t>, PoolStdAllocator<char16_t>>;
using StringList = std::vector<String, PoolStdAllocator<String>>;

// A set of characters; order and duplicates do not matter.
class CharacterSet : public std::vector<char, PoolStdAllocator<char>>
{
public:
    CharacterSet() = default;
    // Copies the listed characters, as in the {tab, blank} whitespace set.
    CharacterSet(std::initializer_list<char> characters) : vector(characters) {}
};

bool IsInCharacterSet(char character, const CharacterSet& set);

// The default whitespace set {tab, blank}; exists between Core start-up and shut-down.
void CreateWhitespaceSet();
void DestroyWhitespaceSet();
const CharacterSet* GetWhitespaceSet();

class String : public StdPoolString
{
public:
    // Starts with room for 8 characters.
    String() { reserve(8); }
    // A null pointer gives an empty string instead of reaching the standard constructor with null.
    String(const char* text) : StdPoolString(text ? text : "") {}
    String(const char* text, std::size_t length) : StdPoolString(text, length) {}
    String(std::string_view text) : StdPoolString(text.data(), text.size()) {}
    String(const std::string& text) : StdPoolString(text.data(), text.size()) {}
    // Lets StdPoolString results, such as substr, become String again.
    String(const StdPoolString& text) : StdPoolString(text) {}
    String(StdPoolString&& text) : StdPoolString(std::move(text)) {}
    String(std::size_t count, char character) : StdPoolString(count, character) {}

    static String FromInt(int value);
    static String FromDouble(double value);
    static String Concatenate(const String& a, const String& b);

    // The size as a 32-bit count, the unit of the index-taking helpers and of the file length
    // prefix.
    std::uint32_t Length() const { return static_cast<std::uint32_t>(size()); }
    // True only when the whole string is a single newline character.
    bool IsNewLine() const { return size() == 1 && (*this)[0] == '\n'; }
    bool EndsWith(const String& suffix) const;

    String SubstringFrom(std::uint32_t index) const;
    String Substring(std::uint32_t index, std::uint32_t count) const;
    void Split(const CharacterSet& delimiters, StringList& output, bool keepDelimiters) const;
    WideString ToWideString() const;

    String& AppendChar(char character);
    String& TrimRight(const CharacterSet& set);
    String& Erase(std::uint32_t index, int count);
    String& ToUpper();

    std::string ToStd() const { return std::string(data(), size()); }

    static File& WriteToFile(File& file, const String& string);
    static File& ReadFromFile(File& file, String& string);
};

inline String operator+(const String& a, const String& b)
{
    return String::Concatenate(a, b);
}
inline String operator+(const String& a, const char* b)
{
    return String::Concatenate(a, String(b));
}
inline String operator+(const char* a, const String& b)
{
    return String::Concatenate(String(a), b);
}

// Engine paths keep backslashes; this gives the form the operating system opens.
std::string ToNativePath(std::string_view enginePath);

} // namespace Core

template <> struct std::hash<Core::String>
{
    std::size_t operator()(const Core::String& s) const noexcept
    {
        // Hashing the characters as a string_view makes equal Strings hash alike, and alike with
        // the same text as a string_view.
        return std::hash<std::string_view>()(std::string_view(s.data(), s.size()));
    }
};
