// Display modes from given lists, the extension-string rule, surface-draw planning and the
// rendering library's shared adapter. Nothing here needs OpenGL.

#include "pal/PAL_Paths.h"
#include "renderer/Renderer_AdapterInformation.h"
#include "renderer/Renderer_DisplayModes.h"
#include "renderer/Renderer_GLExtensions.h"
#include "renderer/Renderer_OGLRenderer.h"
#include "renderer/Renderer_RenderingContextSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace Renderer;

// Ten modes in an order a system might report them: 800x600x32@60 appears twice, 16-bit depth
// exists only at 640x480, and sizes and rates are unsorted.
std::vector<DisplayMode> SampleModes()
{
    // System order, with a duplicate and an unsorted mix of depths, sizes and rates.
    return {
        {800, 600, 32, 60},  {640, 480, 16, 60}, {1024, 768, 32, 75}, {800, 600, 32, 85},
        {1024, 768, 32, 60}, {800, 600, 32, 60}, {640, 480, 32, 60},  {1280, 1024, 32, 60},
        {1280, 720, 32, 60}, {640, 480, 16, 75},
    };
}

TEST(DisplayModesTest, GroupsRatesUnderDepthAndResolution)
{
    const DisplayModes modes(SampleModes());
    EXPECT_EQ(modes.GetModes().size(), 10u); // duplicates kept in the plain list
    // Depths come back sorted and unique: eight 32-bit and two 16-bit entries give just 16 and 32.
    EXPECT_EQ(modes.GetColorBitsList(), (std::vector<std::uint32_t>{16, 32}));
    EXPECT_EQ(modes.GetResolutions(16), (std::vector<Resolution>{{640, 480}}));
    // Resolutions sort by width and then by height, so 1280x720 comes before 1280x1024 although
    // the input lists them the other way round.
    EXPECT_EQ(modes.GetResolutions(32),
              (std::vector<Resolution>{{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}}));
    // Two modes differing only in rate share one entry; a rate listed twice is held once.
    EXPECT_EQ(modes.GetRefreshRates(32, {800, 600}), (std::vector<std::uint32_t>{60, 85}));
    // At 16 bits the two 640x480 entries differ only in rate, so they merge into one resolution
    // with rates 60 and 75.
    EXPECT_EQ(modes.GetRefreshRates(16, {640, 480}), (std::vector<std::uint32_t>{60, 75}));
    EXPECT_TRUE(modes.GetResolutions(24).empty());
    EXPECT_TRUE(modes.GetRefreshRates(32, {1, 1}).empty());
}

TEST(DisplayModesTest, FindsTheClosestListedMode)
{
    const DisplayModes modes(SampleModes());
    struct Case
    {
        DisplayMode wanted;
        DisplayMode expected;
    };
    // The cases show the search order. First comes depth: the smallest listed depth at least as
    // large as the one wanted, else the largest. Within that depth comes the first resolution not
    // below the wanted one by width and then height, else the last. Then comes the first rate not
    // below the wanted one, else the highest. So 1000x100 gets 1024x768, the first width of at
    // least 1000, and -1 read as unsigned is 4294967295, above every width, which gives 1280x1024.
    const Case cases[] = {
        {{800, 600, 32, 60}, {800, 600, 32, 60}},     // listed exactly
        {{800, 600, 32, 70}, {800, 600, 32, 85}},     // next rate up
        {{800, 600, 32, 150}, {800, 600, 32, 85}},    // above every rate: the highest
        {{800, 600, 24, 60}, {800, 600, 32, 60}},     // next depth up
        {{640, 480, 64, 60}, {640, 480, 32, 60}},     // above every depth: the largest
        {{700, 500, 16, 60}, {640, 480, 16, 60}},     // nothing as large at 16 bits: the last
        {{1280, 800, 32, 60}, {1280, 1024, 32, 60}},  // same width, next height
        {{1000, 100, 32, 60}, {1024, 768, 32, 60}},   // width decides before height
        {{2000, 2000, 32, 60}, {1280, 1024, 32, 60}}, // too large: the last resolution
        {{-1, 600, 32, 60}, {1280, 1024, 32, 60}},    // comparisons are unsigned
        {{800, 600, 32, -5}, {800, 600, 32, 85}},     // a negative rate is huge unsigned
        {{0, 0, 0, 0}, {640, 480, 16, 60}},           // the smallest of everything
    };
    for (const Case& c : cases)
    {
        const DisplayMode found = modes.FindClosestMode(c.wanted);
        EXPECT_EQ(found, c.expected) << c.wanted.width << "x" << c.wanted.height << "x" << c.wanted.colorBits
                                     << "@" << c.wanted.refreshRate << " gave " << found.width << "x"
                                     << found.height << "x" << found.colorBits << "@" << found.refreshRate;
    }
}

