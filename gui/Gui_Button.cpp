/*
 * Implements a GUI button that draws a skin image, a caption centred in the skin's centre piece
 * and, when partOfParent is set, a square arrow picture. The mouse and focus handlers set a state
 * index only while IsEnabledRecursive holds, then forward to Control. Each frame Draw passes that
 * state through ApplyStateRecord, which maps it to one of five record numbers for the skin image.
 * Save and Load write and read the record numbers, the state and the skin image in one fixed
 * order. During HUD loading the constructor does nothing, and Load fills the fields and builds the
 * arrow.
 */
#include "gui/Gui_Button.h"

#include "core/Core_File.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_Graphics.h"
#include "gui/Gui_HUD.h"
#include "gui/Gui_Label.h"
#include "input/Input_Mouse.h"
#include "renderer/Renderer_TextureOGL.h"

#include <algorithm>

namespace GUI
{

CORE_IMPLEMENT_CLASS(Button, "GUI::Button")

namespace
{
// Only true when a HUD instance exists and reports its loading flag; a missing HUD counts as not
// loading.
bool Loading()
{
    HUD* hud = HUD::GetInstance();
    return hud && hud->GetLoadingFlag();
}
} // namespace

Button::Button()
{
    // While loading, defaults, skin image and arrow are skipped; Load reads them from the file and
    // calls CreateArrow itself.
    if (Loading())
        return;
    // Per-state numbers that ApplyStateRecord hands to the skin image's SetState; a negative value
    // leaves the image's state as it is.
    normalRecord = 0;
    pressedRecord = 1;
    hoverRecord = 2;
    disabledRecord = 4;
    focusedRecord = 3;
    SetFontValue("DefaultFont");
    skinName = "DefaultButtonSkin";
    // The skin starts at 75 by 25 at the origin; OnSizeChanged and UpdateLayout later resize and
    // place it.
    skinImage = CORE_NEW GuiImage(GetSkinPath(skinName), Math::Vector2D(75.0f, 25.0f));
    skinImage->SetPosition(Math::Vector2D(0.0f, 0.0f));
    state = focused ? StateFocused : StateNormal;
    CreateArrow();
}

void Button::CreateArrow()
{
    // Neither texture nor the arrow record is written by Save, so Load calls this again to rebuild
    // them.
    arrowTexture = Renderer::CreateTexture(GetOverlayFile("ComboDown.png"), true);
    disabledArrowTexture = Renderer::CreateTexture(GetOverlayFile("ComboDownDisabled.png"), true);
    arrowRecord = CORE_NEW Engine::TextRenderContext();
}

void Button::PushToScript(lua_State* lua)
{
    Core::PushPointerToScript(lua, this, "Button");
}

void Button::SetPositionValue(const Math::Vector2D& value)
{
    Control::SetPositionValue(value);
    // With a parent the image goes to the absolute position at once (the parent's next layout
    // would put it there anyway); without one the two agree.
    if (skinImage)
        skinImage->SetPosition(parent ? GetAbsolutePosition() : value);
}

void Button::SetVisibleValue(bool value)
{
    Control::SetVisibleValue(value);
    if (skinImage)
        skinImage->SetVisible(value);
}

void Button::SetModulationColorValue(const Color& value)
{
    Control::SetModulationColorValue(value);
    if (skinImage)
        skinImage->SetColor(value);
}

// Like the other forwards below, the event reaches Control only while IsEnabledRecursive holds, so
// a disabled button raises nothing.
void Button::OnClick()
{
    if (IsEnabledRecursive())
        Control::OnClick();
}

void Button::RaiseEvent2()
{
    if (IsEnabledRecursive())
        Control::RaiseEvent2();
}

void Button::OnClickAfter()
{
    if (IsEnabledRecursive())
        Control::OnClickAfter();
}

void Button::OnDoubleClickAfter()
{
    if (IsEnabledRecursive())
        Control::OnDoubleClickAfter();
}

void Button::OnMouseEnter()
{
    if (!IsEnabledRecursive())
        return;
    // Hover face on entry; OnMouseLeave returns to the focused or normal face.
    state = StateHover;
    Control::OnMouseEnter();
}

void Button::OnMouseHover()
{
    if (IsEnabledRecursive())
        Control::OnMouseHover();
}

void Button::OnMouseLeave()
{
    if (!IsEnabledRecursive())
        return;
    state = focused ? StateFocused : StateNormal;
    Control::OnMouseLeave();
}

void Button::OnMouseMove(MouseEventRecord* record)
{
    if (IsEnabledRecursive())
        Control::OnMouseMove(record);
}

void Button::OnMouseUp(MouseEventRecord* record)
{
    if (!IsEnabledRecursive())
        return;
    // A release turns the pressed face back to hover; leaving later restores focused or normal.
    state = StateHover;
    Control::OnMouseUp(record);
}

void Button::OnMouseDown(MouseEventRecord* record)
{
    if (!IsEnabledRecursive())
        return;
    state = StatePressed;
    Control::OnMouseDown(record);
}

void Button::OnSizeChanged()
{
    if (skinImage)
    {
        skinImage->SetWidth(width);
        skinImage->SetHeight(height);
    }
    Control::OnSizeChanged();
}

void Button::OnSkinChanged()
{
    // With an existing image, CloneWithSkin supplies the replacement; otherwise a fresh image
    // takes the current width and height.
    const Core::String path = GetSkinPath(skinName);
    if (skinImage)
        skinImage = skinImage->CloneWithSkin(path);
    else
        skinImage = CORE_NEW GuiImage(path, Math::Vector2D(width, height));
}

void Button::UpdateLayout()
{
    if (skinImage)
        skinImage->SetPosition(GetAbsolutePosition());
    // Children get their layout after the skin is placed, each through its own UpdateLayout.
    for (std::size_t i = 0; i < children.size(); ++i)
        ControlHandle(children[i])->UpdateLayout();
}

void Button::UpdateImageState()
{
    // Drops any hover, pressed or focused face: normal when enabled, disabled otherwise.
    state = IsEnabledRecursive() ? StateNormal : StateDisabled;
}

void Button::ApplyOpacity()
{
    if (skinImage)
        skinImage->SetOpacity(GetEffectiveOpacity());
}

void Button::GotFocus()
{
    if (!IsEnabledRecursive())
        return;
    Control::GotFocus();
    HUD* hud = HUD::GetInstance();
    Input::Mouse* mouse = Input::GetMouse();
    // Focus gained while this control is under the mouse with button 0 held keeps the pressed face
    // that OnMouseDown set, rather than showing focused.
    const bool pressedByLeft = hud && hud->GetControlUnderMouse() == this && mouse && mouse->IsButtonPressed(0);
    if (!pressedByLeft)
        state = StateFocused;
}

void Button::LostFocus()
{
    // The base clears the focus also when disabled; the face changes only while usable.
    const bool usable = IsEnabledRecursive();
    // The usable flag is read before the base call, so the face changes only if the button was
    // enabled when focus left.
    Control::LostFocus();
    if (usable)
        state = StateNormal;
}

void Button::ApplyStateRecord()
{
    if (!skinImage)
        return;
    // The array is indexed by state: with the defaults, state 2 picks hoverRecord (2) and state 3
    // picks disabledRecord (4); an out-of-range state falls back to normalRecord.
    const std::int32_t records[5] = {normalRecord, pressedRecord, hoverRecord, disabledRecord, focusedRecord};
    const std::int32_t record = state >= 0 && state < 5 ? records[state] : normalRecord;
    if (record >= 0)
        skinImage->SetState(static_cast<std::uint32_t>(record));
}

void Button::RefreshImage()
{
    ApplyStateRecord();
}

void Button::Draw(float)
{
    if (!IsVisibleRecursive())
        return;
    Graphics* graphics = Graphics::GetInstance();
    if (!graphics)
        return;
    const Math::Vector2D absolute = GetAbsolutePosition();
    const float effectiveOpacity = GetEffectiveOpacity();
    const NRectangle clip = GetDrawClipRectangle();
    if (skinImage)
    {
        // The face is applied every frame, so state changes from the handlers show without a
        // separate refresh.
        ApplyStateRecord();
        skinImage->SetOrder(zOrder);
        skinImage->Draw(clip);
    }
    if (!text.empty() && font && skinImage)
    {
        graphics->Reset();
        graphics->SetOpacity(effectiveOpacity);
        // Piece 4 of the skin is the caption area, and the text is clipped to where it overlaps
        // the control's clip rectangle.
        const TRectangle& centre = skinImage->GetPiece(4);
        NRectangle textClip;
        IntersectRectangles(textClip, centre, clip);
        graphics->SetClipRectangle(textClip);
        graphics->SetColor(IsEnabledRecursive() ? textColor : DisabledTextColor);
        // Caption and arrow get orders offset from zOrder, by 0.1 and 0.01, so each differs from
        // the skin's.
        graphics->SetOrder(zOrder + 0.1f);
        float textWidth = 0.0f;
        float textHeight = 0.0f;
        font->MeasureText(text, textWidth, textHeight);
        const float lineHeight = font->GetLineHeight();
        float x = centre.GetLeft();
        float y = centre.GetBottom();
        // Example: a centre 100 wide and text 60 wide give x = left + 20, then + 2; text wider
        // than the centre starts at left + 2 and is clipped. Vertical centring uses the font's
        // line height, not the measured height.
        if (centre.GetWidth() > textWidth)
            x += (centre.GetWidth() - textWidth) / 2.0f;
        if (centre.GetHeight() > lineHeight)
            y += (centre.GetHeight() - lineHeight) / 2.0f;
        x += 2.0f;
        graphics->DrawBatch(captionRecord, x, y, text, font);
        graphics->SubmitText(*captionRecord);
    }
    if (partOfParent && arrowRecord)
    {
        graphics->Reset();
        graphics->SetOpacity(effectiveOpacity);
        graphics->SetClipRectangle(clip);
        graphics->SetOrder(zOrder + 0.01f);
        graphics->SetSmooth(true);
        graphics->SetColor(modulationColor);
        const bool usable = IsEnabledRecursive();
        const Renderer::TextureHandle& picture = usable ? arrowTexture : disabledArrowTexture;
        // The side is the least of width, height and the enabled arrow's texture width, or 0
        // without that texture; for example, a 75 by 25 button with a 16-wide texture gets a
        // 16-pixel square offset by 29.5 and 4.5.
        const float pictureWidth = arrowTexture ? static_cast<float>(arrowTexture->GetWidth()) : 0.0f;
        const float side = std::min({width, height, pictureWidth});
        graphics->SetupImage(*arrowRecord,
                             TRectangle(absolute.x + (width - side) / 2.0f, absolute.y + (height - side) / 2.0f, side, side),
                             picture);
        graphics->SubmitImage(*arrowRecord);
        // Smoothing is switched off again, so it applies only to the arrow image.
        graphics->SetSmooth(false);
    }
}

void Button::Save(Core::File& file)
{
    Control::Save(file);
    // The order here must match Load exactly: the five record numbers, the state, then the skin
    // image.
    Core::WriteInt32(file, normalRecord);
    Core::WriteInt32(file, pressedRecord);
    Core::WriteInt32(file, hoverRecord);
    Core::WriteInt32(file, disabledRecord);
    Core::WriteInt32(file, focusedRecord);
    Core::WriteInt32(file, state);
    file.WriteObject(skinImage.Get());
}

void Button::Load(Core::File& file)
{
    Control::Load(file);
    Core::ReadInt32(file, normalRecord);
    Core::ReadInt32(file, pressedRecord);
    Core::ReadInt32(file, hoverRecord);
    Core::ReadInt32(file, disabledRecord);
    Core::ReadInt32(file, focusedRecord);
    Core::ReadInt32(file, state);
    // A state from the file outside StateNormal to StateFocused becomes normal, so
    // ApplyStateRecord and the handlers start from a known value.
    if (state < StateNormal || state > StateFocused)
        state = StateNormal;
    Core::ReadHandle(file, skinImage);
    CreateArrow();
}

} // namespace GUI
