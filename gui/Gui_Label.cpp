/*
 * Draws a caption through the process-wide graphics context: an optional skin image first, then
 * the text above it in draw order. Setting the text refits width and height to the text. Save and
 * Load handle the same three fields in the same order after the base control's.
 */
#include "gui/Gui_Label.h"

#include "core/Core_File.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_Graphics.h"
#include "gui/Gui_HUD.h"

namespace GUI
{

CORE_IMPLEMENT_CLASS(Label, "GUI::Label")

namespace
{
// True only while a HUD exists and is reading a saved GUI; constructors then skip their defaults
// because Load fills the fields.
bool Loading()
{
    HUD* hud = HUD::GetInstance();
    return hud && hud->GetLoadingFlag();
}
} // namespace

Label::Label()
{
    if (Loading())
        return;
    tabStop = false;
    skinImage = CORE_NEW GuiImage(GetSkinPath("DefaultLabelSkin"), Math::Vector2D(width, height));
    showOnlyText = true;
    SetFontValue("DefaultFont");
}

void Label::PushToScript(lua_State* state)
{
    Core::PushPointerToScript(state, this, "Label");
}

void Label::SetTextValue(const Core::String& value)
{
    text = value;
    FitToText();
}

void Label::FitToText()
{
    // Without a font the size stays as it was.
    if (!font)
        return;
    // Height is one font line and width the measured text; measuredHeight is ignored. For example,
    // text measuring 18 wide gives an 18-wide control one line high.
    SetHeightValue(font->GetLineHeight());
    float measuredWidth = 0.0f;
    float measuredHeight = 0.0f;
    font->MeasureText(text, measuredWidth, measuredHeight);
    SetWidthValue(measuredWidth);
}

void Label::OnSizeChanged()
{
    if (skinImage)
    {
        skinImage->SetWidth(width);
        skinImage->SetHeight(height);
    }
}

void Label::OnSkinChanged()
{
    if (skinImage)
        skinImage = skinImage->CloneWithSkin(GetSkinPath(skinName));
    else
        skinImage = CORE_NEW GuiImage(GetSkinPath(skinName), Math::Vector2D(width, height));
}

void Label::UpdateLayout()
{
    for (std::size_t i = 0; i < children.size(); ++i)
        ControlHandle(children[i])->UpdateLayout();
}

void Label::Draw(float)
{
    Graphics* graphics = Graphics::GetInstance();
    if (!graphics || !IsVisibleRecursive())
        return;
    const float effectiveOpacity = GetEffectiveOpacity();
    const Math::Vector2D absolute = GetAbsolutePosition();
    graphics->Reset();
    graphics->SetOpacity(effectiveOpacity);
    graphics->SetOrder(zOrder);
    NRectangle clip;
    // The clip is the control's own box cut down to the clip handed down for drawing, so neither
    // skin nor text spills past either.
    IntersectRectangles(clip, NRectangle(absolute.x, absolute.y, width, height), GetDrawClipRectangle());
    graphics->SetClipRectangle(clip);
    if (!showOnlyText && skinImage)
    {
        skinImage->SetPosition(absolute);
        skinImage->SetColor(Color::White);
        skinImage->SetWidth(width);
        skinImage->SetHeight(height);
        skinImage->SetOrder(zOrder);
        skinImage->SetOpacity(effectiveOpacity);
        skinImage->Draw(clip);
        // The image set the context up for itself.
        graphics->Reset();
        graphics->SetOpacity(effectiveOpacity);
        graphics->SetClipRectangle(clip);
    }
    graphics->SetFont(font);
    // The text goes 0.1 above the skin in draw order, so at the same control z it lands on top of
    // the image.
    graphics->SetOrder(zOrder + 0.1f);
    graphics->SetColor(IsEnabledRecursive() ? textColor : DisabledTextColor);
    // The font and colour are set even when no text is drawn.
    if (!font || text.empty())
        return;
    graphics->DrawBatch(captionRecord, absolute.x, absolute.y, text, font);
    graphics->SubmitText(*captionRecord);
}

void Label::Save(Core::File& file)
{
    Control::Save(file);
    file.WriteObject(reservedImage.Get());
    file.WriteObject(skinImage.Get());
    Core::WriteBool(file, showOnlyText);
}

void Label::Load(Core::File& file)
{
    // Reads in the order Save writes: base fields, the reserved image, the skin image, then the
    // flag.
    Control::Load(file);
    Core::ReadHandle(file, reservedImage);
    Core::ReadHandle(file, skinImage);
    Core::ReadBool(file, showOnlyText);
}

} // namespace GUI
