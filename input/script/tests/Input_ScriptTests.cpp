/*
 * Runs Lua snippets against a real KeyboardImp and MouseImp polled from a FakeInputDevice,
 * checking each script method's results, its argument handling and its check of the object it is
 * called on. SetUp registers the tables, starts the host, and gives the mouse a window whose
 * client area starts at screen (100, 50) and is 800 by 600. It then lets both devices end their
 * initial wait and shares them as keyboard and mouse, run through checked as kb and ms. In the
 * rows, an empty result means the call returned no values, and a result starting with "error:"
 * means it raised.
 */
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "input/script/Input_ScriptClasses.h"
#include "input/testing/Input_FakeInputDevice.h"
#include "script/Script_Bindings.h"
#include "script/testing/Script_HostFixture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace
{

const PAL::WindowHandle kWindow = reinterpret_cast<PAL::WindowHandle>(9);
constexpr int kCodeA = 0x41;
// The snippets write this key index as the literal 53.
constexpr int kIndexA = 53;

std::vector<std::string> MethodNames(const char* className)
{
    std::vector<std::string> names;
    const ScriptClass* scriptClass = FindScriptClass(className);
    // Stops at the first entry with no name, the table's end; an unknown class gives an empty
    // list.
    for (const ScriptMethod* method = scriptClass ? scriptClass->methods : nullptr; method && method->name; ++method)
        names.push_back(method->name);
    return names;
}

class InputScriptTest : public ScriptTesting::ScriptHostTest
{
protected:
    void SetUp() override
    {
        // Done before the base SetUp starts the host, because the tables must be registered by
        // then.
        Input::RegisterInputScriptClasses();
        ScriptTesting::ScriptHostTest::SetUp();
        ScriptTesting::DefineCheckedCalls(Global());
        device.areas[kWindow] = PAL::ClientArea{PAL::Point{100, 50}, 800, 600};
        // Screen (110, 70) is client (10, 20) from the top left; counted from the bottom of 600
        // rows, that is y 600 - 1 - 20 = 579.
        device.cursor = PAL::Point{110, 70};
        mouse.SetWindow(kWindow);
        // Both wait for a still, released device first.
        keyboard.Update();
        // The mouse gets at most three updates to end its wait, with the cursor still and no
        // button held.
        for (int i = 0; i < 3 && mouse.IsWaitingUntilStill(); ++i)
            mouse.Update();
        SetSharedGlobalObject("keyboard", &keyboard);
        SetSharedGlobalObject("mouse", &mouse);
        RunShared("kb = checked(keyboard) ms = checked(mouse)");
    }

    void ExpectRows(const std::vector<ScriptTesting::ResultRow>& rows) { ScriptTesting::ExpectResults(Global(), rows); }

    InputTest::FakeInputDevice device;
    Input::KeyboardImp keyboard{Input::PollingMode};
    Input::MouseImp mouse{Input::PollingMode};
};

TEST_F(InputScriptTest, TablesListTheMethodsInOrder)
{
    EXPECT_EQ(MethodNames("KeyboardImp"),
              (std::vector<std::string>{"IsPressed", "IsTriggered", "IsDown", "IsUp", "AnyKey", "GetPressed",
                                        "GetTriggered", "GetKeyAsChar"}));
    EXPECT_EQ(MethodNames("MouseImp"),
              (std::vector<std::string>{"GetPosition", "GetPositionX", "GetPositionY", "IsInWindow", "IsMoved",
                                        "IsPressed", "IsTriggered", "IsDown", "IsUp", "IsCursorVisible"}));
}

TEST_F(InputScriptTest, KeyboardMethodsReadTheFlagsOfAKeyIndex)
{
    device.Hold(kCodeA);
    keyboard.Update();
    // Key 53 is kCodeA's index; its first frame after Hold sets every flag but up.
    ExpectRows({
        {"return kb:IsPressed(53), kb:IsTriggered(53), kb:IsDown(53), kb:IsUp(53)", "true, true, true, false"},
        {"return kb:IsPressed(53.9)", "true"},
        {"return kb:IsPressed(54), kb:IsPressed(-1), kb:IsPressed(196), kb:IsPressed(1e300), kb:IsPressed(0/0)",
         "false, false, false, false, false"},
        {"return kb:IsPressed()", ""},
        {"return kb:IsTriggered()", ""},
        {"return kb:IsDown()", ""},
        {"return kb:IsUp()", ""},
        {"return kb:IsPressed('x')", "error:bad argument #1"},
        {"return kb:IsUp({})", "error:bad argument #1"},
        {"return kb:AnyKey()", "true"},
        {"return kb:GetPressed()", "53"},
        {"return kb:GetTriggered()", "53"},
        {"return kb:GetKeyAsChar(53)", "97"},
        {"return kb:GetKeyAsChar(53, 'ignored')", "97"},
        {"return kb:GetKeyAsChar()", ""},
        {"return kb:GetKeyAsChar(true)", "error:bad argument #1"},
        // The object itself is checked: another class, a light userdata, a table.
        {"return keyboard.IsPressed(mouse, 53)", "error:KeyboardImp expected"},
        {"return keyboard.AnyKey({})", "error:KeyboardImp expected"},
        {"return keyboard.AnyKey()", "error:KeyboardImp expected"},
    });
    // A second frame with the key still held keeps it pressed but no longer triggered or down, so
    // GetTriggered returns nothing.
    keyboard.Update();
    ExpectRows({{"return kb:IsPressed(53), kb:IsTriggered(53), kb:IsDown(53)", "true, false, false"},
                {"return kb:GetTriggered()", ""}});
    device.Release(kCodeA);
    // The release frame sets only up.
    keyboard.Update();
    ExpectRows({{"return kb:IsUp(53), kb:IsPressed(53), kb:AnyKey()", "true, false, false"},
                {"return kb:GetPressed()", ""},
                {"return kb:GetTriggered()", ""}});
}

TEST_F(InputScriptTest, MouseMethodsReadThePositionAndTheButtons)
{
    device.buttons[0] = true;
    device.cursor = PAL::Point{110, 70};
    // The first frame with button 0 held sets every flag of button 0 but up.
    mouse.Update();
    ExpectRows({
        // Client pixel (10, 20) from the top left is y 579 from the bottom.
        {"return ms:GetPosition()", "(10, 579)"},
        {"return ms:GetPosition().className", "\"Point2D\""},
        {"return ms:GetPositionX(), ms:GetPositionY()", "10, 579"},
        {"return ms:IsInWindow(), ms:IsCursorVisible()", "true, true"},
        {"return ms:IsPressed(0), ms:IsTriggered(0), ms:IsDown(0), ms:IsUp(0)", "true, true, true, false"},
        {"return ms:IsPressed(1), ms:IsPressed(3), ms:IsPressed(-1), ms:IsPressed(2^31)", "false, false, false, false"},
        {"return ms:IsPressed()", ""},
        {"return ms:IsTriggered()", ""},
        {"return ms:IsDown()", ""},
        {"return ms:IsUp()", ""},
        {"return ms:IsDown('left')", "error:bad argument #1"},
        {"return mouse.GetPositionX(keyboard)", "error:MouseImp expected"},
    });
    device.buttons[0] = false;
    device.cursor = PAL::Point{2000, 70};
    device.cursorVisible = false;
    // Screen x 2000 is client x 1900, outside the 800-pixel width, so the cursor is out of the
    // window and its x is clamped to 799.
    mouse.Update();
    ExpectRows({
        {"return ms:IsUp(0), ms:IsPressed(0)", "true, false"},
        {"return ms:IsMoved(), ms:IsInWindow(), ms:IsCursorVisible()", "true, false, false"},
        // Held to the client area.
        {"return ms:GetPositionX()", "799"},
    });
}

TEST_F(InputScriptTest, PointsNeedTheScriptsConstructor)
{
    // Removing the script's point constructor makes GetPosition fail, while GetPositionX, which
    // pushes a plain number, still works.
    RunShared("CreatePoint = nil");
    EXPECT_NE(ResultsShared("return ms:GetPosition()").find("error:"), std::string::npos);
    // The failure stays in the calling script; other methods still answer.
    EXPECT_EQ(ResultsShared("return ms:GetPositionX()"), "10");
}

} // namespace
