#pragma once
// The editable text field: its text through a text breaker inside the centre piece of its
// skin, typed into the current line from the keyboard while it is usable, focused and the GUI
// manager's active control, a held key repeating, scrolled so that the end of the text stays
// in view, a blinking caret after the text. Its height is its font's line height.

#include "gui/Gui_Caret.h"
#include "gui/Gui_Control.h"
#include "gui/Gui_GuiImage.h"
#include "gui/Gui_TextBreaker.h"

namespace GUI
{

class TextBox : public Control
{
    CORE_DECLARE_CLASS(TextBox)

public:
    TextBox();
    ~TextBox() override;

    void PushToScript(lua_State* state) override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    void SetTextValue(const Core::String& value) override;
    Core::String GetTextValue() override;
    void OnSizeChanged() override;
    void OnSkinChanged() override;
    void FitToText() override;
    void Update(float dt) override;
    void Draw(float dt) override;
    void UpdateLayout() override;
    void GotFocus() override;
    void LostFocus() override;

    // One key of the keyboard's key table on the current line.
    void HandleKey(int keyIndex);
    // The scroll jumps by half a box width when the end of the text leaves the visible window.
    void ScrollToCaret();
    // The breaker's area (the centre piece moved left by the scroll) and the clip of breaker
    // and caret.
    void UpdateTextLayout();

    TextBreaker& GetBreaker() { return breaker; }
    float GetScrollOffset() const { return scrollOffset; }
    Caret* GetCaret() const { return caret.Get(); }
    const GuiImageHandle& GetImage() const { return image; }

    static constexpr float RepeatDelay = 0.5f;
    static constexpr float RepeatInterval = 0.03f;

private:
    void PlaceCaret();
    float MeasureTextWidth();

    TextBreaker breaker;
    float scrollOffset = 0.0f;
    float layoutWidth = 0.0f;
    float repeatTimer = 0.0f;
    float holdTimer = 0.0f;
    float sizeWidth = 0.0f;
    float sizeHeight = 0.0f;
    CaretHandle caret;
    GuiImageHandle image;
};

using TextBoxHandle = Core::ObjectHandle<TextBox>;

// Key indices the text box reads.
inline constexpr int BackspaceKeyIndex = 6;

} // namespace GUI
