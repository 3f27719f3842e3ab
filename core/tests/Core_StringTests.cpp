/*
 * Checks Core::String's number text, the bounds rules of Substring, SubstringFrom and Erase,
 * trimming, splitting with and without delimiters, suffix, case, concatenation and widening, and
 * the conversion of engine paths to native ones. Several checks are tables of cases run through
 * one expectation, with the input streamed into the failure message. One test captures standard
 * error to match the line ReportRefusedFile prints, and the last one ties the whitespace set's
 * existence to Core::Initialize and Core::Shutdown.
 */
#include "core/Core_File.h"
#include "core/Core_Log.h"
#include "core/Core_Startup.h"
#include "core/Core_String.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <string>
#include <vector>

namespace
{

using Core::String;

TEST(StringTest, NumberText)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // FromDouble always writes sixteen digits after the point, as the 0.5 and -2.0 cases show;
    // INT_MIN must print whole.
    const Case cases[] = {
        {String::FromInt(-7).ToStd(), "-7"},
        {String::FromInt(0).ToStd(), "0"},
        {String::FromInt(INT_MIN).ToStd(), "-2147483648"},
        {String::FromDouble(0.5).ToStd(), "0.5000000000000000"},
        {String::FromDouble(-2.0).ToStd(), "-2.0000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
    // One digit, the point and sixteen decimals: 1 + 1 + 16 = 18 characters.
    EXPECT_EQ(String::FromDouble(0.5).Length(), 18u);
}

TEST(StringTest, HugeDoubleDoesNotOverflow)
{
    String text = String::FromDouble(1e300);
    // The integer part is written out in full, 301 digits, followed by the point and sixteen
    // decimals (17 characters), with no exponent and no cut-off text.
    EXPECT_EQ(text.Length(), 301u + 17u);
    EXPECT_EQ(text.substr(0, 2), "10");
    EXPECT_TRUE(text.EndsWith(".0000000000000000"));
}

TEST(StringTest, SubstringBounds)
{
    const String abc("abc");
    const String abcdef("abcdef");
    EXPECT_EQ(abc.SubstringFrom(2), "c");
    EXPECT_EQ(abc.SubstringFrom(3), "");
    EXPECT_EQ(String().SubstringFrom(0), "");
    EXPECT_EQ(abcdef.Substring(2, 3), "cde");
    // 4 + 3 = 7 runs past a length of 6, and the whole request yields nothing rather than the
    // clipped "ef".
    EXPECT_EQ(abcdef.Substring(4, 3), "") << "a range past the end gives nothing, not a shorter piece";
    EXPECT_EQ(abcdef.Substring(0, 0), "");
    EXPECT_EQ(abcdef.Substring(0, 6), "abcdef");
    EXPECT_EQ(abcdef.Substring(6, 1), "");
    // In 32-bit arithmetic 1 + 0xFFFFFFFF wraps to 0, which would look in range if the sum were
    // trusted.
    EXPECT_EQ(abcdef.Substring(1, 0xFFFFFFFFu), "") << "index + count must not wrap";
}

TEST(StringTest, EraseBounds)
{
    struct Case
    {
        std::uint32_t index;
        int count;
        const char* expected;
    };
    // Erase changes the text only when the whole range fits: a range past the end, a zero or
    // negative count, or a count like INT_MAX leave "abcdef" untouched, while {5, 1} removes just
    // the last letter.
    const Case cases[] = {
        {1, 2, "adef"}, {4, 3, "abcdef"}, {0, 0, "abcdef"}, {0, -1, "abcdef"},
        {6, 1, "abcdef"}, {0, 6, ""}, {5, 1, "abcde"}, {1, INT_MAX, "abcdef"},
    };
    for (const Case& c : cases)
    {
        String s("abcdef");
        s.Erase(c.index, c.count);
        EXPECT_EQ(s, c.expected) << c.index << "," << c.count;
    }
}

TEST(StringTest, TrimRight)
{
    const Core::CharacterSet whitespace{'\t', ' '};
    struct Case
    {
        const char* text;
        Core::CharacterSet set;
        const char* expected;
    };
    // An empty set trims nothing, and spaces inside or in front of the text stay.
    const Case cases[] = {
        {"abc \t ", whitespace, "abc"},
        {"   ", whitespace, ""},
        {"abc", whitespace, "abc"},
        {"abc  ", {}, "abc  "},
        {" a b ", whitespace, " a b"},
        {"", whitespace, ""},
    };
    for (const Case& c : cases)
    {
        String s(c.text);
        EXPECT_EQ(s.TrimRight(c.set), c.expected) << "'" << c.text << "'";
    }
}

TEST(StringTest, SplitWithAndWithoutDelimiters)
{
    const Core::CharacterSet comma{','};
    // The list starts with a stale entry to show that Split replaces the list's contents instead
    // of appending.
    Core::StringList out{String("stale")};
    String(",a,,b,").Split(comma, out, false);
    EXPECT_EQ(out, (Core::StringList{"a", "b"}));
    // With delimiters kept, each one becomes its own entry, while the empty piece between two
    // commas is still dropped.
    String(",a,,b,").Split(comma, out, true);
    EXPECT_EQ(out, (Core::StringList{",", "a", ",", ",", "b", ","}));
    // An empty set yields an empty list even for text that is not empty.
    String("a,b").Split({}, out, false);
    EXPECT_TRUE(out.empty());
    String("").Split(comma, out, true);
    EXPECT_TRUE(out.empty());
    String("line one\n\nline two\n").Split({'\n'}, out, true);
    EXPECT_EQ(out, (Core::StringList{"line one", "\n", "\n", "line two", "\n"}));
    // IsNewLine holds only for exactly "\n"; "\r\n" and the empty string do not count.
    EXPECT_TRUE(out[1].IsNewLine());
    EXPECT_FALSE(String("\r\n").IsNewLine());
    EXPECT_FALSE(String().IsNewLine());
}

TEST(StringTest, SuffixCaseConcatenationAndWidening)
{
    String name("sheet.png");
    // ToUpper works on a copy, so name keeps its lower-case suffix for the next check.
    EXPECT_TRUE(String(name).ToUpper().EndsWith(".PNG"));
    EXPECT_FALSE(name.EndsWith(".PNG"));
    // A suffix longer than the text never matches, while an empty suffix always does.
    EXPECT_FALSE(String("ng").EndsWith(".png"));
    EXPECT_TRUE(String("").EndsWith(""));
    EXPECT_TRUE(name.EndsWith(""));
    EXPECT_EQ(String::Concatenate(String(), String()), "");
    EXPECT_EQ(String("\\Resources") + "\\Fonts", "\\Resources\\Fonts");
    EXPECT_EQ(String("aZ1").ToWideString(), Core::WideString(u"aZ1"));
    EXPECT_EQ(String("x").AppendChar('y'), "xy");
    // Backslashes become forward slashes, including the leading one.
    EXPECT_EQ(Core::ToNativePath("\\Resources\\Sounds\\hit.wav"), "/Resources/Sounds/hit.wav");
}

// What is printed for a person names a file as the system does: engine paths keep backslashes,
// the line shows the native separator only.
TEST(RefusedFileTest, TheLineNamesTheFileAsTheSystemDoes)
{
    // Mixed separators, pure engine paths, paths already native and a bare name without any
    // separator.
    const std::pair<const char*, const char*> cases[] = {
        {"/game/build/release\\Resources\\JukeBoxes\\Menu\\GeneralMenuMusic.wav",
         "/game/build/release/Resources/JukeBoxes/Menu/GeneralMenuMusic.wav"},
        {"\\Resources\\Sounds\\hit.wav", "/Resources/Sounds/hit.wav"},
        {"/tmp/plain/name.png", "/tmp/plain/name.png"},
        {"slot", "slot"},
    };
    for (const auto& [engine, shown] : cases)
    {
        testing::internal::CaptureStderr();
        Core::ReportRefusedFile("sound", engine, "cannot be opened");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Refused sound \"") + shown + "\": cannot be opened\n");
    }
}

TEST(StringTest, WhitespaceSetLivesWithCore)
{
    // The set is null until Core::Initialize runs, so this expects Core not to be initialized when
    // the test starts.
    EXPECT_EQ(Core::GetWhitespaceSet(), nullptr);
    Core::Initialize();
    ASSERT_NE(Core::GetWhitespaceSet(), nullptr);
    EXPECT_EQ(*Core::GetWhitespaceSet(), (Core::CharacterSet{'\t', ' '}));
    Core::Shutdown();
    EXPECT_EQ(Core::GetWhitespaceSet(), nullptr);
}

} // namespace
