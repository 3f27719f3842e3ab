/*
 * Implements the base GUI control, a tree node holding position, size, rectangles, focus, tab
 * order and lists of event handlers. FrameUpdate is the per-frame walk. It reorders children,
 * stamps the z order, removes queued children, runs the mouse and key checks that raise events
 * through RaiseEvent, and then updates this control, recurses into its children and draws. Focus
 * moves through each parent's tabList using tabCursor and previousTabCursor, and activation,
 * registration and the pressed, under-mouse, active and modal controls go through the HUD
 * singleton. DestroyControl empties a tree and queues it on its parent's pendingRemovals, and
 * after Load, RepairLoadedTree makes the loaded links consistent.
 */
#include "gui/Gui_Control.h"

#include "core/Core_File.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_Graphics.h"
#include "gui/Gui_HUD.h"
#include "gui/Gui_RadioButton.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace GUI
{

CORE_IMPLEMENT_CLASS(Control, "GUI::Control")

namespace
{

// Each input helper answers false when no mouse or keyboard object exists, so the checks do
// nothing instead of dereferencing null.
bool ButtonWentDown(int button)
{
    Input::Mouse* mouse = Input::GetMouse();
    return mouse && mouse->IsButtonDown(button);
}

bool ButtonReleased(int button)
{
    Input::Mouse* mouse = Input::GetMouse();
    return mouse && mouse->IsButtonUp(button);
}

bool ButtonHeld(int button)
{
    Input::Mouse* mouse = Input::GetMouse();
    return mouse && mouse->IsButtonPressed(button);
}

bool KeyTriggered(int keyIndex)
{
    Input::Keyboard* keyboard = Input::GetKeyboard();
    return keyboard && keyboard->IsKeyTriggered(keyIndex);
}

// Removes every entry equal to control, duplicates included; erase-remove keeps the order of the
// rest.
template <class Vector> void EraseAll(Vector& list, const Control* control)
{
    list.erase(std::remove_if(list.begin(), list.end(), [control](const auto& entry) { return entry == control; }),
               list.end());
}

bool Holds(const std::vector<ControlHandle>& list, const Control* control)
{
    return std::any_of(list.begin(), list.end(), [control](const ControlHandle& entry) { return entry == control; });
}

// Replaces the list with handles stored as a count followed by entries, and drops empty handles.
// If the count cannot be read or CheckLength rejects it, the previous list stays unchanged.
void ReadControlList(Core::File& file, std::vector<ControlHandle>& list)
{
    std::int32_t count = 0;
    Core::ReadInt32(file, count);
    // A reference takes at least its presence byte.
    if (file.HasFailed() || !file.CheckLength(count, 1))
        return;
    list.clear();
    // Stops at a failure, so a truncated file yields only the entries read before it.
    for (std::int32_t i = 0; i < count && !file.HasFailed(); ++i)
    {
        ControlHandle entry;
        Core::ReadHandle(file, entry);
        if (entry)
            list.push_back(entry);
    }
}

void WriteVector(Core::File& file, const Math::Vector2D& value)
{
    Core::WriteFloat(file, value.x);
    Core::WriteFloat(file, value.y);
}

void ReadVector(Core::File& file, Math::Vector2D& value)
{
    Core::ReadFloat(file, value.x);
    Core::ReadFloat(file, value.y);
}

void WriteColor(Core::File& file, const Color& value)
{
    Core::WriteFloat(file, value.r);
    Core::WriteFloat(file, value.g);
    Core::WriteFloat(file, value.b);
    Core::WriteFloat(file, value.a);
}

void ReadColor(Core::File& file, Color& value)
{
    Core::ReadFloat(file, value.r);
    Core::ReadFloat(file, value.g);
    Core::ReadFloat(file, value.b);
    Core::ReadFloat(file, value.a);
}

} // namespace

// Each control gets its own arrow cursor, with its hot spot at (0, 32) relative to the image.
CursorHandle CreateArrowCursor()
{
    CursorHandle arrow(CORE_NEW Cursor(GetCursorFile("Arrow.png")));
    arrow->SetHotSpot(Math::Vector2D(0.0f, 32.0f));
    return arrow;
}

// A default control is 64 by 64 at the origin.
Control::Control() : Control(Math::Vector2D(0.0f, 0.0f), Math::Vector2D(64.0f, 64.0f)) {}

Control::Control(const Math::Vector2D& position_, const Math::Vector2D& size)
    : position(position_), cursor(CreateArrowCursor()), captionRecord(CORE_NEW Engine::StringRenderContext()),
      width(size.x), height(size.y)
{
    // Width and height are set in the initializer list first, because UpdateRectangles reads them;
    // there is no parent yet, so the rectangle is simply position and size.
    UpdateRectangles();
    zOrder = 0.0f;
}

// The destructor also removes this control from the HUD, so the HUD keeps no pointer to freed
// memory.
Control::~Control()
{
    // Children held elsewhere must not point at a freed parent.
    for (ControlHandle& child : children)
    {
        if (child && child->parent == this)
            child->parent = nullptr;
    }
    if (HUD* hud = HUD::GetInstance())
        hud->UnregisterControl(this);
}

void Control::PushToScript(lua_State* state)
{
    Core::PushPointerToScript(state, this, "Control");
}

// ---- Virtual operations ----

void Control::SetPositionValue(const Math::Vector2D& value)
{
    // Children lay themselves out first, and then UpdateRectangles recomputes this control and,
    // through recursion, every child from the new position. The temporary handle keeps each child
    // alive during its call.
    position = value;
    for (std::size_t i = 0; i < children.size(); ++i)
        ControlHandle(children[i])->UpdateLayout();
    UpdateRectangles();
}

void Control::SetTextValue(const Core::String& value)
{
    text = value;
}

Core::String Control::GetTextValue()
{
    return text;
}

void Control::SetVisibleValue(bool value)
{
    // When this control holds focus under an enabled parent, focus moves to the parent's next
    // usable tab stop. If SelectNextTabChild lands back on the same index, it returns false and no
    // focus change is applied.
    visible = value;
    if (parent && focused && enabled && parent->IsEnabledRecursive())
    {
        if (parent->SelectNextTabChild())
            parent->ApplyTabFocus();
    }
}

void Control::SetFontValue(const Core::String& value)
{
    // An unchanged name returns early, which skips the font-cache lookup and the refit. Without a
    // font cache the font becomes null, and FitToText is empty here for widgets to override.
    if (value == fontName)
        return;
    fontName = value;
    if (Engine::FontCache* cache = Engine::FontCache::GetInstance())
        font = cache->GetFont(GetFontPath(fontName));
    else
        font = nullptr;
    FitToText();
}

void Control::SetModulationColorValue(const Color& value)
{
    modulationColor = value;
}

namespace
{
void ApplyOpacityTree(Control* control)
{
    control->ApplyOpacity();
    for (const ControlHandle& child : control->GetChildren())
        ApplyOpacityTree(child.Get());
}

void UpdateImageStateTree(Control* control)
{
    control->UpdateImageState();
    for (const ControlHandle& child : control->GetChildren())
        UpdateImageStateTree(child.Get());
}
} // namespace

void Control::SetOpacityValue(float value)
{
    // 1.5 becomes 1 and -0.2 becomes 0, but NaN passes through std::clamp. The self-comparison is
    // false only for NaN, which then becomes 0.
    opacity = std::clamp(value, 0.0f, 1.0f);
    if (!(opacity == opacity))
        opacity = 0.0f;
    // ApplyOpacity runs on this control and then depth-first on every descendant, because their
    // effective opacity depends on this one.
    ApplyOpacityTree(this);
}

void Control::SetEnabledValue(bool value)
{
    enabled = value;
    // Disabling a focused control, or enabling it under a disabled ancestor, moves focus to the
    // parent's next usable stop. The image state of the whole subtree is refreshed because
    // IsEnabledRecursive makes descendants follow this control.
    if (parent && focused && (!value || !parent->IsEnabledRecursive()))
    {
        if (parent->SelectNextTabChild())
            parent->ApplyTabFocus();
    }
    UpdateImageStateTree(this);
}

// Each default handler only raises its matching event; widgets override these and call back to
// keep the event.
void Control::OnClick() { RaiseEvent(EventClick); }
void Control::OnDoubleClick() { RaiseEvent(EventDoubleClick); }
void Control::RaiseEvent2() { RaiseEvent(Event2); }
void Control::OnClickAfter() { RaiseEvent(EventClickAfter); }
void Control::OnDoubleClickAfter() { RaiseEvent(EventDoubleClickAfter); }
void Control::OnMouseEnter() { RaiseEvent(EventMouseEnter); }
void Control::OnMouseHover() { RaiseEvent(EventMouseHover); }
void Control::OnMouseLeave() { RaiseEvent(EventMouseLeave); }
void Control::OnMouseMove(MouseEventRecord* record) { RaiseEvent(EventMouseMove, record); }
void Control::OnMouseUp(MouseEventRecord* record) { RaiseEvent(EventMouseUp, record); }
void Control::RaiseEvent11(MouseEventRecord* record) { RaiseEvent(Event11, record); }
void Control::OnSizeChanged() { RaiseEvent(EventSizeChanged); }
void Control::OnSkinChanged() {}
void Control::FitToText() {}
void Control::NotifyFormPressed() {}
void Control::Update(float) {}
void Control::Draw(float) {}
bool Control::IsMouseOver() { return mouseOver; }
Math::Vector2D Control::GetClientOffset() { return Math::Vector2D(0.0f, 0.0f); }

// For focus, a control that is part of its parent selects the parent among the parent's siblings,
// and any other child selects itself. A root control instead notifies the HUD's focused control.
// For activation, the root form of the concerned control becomes active; a nested control is then
// recorded as active, while a root form restores its remembered child.
void Control::OnMouseDown(MouseEventRecord* record)
{
    HUD* hud = HUD::GetInstance();
    // Focus.
    if (partOfParent)
    {
        if (parent)
            parent->SelectInParentTabOrder();
    }
    else if (parent)
    {
        SelectInParentTabOrder();
    }
    else if (hud && hud->GetFocusedControl())
    {
        hud->GetFocusedControl()->NotifyFormPressed();
    }
    // Activation.
    Control* concerned = partOfParent ? parent : this;
    if (concerned)
    {
        ActivateRootForm(concerned);
        if (concerned->parent)
            MarkActivated(concerned);
        else
            RestoreActivatedChild(concerned);
    }
    RaiseEvent(EventMouseDown, record);
}

// The base layout only passes the call down; the handle keeps each child alive during its call.
void Control::UpdateLayout()
{
    // A plain control keeps its relative position, as every widget does.
    for (std::size_t i = 0; i < children.size(); ++i)
        ControlHandle(children[i])->UpdateLayout();
}

void Control::StampZOrder()
{
    // FrameUpdate advances the HUD counter just before this call, so each control takes the
    // counter value after its own increment, in walk order.
    zOrder = HUD::GetZCounter();
}

void Control::UpdateImageState() {}
void Control::ApplyOpacity() {}

void Control::GotFocus()
{
    // A control that is disabled itself, or under a disabled ancestor, refuses focus and leaves
    // the HUD's focused control unchanged.
    if (!IsEnabledRecursive())
        return;
    focused = true;
    if (HUD* hud = HUD::GetInstance())
        hud->SetFocusedControl(this);
}

// The HUD is cleared only if it still names this control, so a late LostFocus never clears a newer
// owner.
void Control::LostFocus()
{
    // Also when disabled: a control that cannot be used must not keep taking keys.
    focused = false;
    HUD* hud = HUD::GetInstance();
    if (hud && hud->GetFocusedControl() == this)
        hud->SetFocusedControl(nullptr);
}

void Control::FocusNextChild()
{
    if (SelectNextTabChild())
        ApplyTabFocus();
}

// Returns false when the list is empty or holds no usable stop, which also guarantees the do-while
// ends. An out-of-range cursor restarts from -1, so the search begins at 0. With three stops, the
// cursor at 1 and stop 2 unusable, the loop tries 2 and then 0, sets the cursor to 0 and returns
// true. If only stop 1 is usable, it wraps back to 1 and returns false.
bool Control::SelectNextTabChild()
{
    const std::int32_t count = static_cast<std::int32_t>(tabList.size());
    if (count == 0 || std::none_of(tabList.begin(), tabList.end(), [](const ControlHandle& c) { return c->IsUsable(); }))
        return false;
    previousTabCursor = tabCursor;
    std::int32_t cursorAt = (tabCursor < -1 || tabCursor >= count) ? -1 : tabCursor;
    do
        cursorAt = (cursorAt + 1) % count;
    while (!tabList[static_cast<std::size_t>(cursorAt)]->IsUsable());
    tabCursor = cursorAt;
    return tabCursor != previousTabCursor;
}

// Refuses the current index, any index out of range and any unusable stop. On success the old
// cursor is kept so that ApplyTabFocus can take focus away from that stop.
bool Control::SelectTabChild(std::int32_t index)
{
    if (index == tabCursor || tabList.empty() || index < 0 || index >= static_cast<std::int32_t>(tabList.size()))
        return false;
    if (!tabList[static_cast<std::size_t>(index)]->IsUsable())
        return false;
    previousTabCursor = tabCursor;
    tabCursor = index;
    return true;
}

// Meant to follow a Select call. The previous stop loses focus only when it is a different, valid
// index, and then the current stop gains focus.
void Control::ApplyTabFocus()
{
    const std::int32_t count = static_cast<std::int32_t>(tabList.size());
    if (count == 0 || tabCursor < 0 || tabCursor >= count)
        return;
    ControlHandle current = tabList[static_cast<std::size_t>(tabCursor)];
    if (!current->IsUsable())
        return;
    if (previousTabCursor != tabCursor && previousTabCursor >= 0 && previousTabCursor < count)
        ControlHandle(tabList[static_cast<std::size_t>(previousTabCursor)])->LostFocus();
    current->GotFocus();
}

// Both cursors are set to the first usable stop, so a later ApplyTabFocus sees no change to undo;
// nothing happens when no stop is usable.
void Control::SelectFirstTabChild()
{
    for (std::size_t i = 0; i < tabList.size(); ++i)
    {
        if (tabList[i]->IsUsable())
        {
            tabCursor = previousTabCursor = static_cast<std::int32_t>(i);
            ControlHandle(tabList[i])->GotFocus();
            return;
        }
    }
}

void Control::AfterFrameUpdate(float) {}

// The base client area is the full rectangle, which matches the zero offset from GetClientOffset.
void Control::UpdateClientRectangle()
{
    clientRectangle = rectangle;
}

// ---- Events ----

void Control::AddDelegate(int event, std::unique_ptr<ControlDelegate> delegate)
{
    // Out-of-range events, null delegates, delegates without a handler object and handlers already
    // in the list are ignored, so a handler is called at most once per raise.
    if (event < 0 || event >= EventCount || !delegate || !delegate->GetHandlerObject())
        return;
    auto& list = events[event];
    for (const auto& held : list)
    {
        if (held->IsSameHandler(*delegate))
            return;
    }
    list.push_back(std::move(delegate));
}

// Removes the object's delegates from every event, including several for one event.
void Control::RemoveEventHandlersOf(const void* object)
{
    for (auto& list : events)
    {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [object](const auto& held) { return held->GetHandlerObject() == object; }),
                   list.end());
    }
}

