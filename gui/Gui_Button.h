#pragma once
// A push button: a skin image showing one of five visual states (normal, pressed, hover,
// disabled, focused), a centred caption and the click events, which it suppresses while it is
// disabled. A button that is part of its parent draws a drop-down arrow in its middle.

#include "gui/Gui_Control.h"
#include "gui/Gui_GuiImage.h"
#include "renderer/Renderer_ITexture.h"

namespace GUI
{

class Button : public Control
{
    CORE_DECLARE_CLASS(Button)

public:
    enum VisualState : std::int32_t
    {
        StateNormal = 0,
        StatePressed = 1,
        StateHover = 2,
        StateDisabled = 3,
        StateFocused = 4
    };

    Button();

    void PushToScript(lua_State* state) override;
    void Save(Core::File& file) override;
    // Visual states outside 0..4 become the normal state.
    void Load(Core::File& file) override;

    void SetPositionValue(const Math::Vector2D& value) override;
    void SetVisibleValue(bool value) override;
    void SetModulationColorValue(const Color& value) override;
    void OnClick() override;
    void RaiseEvent2() override;
    void OnClickAfter() override;
    void OnDoubleClickAfter() override;
    void OnMouseEnter() override;
    void OnMouseHover() override;
    void OnMouseLeave() override;
    void OnMouseMove(MouseEventRecord* record) override;
    void OnMouseUp(MouseEventRecord* record) override;
    void OnMouseDown(MouseEventRecord* record) override;
    void OnSizeChanged() override;
    void OnSkinChanged() override;
    void Draw(float dt) override;
    void UpdateLayout() override;
    void UpdateImageState() override;
    void ApplyOpacity() override;
    void GotFocus() override;
    void LostFocus() override;

    void SetNormalRecord(std::int32_t value) { normalRecord = value; }
    void SetPressedRecord(std::int32_t value) { pressedRecord = value; }
    void SetHoverRecord(std::int32_t value) { hoverRecord = value; }
    void SetDisabledRecord(std::int32_t value) { disabledRecord = value; }
    void SetFocusedRecord(std::int32_t value) { focusedRecord = value; }
    // Shows the record of the current state; the image lays its pieces out again.
    void RefreshImage();

    std::int32_t GetVisualState() const { return state; }
    const GuiImageHandle& GetSkinImage() const { return skinImage; }
    const Core::ObjectHandle<Engine::TextRenderContext>& GetArrowRecord() const { return arrowRecord; }
    const Renderer::TextureHandle& GetArrowTexture() const { return arrowTexture; }
    const Renderer::TextureHandle& GetDisabledArrowTexture() const { return disabledArrowTexture; }

private:
    void ApplyStateRecord();
    void CreateArrow();

    std::int32_t normalRecord = 0;
    std::int32_t pressedRecord = 1;
    std::int32_t hoverRecord = 2;
    std::int32_t disabledRecord = 4;
    std::int32_t focusedRecord = 3;
    std::int32_t state = StateNormal;
    GuiImageHandle skinImage;
    Core::ObjectHandle<Engine::TextRenderContext> arrowRecord;
    Renderer::TextureHandle arrowTexture;
    Renderer::TextureHandle disabledArrowTexture;
};

using ButtonHandle = Core::ObjectHandle<Button>;

} // namespace GUI
