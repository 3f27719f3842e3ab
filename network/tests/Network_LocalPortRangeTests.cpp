// The system's local port range and reserved ports as its settings' texts give them: the form the
// system writes, with its blanks and spans, and a refusal of anything else that leaves the range
// as it was; and the texts read from files, each whole.

#include "network/Network_LocalPortRange.h"
#include "network/testing/Network_ReservedPortLists.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// One parse case: the texts of the range and reserved settings, whether the parse should take
// them, and, when it does, the range and reserved ports expected.
struct RangeCase
{
    const char* name;
    const char* range;
    const char* reserved;
    // When false, first, last and reservedPorts are not checked; the range must keep its seeded
    // values instead.
    bool read;
    std::uint16_t first;
    std::uint16_t last;
    std::vector<std::uint16_t> reservedPorts;
};

TEST(LocalPortRange, TheSystemsTextsGiveTheRangeAndItsReservedPorts)
{
    // Tab or space between the two numbers and a trailing newline or none are all taken; a span
    // such as "20010-20012" stands for its three ports.
    const RangeCase kCases[] = {
        {"the system's form", "32768\t60999\n", "\n", true, 32768, 60999, {}},
        {"spaces, no reserved setting", "20000 20009", "", true, 20000, 20009, {}},
        {"one port", "20004\t20004\n", "", true, 20004, 20004, {}},
        {"the whole port space", "1\t65535\n", "", true, 1, 65535, {}},
        {"reserved ports and spans", "20000\t20049\n", "20003,20010-20012,20049\n", true, 20000, 20049,
         {20003, 20010, 20011, 20012, 20049}},
        {"a reserved span of one port", "20000\t20009\n", "20005-20005\n", true, 20000, 20009, {20005}},
        {"first above last", "20009\t20000\n", "", false, 0, 0, {}},
        {"one number", "20000\n", "", false, 0, 0, {}},
        {"three numbers", "20000 20009 20010", "", false, 0, 0, {}},
        {"numbers run together", "20000-20009", "", false, 0, 0, {}},
        {"a port past 65535", "20000\t65536\n", "", false, 0, 0, {}},
        {"a long run of digits", "20000\t99999999999999999999\n", "", false, 0, 0, {}},
        {"a sign", "-1 20009", "", false, 0, 0, {}},
        {"a reserved span backwards", "20000\t20009\n", "20008-20002\n", false, 0, 0, {}},
        {"a reserved span without its end", "20000\t20009\n", "20002-\n", false, 0, 0, {}},
        {"a trailing comma", "20000\t20009\n", "20002,\n", false, 0, 0, {}},
        {"a reserved port past 65535", "20000\t20009\n", "70000\n", false, 0, 0, {}},
        {"words", "ports\t20009\n", "", false, 0, 0, {}},
    };
    for (const RangeCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Seeded with 7 to 9 and port 8 reserved, so a refused parse can be seen to leave every
        // field as it was.
        Network::LocalPortRange range;
        range.first = 7;
        range.last = 9;
        range.reserved.set(8);
        EXPECT_EQ(Network::ParseLocalPortRange(c.range, c.reserved, range), c.read);
        if (!c.read)
        {
            EXPECT_EQ(range.first, 7);
            EXPECT_EQ(range.last, 9);
            EXPECT_EQ(range.reserved.count(), 1u);
            continue;
        }
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.last, c.last);
        // An equal count shows no port beyond the listed ones was reserved:
        // "20003,20010-20012,20049" gives five.
        EXPECT_EQ(range.reserved.count(), c.reservedPorts.size());
        for (const std::uint16_t port : c.reservedPorts)
        {
            EXPECT_TRUE(range.reserved.test(port)) << port;
            // A reserved port inside the range is not given out.
            EXPECT_FALSE(range.Gives(port)) << port;
        }
        // The first port is given unless it is itself the first reserved port.
        EXPECT_EQ(range.Gives(c.first), c.reservedPorts.empty() || c.reservedPorts.front() != c.first);
        // The ports one below the first and one above the last are not given.
        EXPECT_FALSE(range.Gives(c.first - 1u));
        EXPECT_FALSE(range.Gives(c.last + 1u));
    }
}

// A text of the settings' form `bytes` long: the port 1 as often as that takes, blanks before.
std::string RepeatedPortText(std::size_t bytes)
{
    // Each "1," takes two bytes and "1\n" the last two; an odd length leaves one blank in front.
    // For 10 bytes: 4 commas, no blank, "1,1,1,1,1\n". For 393217: 196607 commas and one blank.
    // Needs bytes of at least 2.
    const std::size_t commas = (bytes - 2) / 2;
    std::string text(bytes - 2 - 2 * commas, ' ');
    for (std::size_t i = 0; i < commas; ++i)
        text += "1,";
    return text + "1\n";
}

