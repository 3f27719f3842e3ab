/*
 * Tests PAL::OpenRegularFileForUpdate inside a temporary folder that SetUp creates for each test,
 * holding plain.txt with "abc", and that TearDown deletes. One test reads the file, seeks back and
 * overwrites its first byte in place. The other expects null for a missing path, a folder, a named
 * pipe and two symbolic links, with plain.txt left unchanged.
 */
#include "pal/PAL_File.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

class OpenRegularFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/eh_pal_file_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        std::ofstream(folder / "plain.txt", std::ios::binary) << "abc";
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(folder, ignored);
    }
    std::string Contents(const fs::path& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path folder;
};

TEST_F(OpenRegularFileTest, APlainFileOpensForReadingAndWritingInPlace)
{
    std::FILE* file = PAL::OpenRegularFileForUpdate((folder / "plain.txt").c_str());
    ASSERT_NE(file, nullptr);
    char read[4] = {};
    EXPECT_EQ(std::fread(read, 1, 3, file), 3u);
    EXPECT_STREQ(read, "abc");
    // C streams need a positioning call between a read and a write on an update stream; the write
    // then turns "abc" into "xbc".
    ASSERT_TRUE(PAL::SeekFile(file, 0, SEEK_SET));
    EXPECT_EQ(std::fwrite("x", 1, 1, file), 1u);
    std::fclose(file);
    EXPECT_EQ(Contents(folder / "plain.txt"), "xbc");
}

TEST_F(OpenRegularFileTest, AnythingButAnExistingPlainFileIsRefusedAtOnce)
{
    struct Case
    {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}},
        {"folder", [](const fs::path& at) { fs::create_directory(at); }},
        {"named pipe", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
        {"link to a plain file", [this](const fs::path& at) { fs::create_symlink(folder / "plain.txt", at); }},
        {"link to nothing", [this](const fs::path& at) { fs::create_symlink(folder / "gone.txt", at); }},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets its own name, case0, case1 and so on, so one case's file cannot affect
        // the next; case0 is the missing path.
        const fs::path at = folder / ("case" + std::to_string(index++));
        c.make(at);
        std::FILE* file = PAL::OpenRegularFileForUpdate(at.c_str());
        EXPECT_EQ(file, nullptr);
        if (file)
            std::fclose(file);
    }
    EXPECT_FALSE(fs::exists(folder / "case0")) << "never created";
    // The dangling link points at gone.txt, so opening it must not create that file through the
    // link.
    EXPECT_FALSE(fs::exists(folder / "gone.txt")) << "not created through a link";
    EXPECT_EQ(Contents(folder / "plain.txt"), "abc");
    EXPECT_EQ(PAL::OpenRegularFileForUpdate(nullptr), nullptr);
}

} // namespace
