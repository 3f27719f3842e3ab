/*
 * Implements Form, a window control whose four frame pieces, close button and client-area picture
 * are placed from its position, size and border sizes. The border and caption setters all go
 * through FrameChanged, which resizes and re-places the pieces and the button and then lays out
 * the children. Each frame, Draw picks the frame colour (active, inactive or flashing), then draws
 * the pieces, the picture and the caption text. A press on the caption starts a drag that Update
 * follows. Save and Load handle the same field sequence, and Load rebuilds the picture from a path
 * kept under Resources.
 */
#include "gui/Gui_Form.h"

#include "core/Core_File.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_Graphics.h"
#include "gui/Gui_HUD.h"
#include "input/Input_Mouse.h"
#include "pal/PAL_Paths.h"
#include "renderer/Renderer_TextureOGL.h"

#include <algorithm>
#include <vector>

namespace GUI
{

CORE_IMPLEMENT_CLASS(Form, "GUI::Form")

namespace
{

// True while the HUD reports a load; the constructor then skips its defaults, leaving the pieces,
// button and picture to be filled by Load.
bool Loading()
{
    HUD* hud = HUD::GetInstance();
    return hud && hud->GetLoadingFlag();
}

// The record number becomes the piece's state; the constructor uses 0 for the caption, 1 for the
// left side, 2 for the right side and 3 for the bottom.
GuiImageHandle MakePiece(const Core::String& path, float w, float h, std::uint32_t record)
{
    GuiImageHandle piece(CORE_NEW GuiImage(path, Math::Vector2D(w, h)));
    piece->SetState(record);
    return piece;
}

} // namespace

// For "D:\Game\Resources\Skins\Blue.png" the last "Resources" is component 2, so "\Skins\Blue.png"
// is appended to this program's Resources folder. With no "Resources" in the path, nothing after
// it, or an empty, "." or ".." component below it, the result is the skins folder's Gray.png.
Core::String GetTrustedPicturePath(const Core::String& saved)
{
    // Components split at either separator; the part after the last "Resources" is kept.
    std::vector<std::string> components;
    std::string current;
    for (char c : saved)
    {
        if (c == '\\' || c == '/')
        {
            components.push_back(current);
            current.clear();
        }
        else
        {
            current.push_back(c);
        }
    }
    // The text after the final separator is pushed as well, so a trailing separator leaves an
    // empty last component, which the check below refuses.
    components.push_back(current);
    // When start stays equal to the size, no "Resources" was found. Searching backwards takes the
    // last one, so "Resources\Resources\a.png" keeps only "\a.png".
    std::size_t start = components.size();
    for (std::size_t i = components.size(); i-- > 0;)
    {
        if (components[i] == "Resources")
        {
            start = i + 1;
            break;
        }
    }
    std::string below;
    // Also refuses when "Resources" is the final component, because nothing would remain below it.
    bool refused = start >= components.size();
    for (std::size_t i = start; i < components.size() && !refused; ++i)
    {
        const std::string& part = components[i];
        // An empty part comes from two separators in a row.
        if (part == ".." || part.empty() || part == ".")
            refused = true;
        below += "\\" + part;
    }
    if (refused)
        return GetSkinFile("Gray.png");
    return Core::String(PAL::GetExecutableDirectory()) + "\\" + GetResourcesDirectory() + Core::String(below);
}

// The sizes are zeroed first, so a form built during loading, which returns early, still has
// defined values. Otherwise the defaults are a 256 × 256 form with a 32-high caption and 8-wide
// borders.
Form::Form()
{
    captionHeight = bottomBorderHeight = leftBorderWidth = rightBorderWidth = 0.0f;
    inactiveColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    if (Loading())
        return;
    // 1.
    captionHeight = 32.0f;
    bottomBorderHeight = leftBorderWidth = rightBorderWidth = 8.0f;
    modal = false;
    width = height = 256.0f;
    // 2.
    const Core::String skin = GetSkinPath("DefaultFormSkin");
    // With the defaults the side pieces are 256 − 32 − 8 = 216 high, filling the gap between the
    // bottom border and the caption.
    const float side = height - captionHeight - bottomBorderHeight;
    captionPiece = MakePiece(skin, width, captionHeight, 0);
    bottomPiece = MakePiece(skin, width, bottomBorderHeight, 3);
    leftPiece = MakePiece(skin, leftBorderWidth, side, 1);
    rightPiece = MakePiece(skin, rightBorderWidth, side, 2);
    // 3.
    dragging = false;
    closeButton = CORE_NEW Button();
    // The button is sized before it is placed, because PlaceCloseButton reads its width and
    // height.
    SizeCloseButton();
    PlaceCloseButton();
    closeButton->SetSkinValue("DefaultFormSkin");
    closeButton->SetNormalRecord(4);
    closeButton->SetPressedRecord(5);
    closeButton->SetHoverRecord(6);
    closeButton->SetDisabledRecord(4);
    closeButton->SetFocusedRecord(4);
    // Called after the skin and all five records are set, so the image reflects them.
    closeButton->RefreshImage();
    closeButton->SetTabStopValue(false);
    closeButton->SetClipMode(1);
    closeButton->SetNameValue("CloseCloseClose");
    closeButton->SetEnterClicks(false);
    // The destructor removes this handler again.
    closeButton->AddEventHandler(EventClick, this, &Form::OnCloseButtonClick);
    AddControlPtr(closeButton);
    // 4.
    LoadPicture(GetSkinFile("Gray.png"));
    // 5.
    SetPositionValue(Math::Vector2D(0.0f, 0.0f));
    SetFontValue("DefaultFont");
    // 6.
    flashToggleTimer = flashTimer = 0.0f;
    flashing = false;
    flashPhase = true;
    showOnlyControls = false;
    closeButtonVisible = true;
    // inactiveColor was also set to black at the top, so a form built during loading has a value
    // before Load reads one.
    modulationColor = FormActiveColor;
    inactiveColor = FormInactiveColor;
}

Form::~Form()
{
    if (closeButton)
        closeButton->RemoveEventHandlersOf(this);
}

void Form::PushToScript(lua_State* state)
{
    Core::PushPointerToScript(state, this, "Form");
}

void Form::OnAddedToHUD() {}
void Form::OnClose() {}

// OnClose runs before the destruction request, so an override still sees the whole form.
void Form::Close()
{
    OnClose();
    RequestDestroy();
}

void Form::OnCloseButtonClick(Control*)
{
    Close();
}

// ---- Geometry ----

void Form::ResizeFramePieces()
{
    // Each existing piece is sized from the current width, height and border sizes; a null piece
    // is skipped.
    const float side = height - captionHeight - bottomBorderHeight;
    if (captionPiece)
    {
        captionPiece->SetWidth(width);
        captionPiece->SetHeight(captionHeight);
    }
    if (bottomPiece)
    {
        bottomPiece->SetWidth(width);
        bottomPiece->SetHeight(bottomBorderHeight);
    }
    if (leftPiece)
    {
        leftPiece->SetWidth(leftBorderWidth);
        leftPiece->SetHeight(side);
    }
    if (rightPiece)
    {
        rightPiece->SetWidth(rightBorderWidth);
        rightPiece->SetHeight(side);
    }
}

// Here y grows upward: the bottom border sits at the form's origin and the caption at the top. For
// a default form at (0, 0), the caption is at y 224, the sides start at y 8, and the right piece
// is at x 248.
void Form::PlaceFramePieces()
{
    const Math::Vector2D absolute = GetAbsolutePosition();
    const float x = absolute.x, y = absolute.y;
    if (captionPiece)
        captionPiece->SetPosition(Math::Vector2D(x, y + height - captionHeight));
    if (bottomPiece)
        bottomPiece->SetPosition(Math::Vector2D(x, y));
    if (leftPiece)
        leftPiece->SetPosition(Math::Vector2D(x, y + bottomBorderHeight));
    if (rightPiece)
        rightPiece->SetPosition(Math::Vector2D(x + width - rightBorderWidth, y + bottomBorderHeight));
}

// A caption of 32 gives 30, which is clamped to 20; a caption of 3 gives 1, which is raised to 2.
void Form::SizeCloseButton()
{
    if (!closeButton)
        return;
    const float side = std::clamp(captionHeight - 2.0f, 2.0f, 20.0f);
    closeButton->SetControlSizeValue(Math::Vector2D(side, side));
}

// The local position is measured back from the top-right corner. The defaults put the 20-pixel
// button at (256 − 8 − 20 − 2, 256 − 8 − 20 − 2) = (226, 226), inside the caption band that starts
// at 224.
void Form::PlaceCloseButton()
{
    if (!closeButton)
        return;
    closeButton->SetPositionValue(Math::Vector2D(width - leftBorderWidth - closeButton->GetWidthValue() - 2.0f,
                                                 height - bottomBorderHeight - closeButton->GetHeightValue() - 2.0f));
}

// All three conditions must hold, and each of their setters calls this again.
void Form::UpdateCloseButtonVisibility()
{
    if (closeButton)
        closeButton->SetVisibleValue(IsVisibleRecursive() && !showOnlyControls && closeButtonVisible);
}

// Re-applying the same position re-places the frame pieces, because the caption's position depends
// on captionHeight. The children are laid out last, after the button has moved.
void Form::FrameChanged()
{
    SetPositionValue(position);
    ResizeFramePieces();
    SizeCloseButton();
    PlaceCloseButton();
    UpdateLayout();
}

void Form::SetCaptionHeightValue(float value)
{
    captionHeight = value;
    FrameChanged();
}

void Form::SetBottomBorderHeightValue(float value)
{
    bottomBorderHeight = value;
    FrameChanged();
}

void Form::SetLeftBorderWidthValue(float value)
{
    leftBorderWidth = value;
    FrameChanged();
}

void Form::SetRightBorderWidthValue(float value)
{
    rightBorderWidth = value;
    FrameChanged();
}

void Form::SetShowOnlyControlsValue(bool value)
{
    showOnlyControls = value;
    UpdateCloseButtonVisibility();
}

void Form::SetCloseButtonVisibleValue(bool value)
{
    closeButtonVisible = value;
    UpdateCloseButtonVisibility();
}

// Only one form is registered as modal. Turning modal on clears the previous modal form's flag
// directly, without its setter, then registers this form. Turning it off unregisters the form only
// if the HUD still points at it. Without a HUD the flag changes but nothing is registered.
void Form::SetModalValue(bool value)
{
    if (value == modal)
        return;
    modal = value;
    HUD* hud = HUD::GetInstance();
    if (!hud)
        return;
    if (value)
    {
        if (auto* previous = dynamic_cast<Form*>(hud->GetModalForm()); previous && previous != this)
            previous->modal = false;
        hud->SetModalForm(this);
    }
    else if (hud->GetModalForm() == this)
    {
        hud->SetModalForm(nullptr);
    }
}

// Each call makes a new render record; Draw fills it from pictureTexture every frame.
void Form::LoadPicture(const Core::String& name)
{
    pictureName = name;
    pictureTexture = Renderer::CreateTexture(pictureName, true);
    pictureRecord = CORE_NEW Engine::TextRenderContext();
}

// Does nothing while a flash is running, so repeated requests don't restart the timers; Draw
// advances the flash and ends it.
void Form::RequestFlash()
{
    HUD* hud = HUD::GetInstance();
    if (hud && hud->GetActiveForm() == this && !flashing)
        flashing = true;
}

// ---- Control operations ----

void Form::SetPositionValue(const Math::Vector2D& value)
{
    // The base class stores the position first; PlaceFramePieces then reads the absolute position
    // that results.
    Control::SetPositionValue(value);
    PlaceFramePieces();
}

// The frame is placed first and the children after it, so they see the new frame.
void Form::UpdateLayout()
{
    PlaceFramePieces();
    for (std::size_t i = 0; i < children.size(); ++i)
        ControlHandle(children[i])->UpdateLayout();
}

void Form::SetVisibleValue(bool value)
{
    Control::SetVisibleValue(value);
    UpdateCloseButtonVisibility();
}

// Children are offset past the left and bottom borders, since y grows upward.
Math::Vector2D Form::GetClientOffset()
{
    return Math::Vector2D(leftBorderWidth, bottomBorderHeight);
}

// The defaults give a 240 × 216 client area, starting 8 right of and 8 above the form's corner.
void Form::UpdateClientRectangle()
{
    clientRectangle =
        NRectangle(rectangle.GetLeft() + leftBorderWidth, rectangle.GetBottom() + bottomBorderHeight,
                   width - rightBorderWidth - leftBorderWidth, height - captionHeight - bottomBorderHeight);
}

// Same order as FrameChanged but without laying out the children; listeners get EventSizeChanged
// only after the frame matches the new size.
void Form::OnSizeChanged()
{
    ResizeFramePieces();
    SizeCloseButton();
    PlaceCloseButton();
    SetPositionValue(position);
    RaiseEvent(EventSizeChanged);
}

// Each existing piece is replaced by a clone on the new skin's image path, and a missing piece
// stays missing. SetPositionValue then places the replacement pieces.
void Form::OnSkinChanged()
{
    const Core::String path = GetSkinPath(skinName);
    for (GuiImageHandle* piece : {&captionPiece, &bottomPiece, &leftPiece, &rightPiece})
    {
        if (*piece)
            *piece = (*piece)->CloneWithSkin(path);
    }
    if (closeButton)
        closeButton->SetSkinValue(skinName);
    SetPositionValue(position);
}

// Draw later reads the caption piece's opacity for the picture, so the pieces must carry the
// effective value.
void Form::ApplyOpacity()
{
    const float effective = GetEffectiveOpacity();
    for (GuiImageHandle* piece : {&captionPiece, &bottomPiece, &leftPiece, &rightPiece})
    {
        if (*piece)
            (*piece)->SetOpacity(effective);
    }
    if (closeButton)
        closeButton->SetOpacityValue(effective);
}

void Form::LostFocus()
{
    // The form's own flag and the manager's pointer go even when disabled (the control's
    // rule); the tab cursor and the children's focus go with them.
    Control::LostFocus();
    ResetTabCursor();
    for (std::size_t i = 0; i < children.size(); ++i)
        ControlHandle(children[i])->LostFocus();
}

// The bar is first cut to the parent's visible client rectangle, so a press on a part of the
// caption the parent hides doesn't count.
bool Form::IsOnCaption()
{
    const Math::Vector2D absolute = GetAbsolutePosition();
    NRectangle bar(absolute.x, absolute.y + height - captionHeight, width, captionHeight);
    if (parent && !IntersectRectangles(bar, bar, parent->GetVisibleClientRectangle()))
        return false;
    const Math::Vector2D mouse = GetMousePosition();
    return bar.ContainsPoint(mouse.x, mouse.y);
}

// dragOffset is the cursor's offset from the form's position: at position (100, 50) with the
// cursor at (130, 280) it is (30, 230). While showOnlyControls is set, no drag starts.
void Form::OnMouseDown(MouseEventRecord* record)
{
    if (!showOnlyControls && IsOnCaption())
    {
        dragging = true;
        dragOffset = GetMousePosition();
        dragOffset -= position;
    }
    else
    {
        dragging = false;
        dragOffset = Math::Vector2D(0.0f, 0.0f);
    }
    Control::OnMouseDown(record);
}

// Ends any drag, then raises EventMouseUp itself rather than calling the base handler.
void Form::OnMouseUp(MouseEventRecord* record)
{
    if (dragging)
    {
        dragging = false;
        dragOffset = Math::Vector2D(0.0f, 0.0f);
    }
    RaiseEvent(EventMouseUp, record);
}

// Moves the form only when the cursor has moved. Continuing the example, a cursor at (140, 300)
// puts the form at (110, 70), keeping the grabbed point under the cursor.
void Form::Update(float)
{
    if (!dragging)
        return;
    Input::Mouse* mouse = Input::GetMouse();
    if (mouse && mouse->HasCursorMoved())
    {
        Math::Vector2D target = GetMousePosition();
        target -= dragOffset;
        SetPositionValue(target);
    }
}

void Form::Draw(float dt)
{
    if (showOnlyControls || !IsVisibleRecursive())
        return;
    Graphics* graphics = Graphics::GetInstance();
    if (!graphics)
        return;
    HUD* hud = HUD::GetInstance();
    const bool active = hud && hud->GetActiveForm() == this;
    // 1, 2.
    frameColor = active ? modulationColor : inactiveColor;
    // The colour swaps after each 0.1 s of drawn time, and the flash ends after 0.8 s on the
    // active colour. flashPhase starts true, so the first interval shows the inactive colour. The
    // timers advance only in frames where the form is drawn and active.
    if (active && flashing)
    {
        flashToggleTimer += dt;
        if (flashToggleTimer > 0.1f)
        {
            flashToggleTimer = 0.0f;
            flashPhase = !flashPhase;
        }
        frameColor = flashPhase ? inactiveColor : modulationColor;
        flashTimer += dt;
        if (flashTimer > 0.8f)
        {
            flashToggleTimer = flashTimer = 0.0f;
            flashing = false;
            flashPhase = true;
            frameColor = modulationColor;
        }
    }
    // 3.
    const NRectangle clip = parent ? parent->GetClientRectangle()
                                   : NRectangle(0.0f, 0.0f, static_cast<float>(GetScreenWidth()),
                                                static_cast<float>(GetScreenHeight()));
    // Pieces are clipped to the parent's client rectangle, or to the whole screen for a form
    // without a parent.
    for (GuiImageHandle* piece : {&captionPiece, &bottomPiece, &leftPiece, &rightPiece})
    {
        if (!*piece)
            continue;
        (*piece)->SetOrder(zOrder);
        (*piece)->SetColor(frameColor);
        (*piece)->Draw(clip);
    }
    // 4.
    if (pictureRecord)
    {
        // The Graphics state is shared, so it is reset before this picture's settings are applied,
        // and smoothing is switched off again afterwards.
        graphics->Reset();
        graphics->SetOpacity(captionPiece ? captionPiece->GetOpacity() : GetEffectiveOpacity());
        graphics->SetOrder(zOrder);
        graphics->SetSmooth(true);
        graphics->SetupImage(*pictureRecord, TRectangle(visibleClientRectangle), pictureTexture);
        graphics->SubmitImage(*pictureRecord);
        graphics->SetSmooth(false);
    }
    // 5.
    if (!captionPiece || !font || text.empty())
        return;
    // The caption piece's sub-rectangle 4 bounds and clips the text, which is drawn a tenth above
    // the frame's order.
    const TRectangle& centre = captionPiece->GetPiece(4);
    graphics->SetClipRectangle(centre);
    graphics->SetFont(font);
    graphics->SetOrder(zOrder + 0.1f);
    graphics->SetColor(textColor);
    const float lineHeight = font->GetLineHeight();
    float y = centre.GetBottom();
    // Centres the line vertically: a 24-high area with a 16-high line starts at bottom + 4; a line
    // as tall as the area or taller starts at the bottom.
    if (lineHeight < centre.GetHeight())
        y += (centre.GetHeight() - lineHeight) / 2.0f;
    graphics->DrawBatch(captionRecord, centre.GetLeft(), y, text, font);
    graphics->SubmitText(*captionRecord);
}

// ---- Save and load ----

void Form::Save(Core::File& file)
{
    // Load reads these fields in exactly this order, after Control's data and the five object
    // handles.
    Control::Save(file);
    file.WriteObject(captionPiece.Get());
    file.WriteObject(bottomPiece.Get());
    file.WriteObject(leftPiece.Get());
    file.WriteObject(rightPiece.Get());
    file.WriteObject(closeButton.Get());
    // Only the picture's name is stored; Load rebuilds the texture and the render record from it.
    file << pictureName;
    Core::WriteBool(file, closeButtonVisible);
    Core::WriteBool(file, showOnlyControls);
    Core::WriteBool(file, flashing);
    Core::WriteBool(file, flashPhase);
    Core::WriteBool(file, modal);
    Core::WriteFloat(file, flashToggleTimer);
    Core::WriteFloat(file, flashTimer);
    Core::WriteFloat(file, captionHeight);
    Core::WriteFloat(file, bottomBorderHeight);
    Core::WriteFloat(file, leftBorderWidth);
    Core::WriteFloat(file, rightBorderWidth);
    Core::WriteFloat(file, inactiveColor.r);
    Core::WriteFloat(file, inactiveColor.g);
    Core::WriteFloat(file, inactiveColor.b);
    Core::WriteFloat(file, inactiveColor.a);
    Core::WriteBool(file, dragging);
    Core::WriteFloat(file, dragOffset.x);
    Core::WriteFloat(file, dragOffset.y);
}

void Form::Load(Core::File& file)
{
    // Reads go straight into the members, in Save's order.
    Control::Load(file);
    Core::ReadHandle(file, captionPiece);
    Core::ReadHandle(file, bottomPiece);
    Core::ReadHandle(file, leftPiece);
    Core::ReadHandle(file, rightPiece);
    Core::ReadHandle(file, closeButton);
    Core::String readPicture;
    file >> readPicture;
    Core::ReadBool(file, closeButtonVisible);
    Core::ReadBool(file, showOnlyControls);
    Core::ReadBool(file, flashing);
    Core::ReadBool(file, flashPhase);
    Core::ReadBool(file, modal);
    Core::ReadFloat(file, flashToggleTimer);
    Core::ReadFloat(file, flashTimer);
    Core::ReadFloat(file, captionHeight);
    Core::ReadFloat(file, bottomBorderHeight);
    Core::ReadFloat(file, leftBorderWidth);
    Core::ReadFloat(file, rightBorderWidth);
    Core::ReadFloat(file, inactiveColor.r);
    Core::ReadFloat(file, inactiveColor.g);
    Core::ReadFloat(file, inactiveColor.b);
    Core::ReadFloat(file, inactiveColor.a);
    Core::ReadBool(file, dragging);
    Core::ReadFloat(file, dragOffset.x);
    Core::ReadFloat(file, dragOffset.y);
    // After a failed read, neither the picture nor the click handler is set up.
    if (file.HasFailed())
        return;
    // The saved name passes through GetTrustedPicturePath before any texture is made.
    LoadPicture(GetTrustedPicturePath(readPicture));
    // A form built during loading skipped the constructor's handler registration, so the click
    // handler is attached here.
    if (closeButton)
        closeButton->AddEventHandler(EventClick, this, &Form::OnCloseButtonClick);
}

} // namespace GUI
