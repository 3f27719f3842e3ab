/*
 * Checks how the engine's numeric button sets, icon numbers and answer codes map onto message box
 * styles, icons and results, and how a box behaves when printed instead of shown. ShowMessageBox
 * takes a caption, text, an icon number and a button set, and returns the engine code of the
 * answer. In printed mode it writes the caption, text and button labels to stderr and answers with
 * the set's first button. ScopedEnvironment lets a test clear the variables that steer that choice
 * and restores them afterwards.
 */
#include "pal/PAL_MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using PAL::DialogResult;
using PAL::MessageBoxStyle;

TEST(MessageBoxTest, ButtonSetsMapToStyles)
{
    struct Case
    {
        int buttonSet;
        MessageBoxStyle style;
    };
    // Only the listed sets pick a style. Any other value, including 0, negative numbers and near
    // misses such as 35, falls back to OK.
    const Case cases[] = {
        {34, MessageBoxStyle::OKCancel},     {72, MessageBoxStyle::AbortRetryIgnore},
        {274, MessageBoxStyle::YesNoCancel}, {272, MessageBoxStyle::YesNo},
        {66, MessageBoxStyle::RetryCancel},  {134, MessageBoxStyle::CancelTryContinue},
        {32, MessageBoxStyle::OK},           {0, MessageBoxStyle::OK},
        {-1, MessageBoxStyle::OK},           {35, MessageBoxStyle::OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PAL::MessageBoxButtonStyle(c.buttonSet), c.style) << c.buttonSet;
}

TEST(MessageBoxTest, AnswersAndIconsMapToEngineCodes)
{
    struct Case
    {
        DialogResult result;
        int code;
    };
    // Other has no code of its own and reports the OK code, while Abort reports 0.
    const Case answers[] = {
        {DialogResult::OK, 32},    {DialogResult::Cancel, 2},     {DialogResult::Abort, 0},
        {DialogResult::Retry, 64}, {DialogResult::Ignore, 8},     {DialogResult::Yes, 256},
        {DialogResult::No, 16},    {DialogResult::TryAgain, 128}, {DialogResult::Continue, 4},
        {DialogResult::Other, 32},
    };
    for (const Case& c : answers)
        EXPECT_EQ(PAL::MessageBoxResultCode(c.result), c.code);

    EXPECT_EQ(PAL::MessageBoxIconStyle(1), PAL::MessageBoxIcon::Information);
    EXPECT_EQ(PAL::MessageBoxIconStyle(2), PAL::MessageBoxIcon::Warning);
    EXPECT_EQ(PAL::MessageBoxIconStyle(3), PAL::MessageBoxIcon::Error);
    EXPECT_EQ(PAL::MessageBoxIconStyle(4), PAL::MessageBoxIcon::Question);
    EXPECT_EQ(PAL::MessageBoxIconStyle(0), PAL::MessageBoxIcon::None);
    EXPECT_EQ(PAL::MessageBoxIconStyle(5), PAL::MessageBoxIcon::None);
}

TEST(MessageBoxTest, HeadlessBoxPrintsAndAnswersItsFirstButton)
{
    ASSERT_TRUE(PAL::AreMessageBoxesPrinted());
    struct Case
    {
        int buttonSet;
        int answer;
        const char* buttons;
    };
    // Each answer is the result code of the first button listed. For example, 274 gives Yes No
    // Cancel, and Yes maps to 256, so the box returns 256.
    const Case cases[] = {
        {0, 32, "OK"},
        {34, 32, "OK Cancel"},
        {72, 0, "Abort Retry Ignore"},
        {274, 256, "Yes No Cancel"},
        {272, 256, "Yes No"},
        {66, 64, "Retry Cancel"},
        {134, 2, "Cancel Try Again Continue"},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(PAL::ShowMessageBox("Caption", "Some text", 3, c.buttonSet), c.answer);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find("Caption"), std::string::npos);
        EXPECT_NE(printed.find("Some text"), std::string::npos);
        EXPECT_NE(printed.find(c.buttons), std::string::npos) << printed;
    }
}

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnvironment
{
public:
    // The value is recorded before removal, or nullopt when the variable was absent, so the
    // destructor knows what to put back.
    void Unset(const char* name)
    {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // Only variables that had a value are set again; absent ones stay unset, as Unset left
        // them.
        for (const auto& [name, value] : saved)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST(MessageBoxTest, NoDisplayPrintsEvenWithoutTheVariable)
{
    ScopedEnvironment environment;
    environment.Unset("EMBERHOLD_NO_MESSAGE_BOXES");
    environment.Unset("DISPLAY");
    environment.Unset("WAYLAND_DISPLAY");
    EXPECT_TRUE(PAL::AreMessageBoxesPrinted());
    testing::internal::CaptureStderr();
    // Null caption and text are accepted, and something is still written to stderr.
    EXPECT_EQ(PAL::ShowMessageBox(nullptr, nullptr, 1, 274), 256);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

} // namespace