// If any radio child is already checked, nothing changes; otherwise the first radio that is
// enabled through all its ancestors gets checked. Children that are not radio buttons are skipped.
void Control::CheckFirstRadioButton()
{
    RadioButton* first = nullptr;
    for (const ControlHandle& child : children)
    {
        auto* radio = dynamic_cast<RadioButton*>(child.Get());
        if (!radio)
            continue;
        if (radio->GetCheckedValue())
            return;
        if (!first && radio->IsEnabledRecursive())
            first = radio;
    }
    if (first)
        RadioButtonHandle(first)->SetCheckedValue(true);
}

// An event outside 0..EventCount-1 counts as having no handlers.
std::size_t Control::GetEventHandlerCount(int event) const
{
    return event >= 0 && event < EventCount ? events[event].size() : 0;
}

void Control::RaiseEvent(int event, MouseEventRecord* record)
{
    if (event < 0 || event >= EventCount)
        return;
    // A handler may add handlers to this list: index, never iterators. A handler may also
    // destroy the control, so it is held through the calls; but not while nothing holds it yet
    // (a widget's constructor resizing itself), where letting go of the only count would free it.
    ControlHandle keep(GetReferenceCount() > 0 ? this : nullptr);
    auto& list = events[event];
    // The size is read again on every pass, so handlers appended during a call are also called in
    // this same raise.
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i]->Call(this, record);
}

