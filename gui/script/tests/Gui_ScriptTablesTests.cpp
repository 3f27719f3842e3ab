// The GUI's script tables called from scripts: a form holding a label, a button, a text box and
// three radio buttons in the GUI manager over the recording renderer, each table's entry names
// against the lists they must hold, every entry called, and the bad calls that must stay harmless.

#include "gui/Gui_Button.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_Label.h"
#include "gui/Gui_RadioButton.h"
#include "gui/Gui_TextBox.h"
#include "gui/script/Gui_ScriptSupport.h"
#include "gui/testing/Gui_TestSupport.h"
#include "script/Script_Bindings.h"
#include "script/Script_Ownership.h"
#include "script/Script_ScriptEngine.h"
#include "script/testing/Script_HostFixture.h"
#include "script/testing/Script_Rows.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace
{

using GUI::Control;
using GUI::ControlHandle;

// Pairs a script class name with the exact entry names its method array must hold; the test
// compares whole vectors, so a missing, extra, repeated or reordered entry fails.
struct TableNames
{
    // Looked up with FindScriptClass and used as the trace label, so it must match a registered
    // class name exactly.
    const char* name;
    std::vector<std::string> methods;
};

// The entries of each table in order, as the GUI's script interface lists them.
const TableNames ExpectedTables[] = {
    {"Control",
     {"SetPosition",
      "SetPositionX",
      "SetPositionY",
      "GetPosition",
      "GetPositionX",
      "GetPositionY",
      "SetWidth",
      "SetHeight",
      "GetWidth",
      "GetHeight",
      "SetControlSize",
      "GetControlSize",
      "SetSkin",
      "GetSkin",
      "SetText",
      "GetText",
      "SetVisible",
      "GetVisible",
      "SetFont",
      "GetFont",
      "SetModulationColor",
      "GetModulationColor",
      "SetTextModulationColor",
      "GetTextModulationColor",
      "SetOpacity",
      "GetOpacity",
      "SetEnabled",
      "GetEnabled",
      "SetName",
      "GetName",
      "SetTabStop",
      "GetTabStop",
      "SetTabIndex",
      "GetTabIndex",
      "Destroy",
      "GetRectangle",
      "GetClientRectangle",
      "GetFocused",
      "SetUserData",
      "GetUserData",
      "AddControl",
      "GetControl",
      "GetParent",
      "GetControlsCount",
      "UpdatePosition"}},
    {"Form",
     {"Close",
      "SetPosition",
      "SetOpacity",
      "SetVisible",
      "SetModal",
      "GetModal",
      "SetShowOnlyControls",
      "GetShowOnlyControls",
      "SetPicture",
      "GetPicture",
      "SetInactiveModulationColor",
      "GetInactiveModulationColor",
      "SetCloseButtonVisible",
      "GetCloseButtonVisible",
      "SetCaptionHeight",
      "GetCaptionHeight",
      "SetBottomBorderHeight",
      "GetBottomBorderHeight",
      "SetLeftBorderWidth",
      "GetLeftBorderWidth",
      "SetRightBorderWidth",
      "GetRightBorderWidth",
      "SetPositionX",
      "SetPositionY",
      "GetPosition",
      "GetPositionX",
      "GetPositionY",
      "SetWidth",
      "SetHeight",
      "GetWidth",
      "GetHeight",
      "SetControlSize",
      "GetControlSize",
      "SetSkin",
      "GetSkin",
      "SetText",
      "GetText",
      "GetVisible",
      "SetFont",
      "GetFont",
      "SetModulationColor",
      "GetModulationColor",
      "SetTextModulationColor",
      "GetTextModulationColor",
      "GetOpacity",
      "SetEnabled",
      "GetEnabled",
      "SetName",
      "GetName",
      "SetTabStop",
      "GetTabStop",
      "SetTabIndex",
      "GetTabIndex",
      "Destroy",
      "GetRectangle",
      "GetClientRectangle",
      "GetFocused",
      "SetUserData",
      "GetUserData",
      "AddControl",
      "GetControl",
      "GetParent",
      "GetControlsCount"}},
    {"Label",
     {"UpdatePosition",
      "SetText",
      "SetShowOnlyText",
      "GetShowOnlyText",
      "SetPosition",
      "SetPositionX",
      "SetPositionY",
      "GetPosition",
      "GetPositionX",
      "GetPositionY",
      "SetWidth",
      "SetHeight",
      "GetWidth",
      "GetHeight",
      "SetControlSize",
      "GetControlSize",
      "SetSkin",
      "GetSkin",
      "GetText",
      "SetVisible",
      "GetVisible",
      "SetFont",
      "GetFont",
      "SetModulationColor",
      "GetModulationColor",
      "SetTextModulationColor",
      "GetTextModulationColor",
      "SetOpacity",
      "GetOpacity",
      "SetEnabled",
      "GetEnabled",
      "SetName",
      "GetName",
      "SetTabStop",
      "GetTabStop",
      "SetTabIndex",
      "GetTabIndex",
      "Destroy",
      "GetRectangle",
      "GetClientRectangle",
      "GetFocused",
      "SetUserData",
      "GetUserData",
      "AddControl",
      "GetControl",
      "GetParent",
      "GetControlsCount"}},
    {"Button",
     {"SetModulationColor",
      "SetPosition",
      "SetOpacity",
      "SetVisible",
      "SetEnabled",
      "UpdatePosition",
      "SetPositionX",
      "SetPositionY",
      "GetPosition",
      "GetPositionX",
      "GetPositionY",
      "SetWidth",
      "SetHeight",
      "GetWidth",
      "GetHeight",
      "SetControlSize",
      "GetControlSize",
      "SetSkin",
      "GetSkin",
      "SetText",
      "GetText",
      "GetVisible",
      "SetFont",
      "GetFont",
      "GetModulationColor",
      "SetTextModulationColor",
      "GetTextModulationColor",
      "GetOpacity",
      "GetEnabled",
      "SetName",
      "GetName",
      "SetTabStop",
      "GetTabStop",
      "SetTabIndex",
      "GetTabIndex",
      "Destroy",
      "GetRectangle",
      "GetClientRectangle",
      "GetFocused",
      "SetUserData",
      "GetUserData",
      "AddControl",
      "GetControl",
      "GetParent",
      "GetControlsCount"}},
    {"TextBox",
     {"SetText",
      "GetText",
      "UpdatePosition",
      "SetPosition",
      "SetPositionX",
      "SetPositionY",
      "GetPosition",
      "GetPositionX",
      "GetPositionY",
      "SetWidth",
      "SetHeight",
      "GetWidth",
      "GetHeight",
      "SetControlSize",
      "GetControlSize",
      "SetSkin",
      "GetSkin",
      "SetVisible",
      "GetVisible",
      "SetFont",
      "GetFont",
      "SetModulationColor",
      "GetModulationColor",
      "SetTextModulationColor",
      "GetTextModulationColor",
      "SetOpacity",
      "GetOpacity",
      "SetEnabled",
      "GetEnabled",
      "SetName",
      "GetName",
      "SetTabStop",
      "GetTabStop",
      "SetTabIndex",
      "GetTabIndex",
      "Destroy",
      "GetRectangle",
      "GetClientRectangle",
      "GetFocused",
      "SetUserData",
      "GetUserData",
      "AddControl",
      "GetControl",
      "GetParent",
      "GetControlsCount"}},
    {"RadioButton",
     {"UpdatePosition",
      "SetModulationColor",
      "SetPosition",
      "SetOpacity",
      "SetVisible",
      "SetEnabled",
      "SetChecked",
      "GetChecked",
      "SetPositionX",
      "SetPositionY",
      "GetPosition",
      "GetPositionX",
      "GetPositionY",
      "SetWidth",
      "SetHeight",
      "GetWidth",
      "GetHeight",
      "SetControlSize",
      "GetControlSize",
      "SetSkin",
      "GetSkin",
      "SetText",
      "GetText",
      "GetVisible",
      "SetFont",
      "GetFont",
      "GetModulationColor",
      "SetTextModulationColor",
      "GetTextModulationColor",
      "GetOpacity",
      "GetEnabled",
      "SetName",
      "GetName",
      "SetTabStop",
      "GetTabStop",
      "SetTabIndex",
      "GetTabIndex",
      "Destroy",
      "GetRectangle",
      "GetClientRectangle",
      "GetFocused",
      "SetUserData",
      "GetUserData",
      "AddControl",
      "GetControl",
      "GetParent",
      "GetControlsCount"}},
    {"NRectangle",
     {"LuaZeroize", "SetPosition", "GetPosition", "SetSize", "GetSize", "SetLeft", "SetBottom", "SetWidth",
      "SetHeight", "GetLeft", "GetBottom", "GetWidth", "GetHeight", "GetRight", "GetTop", "IsInside",
      "IsValid", "Translate", "Intersect"}},
    {"HUD", {"ShowCursor", "IsCursorVisible", "AddForm", "GetForm", "IsLoading"}},
};

// Fixture over GuiFixture's recording renderer. It starts the script engine and builds the form
// "Main" at (10, 10), sized 300 x 220, with a label, a button, a text box and three radio buttons.
// It also makes a label "loose" that sits in no tree, and binds each object as a Lua global
// together with "hud". Each handle kept here is a second holder beside the form.
class GuiScriptTest : public GuiTesting::GuiFixture
{
protected:
    void SetUp() override
    {
        // The GUI classes are registered before the base fixture builds the HUD and before the
        // engine is initialised.
        GUI::RegisterGuiScriptClasses();
        GuiFixture::SetUp();
        ScriptEngine::Init();
        state = ScriptEngine::GetLuaState();
        ASSERT_NE(state, nullptr);
        // RunChunk yields an empty string when the chunk ran without error; the value constructors
        // must be in place before any row runs.
        ASSERT_EQ(ScriptTesting::RunChunk(state, ScriptTesting::ValueConstructors), "");
        ScriptTesting::DefineShow(state);

        form = CORE_NEW GUI::Form();
        form->SetNameValue("Main");
        form->SetPositionXY(10, 10);
        form->SetControlSizeValue(Math::Vector2D(300, 220));
        // The manager holds the form, and every widget that Add creates is then held by the form,
        // so the form is built and registered before Add is first called.
        Hud().AddFormPtr(form);
        label = Add<GUI::Label>("label", 10, 150);
        button = Add<GUI::Button>("button", 10, 110);
        box = Add<GUI::TextBox>("box", 10, 70);
        // The radio buttons stand in a column at x = 150: radio1 at y = 40, radio2 at 70 and
        // radio3 at 100.
        for (int i = 0; i < 3; ++i)
            radios[i] = Add<GUI::RadioButton>("radio" + std::to_string(i + 1), 150.0f, 40.0f + 30.0f * i);
        // Never added to the form or the manager, so it has no parent; rows use it as a control
        // outside every tree and as a new form for hud:AddForm.
        loose = CORE_NEW GUI::Label();
        loose->SetNameValue("loose");
        // One frame (input, HUD Update and Render) passes before the objects are handed to
        // scripts.
        Step();

        Bind("form", form.Get());
        Bind("label", label.Get());
        Bind("button", button.Get());
        Bind("box", box.Get());
        Bind("radio1", radios[0].Get());
        Bind("radio2", radios[1].Get());
        Bind("radio3", radios[2].Get());
        Bind("loose", loose.Get());
        // The manager pushes itself, and that value becomes the global hud that the HUD table rows
        // call.
        Hud().PushToScript(state);
        lua_setglobal(state, "hud");
    }

    void TearDown() override
    {
        // The engine is shut down before the count is read. Shutting it down frees every userdata
        // still held by globals, and each owned copy with it, which lets
        // CopiesStillHeldAreFreedWhenTheHostShutsDown end with two copies still counted.
        ScriptEngine::Shutdown();
        // Every copy handed out was freed with its userdata.
        EXPECT_EQ(GetOwnedScriptValueCount(), 0);
        // The GUI side goes last, after the engine is shut down.
        GuiFixture::TearDown();
    }

    // Creates a W, names and places it, and hands it to form. The returned handle is a second
    // holder, so a caller that drops it leaves the form as the only one. form must already be set.
    template <class W> Core::ObjectHandle<W> Add(const std::string& name, float x, float y)
    {
        Core::ObjectHandle<W> widget(CORE_NEW W());
        widget->SetNameValue(Core::String(name));
        widget->SetPositionXY(x, y);
        form->AddControlPtr(widget);
        return widget;
    }

    void Bind(const char* name, Core::Object* object)
    {
        // LuaPushObject makes the script value for the object, and the global names it in every
        // later chunk.
        LuaPushObject(state, object);
        lua_setglobal(state, name);
    }

    // Run returns what a chunk's returns show as text, or "error: ..." when the chunk fails.
    // RunRows runs each row's code and expects its text, as in {"return box:GetFocused()",
    // "false"}.
    std::string Run(const std::string& code) { return ScriptTesting::RunShown(state, code); }
    void RunRows(const std::vector<ScriptTesting::Row>& rows) { ScriptTesting::ExpectRows(state, rows); }

    // The engine's state, valid only between ScriptEngine::Init in SetUp and Shutdown in TearDown.
    lua_State* state = nullptr;
    Core::ObjectHandle<GUI::Form> form;
    Core::ObjectHandle<GUI::Label> label;
    Core::ObjectHandle<GUI::Button> button;
    Core::ObjectHandle<GUI::TextBox> box;
    Core::ObjectHandle<GUI::RadioButton> radios[3];
    Core::ObjectHandle<GUI::Label> loose;
};

TEST_F(GuiScriptTest, EachTableHoldsItsEntriesInOrder)
{
    for (const TableNames& table : ExpectedTables)
    {
        SCOPED_TRACE(table.name);
        const ScriptClass* scriptClass = FindScriptClass(table.name);
        ASSERT_NE(scriptClass, nullptr);
        std::vector<std::string> names;
        // Walks the array up to the entry whose name is null, the end marker that
        // SCRIPT_METHODS_END puts in; each entry before it must carry a function.
        for (const ScriptMethod* method = scriptClass->methods; method->name; ++method)
        {
            names.push_back(method->name);
            EXPECT_NE(method->function, nullptr) << method->name;
        }
        // Checks both order and count. TextBox expects its own SetText, GetText and UpdatePosition
        // first, then the Control entries with those three left out, so a merge that kept both
        // copies or moved them would fail here.
        EXPECT_EQ(names, table.methods);
    }
    // The widgets answer where a control is asked for.
    for (const char* widget : {"Form", "Label", "Button", "TextBox", "RadioButton"})
        EXPECT_TRUE(ScriptClassAnswersTo(widget, "Control")) << widget;
}

TEST_F(GuiScriptTest, PositionsAndSizes)
{
    // SetPosition takes two numbers or a point-like value. A size that is not a table leaves loose
    // at 0 x 0, and box:SetPositionX(7) after SetPosition(3, 4) keeps y at 4, giving (7,4).
    RunRows({
        {"label:SetPosition(12, 34) return label:GetPosition()", "(12,34)"},
        {"label:SetPosition({X = 12, Y = 34}) return label:GetPosition()", "(12,34)"},
        {"button:SetPosition(5, 6) return button:GetPosition()", "(5,6)"},
        {"button:SetPosition(CreatePoint()) return button:GetPosition()", "(0,0)"},
        {"form:SetPosition(20, 30) return form:GetPositionX(), form:GetPositionY()", "20 30"},
        {"radio1:SetPosition({X = 150, Y = 40}) return radio1:GetPosition()", "(150,40)"},
        {"box:SetPosition(3, 4) box:SetPositionX(7) return box:GetPosition()", "(7,4)"},
        {"box:SetPositionY(9) return box:GetPositionX(), box:GetPositionY()", "7 9"},
        {"button:SetWidth(80) button:SetHeight(30) return button:GetWidth(), button:GetHeight()", "80 30"},
        {"button:SetControlSize({Width = 90, Height = 40}) return button:GetControlSize()", "size(90,40)"},
        {"loose:SetControlSize(5) return loose:GetWidth(), loose:GetHeight()", "0 0"},
        {"label:UpdatePosition() box:UpdatePosition() return", ""},
        // The form's table leaves the control's UpdatePosition out.
        {"return form.UpdatePosition", "nil"},
    });
    // The button's own setter moved its skin image too, and the size reached it.
    EXPECT_EQ(button->GetSkinImage()->GetWidth(), 90.0f);
    // The skin image sits at the button's absolute position, not at its position within the form.
    EXPECT_EQ(button->GetSkinImage()->GetPosition(), button->GetAbsolutePosition());
    EXPECT_EQ(radios[0]->GetImage()->GetPosition(), radios[0]->GetAbsolutePosition());
}

TEST_F(GuiScriptTest, TextsColoursSkinsAndFonts)
{
    // The picture row is escaped twice, once for C++ and once for Lua, so the path itself holds
    // single backslashes.
    RunRows({
        {"label:SetText('Hello') return label:GetText()", "Hello"},
        {"box:SetText('typed in') return box:GetText()", "typed in"},
        {"button:SetText('OK') return button:GetText()", "OK"},
        {"label:SetFont('DefaultFont') return label:GetFont()", "DefaultFont"},
        {"button:SetSkin('DefaultButtonSkin') return button:GetSkin()", "DefaultButtonSkin"},
        {"button:SetModulationColor({R = 1, G = 0.5, B = 0.25, A = 1}) return button:GetModulationColor()",
         "rgba(1,0.5,0.25,1)"},
        {"radio2:SetModulationColor({R = 0, G = 1, B = 0, A = 0.5}) return radio2:GetModulationColor()",
         "rgba(0,1,0,0.5)"},
        {"label:SetTextModulationColor({R = 0.5, G = 0.5, B = 0, A = 1}) return "
         "label:GetTextModulationColor()",
         "rgba(0.5,0.5,0,1)"},
        {"form:SetInactiveModulationColor({R = 0, G = 0, B = 1, A = 1}) return "
         "form:GetInactiveModulationColor()",
         "rgba(0,0,1,1)"},
        {"label:SetShowOnlyText(false) return label:GetShowOnlyText()", "false"},
        {"form:SetPicture('Resources\\\\Forms\\\\None.png') return form:GetPicture()",
         "Resources\\Forms\\None.png"},
    });
    // The text box's text lands in its breaker, so a script's SetText reaches the breaker and not
    // only the control's text.
    EXPECT_EQ(box->GetBreaker().GetText(), "typed in");
    // The colours set from scripts reach the drawn images.
    EXPECT_EQ(button->GetSkinImage()->GetColor(), Color(1.0f, 0.5f, 0.25f, 1.0f));
    EXPECT_EQ(radios[1]->GetImage()->GetColor(), Color(0.0f, 1.0f, 0.0f, 0.5f));
}

TEST_F(GuiScriptTest, SettingTheCurrentSkinRebuildsNothing)
{
    // Compares image identity: setting the skin the button already has keeps the same image, while
    // a different skin name builds a new one.
    const GUI::GuiImage* before = button->GetSkinImage().Get();
    EXPECT_EQ(Run("button:SetSkin(button:GetSkin())"), "");
    EXPECT_EQ(button->GetSkinImage().Get(), before);
    EXPECT_EQ(Run("button:SetSkin('DefaultFormSkin')"), "");
    EXPECT_NE(button->GetSkinImage().Get(), before);
}

TEST_F(GuiScriptTest, VisibilityOpacityEnabledAndTheFormsFlags)
{
    // A hidden or disabled form makes its children report hidden or disabled. Opacity multiplies
    // down the tree, so the label at 0.5 under a form at 0.5 reports 0.25, and 0.5 again once the
    // form is back at 1. Checking one radio button unchecks the other two.
    RunRows({
        {"form:SetVisible(false) return form:GetVisible(), button:GetVisible()", "false false"},
        {"form:SetVisible(true) button:SetVisible(false) return form:GetVisible(), button:GetVisible()",
         "true false"},
        {"button:SetVisible(true) return button:GetVisible()", "true"},
        {"form:SetOpacity(0.5) label:SetOpacity(0.5) return form:GetOpacity(), label:GetOpacity()",
         "0.5 0.25"},
        {"form:SetOpacity(1) return label:GetOpacity()", "0.5"},
        {"form:SetEnabled(false) return form:GetEnabled(), radio1:GetEnabled()", "false false"},
        {"form:SetEnabled(true) radio3:SetEnabled(false) return radio3:GetEnabled(), radio2:GetEnabled()",
         "false true"},
        {"button:SetEnabled(false) return button:GetEnabled()", "false"},
        {"button:SetOpacity(0.75) return button:GetOpacity()", "0.75"},
        {"radio1:SetVisible(false) radio1:SetOpacity(0.5) return radio1:GetVisible(), radio1:GetOpacity()",
         "false 0.5"},
        {"form:SetModal(true) return form:GetModal()", "true"},
        {"form:SetModal(false) return form:GetModal()", "false"},
        {"form:SetShowOnlyControls(true) return form:GetShowOnlyControls()", "true"},
        {"form:SetCloseButtonVisible(true) return form:GetCloseButtonVisible()", "true"},
        {"form:SetCaptionHeight(40) form:SetBottomBorderHeight(6) return form:GetCaptionHeight(), "
         "form:GetBottomBorderHeight()",
         "40 6"},
        {"form:SetLeftBorderWidth(5) form:SetRightBorderWidth(7) return form:GetLeftBorderWidth(), "
         "form:GetRightBorderWidth()",
         "5 7"},
        {"radio2:SetChecked(true) return radio1:GetChecked(), radio2:GetChecked(), radio3:GetChecked()",
         "false true false"},
        {"radio3:SetChecked(true) return radio2:GetChecked(), radio3:GetChecked()", "false true"},
    });
    // Hiding radio1 hid its image too.
    EXPECT_FALSE(radios[0]->GetImage()->IsVisible());
    // The frame sizes laid the form out again: the client area starts inside the new borders.
    form->UpdateRectangles();
    EXPECT_EQ(form->GetClientRectangle().GetLeft(), form->GetAbsolutePosition().x + 5.0f);
    EXPECT_EQ(form->GetClientRectangle().GetWidth(), 300.0f - 12.0f);
}

TEST_F(GuiScriptTest, NamesTabsFocusAndUserData)
{
    // SetTabIndex truncates toward zero (3.9 to 3, -2.5 to -2). SetUserData with a number leaves
    // the earlier user data in place, while a rectangle copy or the manager raises an error,
    // because only engine objects are taken.
    RunRows({
        {"label:SetName('caption') return label:GetName()", "caption"},
        {"box:SetTabStop(false) return box:GetTabStop()", "false"},
        {"box:SetTabStop(true) return box:GetTabStop()", "true"},
        {"box:SetTabIndex(3.9) return box:GetTabIndex()", "3"},
        {"box:SetTabIndex(-2.5) return box:GetTabIndex()", "-2"},
        {"return box:GetFocused()", "false"},
        {"return label:GetUserData()", ""},
        {"label:SetUserData(button) return label:GetUserData():GetName()", "button"},
        {"label:SetUserData(7) return label:GetUserData():GetName()", "button"},
        {"label:SetUserData(label:GetRectangle())", "error: (engine object expected)"},
        {"label:SetUserData(hud)", "error: (engine object "
                                   "expected)"},
    });
    // The user data is the button itself, and the label's reference adds to the test's own handle,
    // giving at least two.
    EXPECT_EQ(label->GetUserData(), button.Get());
    // The control's reference keeps the object alive.
    EXPECT_GE(button->GetReferenceCount(), 2);

    // A click in the text box focuses it.
    const Math::Vector2D at = box->GetAbsolutePosition();
    // MoveMouse takes GUI coordinates measured from the bottom. The Step lets the mouse take the
    // new position before Click presses and releases, with a frame after each.
    MoveMouse(at.x + 5, at.y + 5);
    Step();
    Click();
    EXPECT_EQ(Run("return box:GetFocused()"), "true");
}

TEST_F(GuiScriptTest, ChildLookupsByIndexAndName)
{
    // Naming radio1 "0" shows that a string argument looks up by name even when it reads as a
    // number, while a number picks by index, truncated so that 0.9 means 0.
    radios[0]->SetNameValue("0");
    // The count and the first child's name come from C++, so the rows do not depend on the order
    // in which controls were added.
    const int count = form->GetControlsCountValue();
    const std::string countText = std::to_string(count);
    const std::string firstName = form->GetControlAt(0)->GetNameValue().ToStd();
    // Out-of-range indexes, unknown names, wrong types and a missing argument all return nothing;
    // the form and loose have no parent.
    RunRows({
        {"return form:GetControlsCount()", countText.c_str()},
        {"return form:GetControl(0):GetName()", firstName.c_str()},
        {"return form:GetControl(0.9):GetName()", firstName.c_str()},
        {"return form:GetControl('0'):GetName()", "0"},
        {"return form:GetControl('button'):GetName()", "button"},
        {"return form:GetControl(-1)", ""},
        {"return form:GetControl(1000)", ""},
        {"return form:GetControl('nobody')", ""},
        {"return form:GetControl(true)", ""},
        {"return form:GetControl({})", ""},
        {"return form:GetControl()", ""},
        {"return label:GetParent():GetName()", "Main"},
        {"return form:GetParent()", ""},
        {"return loose:GetParent()", ""},
    });
}

TEST_F(GuiScriptTest, AddControlKeepsOneTreeWithoutCycles)
{
    // The count as text before and after one more child; re-adding a child the form already holds
    // must leave the count unchanged.
    const std::string before = std::to_string(form->GetControlsCountValue());
    const std::string after = std::to_string(form->GetControlsCountValue() + 1);
    // Adding a control to itself or to its own descendant is refused (count 0, and the form keeps
    // no parent), a number is ignored, and the manager raises an error. After loose joins the
    // form, neither loose taking its parent nor box taking loose changes anything.
    RunRows({
        {"form:AddControl(label) return form:GetControlsCount()", before.c_str()},
        {"label:AddControl(label) return label:GetControlsCount()", "0"},
        {"label:AddControl(form) return label:GetControlsCount(), form:GetParent()", "0"},
        {"form:AddControl(5) return form:GetControlsCount()", before.c_str()},
        {"form:AddControl(hud)", "error: (Control expected, got "
                                 "an object of another class, or none)"},
        {"form:AddControl(loose) return form:GetControlsCount(), loose:GetParent():GetName()",
         (after + " Main").c_str()},
        {"loose:AddControl(form) return loose:GetControlsCount()", "0"},
        {"box:AddControl(loose) return box:GetControlsCount()", "0"},
    });
    // loose stayed with the form after box:AddControl(loose).
    EXPECT_EQ(loose->GetParent(), form.Get());
}

TEST_F(GuiScriptTest, DestroyAndCloseTakeEffectAtTheManagersUpdate)
{
    // Destroy is deferred: right after it the form still finds radio3, and only after two frames
    // of manager Update is it gone.
    EXPECT_EQ(Run("radio3:Destroy() return form:GetControl('radio3'):GetName()"), "radio3");
    StepFrames(2);
    EXPECT_EQ(form->FindControlByName("radio3"), nullptr);
    // Close works the same way: the manager still lists Main until the frames have run.
    EXPECT_EQ(Run("form:Close() return hud:GetForm('Main'):GetName()"), "Main");
    StepFrames(2);
    EXPECT_EQ(Hud().FindFormByName("Main"), nullptr);
    EXPECT_EQ(Run("return hud:GetForm('Main')"), "");
    // No longer the manager's, the form may join a tree.
    EXPECT_EQ(Run("loose:AddControl(form) return loose:GetControlsCount()"), "1");
    EXPECT_EQ(form->GetParent(), loose.Get());
}

TEST_F(GuiScriptTest, AKeptControlErrorsOnceItsFormLetItGo)
{
    Add<GUI::Label>("extra", 10, 190); // only the form holds it
    Step();
    RunRows({
        {"kept = form:GetControl('extra') return kept:GetName()", "extra"},
        {"kept:Destroy()", ""},
    });
    // After two frames the form has let go of extra, and with no other holder it is freed.
    StepFrames(2);
    ASSERT_EQ(form->FindControlByName("extra"), nullptr);
    // The next control of the size may take the memory.
    Core::ObjectHandle<GUI::Label> newcomer = Add<GUI::Label>("newcomer", 10, 190);
    // Every use of kept must fail with an error instead of reaching whatever now lives at its old
    // address, yet the Lua value itself stays a userdata.
    RunRows({
        {"return kept:GetName()", "error: object no longer exists"},
        {"kept:SetText('x')", "error: object no longer exists"},
        {"form:AddControl(kept)", "error: object no longer exists"},
        {"return type(kept)", "userdata"},
    });
    // The failed kept:SetText did not reach the newcomer.
    EXPECT_EQ(newcomer->GetNameValue(), "newcomer");
}

TEST_F(GuiScriptTest, AFormHeldByItsOwnUserDataStillGoes)
{
    // Each case builds a cycle through user data, either the form holding itself or its label
    // holding the form; the form is then either closed from script or dropped with Hud().Clear.
    struct Case
    {
        const char* holding; // makes the cycle
        bool close;          // closed by its script, or dropped by a level change
    };
    for (const Case& c : {Case{"other:SetUserData(other)", true}, Case{"inside:SetUserData(other)", true},
                          Case{"other:SetUserData(other)", false}, Case{"inside:SetUserData(other)", false}})
    {
        SCOPED_TRACE(std::string(c.holding) + (c.close ? " closed" : " cleared"));
        {
            // Only the manager holds the form; only the form holds its label.
            Core::ObjectHandle<GUI::Form> other(CORE_NEW GUI::Form());
            other->SetNameValue("Other");
            Hud().AddFormPtr(other);
            Core::ObjectHandle<GUI::Label> inside(CORE_NEW GUI::Label());
            other->AddControlPtr(inside);
            Bind("other", other.Get());
            Bind("inside", inside.Get());
        }
        // Setting the user data must succeed, or the case builds no cycle.
        ASSERT_EQ(Run(c.holding), "");
        if (c.close)
            EXPECT_EQ(Run("other:Close()"), "");
        else
            Hud().Clear();
        // Two frames let the deferred close or clear finish; afterwards both objects must be gone
        // despite the cycle, so both script values raise an error.
        StepFrames(2);
        RunRows({
            {"return other:GetName()", "error: object no longer exists"},
            {"return inside:GetName()", "error: object no longer exists"},
        });
    }
}

TEST_F(GuiScriptTest, RectanglesAreCopiesOwnedByTheirUserdata)
{
    // The rectangles are refreshed first so the C++ values match what scripts read.
    form->UpdateRectangles();
    const GUI::NRectangle& rectangle = button->GetRectangle();
    char expected[128];
    // %g formats the numbers as the script side shows them, for example 10 rather than 10.000000.
    std::snprintf(expected, sizeof expected, "%g %g %g %g", rectangle.GetLeft(), rectangle.GetBottom(),
                  rectangle.GetWidth(), rectangle.GetHeight());
    EXPECT_EQ(
        Run("local r = button:GetRectangle() return r:GetLeft(), r:GetBottom(), r:GetWidth(), r:GetHeight()"),
        expected);
    const GUI::NRectangle& client = form->GetClientRectangle();
    std::snprintf(expected, sizeof expected, "(%g,%g) size(%g,%g)", client.GetLeft(), client.GetBottom(),
                  client.GetWidth(), client.GetHeight());
    EXPECT_EQ(Run("local r = form:GetClientRectangle() return r:GetPosition(), r:GetSize()"), expected);
    // A change to the copy leaves the control alone.
    EXPECT_EQ(Run("local r = button:GetRectangle() r:LuaZeroize() return r:GetWidth()"), "0");
    EXPECT_EQ(button->GetRectangle().GetWidth(), rectangle.GetWidth());

    // Traced through r: left 1, bottom 2, width 3 and height 4 give right 4 and top 6. Both
    // corners count as inside, (4.5, 3) does not, and IsInside(1) adds nothing. A width of 0.5
    // reads as invalid. Translate(10, -2) moves r to (11, 0), and Translate(5) without a y leaves
    // it there. s spans 12..22 by 1..11 and r spans 11..14 by 0..4, so the intersection is left
    // 12, bottom 1, width 2, height 3.
    RunRows({
        {"r = loose:GetRectangle() r:LuaZeroize() return r:GetLeft(), r:GetBottom(), r:GetWidth(), "
         "r:GetHeight()",
         "0 0 0 0"},
        {"r:SetPosition({X = 10, Y = 20}) r:SetSize({Width = 30, Height = 40}) return r:GetPosition(), "
         "r:GetSize()",
         "(10,20) size(30,40)"},
        {"r:SetLeft(1) r:SetBottom(2) r:SetWidth(3) r:SetHeight(4) return r:GetLeft(), r:GetBottom(), "
         "r:GetWidth(), "
         "r:GetHeight(), r:GetRight(), r:GetTop()",
         "1 2 3 4 4 6"},
        {"return r:IsInside(1, 2), r:IsInside(4, 6), r:IsInside(4.5, 3), r:IsInside(1)", "true true false"},
        {"return r:IsValid()", "true"},
        {"r:SetWidth(0.5) return r:IsValid()", "false"},
        {"r:SetWidth(3) r:Translate(10, -2) return r:GetLeft(), r:GetBottom()", "11 0"},
        {"r:Translate(5) return r:GetLeft()", "11"},
        {"s = loose:GetRectangle() s:SetLeft(12) s:SetBottom(1) s:SetWidth(10) s:SetHeight(10) "
         "local i = s:Intersect(r, s) return i:GetLeft(), i:GetBottom(), i:GetWidth(), i:GetHeight()",
         "12 1 2 3"},
        {"return r:Intersect(r)", ""},
        {"return r:Intersect(r, 5)", ""},
        {"return r:Intersect(r, label)", "error: (NRectangle "
                                         "expected, got an object of another class, or none)"},
        {"r:SetSize(7) return r:GetSize()", "size(0,0)"},
    });
    // Dropping both globals and collecting lets the userdata go, and each owned copy is freed with
    // it, bringing the count to zero.
    ASSERT_EQ(
        ScriptTesting::RunChunk(state, "r = nil s = nil collectgarbage('collect') collectgarbage('collect')"),
        "");
    EXPECT_EQ(GetOwnedScriptValueCount(), 0);
}

TEST_F(GuiScriptTest, TheManagersTable)
{
    // GetForm takes an index or a name. AddForm ignores label, box and a number, takes loose once,
    // and does not add it a second time.
    RunRows({
        {"hud:ShowCursor(false) return hud:IsCursorVisible()", "false"},
        {"hud:ShowCursor(true) return hud:IsCursorVisible()", "true"},
        {"return hud:IsLoading()", "false"},
        {"return hud:GetForm(0):GetName(), hud:GetForm('Main'):GetName()", "Main Main"},
        {"return hud:GetForm(1)", ""},
        {"return hud:GetForm('Other')", ""},
        {"return hud:GetForm(false)", ""},
        {"hud:AddForm(label) return hud:GetForm(1)", ""},
        {"hud:AddForm(7) return hud:GetForm(1)", ""},
        {"hud:AddForm(loose) return hud:GetForm(1):GetName()", "loose"},
        {"hud:AddForm(loose) return hud:GetForm(2)", ""},
        {"hud:AddForm(hud:GetForm(0):GetControl('box'))", ""},
    });
    // Only Main and loose remain in the manager.
    EXPECT_EQ(Hud().GetForms().size(), 2u);
}

TEST_F(GuiScriptTest, BadCallsGiveNothingOrAnErrorNeverACrash)
{
    // Missing arguments make a call return nothing and change nothing: form:SetPosition(99) keeps
    // the (10, 10) set in SetUp. Wrong argument types raise an error naming the expected type, and
    // so does calling an entry with a self of another class.
    RunRows({
        {"return label:SetText()", ""},
        {"return form:SetPosition()", ""},
        {"form:SetPosition(99) return form:GetPosition()", "(10,10)"},
        {"return button:SetControlSize()", ""},
        {"return radio1:SetChecked()", ""},
        {"return form:SetCaptionHeight()", ""},
        {"return hud:ShowCursor()", ""},
        {"return hud:GetForm()", ""},
        {"label:SetWidth('wide')", "error: (number expected, got string)"},
        {"label:SetName({})", "error: (string expected, got table)"},
        {"label:SetTextModulationColor({R = 'x'})", "error: (number expected, got string)"},
        {"return label.GetName(button)", "error: (Label expected, got "
                                         "an object of another class, or none)"},
        {"return button.GetName(hud)", "error: (Button expected, got "
                                       "an object of another class, or none)"},
        {"return label.GetName(5)", "error: (Label expected, got "
                                    "number)"},
        {"return hud.IsLoading(label)", "error: (HUD expected, got "
                                        "an object of another class, or none)"},
        {"return label:NoSuchMethod()", "error: attempt to call method 'NoSuchMethod' (a nil "
                                        "value)"},
    });
}

TEST_F(GuiScriptTest, CopiesStillHeldAreFreedWhenTheHostShutsDown)
{
    // The host outlives nothing here: rectangles still held by globals are freed when it shuts down.
    ASSERT_EQ(ScriptTesting::RunChunk(state, "kept = { button:GetRectangle(), form:GetRectangle() }"), "");
    // Two copies stay owned while the globals hold them; the zero check in TearDown runs after
    // Shutdown frees them.
    EXPECT_EQ(GetOwnedScriptValueCount(), 2);
}

} // namespace