TEST(DisplayModesTest, WithoutModesTheWantedModeComesBack)
{
    // An empty list has nothing to round to, so FindClosestMode hands back the request unchanged
    // and the grouped lists stay empty.
    const DisplayModes modes(std::vector<DisplayMode>{});
    const DisplayMode wanted{800, 600, 32, 60};
    EXPECT_EQ(modes.FindClosestMode(wanted), wanted);
    EXPECT_TRUE(modes.GetColorBitsList().empty());
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps line endings byte for byte, so the comparison with the expected table is
    // exact. A file that cannot be opened reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path)
{
    return std::ifstream(path).good();
}

// One test for both switch settings: the file lives in the program's folder, shared by
// every test process of this program.
TEST(DisplayModesTest, WritesTheModeTableOnlyWhenDiagnosticsAreOn)
{
    const std::string path = GetDiagnosticFilePath("DisplayModes.txt");
    EXPECT_EQ(path, std::string(PAL::GetExecutableDirectory()) + "/DisplayModes.txt");
    // A table left by an earlier run would break the quiet check below, so it is removed first,
    // and the error returned for a missing file is ignored.
    std::remove(path.c_str());

    // WriteDiagnosticFiles is a global switch read while a DisplayModes is constructed, and with
    // it off, construction writes nothing.
    WriteDiagnosticFiles = false;
    DisplayModes quiet(SampleModes());
    EXPECT_FALSE(FileExists(path));

    WriteDiagnosticFiles = true;
    DisplayModes loud(SampleModes());
    // The switch goes back off at once, so later tests in this process do not write the file.
    WriteDiagnosticFiles = false;
    // Each depth gets its own line. Then each resolution gets a line with width and height
    // right-aligned in four columns around "X", followed by every rate and a blank after each. The
    // repeated 800x600x32@60 shows up as a single 60.
    const std::string expected = "Color Bits    Resolution    Refresh Rates\n"
                                 "==========    ==========    =============\n"
                                 "16\n"
                                 "              640 X  480    60 75 \n"
                                 "32\n"
                                 "              640 X  480    60 \n"
                                 "              800 X  600    60 85 \n"
                                 "             1024 X  768    60 75 \n"
                                 "             1280 X  720    60 \n"
                                 "             1280 X 1024    60 \n";
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(loud.FormatModeTable(), expected);
    std::remove(path.c_str());
}

TEST(ExtensionStringTest, SplitsAtEveryBlank)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> names;
    };
    const std::string longName(300, 'x');
    // Every blank closes the name before it, even an empty one, while the end of the text adds a
    // name only if characters are pending. So " " gives one empty name and a trailing blank adds
    // nothing.
    const Case cases[] = {
        {"GL_A GL_B GL_C", {"GL_A", "GL_B", "GL_C"}},
        {"GL_A GL_B ", {"GL_A", "GL_B"}},     // a final blank gives no name
        {"GL_A  GL_B", {"GL_A", "", "GL_B"}}, // two blanks give an empty name
        {" GL_A", {"", "GL_A"}},              // so does a leading blank
        {"", {}},
        {" ", {""}},
        {"GL_ONLY", {"GL_ONLY"}},
    };
    for (const Case& c : cases)
    {
        Core::StringList names;
        SplitExtensionString(c.text, names);
        ASSERT_EQ(names.size(), c.names.size()) << '"' << c.text << '"';
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(std::string(names[i].c_str()), c.names[i]) << '"' << c.text << "\" name " << i;
    }

    // This list is reused for the long-name check. The null call leaves it empty, so the count of
    // two below holds whether splitting appends or replaces.
    Core::StringList names;
    SplitExtensionString(nullptr, names);
    EXPECT_TRUE(names.empty());

    // A name longer than 255 characters is cut; the next name still starts after its blank.
    SplitExtensionString((longName + " GL_NEXT").c_str(), names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(std::string(names[0].c_str()), std::string(255, 'x'));
    EXPECT_EQ(std::string(names[1].c_str()), "GL_NEXT");
}

TEST(ExtensionStringTest, HiddenExtensionsAreReportedAsMissing)
{
    EXPECT_FALSE(IsGLExtensionHidden("GL_ARB_texture_non_power_of_two"));
    // Hiding twice and showing once leaves the name visible, so hiding is a flag per name, not a
    // count.
    SetGLExtensionHidden("GL_ARB_texture_non_power_of_two", true);
    SetGLExtensionHidden("GL_ARB_texture_non_power_of_two", true);
    EXPECT_TRUE(IsGLExtensionHidden("GL_ARB_texture_non_power_of_two"));
    EXPECT_FALSE(IsGLExtensionHidden("GL_ARB_multitexture"));
    SetGLExtensionHidden("GL_ARB_texture_non_power_of_two", false);
    EXPECT_FALSE(IsGLExtensionHidden("GL_ARB_texture_non_power_of_two"));
    // Without an OpenGL renderer nothing is reported.
    EXPECT_FALSE(HasGLExtension("GL_ARB_multitexture"));
}