// ---- Tree ----

void Control::AddControlPtr(const ControlHandle& child)
{
    // Null and self are refused. The parent is set before UpdateLayout so the child lays out
    // against it, and a tab stop joins the list through JoinTabList, which sorts it again.
    if (!child || child == this)
        return;
    child->parent = this;
    children.push_back(child);
    if (child->tabStop)
        JoinTabList(child.Get());
    child->UpdateLayout();
    lastAddedChild = child.Get();
    if (HUD* hud = HUD::GetInstance())
        hud->RegisterControl(child.Get());
}

void Control::SetTabStopValue(bool value)
{
    // Without a parent only the flag changes. Joining checks for an existing entry so the stop is
    // never listed twice. Removing holds this control, because the tab list's handle may be its
    // last count; TabListChanged then renumbers the stops and finds the cursor again.
    if (value == tabStop)
        return;
    tabStop = value;
    if (!parent)
        return;
    if (value)
    {
        if (!Holds(parent->tabList, this))
            parent->JoinTabList(this);
        return;
    }
    ControlHandle keep(this);
    EraseAll(parent->tabList, this);
    parent->TabListChanged();
}

void Control::JoinTabList(Control* child)
{
    // A stop whose tab index nobody chose joins at the end, so stops added one after another
    // keep the order they were added in; a chosen index is placed by the stable sort.
    if (!child->tabIndexChosen)
        child->tabIndex = std::numeric_limits<std::int32_t>::max();
    tabList.push_back(ControlHandle(child));
    TabListChanged();
}

