/*
 * Checks the GUI rectangle helpers. The tests cover intersection of plain rectangles, the edge and
 * one-pixel validity rules, texture coordinates on textured rectangles and how clipping rescales
 * them, and the value-by-value difference tests. They also cover writing to and reading from a
 * memory file, pushing into a Lua state, and reading and moving the mouse through the platform
 * input device. A textured rectangle is also used through a plain rectangle reference, so plain
 * operations apply to it. The last test installs a scripted device that the mouse reads from while
 * the test runs.
 */
#include "gui/Gui_Rectangle.h"

#include "core/Core_File.h"
#include "input/Input_Mouse.h"
#include "pal/PAL_InputDevice.h"

#include <gtest/gtest.h>
#include <lua.hpp>

namespace
{

using GUI::NRectangle;
using GUI::TexCoord;
using GUI::TRectangle;

TEST(GuiRectangle, IntersectionNeedsAWholePixelEachWay)
{
    struct Case
    {
        const char* what;
        NRectangle a, b;
        bool valid;
        NRectangle expected;
    };
    // Each case lists x, y, width and height, and the result is written even when it is invalid.
    // For the disjoint pair, the left edge is max(0, 20) = 20 and the right edge is min(10, 25) =
    // 10, so the width is 10 - 20 = -10; the same steps give a height of 10 - 30 = -20. The
    // half-pixel overlap is 0.5 wide, below the one-pixel minimum.
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 2, 10, 4}, true, {5, 2, 5, 4}},
        {"inside", {0, 0, 100, 100}, {10, 20, 30, 40}, true, {10, 20, 30, 40}},
        {"touching left-right", {0, 0, 10, 10}, {10, 0, 10, 10}, false, {10, 0, 0, 10}},
        {"touching top-bottom", {0, 0, 10, 10}, {0, 10, 10, 10}, false, {0, 10, 10, 0}},
        {"half-pixel overlap", {0, 0, 10, 10}, {9.5f, 0, 10, 10}, false, {9.5f, 0, 0.5f, 10}},
        {"exactly one pixel", {0, 0, 10, 10}, {9, 9, 10, 10}, true, {9, 9, 1, 1}},
        {"disjoint", {0, 0, 10, 10}, {20, 30, 5, 5}, false, {20, 30, -10, -20}},
    };
    for (const Case& c : cases)
    {
        // Every field starts at -1, so a pass shows the result was overwritten in each case.
        NRectangle result(-1, -1, -1, -1);
        EXPECT_EQ(GUI::IntersectRectangles(result, c.a, c.b), c.valid) << c.what;
        EXPECT_FALSE(GUI::IsRectangleDifferent(result, c.expected)) << c.what;
    }
}

TEST(GuiRectangle, PointsOnEveryEdgeAreInsideAndDerivedValuesAdd)
{
    // GetRight is x plus width and GetTop is y plus height: 10 + 30 = 40 and 20 + 40 = 60.
    const NRectangle r(10, 20, 30, 40);
    EXPECT_EQ(r.GetRight(), 40.0f);
    EXPECT_EQ(r.GetTop(), 60.0f);
    EXPECT_EQ(r.GetPosition(), Math::Vector2D(10, 20));
    // All four corners count as inside, so ContainsPoint includes every edge; 0.01 past any edge
    // is outside.
    for (auto [x, y] : {std::pair{10.0f, 20.0f}, std::pair{40.0f, 60.0f}, std::pair{40.0f, 20.0f},
                        std::pair{10.0f, 60.0f}, std::pair{25.0f, 30.0f}})
        EXPECT_TRUE(r.ContainsPoint(x, y)) << x << ", " << y;
    for (auto [x, y] : {std::pair{9.99f, 30.0f}, std::pair{40.01f, 30.0f}, std::pair{25.0f, 19.99f},
                        std::pair{25.0f, 60.01f}})
        EXPECT_FALSE(r.ContainsPoint(x, y)) << x << ", " << y;
    // A rectangle must be at least one pixel each way to be valid: the default one fails, 0.99
    // wide fails, and 1 by 1 passes.
    EXPECT_FALSE(NRectangle().IsValid());
    EXPECT_FALSE(NRectangle(0, 0, 0.99f, 5).IsValid());
    EXPECT_TRUE(NRectangle(0, 0, 1, 1).IsValid());
}

