/*
 * Reads a static-collision text of line segments, then circles, and hands each record to a sink as
 * soon as it is parsed. The text holds a label word and a count, that many segments, then another
 * label and count and that many circles; any single non-space character separates the fields.
 * Parsing stops at the first record that fails to read, keeping the records already delivered and
 * the counts so far. Only a full read marks the result complete.
 */
#include "framework/Marrowbeck_StaticCollisionFile.h"

#include "core/Core_Log.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace Marrowbeck
{
namespace
{
// Static-collision files hold a few hundred shapes; a larger file is read up to here.
constexpr std::size_t kMaximumFileSize = 64u << 20;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Tokens as a C++ stream extracts them in the classic locale: numbers take the longest prefix
// in their notation and may be followed directly by a separator.
class Tokens
{
public:
    explicit Tokens(std::string_view text_) : text(text_) {}

    bool Word()
    {
        SkipSpace();
        const std::size_t start = at;
        // Any run of non-space characters counts as the label; its content is never checked.
        while (at < text.size() && !IsSpace(text[at]))
            ++at;
        return at > start;
    }

    bool Separator()
    {
        SkipSpace();
        if (at >= text.size())
            return false;
        // Whatever single character comes next is taken as the separator, comma or not.
        ++at;
        return true;
    }

    template <class Integer> bool Integral(Integer& value)
    {
        SkipSpace();
        std::size_t end = at;
        bool negative = false;
        if (end < text.size() && (text[end] == '+' || text[end] == '-'))
        {
            negative = text[end] == '-';
            ++end;
        }
        const std::size_t digits = end;
        while (end < text.size() && IsDigit(text[end]))
            ++end;
        if (end == digits)
            return false;
        // from_chars takes no plus sign: the digits are read, the minus put back by hand.
        std::uint64_t magnitude = 0;
        const auto result = std::from_chars(text.data() + digits, text.data() + end, magnitude);
        if (result.ec != std::errc())
            return false;
        // A negative number may reach one past the maximum: for 32 bits, -2147483648 is accepted
        // and 2147483648 is refused.
        const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<Integer>::max()) + 1
                                             : std::uint64_t(std::numeric_limits<Integer>::max());
        if (magnitude > limit)
            return false;
        value = negative ? static_cast<Integer>(0 - magnitude) : static_cast<Integer>(magnitude);
        // The cursor moves only on success, so a failed read leaves the position unchanged.
        at = end;
        return true;
    }

    bool Float(float& value)
    {
        SkipSpace();
        std::size_t end = at;
        if (end < text.size() && (text[end] == '+' || text[end] == '-'))
            ++end;
        const std::size_t mantissa = end;
        std::size_t digits = 0;
        while (end < text.size() && IsDigit(text[end]))
            ++end, ++digits;
        if (end < text.size() && text[end] == '.')
        {
            ++end;
            while (end < text.size() && IsDigit(text[end]))
                ++end, ++digits;
        }
        if (digits == 0)
            return false;
        if (end < text.size() && (text[end] == 'e' || text[end] == 'E'))
        {
            std::size_t exponent = end + 1;
            if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
                ++exponent;
            // An exponent without digits is not taken: "2.5e+" reads as 2.5 and leaves "e+" for
            // the next token.
            if (exponent < text.size() && IsDigit(text[exponent]))
            {
                end = exponent;
                while (end < text.size() && IsDigit(text[end]))
                    ++end;
            }
        }
        float magnitude = 0.0f;
        // The parse starts after the sign, which is applied by hand below, and a value beyond
        // float range fails here.
        const auto result = std::from_chars(text.data() + mantissa, text.data() + end, magnitude);
        if (result.ec != std::errc() || result.ptr != text.data() + end)
            return false;
        value = text[at] == '-' ? -magnitude : magnitude;
        at = end;
        return true;
    }

private:
    void SkipSpace()
    {
        while (at < text.size() && IsSpace(text[at]))
            ++at;
    }

    std::string_view text;
    std::size_t at = 0;
};

// Truncated toward zero to 32 bits, then the low byte; false outside the 32-bit range.
bool CollisionGroup(float value, std::uint8_t& z)
{
    // The negated test also rejects NaN, since every comparison with NaN is false.
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return false;
    const std::int32_t whole = static_cast<std::int32_t>(value);
    // Only the low byte is kept: 300.7 becomes 300 and then 44, and -1.5 becomes -1 and then 255.
    z = static_cast<std::uint8_t>(static_cast<std::uint32_t>(whole) & 0xFFu);
    return true;
}

bool ReadZ(Tokens& tokens, std::uint8_t& z)
{
    float value = 0.0f;
    return tokens.Float(value) && CollisionGroup(value, z);
}

bool ReadUserId(Tokens& tokens, std::uint32_t& userId)
{
    std::int64_t value = 0;
    if (!tokens.Integral(value))
        return false;
    // The id is read as 64 bits and then wrapped to 32, so -1 becomes 4294967295.
    userId = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
    return true;
}

// "x sep y" as a point.
bool ReadPoint(Tokens& tokens, Math::Vector2D& point)
{
    return tokens.Float(point.x) && tokens.Separator() && tokens.Float(point.y);
}

bool ReadSegment(Tokens& tokens, StaticCollisionFormat format, StaticSegmentRecord& record)
{
    if (!ReadPoint(tokens, record.a) || !tokens.Separator() || !ReadPoint(tokens, record.b) || !tokens.Separator() ||
        !ReadZ(tokens, record.z))
        return false;
    // Files without user ids give every record id 0.
    record.userId = 0;
    if (format == StaticCollisionFormat::WithoutUserIds)
        return true;
    return tokens.Separator() && ReadUserId(tokens, record.userId);
}

bool ReadCircle(Tokens& tokens, StaticCollisionFormat format, StaticCircleRecord& record)
{
    if (!ReadPoint(tokens, record.center) || !tokens.Separator() || !tokens.Float(record.radius) ||
        !tokens.Separator() || !ReadZ(tokens, record.z))
        return false;
    record.userId = 0;
    if (format == StaticCollisionFormat::WithoutUserIds)
        return true;
    return tokens.Separator() && ReadUserId(tokens, record.userId);
}
} // namespace

