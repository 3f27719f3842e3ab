#pragma once
// A small skinned control that is checked or not; checking it unchecks the checked radio
// buttons among its parent's children (one group per parent; a button without a parent is a
// group of one). Ten skin states: five for each value of the flag.

#include "gui/Gui_Control.h"
#include "gui/Gui_GuiImage.h"

#include <memory>
#include <vector>

namespace GUI
{

class RadioButton : public Control
{
    CORE_DECLARE_CLASS(RadioButton)

public:
    // Skin states of an unchecked button; a checked one adds 5.
    enum SkinStateIndex : std::uint32_t
    {
        SkinFocused = 0,
        SkinNormal = 1,
        SkinDisabled = 2,
        SkinOver = 3,
        SkinPressed = 4
    };

    RadioButton();

    void PushToScript(lua_State* state) override;
    void Save(Core::File& file) override;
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

    // Raises the checked event.
    virtual void OnChecked();

    template <class T> void AddCheckedHandler(T* object, void (T::*method)(Control*))
    {
        if (!object || !method)
            return;
        auto delegate = std::make_unique<MemberFunction1Param<T, Control*>>(object, method);
        for (const auto& held : checkedEvent)
        {
            if (held->IsSameHandler(*delegate))
                return;
        }
        checkedEvent.push_back(std::move(delegate));
    }

    void SetCheckedValue(bool value);
    bool GetCheckedValue() const { return checked; }
    const GuiImageHandle& GetImage() const { return image; }

private:
    void ShowState(std::uint32_t uncheckedState);

    std::vector<std::unique_ptr<ControlDelegate>> checkedEvent;
    GuiImageHandle image;
    bool checked = false;
};

using RadioButtonHandle = Core::ObjectHandle<RadioButton>;

} // namespace GUI