// Stops with indices A=max, B=1, C=max sort stably to B, A, C and are renumbered 0, 1, 2. Because
// of this renumbering, tabIndex always equals a stop's place after a sort.
void Control::SortTabOrder()
{
    std::stable_sort(tabList.begin(), tabList.end(),
                     [](const ControlHandle& a, const ControlHandle& b) { return a->tabIndex < b->tabIndex; });
    for (std::size_t i = 0; i < tabList.size(); ++i)
        tabList[i]->tabIndex = static_cast<std::int32_t>(i);
}

// After sorting, the cursor points at the focused stop or at -1. Previous is set equal to it, so
// the next ApplyTabFocus does not take focus from another stop.
void Control::TabListChanged()
{
    SortTabOrder();
    tabCursor = -1;
    for (std::size_t i = 0; i < tabList.size(); ++i)
    {
        if (tabList[i]->focused)
        {
            tabCursor = static_cast<std::int32_t>(i);
            break;
        }
    }
    previousTabCursor = tabCursor;
}

// An index out of range returns null.
Control* Control::GetControlAt(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(children.size()))
        return nullptr;
    return children[static_cast<std::size_t>(index)].Get();
}

// Searches only direct children and returns the first one with that name.
Control* Control::FindControlByName(const Core::String& childName) const
{
    for (const ControlHandle& child : children)
    {
        if (child->name == childName)
            return child.Get();
    }
    return nullptr;
}

Control* Control::GetRoot()
{
    Control* root = this;
    // Bounded: a loaded tree is repaired, but a walk never trusts it blindly.
    for (int depth = 0; root->parent && depth < 100000; ++depth)
        root = root->parent;
    return root;
}

// Destruction is queued with the HUD rather than done during the current call.
void Control::RequestDestroy()
{
    if (HUD* hud = HUD::GetInstance())
        hud->QueueDestroy(this);
}

// ---- Plain values with hooks ----

void Control::SetSkinValue(const Core::String& value)
{
    // An unchanged skin returns early, so OnSkinChanged runs only on a real change; the size
    // setters below notify even when the size is unchanged.
    if (value == skinName)
        return;
    skinName = value;
    OnSkinChanged();
}

void Control::SetControlSizeValue(const Math::Vector2D& value)
{
    width = value.x;
    height = value.y;
    OnSizeChanged();
}

void Control::SetWidthValue(float value)
{
    width = value;
    OnSizeChanged();
}

void Control::SetHeightValue(float value)
{
    height = value;
    OnSizeChanged();
}

// ---- Derived values ----

Math::Vector2D Control::GetAbsolutePosition()
{
    // Adds each ancestor's position and client offset. A parent at (10, 20) with client offset (2,
    // 3) places a child at (5, 5) at (17, 28).
    if (!parent)
        return position;
    Math::Vector2D absolute = parent->GetAbsolutePosition();
    absolute += parent->GetClientOffset();
    absolute += position;
    return absolute;
}

bool Control::IsVisibleRecursive() const
{
    for (const Control* control = this; control; control = control->parent)
    {
        if (!control->visible)
            return false;
    }
    return true;
}

bool Control::IsEnabledRecursive() const
{
    for (const Control* control = this; control; control = control->parent)
    {
        if (!control->enabled)
            return false;
    }
    return true;
}

float Control::GetEffectiveOpacity() const
{
    // Multiplies only when the parent's effective opacity is below 1. A control at 0.5 under a
    // parent at 0.4 gives 0.2, and under a fully opaque parent it stays 0.5.
    if (!parent)
        return opacity;
    const float parentOpacity = parent->GetEffectiveOpacity();
    return parentOpacity < 1.0f ? opacity * parentOpacity : opacity;
}

// A root clips to the screen; clip mode 2 uses the parent's visible client rectangle, and any
// other mode uses the parent's visible rectangle.
NRectangle Control::GetDrawClipRectangle() const
{
    if (!parent)
        return NRectangle(0.0f, 0.0f, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()));
    return clipMode == 2 ? parent->visibleClientRectangle : parent->visibleRectangle;
}