// Makes a fresh folder under the system's temp folder; path stays empty when mkdtemp fails, which
// each test checks before use. The destructor removes the folder and all it holds, ignoring
// errors.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp rewrites the X's in the buffer it is given, so the writable std::string data is
        // passed and then taken as the path.
        std::string pattern = (std::filesystem::temp_directory_path() / "eh_port_range_XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    // Not copyable, so only one object ever removes the folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path path;
};

// A file's text: kNoFile for no file there, kFolder for a folder.
constexpr const char* kNoFile = "<no file>";
constexpr const char* kFolder = "<folder>";

// Puts the text at path: kNoFile leaves nothing there, kFolder makes a directory, and any other
// text is written in binary so it lands byte for byte. Answers false when the folder or the write
// fails.
bool Make(const std::filesystem::path& path, const std::string& text)
{
    if (text == kNoFile)
        return true;
    if (text == kFolder)
        return std::filesystem::create_directory(path);
    std::ofstream file(path, std::ios::binary);
    file << text;
    return static_cast<bool>(file);
}

// range and reserved hold a file's text or one of kNoFile and kFolder.
struct FileCase
{
    const char* name;
    std::string range;
    std::string reserved;
    // "" where the files are read; else the file refused ("range" or "reserved") and the reason.
    const char* refused;
    const char* reason;
};

// 393216 bytes are read and one byte more is refused, for either file.
TEST(LocalPortRange, TheSettingsFilesAreReadWholeOrRefusedWithALine)
{
    const std::string kRange = "32768\t60999\n";
    const FileCase kCases[] = {
        {"the system's form", kRange, "48270-48279\n", "", ""},
        {"no reserved ports", kRange, "\n", "", ""},
        {"no reserved setting", kRange, kNoFile, "", ""},
        {"1,000 reserved ports, longer than a page", kRange, NetworkTesting::ThousandReservedPortsThen("20004"), "", ""},
        {"the longest list the system writes", kRange, NetworkTesting::LongestReservedList(), "", ""},
        {"a text as long as any of the settings", kRange, RepeatedPortText(393216), "", ""},
        {"a text longer than any of the settings", kRange, RepeatedPortText(393217), "reserved",
         "longer than any text of the setting (393216 bytes)"},
        {"a range longer than any of the settings", RepeatedPortText(393217), "\n", "range",
         "longer than any text of the setting (393216 bytes)"},
        {"no range setting", kNoFile, "\n", "range", "No such file or directory"},
        {"the range a folder", kFolder, "\n", "range", "Is a directory"},
        {"the reserved ports a folder", kRange, kFolder, "reserved", "Is a directory"},
        {"a reserved list of another form", kRange, "8080;9000\n", "reserved",
         "not a comma-separated list of ports and spans of ports"},
    };
    for (const FileCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_FALSE(folder.path.empty());
        const std::filesystem::path rangePath = folder.path / "range";
        const std::filesystem::path reservedPath = folder.path / "reserved";
        ASSERT_TRUE(Make(rangePath, c.range));
        ASSERT_TRUE(Make(reservedPath, c.reserved));
        Network::LocalPortRange range;
        range.first = 7;
        range.last = 9;
        range.reserved.set(8);
        // stderr is captured across the read alone, so the refusal line can be compared whole.
        testing::internal::CaptureStderr();
        const bool read = Network::ReadLocalPortRange(rangePath.c_str(), reservedPath.c_str(), range);
        const std::string said = testing::internal::GetCapturedStderr();
        if (std::string(c.refused).empty())
        {
            EXPECT_TRUE(read);
            EXPECT_EQ(said, "");
            Network::LocalPortRange expected;
            // The expected range comes from parsing the same texts directly, with an absent
            // reserved file taken as empty text, so a file read must match its whole text parsed.
            ASSERT_TRUE(Network::ParseLocalPortRange(c.range, c.reserved == kNoFile ? "" : c.reserved, expected));
            EXPECT_EQ(range.first, expected.first);
            EXPECT_EQ(range.last, expected.last);
            EXPECT_EQ(range.reserved, expected.reserved);
            continue;
        }
        EXPECT_FALSE(read);
        // The refusal line names the file that was refused.
        const std::filesystem::path refused = std::string(c.refused) == "range" ? rangePath : reservedPath;
        EXPECT_EQ(said, "Network: cannot take the local port range from " + refused.string() + ": " + c.reason + "\n");
        // A refused read leaves the seeded range untouched.
        EXPECT_EQ(range.first, 7);
        EXPECT_EQ(range.last, 9);
        EXPECT_EQ(range.reserved.count(), 1u);
    }
}

} // namespace
