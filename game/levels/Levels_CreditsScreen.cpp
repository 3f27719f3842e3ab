// Level 7: the credits in black on a half-transparent panel over the backdrop, two charging
// mini-pigs (the left one mirrored), the notice "copyright" (an actor index, never a body),
// "Back" and the HighscoreAndCreditsCursorClass cursor, which finds "Back" by that exact name.

#include "game/levels/Levels_Credits.h"
#include "game/levels/Levels_ScreenTables.h"

#include <array>
#include <cstddef>

namespace Levels
{
namespace
{
// ---- The credits text ----

// `text` written `count` times.
struct Piece
{
    // The characters written once per repetition; a single character for Tabs, Blanks and
    // kEndOfLine.
    std::string_view text;
    // Defaults to 1, so a brace-written piece such as {", "} appears once; 0 would write nothing.
    std::size_t count = 1;
};

constexpr Piece Tabs(std::size_t n)
{
    return {"\t", n};
}
constexpr Piece Blanks(std::size_t n)
{
    return {" ", n};
}
constexpr Piece kEndOfLine{"\n"};

using namespace Credits;

// Line by line, each ended by kEndOfLine.
// clang-format off
constexpr Piece kLayout[] = {
    Tabs(9), Blanks(5), {"''Emberhold'' by Team "}, {kMakersGroup}, kEndOfLine,
    Tabs(7), Blanks(2), {"Programmed, designed and animated by"}, kEndOfLine,
    Tabs(5), Blanks(2), {kMakers[0]}, {", "}, {kMakers[1]}, {", "}, {kMakers[2]}, kEndOfLine,
    kEndOfLine,
    Tabs(8), {"President:"}, Blanks(4), {kPresident}, kEndOfLine,
    kEndOfLine,
    Tabs(7), {"Instructors:"}, Blanks(5), {kInstructors[0]}, kEndOfLine,
    Tabs(13), Blanks(3), {kInstructors[1]}, kEndOfLine,
    Tabs(13), kEndOfLine,
    Blanks(24), {"Special thanks:"}, Blanks(3), {kThanked[0]}, kEndOfLine,
    Blanks(2), Tabs(3), Blanks(3), Tabs(9), Blanks(3), {kThanked[1]}, kEndOfLine,
    Tabs(14), {kThanked[2]}, kEndOfLine,
    kEndOfLine,
    Blanks(12), {"Teaching Assistants:"}, Blanks(4), {kAssistants[0]}, Blanks(1), kEndOfLine,
    Blanks(56), {kAssistants[1]}, kEndOfLine,
    Blanks(56), {kAssistants[2]}, kEndOfLine,
    kEndOfLine,
    {kCopyright}, kEndOfLine,
};
// clang-format on

constexpr std::size_t ComposedLength()
{
    // The layout's first line adds 9 + 5 + 22 + 11 + 1 = 48 characters: nine tabs, five blanks,
    // the 22-character opening phrase, the group name and a line feed.
    std::size_t length = 0;
    for (const Piece& piece : kLayout)
        length += piece.text.size() * piece.count;
    return length;
}

// Walks kLayout with the same counts ComposedLength summed, so `at` ends exactly at the array's
// size.
constexpr std::array<char, ComposedLength()> Compose()
{
    // No byte is kept for a terminator; the array holds exactly the composed characters.
    std::array<char, ComposedLength()> text{};
    std::size_t at = 0;
    for (const Piece& piece : kLayout)
        for (std::size_t i = 0; i < piece.count; ++i)
            for (const char c : piece.text)
                text[at++] = c;
    return text;
}

// Evaluated during compilation; as a namespace-scope constant, it gives the view below storage
// that lasts the whole run.
constexpr std::array<char, ComposedLength()> kComposed = Compose();
// Built from data and size rather than from a C string, so it carries no terminating zero.
constexpr std::string_view kCreditsText{kComposed.data(), kComposed.size()};

// ---- The rows ----

constexpr float kOneSecond[] = {1.0f};
constexpr float kCursorFrames[] = {0.15f, 0.15f, 0.15f, 0.15f, 0.15f};
constexpr float kChargeFrames[] = {0.1f, 0.1f, 0.1f};

// Opaque black, passed by address to the credits text's Coloured.
constexpr Rgba kInk{0.0f, 0.0f, 0.0f, 1.0f};

constexpr const BodyRow* kBody = &kRectangleBody;

constexpr AnimationRow kBackdrop[] = {{"HIGHSCORE.png", 1, 1, kOneSecond}};
constexpr AnimationRow kPanel[] = {{"white_bg.png", 1, 1, kOneSecond}};
// Three of the 2 x 2 cells.
constexpr AnimationRow kCharging[] = {{"MINI_PIG_CHARGING.png", 2, 2, kChargeFrames}};
constexpr AnimationRow kNotice[] = {{"COPYRIGHT.png", 1, 1, kOneSecond}};
constexpr AnimationRow kCursor[] = {{"CURSOR.png", 3, 2, kCursorFrames}};

// Both pigs copy this row, so two objects share the name "pig".
constexpr SpriteRow kPig{.name = "pig", .animations = kCharging, .actorIndex = 80, .body = kBody};

// The credits text uses "Help_font" rather than HIT_FONT and is scaled unevenly, 0.7 and 0.8.
constexpr ObjectRow kCreditsRows[] = {
    TextRow{.text = "Back", .font = "HIT_FONT", .name = "back"}.At(250, -270).Z(1),
    TextRow{.text = kCreditsText, .font = "Help_font", .name = "credits"}
        .At(-230, 203)
        .Scaled(0.7f, 0.8f)
        .Z(1)
        .Coloured(&kInk),
    SpriteRow{.name = "bg", .animations = kBackdrop, .actorIndex = 70, .body = kBody},
    SpriteRow{.name = "white_bg", .animations = kPanel, .actorIndex = 2, .body = kBody}
        .At(3, 29)
        .Opacity(0.5f)
        .Scaled(10.7f, 7.5f),
    kPig.At(275, 198),
    kPig.At(-270, 198).FlipHorizontal(true),
    SpriteRow{.name = "copyright", .animations = kNotice, .actorIndex = 81}.At(-150, -175).Z(1),
    SpriteRow{.className = "HighscoreAndCreditsCursorClass",
              .name = "cursor",
              .animations = kCursor,
              .actorIndex = 64,
              .body = kBody}
        .At(-215, -46)
        .Rotated(25)
        .Z(2),
};

// Level 7 only, with the same 1 and empty last member as the other screen tables.
constexpr LayerTable kTables[] = {
    {7, 1, kCreditsRows, {}},
};
} // namespace

// Every call returns a view of the same compile-time storage.
std::string_view Credits::Text()
{
    return kCreditsText;
}

std::span<const LayerTable> CreditsTables()
{
    return kTables;
}

} // namespace Levels