// A control that is hidden, or under a hidden ancestor, is never under the mouse. In clip modes 1
// and 2 the hit area shrinks to the part inside the parent's visible area, and no overlap means
// false.
bool Control::IsUnderMouse()
{
    if (!IsVisibleRecursive())
        return false;
    const Math::Vector2D absolute = GetAbsolutePosition();
    NRectangle area(absolute.x, absolute.y, width, height);
    if (parent && (clipMode == 1 || clipMode == 2))
    {
        NRectangle clipped;
        if (!IntersectRectangles(clipped, area, clipMode == 2 ? parent->visibleClientRectangle : parent->visibleRectangle))
            return false;
        area = clipped;
    }
    const Math::Vector2D mouse = GetMousePosition();
    return area.ContainsPoint(mouse.x, mouse.y);
}

// ---- Rectangles ----

void Control::UpdateRectangles()
{
    // The order matters: this control's own rectangles are finished before the children are
    // updated, because the children's visible rectangles clip against them.
    const Math::Vector2D absolute = GetAbsolutePosition();
    rectangle = NRectangle(absolute.x, absolute.y, width, height);
    UpdateClientRectangle();
    UpdateVisibleRectangles();
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->UpdateRectangles();
}

void Control::UpdateVisibleRectangles()
{
    visibleRectangle = rectangle;
    visibleClientRectangle = clientRectangle;
    // In clip mode 0, or for a root, the visible rectangles equal the full ones; a rectangle that
    // misses the clip becomes the empty rectangle.
    if (clipMode == 0 || !parent)
        return;
    const NRectangle& clip = clipMode == 2 ? parent->visibleClientRectangle : parent->visibleRectangle;
    if (!IntersectRectangles(visibleRectangle, rectangle, clip))
        visibleRectangle = NRectangle();
    if (!IntersectRectangles(visibleClientRectangle, clientRectangle, clip))
        visibleClientRectangle = NRectangle();
}

// Clears the z order of this control and every descendant.
void Control::ResetZOrder()
{
    zOrder = 0.0f;
    for (const ControlHandle& child : children)
        child->ResetZOrder();
}

// ---- Per-frame update ----

bool Control::IsBlockedByModalForm() const
{
    // False without a HUD. Otherwise true while a modal form exists that is neither this control
    // nor its direct parent.
    HUD* hud = HUD::GetInstance();
    if (!hud)
        return false;
    const Control* modal = hud->GetModalForm();
    return modal && modal != this && modal != parent;
}

void Control::FrameUpdate(float dt)
{
    // Handlers raised during this update may drop the last other reference to this control.
    ControlHandle keep(this);
    HUD* hud = HUD::GetInstance();

    // 1. Child to bring to front.
    if (childToBringToFront)
    {
        // The copied handle keeps the child alive while it is erased and pushed to the end, which
        // makes it walked last among its siblings.
        ControlHandle child = childToBringToFront;
        auto found = std::find(children.begin(), children.end(), child);
        if (found != children.end())
        {
            children.erase(found);
            children.push_back(child);
        }
        childToBringToFront = nullptr;
    }
    // 2. Numbering.
    HUD::IncrementZCounter();
    StampZOrder();
    // 3. Pending removals.
    ProcessChildRemovals();
    // 4. First update.
    if (firstUpdatePending)
    {
        SelectFirstTabChild();
        CheckFirstRadioButton();
        firstUpdatePending = false;
    }
    // 5. Mouse over.
    UpdateMouseOver();
    // 6. Tab key.
    if (!parent && hud && hud->GetActiveForm() == this && KeyTriggered(TabKeyIndex))
        FocusNextChild();
    // 7. Enter key.
    CheckEnterKey();
    // 8. Mouse.
    const bool underMouse = hud && hud->GetControlUnderMouse() == this;
    const bool thisPressed = hud && hud->GetPressedControl() == this;
    const bool nonePressed = !hud || !hud->GetPressedControl();
    if (underMouse && (thisPressed || nonePressed))
    {
        ApplyCursor();
        CheckMouseEnter();
    }
    if (thisPressed || nonePressed)
        CheckMouseLeave();
    if (underMouse && (thisPressed || nonePressed))
    {
        CheckMouseHover();
        CheckMouseMove();
        CheckMouseDown();
    }
    // 9. Double-click timer.
    if (doubleClickTimer > doubleClickMaximum)
    {
        awaitingDoubleClick = false;
        doubleClickTimer = 0.0f;
    }
    else if (awaitingDoubleClick)
    {
        doubleClickTimer += dt;
    }
    // 10. Release.
    if (thisPressed)
        CheckMouseUp();
    // 11.
    previousMousePosition = mousePosition;
    // 12. The widget, its children, its drawing. Children added by a handler during the walk
    // are walked too; nothing is removed from the children before the next update.
    Update(dt);
    for (std::size_t i = 0; i < children.size(); ++i)
        ControlHandle(children[i])->FrameUpdate(dt);
    Draw(dt);
}

// The queue is swapped out first, so removals queued by code run here wait for the next update
// instead of changing the list being walked. The handles in removals keep each child alive until
// the function returns.
void Control::ProcessChildRemovals()
{
    if (pendingRemovals.empty())
        return;
    std::vector<ControlHandle> removals;
    removals.swap(pendingRemovals);
    HUD* hud = HUD::GetInstance();
    for (const ControlHandle& removed : removals)
    {
        if (!removed || removed == this)
            continue;
        EraseAll(children, removed.Get());
        EraseAll(tabList, removed.Get());
        TabListChanged();
        if (removed->parent == this)
            removed->parent = nullptr;
        if (lastAddedChild == removed.Get())
            lastAddedChild = nullptr;
        if (lastActivatedChild == removed.Get())
            lastActivatedChild = nullptr;
        if (hud)
            hud->UnregisterControl(removed.Get());
    }
}