StaticCollisionReadResult ParseStaticCollisionText(std::string_view text, StaticCollisionFormat format,
                                                   StaticCollisionSink& sink)
{
    StaticCollisionReadResult result;
    Tokens tokens(text);
    std::int32_t count = 0;
    // The count is read as a 32-bit integer, so a larger count fails the read; a negative count
    // reads no records.
    if (!tokens.Word() || !tokens.Integral(count))
        return result;
    for (std::int64_t i = 0; i < count; ++i)
    {
        StaticSegmentRecord record;
        if (!ReadSegment(tokens, format, record))
            return result;
        // Each record is delivered at once, so a later failure does not take back records the sink
        // already has.
        sink.OnLineSegment(record);
        ++result.segments;
    }
    if (!tokens.Word() || !tokens.Integral(count))
        return result;
    for (std::int64_t i = 0; i < count; ++i)
    {
        StaticCircleRecord record;
        if (!ReadCircle(tokens, format, record))
            return result;
        sink.OnCircle(record);
        ++result.circles;
    }
    // Set only when both sections were read in full; any text after the last circle is ignored.
    result.complete = true;
    return result;
}

StaticCollisionReadResult ReadStaticCollisionFile(const Core::String& path, StaticCollisionFormat format,
                                                  StaticCollisionSink& sink)
{
    struct Closer
    {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    // The closer runs fclose when the function returns, on every path.
    std::unique_ptr<std::FILE, Closer> file(std::fopen(Core::ToNativePath(path).c_str(), "rb"));
    // A file that cannot be opened gives the default result, and nothing reaches the sink.
    if (!file)
        return StaticCollisionReadResult();
    std::string text;
    char chunk[16384];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file.get())) > 0)
    {
        // The chunk that would pass the limit is dropped whole and reading stops, so the parsed
        // text can end a little below 64 MiB and in the middle of a record.
        if (text.size() + got > kMaximumFileSize)
        {
            Core::ReportRefusedFile("static-collision file end", path.c_str(), "beyond 64 MiB, only its start is read");
            break;
        }
        text.append(chunk, got);
    }
    return ParseStaticCollisionText(text, format, sink);
}

} // namespace Marrowbeck