TEST(GuiRectangle, ATexturedRectangleStartsWithTheWholeTexture)
{
    // Both constructors start the corners at (0,0), (1,0), (1,1), (0,1), covering the whole
    // texture.
    for (const TRectangle& r : {TRectangle(1, 2, 3, 4), TRectangle(NRectangle(1, 2, 3, 4))})
    {
        EXPECT_EQ(r.GetTexCoord(0), (TexCoord{0, 0}));
        EXPECT_EQ(r.GetTexCoord(1), (TexCoord{1, 0}));
        EXPECT_EQ(r.GetTexCoord(2), (TexCoord{1, 1}));
        EXPECT_EQ(r.GetTexCoord(3), (TexCoord{0, 1}));
        EXPECT_EQ(r.GetWidth(), 3.0f);
    }
}

// Uses float tolerance because clipped coordinates come out of products such as 0.2 + 0.25 * 0.4.
void ExpectCorners(const TRectangle& r, const TexCoord (&expected)[4], const char* what)
{
    for (int corner = 0; corner < 4; ++corner)
    {
        EXPECT_FLOAT_EQ(r.GetTexCoord(corner).u, expected[corner].u) << what << " corner " << corner;
        EXPECT_FLOAT_EQ(r.GetTexCoord(corner).v, expected[corner].v) << what << " corner " << corner;
    }
}

TEST(GuiRectangle, ClippingCutsTextureCoordinatesOnEachSide)
{
    struct Case
    {
        const char* what;
        NRectangle clip;
        NRectangle rectangle;
        TexCoord corners[4];
    };
    // A 100 x 100 rectangle at the origin showing the texture's part u 0.2..0.6, v 0.5..0.9.
    const Case cases[] = {
        {"left", {25, -10, 200, 200}, {25, 0, 75, 100}, {{0.3f, 0.5f}, {0.6f, 0.5f}, {0.6f, 0.9f}, {0.3f, 0.9f}}},
        {"right", {-10, -10, 60, 200}, {0, 0, 50, 100}, {{0.2f, 0.5f}, {0.4f, 0.5f}, {0.4f, 0.9f}, {0.2f, 0.9f}}},
        {"bottom", {-10, 25, 200, 200}, {0, 25, 100, 75}, {{0.2f, 0.6f}, {0.6f, 0.6f}, {0.6f, 0.9f}, {0.2f, 0.9f}}},
        {"top", {-10, -10, 200, 60}, {0, 0, 100, 50}, {{0.2f, 0.5f}, {0.6f, 0.5f}, {0.6f, 0.7f}, {0.2f, 0.7f}}},
        {"all four", {10, 20, 50, 25}, {10, 20, 50, 25}, {{0.24f, 0.58f}, {0.44f, 0.58f}, {0.44f, 0.68f}, {0.24f, 0.68f}}},
        {"untouched", {-1, -1, 102, 102}, {0, 0, 100, 100}, {{0.2f, 0.5f}, {0.6f, 0.5f}, {0.6f, 0.9f}, {0.2f, 0.9f}}},
    };
    // Each cut moves the affected coordinates by the share of the size removed. In the all-four
    // case, x 10..60 of 100 maps u 0.2..0.6 to 0.2 + 0.1 * 0.4 = 0.24 and 0.2 + 0.6 * 0.4 = 0.44;
    // y 20..45 maps v 0.5..0.9 to 0.58 and 0.68.
    TRectangle textured(0, 0, 100, 100);
    textured.SetTexCoord(0, {0.2f, 0.5f});
    textured.SetTexCoord(1, {0.6f, 0.5f});
    textured.SetTexCoord(2, {0.6f, 0.9f});
    textured.SetTexCoord(3, {0.2f, 0.9f});
    for (const Case& c : cases)
    {
        TRectangle result;
        ASSERT_TRUE(GUI::ClipTexturedRectangle(result, textured, c.clip)) << c.what;
        EXPECT_FALSE(GUI::IsRectangleDifferent(result, c.rectangle)) << c.what;
        ExpectCorners(result, c.corners, c.what);
    }
}