void Control::UpdateMouseOver()
{
    HUD* hud = HUD::GetInstance();
    // mouseOver follows the HUD's single control under the mouse, not IsUnderMouse, so overlapping
    // controls never both count as hovered.
    mouseOver = hud && hud->GetControlUnderMouse() == this;
    mousePosition = GetMousePosition();
}

void Control::CheckEnterKey()
{
    if (IsBlockedByModalForm())
        return;
    // Only a usable control: a disabled or hidden one that kept the focus takes no Enter.
    if (focused && enterClicks && IsUsable() && KeyTriggered(EnterKeyIndex))
        OnClick();
}

void Control::ApplyCursor()
{
    if (IsBlockedByModalForm())
        return;
    if (IsEnabledRecursive() && mouseOver)
    {
        if (CursorManager* manager = CursorManager::GetInstance())
            manager->SetCursor(cursor);
    }
}

void Control::CheckMouseEnter()
{
    if (IsBlockedByModalForm())
        return;
    // mouseEntered makes the enter event fire once per stay, until CheckMouseLeave clears it.
    if (mouseOver && !mouseEntered)
    {
        mouseEntered = true;
        OnMouseEnter();
    }
}

void Control::CheckMouseLeave()
{
    if (IsBlockedByModalForm())
        return;
    if (!mouseOver && mouseEntered)
    {
        mouseEntered = false;
        OnMouseLeave();
    }
}

void Control::CheckMouseHover()
{
    if (IsBlockedByModalForm())
        return;
    // Hover fires on every frame the pointer stays still over the control.
    if (mouseOver && mousePosition == previousMousePosition)
        OnMouseHover();
}

void Control::CheckMouseMove()
{
    if (IsBlockedByModalForm())
        return;
    if (!mouseOver || mousePosition == previousMousePosition)
        return;
    MouseEventRecord record;
    // The code is 0 while button 0 is held, else 2 or 1 if that button went down this frame, else
    // 3; button 2 is tested before button 1.
    record.button = ButtonHeld(0) ? 0 : ButtonWentDown(2) ? 2 : ButtonWentDown(1) ? 1 : 3;
    record.x = mousePosition.x;
    record.y = mousePosition.y;
    OnMouseMove(&record);
}

void Control::CheckMouseDown()
{
    // The mouse is tested before the modal check, so the modal form flashes only when a press
    // actually lands on a blocked control.
    if (!mouseOver || !(ButtonWentDown(0) || ButtonWentDown(1) || ButtonWentDown(2)))
        return;
    if (IsBlockedByModalForm())
    {
        if (HUD* hud = HUD::GetInstance())
            hud->FlashModalForm();
        return;
    }
    pressed = true;
    MouseEventRecord record;
    // When several buttons go down together, button 0 wins over 1 and 1 over 2.
    record.button = ButtonWentDown(0) ? 0 : ButtonWentDown(1) ? 1 : 2;
    record.x = mousePosition.x;
    record.y = mousePosition.y;
    OnMouseDown(&record);
}

void Control::CheckMouseUp()
{
    if (IsBlockedByModalForm())
        return;
    // A release counts only after CheckMouseDown recorded a press, and a release away from the
    // control raises mouse-up without a click. With a minimum of 0.05 and a maximum of 0.5, a
    // second release at a timer of 0.3 is a double click. At 0.02 it is another single click that
    // restarts the wait.
    if (!pressed || !(ButtonReleased(0) || ButtonReleased(1) || ButtonReleased(2)))
        return;
    pressed = false;
    if (mouseEntered)
    {
        if (awaitingDoubleClick && doubleClickTimer >= doubleClickMinimum && doubleClickTimer <= doubleClickMaximum)
        {
            awaitingDoubleClick = false;
            OnDoubleClick();
            OnDoubleClickAfter();
        }
        else
        {
            awaitingDoubleClick = true;
            OnClick();
            OnClickAfter();
        }
        doubleClickTimer = 0.0f;
    }
    MouseEventRecord record;
    record.button = ButtonReleased(0) ? 0 : ButtonReleased(1) ? 1 : 2;
    record.x = mousePosition.x;
    record.y = mousePosition.y;
    OnMouseUp(&record);
}

// ---- Focus and activation ----

void Control::ResetTabCursor()
{
    tabCursor = -1;
    previousTabCursor = -1;
}

void Control::SelectInParentTabOrder()
{
    if (!parent)
        return;
    // The control's place in the list, not a tab index a script may have set without sorting:
    // a control outside the tab list selects nothing.
    const auto found = std::find(parent->tabList.begin(), parent->tabList.end(), this);
    if (found == parent->tabList.end())
        return;
    if (parent->SelectTabChild(static_cast<std::int32_t>(found - parent->tabList.begin())))
        parent->ApplyTabFocus();
}

// Nothing happens when the root is already the active form. The root is asked to come to the front
// only while the HUD has a top form, and the old form loses focus before the new one gains it.
void Control::ActivateRootForm(Control* control)
{
    HUD* hud = HUD::GetInstance();
    if (!control || !hud)
        return;
    Control* root = control->GetRoot();
    if (root == hud->GetActiveForm())
        return;
    if (hud->GetTopForm())
        hud->RequestBringToFront(root);
    if (Control* previous = hud->GetActiveForm())
        previous->LostFocus();
    hud->SetActiveForm(root);
    root->GotFocus();
}

