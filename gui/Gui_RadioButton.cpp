/*
 * A skinned check mark whose skin state follows the mouse, focus, the enabled state and the
 * checked flag. Each input handler does nothing while the control or an ancestor is disabled. The
 * value setters keep the image in step with position, visibility, colour, size, opacity and skin.
 * Checking through SetCheckedValue raises the checked event, then unchecks the checked buttons
 * among the same parent's children.
 */
#include "gui/Gui_RadioButton.h"

#include "core/Core_File.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_HUD.h"

namespace GUI
{

CORE_IMPLEMENT_CLASS(RadioButton, "GUI::RadioButton")

RadioButton::RadioButton()
{
    HUD* hud = HUD::GetInstance();
    // While a saved GUI is read, Load fills checked and the image, so the defaults are skipped.
    if (hud && hud->GetLoadingFlag())
        return;
    checked = false;
    width = height = 13.0f;
    image = CORE_NEW GuiImage(GetSkinPath("DefaultRadioButtonSkin"), Math::Vector2D(13.0f, 13.0f));
    image->SetPosition(Math::Vector2D(0.0f, 0.0f));
    image->SetState(focused ? SkinFocused : SkinNormal);
}

void RadioButton::PushToScript(lua_State* state)
{
    Core::PushPointerToScript(state, this, "RadioButton");
}

// The checked flag picks the upper half of the skin's states: for example, SkinOver on a checked
// button shows 3 + 5 = 8, while an unchecked SkinPressed stays 4.
void RadioButton::ShowState(std::uint32_t uncheckedState)
{
    // A skin without the state keeps the one it shows.
    if (image)
        image->SetState(uncheckedState + (checked ? 5u : 0u));
}

void RadioButton::SetPositionValue(const Math::Vector2D& value)
{
    Control::SetPositionValue(value);
    // With a parent the image goes to the absolute position at once, as a button's does.
    if (image)
        image->SetPosition(parent ? GetAbsolutePosition() : value);
}

void RadioButton::SetVisibleValue(bool value)
{
    Control::SetVisibleValue(value);
    if (image)
        image->SetVisible(value);
}

void RadioButton::SetModulationColorValue(const Color& value)
{
    Control::SetModulationColorValue(value);
    if (image)
        image->SetColor(value);
}

void RadioButton::OnClick()
{
    if (!IsEnabledRecursive())
        return;
    // The value is set before the base click, so click handlers already see the button checked.
    SetCheckedValue(true);
    Control::OnClick();
}

void RadioButton::RaiseEvent2()
{
    if (IsEnabledRecursive())
        Control::RaiseEvent2();
}

void RadioButton::OnClickAfter()
{
    if (IsEnabledRecursive())
        Control::OnClickAfter();
}

void RadioButton::OnDoubleClickAfter()
{
    if (IsEnabledRecursive())
        Control::OnDoubleClickAfter();
}

void RadioButton::OnMouseEnter()
{
    if (!IsEnabledRecursive())
        return;
    ShowState(SkinOver);
    Control::OnMouseEnter();
}

void RadioButton::OnMouseHover()
{
    if (IsEnabledRecursive())
        Control::OnMouseHover();
}

void RadioButton::OnMouseLeave()
{
    if (!IsEnabledRecursive())
        return;
    // Leaving shows the focused face while the button still has focus, otherwise the normal one.
    ShowState(focused ? SkinFocused : SkinNormal);
    Control::OnMouseLeave();
}

void RadioButton::OnMouseMove(MouseEventRecord* record)
{
    if (IsEnabledRecursive())
        Control::OnMouseMove(record);
}

void RadioButton::OnMouseUp(MouseEventRecord* record)
{
    if (!IsEnabledRecursive())
        return;
    // Releasing over the button goes from the pressed face back to the hover face.
    ShowState(SkinOver);
    Control::OnMouseUp(record);
}

void RadioButton::OnMouseDown(MouseEventRecord* record)
{
    if (!IsEnabledRecursive())
        return;
    // Pressed face before the base handler, so handlers see the button already looking pressed.
    ShowState(SkinPressed);
    Control::OnMouseDown(record);
}

void RadioButton::OnSizeChanged()
{
    if (image)
    {
        image->SetWidth(width);
        image->SetHeight(height);
    }
    Control::OnSizeChanged();
}

void RadioButton::OnSkinChanged()
{
    const Core::String path = GetSkinPath(skinName);
    if (image)
        image = image->CloneWithSkin(path);
    else
        image = CORE_NEW GuiImage(path, Math::Vector2D(width, height));
}

void RadioButton::Draw(float)
{
    if (!IsVisibleRecursive() || !image)
        return;
    image->SetOrder(zOrder);
    image->Draw(GetDrawClipRectangle());
}

void RadioButton::UpdateLayout()
{
    if (image)
        image->SetPosition(GetAbsolutePosition());
    for (std::size_t i = 0; i < children.size(); ++i)
        ControlHandle(children[i])->UpdateLayout();
}

void RadioButton::UpdateImageState()
{
    ShowState(IsEnabledRecursive() ? SkinNormal : SkinDisabled);
}

void RadioButton::ApplyOpacity()
{
    if (image)
        image->SetOpacity(GetEffectiveOpacity());
}

void RadioButton::GotFocus()
{
    if (!IsEnabledRecursive())
        return;
    Control::GotFocus();
    ShowState(SkinFocused);
}

void RadioButton::LostFocus()
{
    // The focus goes also when disabled; the face changes only while usable.
    const bool usable = IsEnabledRecursive();
    Control::LostFocus();
    if (usable)
        ShowState(SkinNormal);
}

void RadioButton::OnChecked()
{
    // The handle keeps the button alive while handlers run, even if one of them removes it from
    // the tree.
    ControlHandle keep(this);
    for (std::size_t i = 0; i < checkedEvent.size(); ++i)
        checkedEvent[i]->Call(this, nullptr);
}

void RadioButton::SetCheckedValue(bool value)
{
    // Only an unchecked-to-checked change raises the event and touches siblings; rechecking or
    // unchecking just stores the flag. Siblings are cleared with false, which takes the else
    // branch, so they raise no event and the recursion stops one level down.
    ControlHandle keep(this);
    if (!checked && value)
    {
        checked = true;
        OnChecked();
        if (ControlHandle group{parent})
        {
            // Handlers may change the tree: index the parent's children, hold each one.
            const std::vector<ControlHandle>& siblings = group->GetChildren();
            for (std::size_t i = 0; i < siblings.size(); ++i)
            {
                auto* sibling = dynamic_cast<RadioButton*>(siblings[i].Get());
                if (sibling && sibling != this && sibling->checked)
                    RadioButtonHandle(sibling)->SetCheckedValue(false);
            }
        }
    }
    else
    {
        checked = value;
    }
    // The face is refreshed on every call, also when the value did not change.
    if (focused)
        ShowState(SkinFocused);
    else
        ShowState(IsEnabledRecursive() ? SkinNormal : SkinDisabled);
}

void RadioButton::Save(Core::File& file)
{
    Control::Save(file);
    file.WriteObject(image.Get());
    Core::WriteBool(file, checked);
}

void RadioButton::Load(Core::File& file)
{
    // Reads in the order Save writes: base fields, the image, then the checked flag.
    Control::Load(file);
    Core::ReadHandle(file, image);
    Core::ReadBool(file, checked);
}

} // namespace GUI
