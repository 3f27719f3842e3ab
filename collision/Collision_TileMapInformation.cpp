// The tile-map information file: a small text file of labels and decimal fields, read byte by
// byte. Labels are skipped by length without being looked at; numbers parse the same in any locale.

#include "collision/Collision_TileMap.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace Collision2D::Detail
{

namespace
{
// Turns the tile-map information text into TileMapContents. InformationCharacters reads the file
// in chunks of kReadChunk bytes and folds each CR LF pair into one line feed. Parser then walks a
// fixed layout: the grid and tile counts, each tile's frame durations, image ids and cell ids,
// then the used cells. Every step returns false through Fail, which stores the reason, so the
// steps chain with ||. Each count is checked against the TileMap limits before anything is sized
// from it.
constexpr std::size_t kReadChunk = 65536;
// A header, frame-count or frame field holds at most this many characters with its delimiter.
constexpr int kFieldLimit = 12;
// A used-cell field holds at most this many with its delimiter.
constexpr int kCellFieldLimit = 20;

bool IsBlank(char c)
{
    // Only the space and these control characters count as blanks; a line feed does not.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Leading blanks, an optional sign, then decimal digits up to the first other character; no digit
// gives 0. False when the value does not fit an int32.
bool ParseInteger(const std::string& text, std::int32_t& value)
{
    // Examples: " +12x" gives 12, "abc" gives 0 and true, and "9999999999" fails because it
    // exceeds int32. The sign is taken off first because from_chars does not accept a leading
    // plus.
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::size_t digitsEnd = at;
    while (digitsEnd < text.size() && IsDigit(text[digitsEnd]))
        ++digitsEnd;
    if (digitsEnd == at)
    {
        value = 0;
        return true;
    }
    // Held in 64 bits so -2147483648 fits before the range check; more digits than int64 holds
    // makes from_chars fail, which counts as out of range.
    std::int64_t magnitude = 0;
    const auto result = std::from_chars(text.data() + at, text.data() + digitsEnd, magnitude);
    if (result.ec != std::errc())
        return false;
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < std::numeric_limits<std::int32_t>::min() || signedValue > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

// Leading blanks, an optional sign, digits with an optional fraction and exponent; no digit gives 0.
// False when the value is out of the float range.
bool ParseDecimal(const std::string& text, float& value)
{
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::size_t numberEnd = at;
    std::size_t digits = 0;
    while (numberEnd < text.size() && IsDigit(text[numberEnd]))
        ++numberEnd, ++digits;
    // ".5" counts one digit and parses as 0.5, while "." alone has none and gives 0.
    if (numberEnd < text.size() && text[numberEnd] == '.')
    {
        ++numberEnd;
        while (numberEnd < text.size() && IsDigit(text[numberEnd]))
            ++numberEnd, ++digits;
    }
    if (digits == 0)
    {
        value = 0.0f;
        return true;
    }
    // An exponent is taken only with at least one digit, so "1e" and "1e+" parse as 1.
    if (numberEnd < text.size() && (text[numberEnd] == 'e' || text[numberEnd] == 'E'))
    {
        std::size_t exponentEnd = numberEnd + 1;
        if (exponentEnd < text.size() && (text[exponentEnd] == '+' || text[exponentEnd] == '-'))
            ++exponentEnd;
        const std::size_t exponentDigits = exponentEnd;
        while (exponentEnd < text.size() && IsDigit(text[exponentEnd]))
            ++exponentEnd;
        if (exponentEnd > exponentDigits)
            numberEnd = exponentEnd;
    }
    float magnitude = 0.0f;
    // from_chars does not depend on the locale, so the decimal point is always '.'; a value such
    // as 1e50 exceeds float and fails.
    const auto result = std::from_chars(text.data() + at, text.data() + numberEnd, magnitude, std::chars_format::general);
    if (result.ec != std::errc())
        return false;
    value = negative ? -magnitude : magnitude;
    return true;
}

// Value: the delimiter was found; NoDelimiter: the limit came first; End: the input ran out.
enum class Field
{
    Value,
    NoDelimiter,
    End
};

class Parser
{
public:
    Parser(InformationCharacters& characters_, std::string& reason_) : characters(characters_), reason(reason_) {}

    bool Fail(std::string why)
    {
        reason = std::move(why);
        return false;
    }

    // Counts characters after CR LF folding, so such a line end counts as one character.
    bool Skip(int count, const char* where)
    {
        for (int i = 0; i < count; ++i)
            if (characters.Next() == InformationCharacters::kEnd)
                return Fail(std::string("the file ends in ") + where);
        return true;
    }

    bool SkipLine(const char* where)
    {
        for (;;)
        {
            const int c = characters.Next();
            if (c == InformationCharacters::kEnd)
                return Fail(std::string("the file ends in ") + where);
            if (c == '\n')
                return true;
        }
    }

    // Up to `limit` characters; the first delimiter ends the field and is consumed.
    Field Read(int limit, char delimiter, bool blankEnds, std::string& text)
    {
        // With blankEnds a space also ends the field, but a tab does not. After NoDelimiter all
        // limit characters are consumed. Example with limit 12: eleven digits and a line feed fit,
        // twelve digits give NoDelimiter.
        text.clear();
        for (int i = 0; i < limit; ++i)
        {
            const int c = characters.Next();
            if (c == InformationCharacters::kEnd)
                return Field::End;
            if (c == delimiter || (blankEnds && c == ' '))
                return Field::Value;
            text.push_back(static_cast<char>(c));
        }
        return Field::NoDelimiter;
    }

    // A field ended by a line feed that must be there (header and count lines).
    bool ReadLineInteger(const char* what, std::int32_t& value)
    {
        switch (Read(kFieldLimit, '\n', false, text))
        {
        case Field::End:
            return Fail(std::string("the file ends in ") + what);
        case Field::NoDelimiter:
            return Fail(std::string(what) + " has no line feed within 12 characters");
        case Field::Value:
            break;
        }
        if (!ParseInteger(text, value))
            return Fail(std::string(what) + " is out of range");
        return true;
    }

    // A frame field; without a delimiter the previous value of its kind is used again.
    template <class T, class ParseFunction>
    bool ReadFrameField(const char* what, char delimiter, bool blankEnds, bool& hasPrevious, T& previous,
                        ParseFunction parse)
    {
        switch (Read(kFieldLimit, delimiter, blankEnds, text))
        {
        case Field::End:
            return Fail(std::string("the file ends in ") + what);
        case Field::NoDelimiter:
            // The flag and previous value belong to the caller and persist across tiles, so an
            // overlong field in a later tile reuses a value from an earlier one.
            if (!hasPrevious)
                return Fail(std::string(what) + " has no delimiter and no earlier value");
            return true;
        case Field::Value:
            break;
        }
        // parse writes straight into previous, which is the value the caller then reads.
        if (!parse(text, previous))
            return Fail(std::string(what) + " is out of range");
        hasPrevious = true;
        return true;
    }

    bool ReadCellField(char delimiter, std::int32_t& value)
    {
        switch (Read(kCellFieldLimit, delimiter, false, text))
        {
        case Field::End:
            return Fail("the file ends in a used cell");
        case Field::NoDelimiter:
            return Fail("a used-cell field is longer than 20 characters");
        case Field::Value:
            break;
        }
        if (!ParseInteger(text, value))
            return Fail("a used-cell field is out of range");
        return true;
    }

    bool Run(TileMapContents& contents);

private:
    InformationCharacters& characters;
    std::string& reason;
    std::string text;
};

bool Parser::Run(TileMapContents& contents)
{
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t tileSize = 0;
    std::int32_t tileCount = 0;
    // Fixed label lengths of 3, 3, 5 and 12 characters are skipped before the four header counts.
    if (!Skip(3, "the header") || !ReadLineInteger("the column count", columns) || !Skip(3, "the header") ||
        !ReadLineInteger("the row count", rows) || !Skip(5, "the header") ||
        !ReadLineInteger("the tile size", tileSize) || !Skip(12, "the header") ||
        !ReadLineInteger("the tile count", tileCount))
        return false;
    if (columns < 1 || rows < 1)
        return Fail("the grid needs at least one column and one row");
    if (tileSize < 1 || tileSize > TileMap::kLargestTileSize)
        return Fail("the tile size is outside 1 to 65536");
    // Computed in 64 bits, since e.g. 70000 columns by 70000 rows overflows int32 before the limit
    // check.
    const std::int64_t cellCount = static_cast<std::int64_t>(columns) * rows;
    if (cellCount > TileMap::kMostCells)
        return Fail("the grid has more than 1048576 cells");
    // Keeps the map's width and height in pixels within int32; e.g. 40000 columns of tiles 60000
    // wide fail.
    if (static_cast<std::int64_t>(columns) * tileSize > std::numeric_limits<std::int32_t>::max() ||
        static_cast<std::int64_t>(rows) * tileSize > std::numeric_limits<std::int32_t>::max())
        return Fail("the map is too wide or too high");
    if (tileCount < 0 || tileCount > TileMap::kMostTiles)
        return Fail("the tile count is outside 0 to 4096");

    // The sizes are stored before the tiles are read, so a later failure leaves them set in
    // contents.
    contents.numberOfColumns = columns;
    contents.numberOfRows = rows;
    contents.tileSize = tileSize;
    contents.tiles.assign(static_cast<std::size_t>(tileCount), Tile());
    if (!Skip(1, "the tiles"))
        return false;

    std::int32_t frameCount = 0;
    bool hasFrameCount = false;
    float duration = 0.0f;
    bool hasDuration = false;
    std::int32_t image = 0;
    bool hasImage = false;
    std::int32_t frameId = 0;
    bool hasFrameId = false;
    std::vector<float> durations;
    std::vector<std::int32_t> images;
    std::vector<std::uint8_t> ids;
    for (Tile& tile : contents.tiles)
    {
        // Each tile has a title line, a 5-character label and its frame count, then labels of 11,
        // 13 and 4 characters before the durations, image ids and cell ids.
        if (!SkipLine("a tile's title") || !Skip(5, "a tile") ||
            !ReadFrameField("a frame count", '\n', false, hasFrameCount, frameCount, ParseInteger))
            return false;
        if (frameCount < 1 || frameCount > TileMap::kMostFrames)
            return Fail("a frame count is outside 1 to 1024");
        durations.clear();
        images.clear();
        ids.clear();
        if (!Skip(11, "a tile"))
            return false;
        for (std::int32_t k = 0; k < frameCount; ++k)
        {
            if (!ReadFrameField("a duration", '\n', true, hasDuration, duration, ParseDecimal))
                return false;
            durations.push_back(duration);
        }
        if (!Skip(13, "a tile"))
            return false;
        for (std::int32_t k = 0; k < frameCount; ++k)
        {
            if (!ReadFrameField("an image id", '\n', true, hasImage, image, ParseInteger))
                return false;
            images.push_back(image);
        }
        if (!Skip(4, "a tile"))
            return false;
        for (std::int32_t k = 0; k < frameCount; ++k)
        {
            if (!ReadFrameField("a cell id", '\n', true, hasFrameId, frameId, ParseInteger))
                return false;
            // Cell ids are cut to 8 bits, so 300 becomes 44.
            ids.push_back(static_cast<std::uint8_t>(frameId));
        }
        tile.SetFrames(frameCount, images, durations, ids);
        if (!Skip(1, "a tile"))
            return false;
    }

    std::int32_t usedCount = 0;
    if (!Skip(12, "the used-cell count") || !ReadLineInteger("the used-cell count", usedCount))
        return false;
    if (usedCount < 0 || usedCount > TileMap::kMostCells)
        return Fail("the used-cell count is outside 0 to 1048576");

    // The grid is column-major: cell (column, row) is at column * rows + row, so with 4 rows, (2,
    // 1) is index 9. A cell listed twice keeps its later entry.
    contents.cells.assign(static_cast<std::size_t>(cellCount), Cell());
    for (std::int32_t k = 0; k < usedCount; ++k)
    {
        std::int32_t column = 0;
        std::int32_t row = 0;
        std::int32_t tileIndex = 0;
        // Each entry is '(' followed by column, row and tile index, ended by ',', ',' and ')'.
        if (!Skip(1, "a used cell") || !ReadCellField(',', column) || !ReadCellField(',', row) ||
            !ReadCellField(')', tileIndex))
            return false;
        if (column < 0 || column >= columns || row < 0 || row >= rows)
            return Fail("a used cell lies outside the grid");
        if (tileIndex < 0 || tileIndex >= tileCount)
            return Fail("a used cell names a tile the map does not have");
        Cell& cell = contents.cells[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) +
                                    static_cast<std::size_t>(row)];
        // Points into contents.tiles, which was sized once above; resizing it afterwards would
        // move the tile this points to.
        cell.MyTile.SetKept(&contents.tiles[static_cast<std::size_t>(tileIndex)]);
        cell.myTileIndex = tileIndex;
        cell.isUsed = true;
        // The line end after the last entry may be missing.
        if (characters.Next() == InformationCharacters::kEnd && k + 1 < usedCount)
            return Fail("the file ends in a used cell");
    }
    return true;
}
} // namespace

bool InformationCharacters::Refill()
{
    // Without a file, or when a read returns zero bytes at end of file or on error, no data is
    // reported.
    if (!file)
        return false;
    buffer.resize(kReadChunk);
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    next = buffer.data();
    end = buffer.data() + got;
    return got > 0;
}

int InformationCharacters::NextByte()
{
    if (next == end && !Refill())
        return kEnd;
    return *next++;
}

int InformationCharacters::Next()
{
    // pending holds a byte read ahead after a lone CR, and kEnd - 1 marks it empty. A CR followed
    // by anything else is returned as is, and the next call returns the held byte, even kEnd.
    if (pending != kEnd - 1)
    {
        const int c = pending;
        pending = kEnd - 1;
        return c;
    }
    const int c = NextByte();
    if (c != '\r')
        return c;
    const int following = NextByte();
    if (following == '\n')
        return '\n';
    pending = following;
    return c;
}

bool ParseTileMapInformation(InformationCharacters& characters, TileMapContents& contents, std::string& reason)
{
    // On false, reason gives the first failure, and contents may already hold the header sizes and
    // the tiles read so far.
    Parser parser(characters, reason);
    return parser.Run(contents);
}

} // namespace Collision2D::Detail