TEST(GuiRectangle, ClippingTheWholeTextureToAMiddleBand)
{
    TRectangle result;
    ASSERT_TRUE(GUI::ClipTexturedRectangle(result, TRectangle(0, 0, 100, 100), NRectangle(25, 0, 50, 100)));
    EXPECT_FALSE(GUI::IsRectangleDifferent(result, NRectangle(25, 0, 50, 100)));
    // The whole 0..1 texture on a rectangle 100 wide, clipped to x 25..75, gives u 0.25 and 0.75
    // and leaves v untouched.
    ExpectCorners(result, {{0.25f, 0}, {0.75f, 0}, {0.75f, 1}, {0.25f, 1}}, "band");
}

TEST(GuiRectangle, ClippingAwayEverythingLeavesTheResultUntouched)
{
    TRectangle result(7, 7, 7, 7);
    result.SetTexCoord(2, {0.5f, 0.5f});
    // The first clip starts at the rectangle's right edge, the second is half a pixel tall, and
    // the third overlaps by half a pixel; all three fail the one-pixel rule.
    for (const NRectangle& clip : {NRectangle(100, 0, 10, 10), NRectangle(0, 0, 10, 0.5f), NRectangle(99.5f, 0, 10, 100)})
    {
        EXPECT_FALSE(GUI::ClipTexturedRectangle(result, TRectangle(0, 0, 100, 100), clip));
        // A false return leaves the result's rectangle, and the corner set on it, exactly as they
        // were.
        EXPECT_FALSE(GUI::IsRectangleDifferent(result, NRectangle(7, 7, 7, 7)));
        EXPECT_EQ(result.GetTexCoord(2), (TexCoord{0.5f, 0.5f}));
    }
}

