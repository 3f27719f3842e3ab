/*
 * Checks that the GUI folder helpers join names with backslashes under the executable's Resources
 * folder, and that GetSafeName reduces a name read from a save to its last path component.
 */
#include "gui/Gui_Folders.h"

#include "pal/PAL_Paths.h"

#include <gtest/gtest.h>

namespace
{

TEST(GuiFolders, PathsAreBuiltUnderTheProgramsResourcesFolder)
{
    // The expected paths are built from the executable directory, so the test holds wherever the
    // program runs.
    const Core::String root = Core::String(PAL::GetExecutableDirectory()) + "\\Resources";
    struct Case
    {
        Core::String built;
        Core::String expected;
    };
    const Case cases[] = {
        {GUI::GetResourcesDirectory(), "Resources"},
        {GUI::GetSkinsDirectory(), root + "\\Skins"},
        {GUI::GetOverlaysDirectory(), root + "\\Skins\\Overlays"},
        {GUI::GetFontsDirectory(), root + "\\Fonts"},
        {GUI::GetFormsDirectory(), root + "\\Forms"},
        {GUI::GetCursorsDirectory(), root + "\\Cursors"},
        {GUI::GetSkinPath("DefaultButtonSkin"), root + "\\Skins\\DefaultButtonSkin\\DefaultButtonSkin"},
        {GUI::GetFontPath("DefaultFont"), root + "\\Fonts\\DefaultFont\\DefaultFont"},
        {GUI::GetSkinFile("White.png"), root + "\\Skins\\White.png"},
        {GUI::GetOverlayFile("ComboDown.png"), root + "\\Skins\\Overlays\\ComboDown.png"},
        {GUI::GetCursorFile("Arrow.png"), root + "\\Cursors\\Arrow.png"},
        {GUI::GetSkinPath("Odd.name"), root + "\\Skins\\Odd.name\\Odd.name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected);
}

TEST(GuiFolders, NamesFromSavesKeepOnlyTheirLastComponent)
{
    struct Case
    {
        const char* name;
        const char* safe;
    };
    // Both separator styles are split. A last component of "..", "." or nothing gives an empty
    // string.
    const Case cases[] = {
        {"DefaultFont", "DefaultFont"},
        {"C:\\Games\\Resources\\Skins\\A\\A", "A"},
        {"/tmp/x/Arrow.png", "Arrow.png"},
        {"..\\..\\etc", "etc"},
        {"..", ""},
        {"a\\..", ""},
        {".", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUI::GetSafeName(c.name), Core::String(c.safe)) << c.name;
}

} // namespace
