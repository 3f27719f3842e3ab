#pragma once
// The top-level widget: a window with a caption bar, three borders, a picture over its client
// area, a caption and a close button. A press on its caption bar drags it; it can be modal;
// a modal form asked to flash alternates its frame colours for a moment.

#include "gui/Gui_Button.h"
#include "gui/Gui_Control.h"
#include "gui/Gui_GuiImage.h"
#include "renderer/Renderer_ITexture.h"

namespace GUI
{

class Form : public Control
{
    CORE_DECLARE_CLASS(Form)

public:
    Form();
    // The close button forgets this form's handler.
    ~Form() override;

    void PushToScript(lua_State* state) override;
    void Save(Core::File& file) override;
    // The picture's name is trusted only below a "Resources" folder: it is rebuilt under this
    // program's "Resources"; anything else gives "Gray.png" of the skins folder.
    void Load(Core::File& file) override;

    void SetPositionValue(const Math::Vector2D& value) override;
    void SetVisibleValue(bool value) override;
    void OnMouseUp(MouseEventRecord* record) override;
    void OnMouseDown(MouseEventRecord* record) override;
    void OnSizeChanged() override;
    void OnSkinChanged() override;
    void Update(float dt) override;
    void Draw(float dt) override;
    Math::Vector2D GetClientOffset() override;
    void UpdateLayout() override;
    void ApplyOpacity() override;
    void LostFocus() override;
    void UpdateClientRectangle() override;

    // Appended virtual operations: after the GUI manager took the form; before the close
    // button (or a script's "Close") destroys it.
    virtual void OnAddedToHUD();
    virtual void OnClose();

    void SetCaptionHeightValue(float value);
    void SetBottomBorderHeightValue(float value);
    void SetLeftBorderWidthValue(float value);
    void SetRightBorderWidthValue(float value);
    float GetCaptionHeightValue() const { return captionHeight; }
    float GetBottomBorderHeightValue() const { return bottomBorderHeight; }
    float GetLeftBorderWidthValue() const { return leftBorderWidth; }
    float GetRightBorderWidthValue() const { return rightBorderWidth; }
    void SetShowOnlyControlsValue(bool value);
    bool GetShowOnlyControlsValue() const { return showOnlyControls; }
    void SetCloseButtonVisibleValue(bool value);
    bool GetCloseButtonVisibleValue() const { return closeButtonVisible; }
    void SetInactiveModulationColorValue(const Color& value) { inactiveColor = value; }
    const Color& GetInactiveModulationColorValue() const { return inactiveColor; }
    void SetModalValue(bool value);
    bool GetModalValue() const { return modal; }
    // The name as given (a full path); the picture is created with mipmaps.
    void LoadPicture(const Core::String& name);
    const Core::String& GetPictureName() const { return pictureName; }
    // Starts a flash when the form is the active form and not flashing already.
    void RequestFlash();
    // "Close": OnClose, then the destruction request.
    void Close();
    // The close button's click handler.
    void OnCloseButtonClick(Control* control);

    bool IsFlashing() const { return flashing; }
    bool GetFlashPhase() const { return flashPhase; }
    bool IsDragging() const { return dragging; }
    bool IsOnCaption();
    Button* GetCloseButton() const { return closeButton.Get(); }
    const GuiImageHandle& GetCaptionPiece() const { return captionPiece; }
    const GuiImageHandle& GetBottomPiece() const { return bottomPiece; }
    const GuiImageHandle& GetLeftPiece() const { return leftPiece; }
    const GuiImageHandle& GetRightPiece() const { return rightPiece; }
    const Core::ObjectHandle<Engine::TextRenderContext>& GetPictureRecord() const { return pictureRecord; }
    const Renderer::TextureHandle& GetPictureTexture() const { return pictureTexture; }
    // The colour the frame was drawn in last.
    const Color& GetFrameColor() const { return frameColor; }

private:
    void ResizeFramePieces();
    void PlaceFramePieces();
    void SizeCloseButton();
    void PlaceCloseButton();
    void UpdateCloseButtonVisibility();
    void FrameChanged();

    GuiImageHandle captionPiece;
    GuiImageHandle bottomPiece;
    GuiImageHandle leftPiece;
    GuiImageHandle rightPiece;
    ButtonHandle closeButton;
    Core::String pictureName;
    Core::ObjectHandle<Engine::TextRenderContext> pictureRecord;
    Renderer::TextureHandle pictureTexture;
    bool closeButtonVisible = false;
    bool showOnlyControls = false;
    bool flashing = false;
    bool flashPhase = false;
    bool modal = false;
    float flashToggleTimer = 0.0f;
    float flashTimer = 0.0f;
    float captionHeight = 0.0f;
    float bottomBorderHeight = 0.0f;
    float leftBorderWidth = 0.0f;
    float rightBorderWidth = 0.0f;
    Color inactiveColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool dragging = false;
    Math::Vector2D dragOffset;
    Color frameColor;
};

using FormHandle = Core::ObjectHandle<Form>;

inline constexpr Color FormActiveColor{2.0f / 255.0f, 106.0f / 255.0f, 254.0f / 255.0f, 1.0f};
inline constexpr Color FormInactiveColor{129.0f / 255.0f, 169.0f / 255.0f, 232.0f / 255.0f, 1.0f};

// A picture path read from a file, rebuilt below this program's "Resources" folder; "Gray.png"
// of the skins folder for a path with a ".." component or nothing below "Resources".
Core::String GetTrustedPicturePath(const Core::String& saved);

} // namespace GUI