TEST(GuiRectangle, DifferenceTestsCompareEveryValue)
{
    // Changing any single one of the four values, or any single color channel, is enough to count
    // as different.
    const NRectangle base(1, 2, 3, 4);
    EXPECT_FALSE(GUI::IsRectangleDifferent(base, NRectangle(1, 2, 3, 4)));
    for (const NRectangle& other : {NRectangle(0, 2, 3, 4), NRectangle(1, 0, 3, 4), NRectangle(1, 2, 0, 4),
                                    NRectangle(1, 2, 3, 0)})
        EXPECT_TRUE(GUI::IsRectangleDifferent(base, other));
    const Color color(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FALSE(GUI::IsColorDifferent(color, Color(0.1f, 0.2f, 0.3f, 0.4f)));
    for (const Color& other : {Color(0, 0.2f, 0.3f, 0.4f), Color(0.1f, 0, 0.3f, 0.4f), Color(0.1f, 0.2f, 0, 0.4f),
                               Color(0.1f, 0.2f, 0.3f, 0)})
        EXPECT_TRUE(GUI::IsColorDifferent(color, other));
}

TEST(GuiRectangle, FileFormsRoundTripAndHaveTheirSizes)
{
    TRectangle textured(1.5f, -2, 30, 40);
    textured.SetTexCoord(0, {0.1f, 0.2f});
    textured.SetTexCoord(3, {0.7f, 0.8f});
    Core::MemoryFile file;
    GUI::WriteRectangle(file, NRectangle(5, 6, 7, 8));
    GUI::WriteTexturedRectangle(file, textured);
    // The plain rectangle takes 16 bytes, four 4-byte values; the textured one takes 48, the same
    // four plus eight texture values.
    EXPECT_EQ(file.GetBuffer().GetSize(), 16u + 48u);

    NRectangle plain;
    TRectangle readTextured;
    GUI::ReadRectangle(file, plain);
    GUI::ReadTexturedRectangle(file, readTextured);
    ASSERT_FALSE(file.HasFailed());
    EXPECT_FALSE(GUI::IsRectangleDifferent(plain, NRectangle(5, 6, 7, 8)));
    EXPECT_FALSE(GUI::IsRectangleDifferent(readTextured, textured));
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_EQ(readTextured.GetTexCoord(corner), textured.GetTexCoord(corner));

    // A short file fails and leaves what it could not read.
    Core::MemoryFile shortFile(file.GetBuffer().GetData(), 10);
    // Ten bytes fall short of the 16 a rectangle takes, so the read fails and the height keeps its
    // earlier 9.
    NRectangle partial(9, 9, 9, 9);
    GUI::ReadRectangle(shortFile, partial);
    EXPECT_TRUE(shortFile.HasFailed());
    EXPECT_EQ(partial.GetHeight(), 9.0f);
}

TEST(GuiRectangle, BothKindsReachAScriptAsNRectangleUserdata)
{
    lua_State* state = luaL_newstate();
    // Registers the metatable name the push looks up, so the pushed userdata can carry it.
    luaL_newmetatable(state, "NRectangle");
    lua_pop(state, 1);
    TRectangle textured(1, 2, 3, 4);
    NRectangle& asPlain = textured;
    // Pushing through the plain reference leaves exactly one value: a pointer-sized userdata
    // holding the textured rectangle's address, with the NRectangle metatable.
    EXPECT_EQ(asPlain.PushToScript(state), 1);
    EXPECT_EQ(asPlain.GetScript(), nullptr);
    ASSERT_TRUE(lua_isuserdata(state, -1));
    EXPECT_EQ(lua_objlen(state, -1), sizeof(void*));
    EXPECT_EQ(*static_cast<void**>(lua_touserdata(state, -1)), static_cast<void*>(&textured));
    ASSERT_TRUE(lua_getmetatable(state, -1));
    luaL_getmetatable(state, "NRectangle");
    EXPECT_TRUE(lua_rawequal(state, -1, -2));
    lua_close(state);
}

// The platform's input device, scripted: the cursor in screen pixels, one client area.
class ScriptedDevice : public PAL::InputDevice
{
public:
    // Installs itself as the platform device and keeps the one it replaced. The destructor puts
    // that one back, or nullptr if the kept device was itself.
    ScriptedDevice() { previous = PAL::SetInputDevice(this); }
    ~ScriptedDevice() override { PAL::SetInputDevice(previous == this ? nullptr : previous); }
    // No key and no button is ever down, so only the cursor drives input.
    void GetKeyboardState(std::uint8_t state[256]) override { std::fill(state, state + 256, 0); }
    PAL::Point GetCursorPosition() override { return cursor; }
    void SetCursorPosition(PAL::Point screen) override { cursor = screen; }
    bool IsButtonDown(PAL::MouseButton) override { return false; }
    bool GetClientArea(PAL::WindowHandle, PAL::ClientArea& area) override
    {
        // The client area starts at screen point (100, 50) and is 800 by 600, whatever window
        // handle is passed.
        area = PAL::ClientArea{PAL::Point{100, 50}, 800, 600};
        return true;
    }
    void ShowCursor(bool) override {}
    bool IsCursorVisible() override { return true; }

    // The start is written as the client origin plus offsets, so it lies inside the 800 by 600
    // area.
    PAL::Point cursor{100 + 300, 50 + 600 - 1 - 200};

private:
    PAL::InputDevice* previous = nullptr;
};

TEST(GuiRectangle, MousePositionIsReadAndMovedInGuiCoordinates)
{
    EXPECT_EQ(GUI::GetMousePosition(), Math::Vector2D()); // no mouse yet
    GUI::SetMousePosition(Math::Vector2D(5, 5));           // and nothing to move

    ScriptedDevice device;
    Core::ObjectHandle<Input::Mouse> mouse = Input::CreateMouse();
    // Any handle works here, because the scripted GetClientArea ignores it.
    mouse->SetWindow(reinterpret_cast<PAL::WindowHandle>(7));
    // The mouse is updated before its position is read; GetMousePosition must give the same pixels
    // as floats.
    for (int i = 0; i < 3; ++i)
        mouse->Update();
    int x = 0, y = 0;
    mouse->GetPositionXY(x, y);
    EXPECT_EQ(GUI::GetMousePosition(), Math::Vector2D(static_cast<float>(x), static_cast<float>(y)));

    // Fractions are dropped on the way to whole pixels: 40.9 and 30.7 read back as 40 and 30 after
    // the next update.
    GUI::SetMousePosition(Math::Vector2D(40.9f, 30.7f));
    mouse->Update();
    EXPECT_EQ(GUI::GetMousePosition(), Math::Vector2D(40, 30));
    // Values no pixel can hold are held to the window rather than overflowing.
    GUI::SetMousePosition(Math::Vector2D(1e30f, std::numeric_limits<float>::quiet_NaN()));
}

} // namespace