// An unusable control is ignored; otherwise the HUD records it and its parent remembers it for
// RestoreActivatedChild.
void Control::MarkActivated(Control* control)
{
    HUD* hud = HUD::GetInstance();
    if (!control || !control->IsUsable())
        return;
    if (hud)
        hud->SetActiveControl(control);
    if (control->parent)
        control->parent->lastActivatedChild = control;
}

void Control::RestoreActivatedChild(Control* form)
{
    if (!form)
        return;
    // A remembered child that is no longer among the form's children is forgotten rather than
    // activated.
    if (form->lastActivatedChild && Holds(form->children, form->lastActivatedChild))
        MarkActivated(form->lastActivatedChild);
    else
        form->lastActivatedChild = nullptr;
}

// ---- Destruction ----

namespace
{
// Every control of the tree leaves the manager; each empties its children, which forget it
// as their parent.
void UnregisterTree(Control* control, HUD* hud, std::vector<ControlHandle>& children)
{
    for (const ControlHandle& child : children)
    {
        std::vector<ControlHandle> grandchildren = child->TakeChildren();
        UnregisterTree(child.Get(), hud, grandchildren);
    }
    if (hud)
        hud->UnregisterControl(control);
}
} // namespace

// Returns the handles so the caller decides when the children are released; the tab state is reset
// because the tab list is now empty.
std::vector<ControlHandle> Control::TakeChildren()
{
    std::vector<ControlHandle> taken;
    taken.swap(children);
    for (ControlHandle& child : taken)
    {
        if (child && child->parent == this)
            child->parent = nullptr;
    }
    tabList.clear();
    lastAddedChild = nullptr;
    lastActivatedChild = nullptr;
    childToBringToFront = nullptr;
    tabCursor = previousTabCursor = -1;
    return taken;
}

// The handle keeps this control alive while its own links, which may hold its references, are
// cleared.
void Control::TakeApart()
{
    ControlHandle keep(this);
    TakeChildren();
    pendingRemovals.clear();
    userData = nullptr;
    parent = nullptr;
}

// Walks the tree with an explicit stack and moves each control's user data out once. Controls
// deeper than MaximumTreeDepth are not visited.
std::vector<Core::ObjectHandle<Core::Object>> Control::TakeTreeUserData()
{
    std::vector<Core::ObjectHandle<Core::Object>> taken;
    // Trees are acyclic (adding refuses cycles, a load repairs them); the visited set and the
    // depth only keep the walk finite whatever happened.
    std::unordered_set<const Control*> visited;
    std::vector<std::pair<Control*, int>> pending{{this, 0}};
    while (!pending.empty())
    {
        const auto [control, depth] = pending.back();
        pending.pop_back();
        if (!control || !visited.insert(control).second)
            continue;
        if (control->userData)
        {
            taken.push_back(std::move(control->userData));
            control->userData = nullptr;
        }
        if (depth >= MaximumTreeDepth)
            continue;
        for (const ControlHandle& child : control->children)
            pending.emplace_back(child.Get(), depth + 1);
    }
    return taken;
}

// Order of work: the user data is taken, the subtree is emptied and unregistered, and then the
// control is either queued on its parent's pendingRemovals, whose handle keeps it alive until
// processed, or removed as a form. The user data is released when the function returns.
void Control::DestroyControl(Control* control)
{
    if (!control)
        return;
    ControlHandle keep(control);
    // Released last, once the tree has left the manager.
    const std::vector<Core::ObjectHandle<Core::Object>> userData = control->TakeTreeUserData();
    HUD* hud = HUD::GetInstance();
    {
        // Released at the end of this block, after every control of the tree left the manager.
        std::vector<ControlHandle> children = control->TakeChildren();
        UnregisterTree(control, hud, children);
    }
    if (control->parent)
    {
        control->parent->pendingRemovals.push_back(keep);
        if (hud)
            hud->ForgetControl(control);
    }
    else if (hud)
    {
        hud->RemoveForm(control);
    }
    if (hud)
        hud->ForgetControl(control);
}

// ---- Save and load ----

void Control::Save(Core::File& file)
{
    // The field order must match Load exactly; derived rectangles, tab cursors and mouse state are
    // written too, so a load resumes mid-interaction.
    WriteVector(file, position);
    WriteRectangle(file, rectangle);
    WriteRectangle(file, clientRectangle);
    WriteRectangle(file, visibleRectangle);
    WriteRectangle(file, visibleClientRectangle);
    Core::WriteHandleVector(file, children);
    Core::WriteHandleVector(file, pendingRemovals);
    file.WriteObject(parent);
    file.WriteObject(lastAddedChild);
    file.WriteObject(lastActivatedChild);
    file << name;
    file.WriteObject(cursor.Get());
    WriteColor(file, modulationColor);
    WriteColor(file, textColor);
    Core::WriteFloat(file, opacity);
    Core::WriteBool(file, visible);
    Core::WriteBool(file, enabled);
    Core::WriteBool(file, tabStop);
    Core::WriteBool(file, focused);
    Core::WriteBool(file, firstUpdatePending);
    Core::WriteInt32(file, tabIndex);
    file << text;
    file << fontName;
    file << skinName;
    Core::WriteFloat(file, zOrder);
    Core::WriteInt32(file, clipMode);
    Core::WriteInt32(file, tabCursor);
    Core::WriteInt32(file, previousTabCursor);
    file.WriteObject(userData.Get());
    Core::WriteHandleVector(file, tabList);
    Core::WriteFloat(file, width);
    Core::WriteFloat(file, height);
    WriteVector(file, previousMousePosition);
    Core::WriteBool(file, mouseEntered);
    Core::WriteBool(file, pressed);
    Core::WriteBool(file, partOfParent);
    Core::WriteBool(file, awaitingDoubleClick);
    Core::WriteFloat(file, doubleClickMinimum);
    Core::WriteFloat(file, doubleClickMaximum);
    Core::WriteFloat(file, doubleClickTimer);
    Core::WriteBool(file, enterClicks);
    Core::WriteBool(file, mouseOver);
    WriteVector(file, mousePosition);
    file.WriteObject(childToBringToFront.Get());
}

