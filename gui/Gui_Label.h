#pragma once
// A one-line caption that sizes itself to its text in its font; with show-only-text cleared a
// skin image is drawn behind the text. Not a tab stop.

#include "gui/Gui_Control.h"
#include "gui/Gui_GuiImage.h"

namespace GUI
{

class Label : public Control
{
    CORE_DECLARE_CLASS(Label)

public:
    Label();

    void PushToScript(lua_State* state) override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    void SetTextValue(const Core::String& value) override;
    void OnSizeChanged() override;
    void OnSkinChanged() override;
    void FitToText() override;
    void Draw(float dt) override;
    void UpdateLayout() override;

    void SetShowOnlyTextValue(bool value) { showOnlyText = value; }
    bool GetShowOnlyTextValue() const { return showOnlyText; }
    const GuiImageHandle& GetSkinImage() const { return skinImage; }

private:
    GuiImageHandle reservedImage;
    GuiImageHandle skinImage;
    bool showOnlyText = true;
};

// The grey of disabled captions.
inline constexpr Color DisabledTextColor{172.0f / 255.0f, 168.0f / 255.0f, 153.0f / 255.0f, 1.0f};

} // namespace GUI