TEST(RendererInitTest, ReferencesShareOneAdapterUntilTheLastGoes)
{
    // Both counts must start at zero, so no earlier test in this process may still hold a
    // RendererInit.
    ASSERT_EQ(RendererInit::GetReferenceCount(), 0);
    ASSERT_FALSE(Adapter::GetInstance());
    {
        RendererInit first;
        ASSERT_TRUE(first.GetAdapter());
        {
            RendererInit second;
            EXPECT_EQ(RendererInit::GetReferenceCount(), 2);
            // The second RendererInit reuses the adapter the first one created, and
            // Adapter::GetInstance reports that same object.
            EXPECT_EQ(second.GetAdapter().Get(), first.GetAdapter().Get());
            EXPECT_EQ(Adapter::GetInstance().Get(), first.GetAdapter().Get());
            EXPECT_EQ(first.GetAdapter()->GetReferenceCount(), 2);
        }
        EXPECT_EQ(RendererInit::GetReferenceCount(), 1);
        EXPECT_EQ(first.GetAdapter()->GetReferenceCount(), 1);
    }
    // The last release destroyed it; a new reference builds a new one.
    EXPECT_EQ(RendererInit::GetReferenceCount(), 0);
    EXPECT_FALSE(Adapter::GetInstance());
    // After the count reached zero, a new RendererInit builds a fresh adapter and registers it as
    // the instance again.
    RendererInit again;
    EXPECT_TRUE(again.GetAdapter());
    EXPECT_EQ(Adapter::GetInstance().Get(), again.GetAdapter().Get());
}

TEST(RendererInitTest, AFreshAdapterStartsWindowedWithTheDefaultDesiredMode)
{
    RendererInit library;
    const Adapter& adapter = *library.GetAdapter();
    EXPECT_EQ(adapter.GetDesiredDisplayMode(), (DisplayMode{100, 100, 16, 60}));
    EXPECT_FALSE(adapter.IsDisplayChanged());
    EXPECT_TRUE(adapter.GetWGLExtensions().empty());
    // Switching off what was never switched on does nothing.
    library.GetAdapter()->SetFullScreenMode(false, nullptr);
    EXPECT_FALSE(adapter.IsDisplayChanged());
    // At most one made-up format, describing the framebuffer windows get.
    ASSERT_LE(adapter.GetPixelFormats().size(), 1u);
    for (const PixelFormatInfo& format : adapter.GetPixelFormats())
    {
        EXPECT_EQ(format.index, 1);
        // A format's colour bits equal the sum of its channels: for example, channels of 8, 8, 8
        // and 8 must report 32.
        EXPECT_EQ(format.colorBits, format.redBits + format.greenBits + format.blueBits + format.alphaBits);
        EXPECT_EQ(format.swapMethod, SwapMethodExchange);
    }
    PixelFormatInfo request;
    request.colorBits = 32;
    request.depthBits = 24;
    request.stencilBits = 8;
    // ChoosePixelFormat returns the matching format's index: 1 when the made-up format exists, and
    // 0 when there is none to choose.
    EXPECT_EQ(adapter.ChoosePixelFormat(request), adapter.GetPixelFormats().empty() ? 0 : 1);
}

TEST(RendererInitTest, ContextSettingsTakeTheCurrentDisplayMode)
{
    RendererInit library;
    DisplayMode current;
    const RenderingContextSettings settings(800, 600);
    // Whether a current mode can be read depends on the machine, so both outcomes are accepted.
    // With a mode, colour bits and refresh rate come from it; without one, the defaults of 32 and
    // 60 remain.
    if (DisplayModes::GetCurrentDisplayMode(current))
    {
        EXPECT_EQ(settings.colorBits, current.colorBits);
        EXPECT_EQ(settings.refreshRate, current.refreshRate);
    }
    else
    {
        EXPECT_EQ(settings.colorBits, 32); // no display: the defaults stay
        EXPECT_EQ(settings.refreshRate, 60);
    }
    // Depth and stencil bits stay 24 and 8 in both branches.
    EXPECT_EQ(settings.depthBits, 24);
    EXPECT_EQ(settings.stencilBits, 8);
}