void Control::Load(Core::File& file)
{
    // The HUD notes each control before its fields are read.
    if (HUD* hud = HUD::GetInstance())
        hud->NoteLoadedControl(this);
    ReadVector(file, position);
    ReadRectangle(file, rectangle);
    ReadRectangle(file, clientRectangle);
    ReadRectangle(file, visibleRectangle);
    ReadRectangle(file, visibleClientRectangle);
    ReadControlList(file, children);
    ReadControlList(file, pendingRemovals);
    // Plain pointers: the file's table keeps what they name alive while it is read; the
    // manager's repair afterwards keeps only those that fit the loaded tree.
    parent = file.ReadObjectAs<Control>();
    lastAddedChild = file.ReadObjectAs<Control>();
    lastActivatedChild = file.ReadObjectAs<Control>();
    file >> name;
    Core::ReadHandle(file, cursor);
    ReadColor(file, modulationColor);
    ReadColor(file, textColor);
    Core::ReadFloat(file, opacity);
    Core::ReadBool(file, visible);
    Core::ReadBool(file, enabled);
    Core::ReadBool(file, tabStop);
    Core::ReadBool(file, focused);
    Core::ReadBool(file, firstUpdatePending);
    Core::ReadInt32(file, tabIndex);
    file >> text;
    Core::String readFont;
    Core::String readSkin;
    file >> readFont;
    file >> readSkin;
    // Font and skin names go through GetSafeName before they are used to build paths.
    fontName = GetSafeName(readFont);
    skinName = GetSafeName(readSkin);
    Core::ReadFloat(file, zOrder);
    Core::ReadInt32(file, clipMode);
    Core::ReadInt32(file, tabCursor);
    Core::ReadInt32(file, previousTabCursor);
    Core::ReadHandle(file, userData);
    ReadControlList(file, tabList);
    Core::ReadFloat(file, width);
    Core::ReadFloat(file, height);
    ReadVector(file, previousMousePosition);
    Core::ReadBool(file, mouseEntered);
    Core::ReadBool(file, pressed);
    Core::ReadBool(file, partOfParent);
    Core::ReadBool(file, awaitingDoubleClick);
    Core::ReadFloat(file, doubleClickMinimum);
    Core::ReadFloat(file, doubleClickMaximum);
    Core::ReadFloat(file, doubleClickTimer);
    Core::ReadBool(file, enterClicks);
    Core::ReadBool(file, mouseOver);
    ReadVector(file, mousePosition);
    Core::ReadHandle(file, childToBringToFront);
    // 1.7 becomes 1 and -3 becomes 0; NaN fails both tests and becomes 0.
    if (!(opacity >= 0.0f && opacity <= 1.0f))
        opacity = opacity > 1.0f ? 1.0f : 0.0f;
    // The font object itself is not saved, so it is looked up again from its name, and an empty
    // name means no font.
    if (!cursor)
        cursor = CreateArrowCursor();
    font = nullptr;
    if (!fontName.empty())
    {
        if (Engine::FontCache* cache = Engine::FontCache::GetInstance())
            font = cache->GetFont(GetFontPath(fontName));
    }
}

void Control::RepairLoadedTree(Control* holder, std::unordered_set<const Control*>& visited, int depth)
{
    // The parent comes from the walk, not from the file. The caller seeds visited, and the
    // recursion is depth-first.
    parent = holder;
    // Children met before (cycles, shared children, forms) and trees deeper than any GUI
    // needs are cut.
    std::vector<ControlHandle> listed;
    listed.swap(children);
    for (ControlHandle& child : listed)
    {
        if (!child || depth >= MaximumTreeDepth || !visited.insert(child.Get()).second)
            continue;
        children.push_back(child);
        child->RepairLoadedTree(this, visited, depth + 1);
    }

    // Sets, so long lists from a file cost linear time.
    std::unordered_set<const Control*> isChild;
    for (const ControlHandle& child : children)
        isChild.insert(child.Get());
    auto keepChildren = [&isChild](std::vector<ControlHandle>& list) {
        std::vector<ControlHandle> filtered;
        std::unordered_set<const Control*> kept;
        for (const ControlHandle& entry : list)
        {
            if (entry && isChild.count(entry.Get()) != 0 && kept.insert(entry.Get()).second)
                filtered.push_back(entry);
        }
        list.swap(filtered);
    };
    // The tab list and pending removals keep only current children, each once; pointers to
    // controls that are not children are cleared.
    keepChildren(tabList);
    keepChildren(pendingRemovals);
    if (lastAddedChild && isChild.count(lastAddedChild) == 0)
        lastAddedChild = nullptr;
    if (lastActivatedChild && isChild.count(lastActivatedChild) == 0)
        lastActivatedChild = nullptr;
    if (childToBringToFront && isChild.count(childToBringToFront.Get()) == 0)
        childToBringToFront = nullptr;
    // A cursor outside -1..count-1 becomes -1; with three stops, a loaded tabCursor of 5 resets to
    // -1.
    const std::int32_t tabCount = static_cast<std::int32_t>(tabList.size());
    if (tabCursor < -1 || tabCursor >= tabCount)
        tabCursor = -1;
    if (previousTabCursor < -1 || previousTabCursor >= tabCount)
        previousTabCursor = -1;
}

} // namespace GUI
