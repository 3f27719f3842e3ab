/*
 * Edits the current line of text from the keyboard. Update runs only while the box has focus and
 * is the manager's active control; it sends fresh or repeating keys to HandleKey, then
 * ScrollToCaret and PlaceCaret follow the end of the text. UpdateTextLayout gives the breaker and
 * the caret the skin's centre piece shifted by the scroll, plus a shared clip. ScrollToCaret reads
 * that clip back, so scrolling works from the last layout. Draw paints the skin, then the
 * breaker's lines.
 */
#include "gui/Gui_TextBox.h"

#include "core/Core_File.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_Graphics.h"
#include "gui/Gui_HUD.h"
#include "input/Input_Keyboard.h"

namespace GUI
{

CORE_IMPLEMENT_CLASS(TextBox, "GUI::TextBox")

TextBox::TextBox()
{
    // While the manager loads, the handles stay null and the fields keep their defaults; Load then
    // reads them from the file.
    HUD* hud = HUD::GetInstance();
    if (hud && hud->GetLoadingFlag())
        return;
    repeatTimer = holdTimer = 0.0f;
    caret = CORE_NEW Caret();
    SetFontValue("DefaultFont");
    scrollOffset = 0.0f;
    sizeWidth = layoutWidth = width;
    sizeHeight = height;
    skinName = "DefaultTextBoxSkin";
    image = CORE_NEW GuiImage(GetSkinPath(skinName), Math::Vector2D(width, height));
    cursor = CORE_NEW Cursor(GetCursorFile("EditCursor.png"));
    cursor->SetHotSpot(Math::Vector2D(0.0f, 32.0f));
    breaker.AddLine(Core::String());
    breaker.SetCurrentLine(0);
}

TextBox::~TextBox() = default;

void TextBox::PushToScript(lua_State* state)
{
    Core::PushPointerToScript(state, this, "TextBox");
}

void TextBox::SetTextValue(const Core::String& value)
{
    breaker.SetText(value);
    // A shorter text set by code must not stay scrolled out of view until the next key.
    ScrollToCaret();
    UpdateTextLayout();
}

Core::String TextBox::GetTextValue()
{
    return breaker.GetText();
}

void TextBox::OnSizeChanged()
{
    // With a font, the height always follows the font's line height, whatever size was asked for.
    if (font)
        height = font->GetLineHeight();
    sizeWidth = layoutWidth = width;
    sizeHeight = height;
    if (image)
    {
        image->SetWidth(width);
        image->SetHeight(height);
    }
}

void TextBox::OnSkinChanged()
{
    const Core::String path = GetSkinPath(skinName);
    if (image)
        image = image->CloneWithSkin(path);
    else
        image = CORE_NEW GuiImage(path, Math::Vector2D(width, height));
}

void TextBox::FitToText()
{
    breaker.SetFont(font);
    // Example: a 20 px line height gives a 20 px tall box and a 16 x 2 caret.
    const float lineHeight = font ? font->GetLineHeight() : 0.0f;
    SetHeightValue(lineHeight);
    if (caret)
    {
        caret->SetHeight(lineHeight - 4.0f);
        caret->SetWidth(2.0f);
    }
    ScrollToCaret();
}

void TextBox::GotFocus()
{
    Control::GotFocus();
    MarkActivated(this);
}

void TextBox::LostFocus()
{
    Control::LostFocus();
}

void TextBox::UpdateLayout()
{
    UpdateTextLayout();
    for (std::size_t i = 0; i < children.size(); ++i)
        ControlHandle(children[i])->UpdateLayout();
}

float TextBox::MeasureTextWidth()
{
    if (!font)
        return 0.0f;
    float textWidth = 0.0f;
    float textHeight = 0.0f;
    font->MeasureText(breaker.GetText(), textWidth, textHeight);
    return textWidth;
}

void TextBox::HandleKey(int keyIndex)
{
    const std::uint32_t current = breaker.GetCurrentLine();
    if (current >= breaker.GetLineCount())
        return;
    Core::String line = breaker.GetLine(current);
    if (keyIndex == BackspaceKeyIndex)
    {
        if (!line.empty())
        {
            line.pop_back();
            breaker.SetLine(current, line);
        }
        else
        {
            breaker.RemoveLine(current);
            if (current != 0)
                breaker.SetCurrentLine(current - 1);
        }
        return;
    }
    if (keyIndex == TabKeyIndex || keyIndex == EnterKeyIndex)
        return;
    Input::Keyboard* keyboard = Input::GetKeyboard();
    const int character = keyboard ? keyboard->KeyToChar(keyIndex) : 0;
    // Without a keyboard, or for a key with no character, nothing changes; any other character is
    // appended, since edits only happen at the end of the line.
    if (character == 0)
        return;
    line.push_back(static_cast<char>(character));
    breaker.SetLine(current, line);
}

void TextBox::ScrollToCaret()
{
    // Example: a 120 px box (half 60) with a 100 px clip and 150 px of text at scroll 0 overflows,
    // so the scroll becomes 150 - 100 + 60 = 110; if the text then shrinks to 30 px, 110 is past
    // its end and the scroll becomes 30 - 60, clamped to 0.
    const float textWidth = MeasureTextWidth();
    const float half = width * 0.5f;
    const NRectangle clip = caret ? caret->GetClipRectangle() : NRectangle();
    // Only the clip's size matters to IsValid here; a clip under one pixel leaves the scroll
    // alone, apart from the clamp below.
    if (NRectangle(scrollOffset, 0.0f, clip.GetWidth(), clip.GetHeight()).IsValid())
    {
        if (scrollOffset > textWidth)
            scrollOffset = textWidth - half;
        else if (scrollOffset + clip.GetWidth() < textWidth)
            scrollOffset = textWidth - clip.GetWidth() + half;
    }
    if (scrollOffset < 0.0f)
        scrollOffset = 0.0f;
}

void TextBox::UpdateTextLayout()
{
    if (!image)
        return;
    // Moving piece 4's left edge by the scroll slides the lines left, while the clip stays on the
    // centre piece.
    const TRectangle& centre = image->GetPiece(4);
    breaker.SetArea(NRectangle(centre.GetLeft() - scrollOffset, centre.GetBottom(), centre.GetWidth(), centre.GetHeight()));
    NRectangle clip;
    // The overlap is written even when the two rectangles do not meet; such a clip makes
    // ScrollToCaret skip its adjustment.
    IntersectRectangles(clip, centre, GetDrawClipRectangle());
    breaker.SetClipRectangle(clip);
    if (caret)
        caret->SetClipRectangle(clip);
}

void TextBox::PlaceCaret()
{
    if (!caret)
        return;
    const Engine::BitmapFontHandle breakerFont = breaker.GetFont();
    const float lineHeight = breakerFont ? breakerFont->GetLineHeight() : 0.0f;
    const Math::Vector2D absolute = GetAbsolutePosition();
    // Example: a box at x 10, 150 px of text and scroll 110 give x = 51; a result at or past the
    // right edge is pulled back to 2 px inside it.
    float x = absolute.x + MeasureTextWidth() + 1.0f - scrollOffset;
    if (x >= absolute.x + width)
        x = absolute.x + width - 2.0f;
    const float y =
        absolute.y + height + 2.0f - static_cast<float>(breaker.GetCurrentLine() + 1) * lineHeight;
    caret->SetPosition(Math::Vector2D(x, y));
}

void TextBox::Update(float dt)
{
    HUD* hud = HUD::GetInstance();
    // Keys only for the focused active control, and only while it can be used.
    if (!hud || hud->GetActiveControl() != this || !focused || !IsUsable())
        return;
    // A key held past 0.5 s repeats once repeatTimer passes 0.03 s, which at 60 frames a second is
    // every other frame (0.033 s); only a fresh press resets holdTimer.
    repeatTimer += dt;
    holdTimer += dt;
    if (breaker.GetLineCount() == 0)
    {
        breaker.AddLine(Core::String());
        breaker.SetCurrentLine(0);
        ScrollToCaret();
    }
    Input::Keyboard* keyboard = Input::GetKeyboard();
    int keyIndex = 0;
    if (keyboard && keyboard->GetTriggeredKey(keyIndex))
    {
        HandleKey(keyIndex);
        ScrollToCaret();
        repeatTimer = holdTimer = 0.0f;
    }
    else if (holdTimer >= RepeatDelay && repeatTimer > RepeatInterval)
    {
        if (keyboard && keyboard->GetPressedKey(keyIndex))
        {
            HandleKey(keyIndex);
            ScrollToCaret();
        }
        repeatTimer = 0.0f;
    }
    if (!caret)
        return;
    PlaceCaret();
    caret->SetOrder(zOrder + 0.5f);
    caret->SetOpacity(GetEffectiveOpacity());
    caret->Update(dt);
}

void TextBox::Draw(float)
{
    if (!IsVisibleRecursive())
        return;
    Graphics* graphics = Graphics::GetInstance();
    if (!graphics)
        return;
    const float effectiveOpacity = GetEffectiveOpacity();
    const Math::Vector2D absolute = GetAbsolutePosition();
    graphics->Reset();
    graphics->SetOrder(zOrder);
    graphics->SetOpacity(effectiveOpacity);
    NRectangle clip;
    IntersectRectangles(clip, NRectangle(absolute.x, absolute.y, width, height), GetDrawClipRectangle());
    graphics->SetClipRectangle(clip);
    if (image)
    {
        image->SetPosition(absolute);
        image->SetColor(modulationColor);
        image->SetWidth(width);
        image->SetHeight(height);
        image->SetOrder(zOrder);
        image->SetOpacity(effectiveOpacity);
        image->Draw(clip);
    }
    // This runs each frame after the image is placed and sized, so moves and scrolling reach the
    // breaker; the breaker's setters mark records dirty only on real changes.
    UpdateTextLayout();
    breaker.SetOrder(zOrder + 0.002f);
    breaker.SetColor(textColor);
    breaker.SetOpacity(effectiveOpacity);
    breaker.Draw();
}

void TextBox::Save(Core::File& file)
{
    // Load reads these fields in exactly this order.
    Control::Save(file);
    breaker.Save(file);
    Core::WriteFloat(file, scrollOffset);
    Core::WriteFloat(file, layoutWidth);
    Core::WriteFloat(file, repeatTimer);
    Core::WriteFloat(file, holdTimer);
    Core::WriteFloat(file, sizeWidth);
    Core::WriteFloat(file, sizeHeight);
    file.WriteObject(caret.Get());
    file.WriteObject(image.Get());
}

void TextBox::Load(Core::File& file)
{
    Control::Load(file);
    // The breaker's saved data holds no font, so the control's font is handed over before the
    // breaker loads.
    breaker.SetFont(font);
    breaker.Load(file);
    Core::ReadFloat(file, scrollOffset);
    Core::ReadFloat(file, layoutWidth);
    Core::ReadFloat(file, repeatTimer);
    Core::ReadFloat(file, holdTimer);
    Core::ReadFloat(file, sizeWidth);
    Core::ReadFloat(file, sizeHeight);
    Core::ReadHandle(file, caret);
    Core::ReadHandle(file, image);
    // The negated test also resets a NaN read from a file, not only negative offsets.
    if (!(scrollOffset >= 0.0f))
        scrollOffset = 0.0f;
}

} // namespace GUI