TEST(SurfaceDrawPlanTest, CutsTheSourceToTheSurfaceAndTheDestinationToTheViewport)
{
    // Surface 8 x 4, viewport 20 x 10.
    struct Case
    {
        const char* what;
        DrawSurfaceCommand command;
        bool drawn;
        PixelRectangle destination;
        std::int32_t sourceX;
        std::int32_t sourceY;
    };
    // PlanSurfaceDraw receives the surface size, 8 x 4, as arguments, so the command's surface
    // handle can stay empty.
    const Core::ObjectHandle<Surface> none;
    // Commands list surface, destination x and y, source x and y, width, height, and horizontal
    // then vertical mirroring. Destinations are left, top, right, bottom, with right and bottom
    // exclusive. For example, at x -3 an 8-wide draw loses its 3 leftmost columns, so the
    // destination spans 0 to 5 and source x becomes 3. Mirrored, the cut columns come from the
    // source's right end, so source x stays 0.
    const Case cases[] = {
        {"inside", {none, 2, 3, 0, 0, 8, 4, false, false}, true, {2, 3, 10, 7}, 0, 0},
        {"part of the source", {none, 2, 3, 1, 2, 3, 2, false, false}, true, {2, 3, 5, 5}, 1, 2},
        {"negative x skips the left columns",
         {none, -3, 0, 0, 0, 8, 4, false, false},
         true,
         {0, 0, 5, 4},
         3,
         0},
        {"negative y skips the bottom rows",
         {none, 0, -1, 0, 0, 8, 4, false, false},
         true,
         {0, 0, 8, 3},
         0,
         1},
        {"mirrored at negative x shows the mirrored right part",
         {none, -3, 0, 0, 0, 8, 4, true, false},
         true,
         {0, 0, 5, 4},
         0,
         0},
        {"mirrored past the right edge skips the first columns",
         {none, 15, 0, 0, 0, 8, 4, true, false},
         true,
         {15, 0, 20, 4},
         3,
         0},
        {"past the right edge", {none, 15, 0, 0, 0, 8, 4, false, false}, true, {15, 0, 20, 4}, 0, 0},
        {"wider than the surface is cut", {none, 0, 0, 6, 0, 10, 4, false, false}, true, {0, 0, 2, 4}, 6, 0},
        {"negative source x shifts the drawing",
         {none, 0, 0, -2, 0, 5, 4, false, false},
         true,
         {2, 0, 5, 4},
         0,
         0},
        {"negative source x mirrored keeps the drawing in place",
         {none, 0, 0, -2, 0, 5, 4, true, false},
         true,
         {0, 0, 3, 4},
         0,
         0},
        {"mirrored vertically past the top",
         {none, 0, 8, 0, 0, 8, 4, false, true},
         true,
         {0, 8, 8, 10},
         0,
         2},
        {"source outside the surface", {none, 0, 0, 8, 0, 4, 4, false, false}, false, {}, 0, 0},
        {"entirely left of the viewport", {none, -8, 0, 0, 0, 8, 4, false, false}, false, {}, 0, 0},
        {"zero width", {none, 0, 0, 0, 0, 0, 4, false, false}, false, {}, 0, 0},
        {"negative height", {none, 0, 0, 0, 0, 4, -4, false, false}, false, {}, 0, 0},
        {"huge sizes stay in range",
         {none, 2147483000, 0, 0, 0, 2147483647, 4, false, false},
         false,
         {},
         0,
         0},
    };
    // One refused case has x plus width of 2147483000 + 2147483647, which exceeds the int32 range.
    // It is refused because x already lies far past the viewport's right edge at 20.
    for (const Case& c : cases)
    {
        SurfaceDrawPlan plan;
        const bool drawn = PlanSurfaceDraw(8, 4, 20, 10, c.command, plan);
        ASSERT_EQ(drawn, c.drawn) << c.what;
        if (!drawn)
            continue;
        EXPECT_EQ(plan.destination, c.destination) << c.what;
        EXPECT_EQ(plan.sourceX, c.sourceX) << c.what;
        EXPECT_EQ(plan.sourceY, c.sourceY) << c.what;
    }
}

TEST(SurfaceDrawPlanTest, IntersectionNeedsOnePixel)
{
    PixelRectangle result;
    EXPECT_TRUE(IntersectRectangles({0, 0, 10, 10}, {5, 5, 20, 20}, result));
    EXPECT_EQ(result, (PixelRectangle{5, 5, 10, 10}));
    // Right and bottom edges are exclusive, so rectangles that only touch share no pixel and give
    // false.
    EXPECT_FALSE(IntersectRectangles({0, 0, 10, 10}, {10, 0, 20, 10}, result)); // touching edges
    EXPECT_FALSE(IntersectRectangles({0, 0, 10, 10}, {0, 10, 10, 20}, result));
}

} // namespace
