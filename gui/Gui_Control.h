#pragma once
// The base of every widget: a node of the control tree with its rectangles, visibility,
// enabled state, opacity, colours, caption, font and skin names, focus and tab order, a mouse
// cursor, and thirteen event lists. Its per-frame update (called by the GUI manager on each
// form) walks the tree, numbers the controls for drawing and turns the mouse and keyboard of
// the frame into events.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "gui/Engine_StringRenderContext.h"
#include "gui/Gui_Cursor.h"
#include "gui/Gui_Rectangle.h"
#include "math/Math_Color.h"
#include "math/Math_Vector2D.h"
#include "scene/Engine_BitmapFont.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace GUI
{

class Control;
using ControlHandle = Core::ObjectHandle<Control>;

// Passed to the four mouse events.
struct MouseEventRecord
{
    std::int32_t button = 3; // 0 left, 1 middle, 2 right, 3 none
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// Event kinds: the index of each event list.
enum ControlEvent : int
{
    EventClick = 0,
    EventDoubleClick = 1,
    Event2 = 2,
    EventClickAfter = 3,
    EventDoubleClickAfter = 4,
    EventMouseEnter = 5,
    EventMouseHover = 6,
    EventMouseLeave = 7,
    EventMouseMove = 8,
    EventMouseUp = 9,
    EventMouseDown = 10,
    Event11 = 11,
    EventSizeChanged = 12,
    EventCount = 13
};

// A delegate: one handler of one event. The record is null for the events without one.
template <class P> class MemberFunctionBase1Param
{
public:
    virtual ~MemberFunctionBase1Param() = default;
    virtual void Call(P parameter, MouseEventRecord* record) = 0;
    // The duplicate test of the event lists: the same handler object and member function.
    virtual bool IsSameHandler(const MemberFunctionBase1Param& other) const = 0;
    virtual const void* GetHandlerObject() const = 0;
};

// A member function of a handler object of class T, taking the control alone or the control
// and the mouse record.
template <class T, class P> class MemberFunction1Param final : public MemberFunctionBase1Param<P>
{
public:
    using Method = void (T::*)(P);
    using RecordMethod = void (T::*)(P, MouseEventRecord*);

    MemberFunction1Param(T* object_, Method method_) : object(object_), method(method_) {}
    MemberFunction1Param(T* object_, RecordMethod method_) : object(object_), recordMethod(method_) {}

    void Call(P parameter, MouseEventRecord* record) override
    {
        if (method)
            (object->*method)(parameter);
        else if (recordMethod)
            (object->*recordMethod)(parameter, record);
    }
    bool IsSameHandler(const MemberFunctionBase1Param<P>& other) const override
    {
        const auto* same = dynamic_cast<const MemberFunction1Param*>(&other);
        return same && same->object == object && same->method == method && same->recordMethod == recordMethod;
    }
    const void* GetHandlerObject() const override { return object; }

private:
    T* object;
    Method method = nullptr;
    RecordMethod recordMethod = nullptr;
};

using ControlDelegate = MemberFunctionBase1Param<Control*>;

class Control : public Core::Object
{
    CORE_DECLARE_CLASS(Control)

public:
    // A control at (0, 0) of 64 x 64, as the class registry makes it.
    Control();
    Control(const Math::Vector2D& position, const Math::Vector2D& size);
    // Frees its delegates; its children forget it as their parent; the GUI manager forgets it.
    ~Control() override;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    void PushToScript(lua_State* state) override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // ---- Virtual operations, in slot order ----
    virtual void SetPositionValue(const Math::Vector2D& value);
    virtual void SetTextValue(const Core::String& value);
    virtual Core::String GetTextValue();
    virtual void SetVisibleValue(bool value);
    virtual void SetFontValue(const Core::String& value);
    virtual void SetModulationColorValue(const Color& value);
    virtual void SetOpacityValue(float value);
    virtual void SetEnabledValue(bool value);
    virtual void OnClick();
    virtual void OnDoubleClick();
    virtual void RaiseEvent2();
    virtual void OnClickAfter();
    virtual void OnDoubleClickAfter();
    virtual void OnMouseEnter();
    virtual void OnMouseHover();
    virtual void OnMouseLeave();
    virtual void OnMouseMove(MouseEventRecord* record);
    virtual void OnMouseUp(MouseEventRecord* record);
    virtual void OnMouseDown(MouseEventRecord* record);
    virtual void RaiseEvent11(MouseEventRecord* record);
    virtual void OnSizeChanged();
    virtual void OnSkinChanged();
    virtual void FitToText();
    virtual void NotifyFormPressed();
    virtual void Update(float dt);
    virtual void Draw(float dt);
    virtual bool IsMouseOver();
    virtual Math::Vector2D GetClientOffset();
    virtual void UpdateLayout();
    virtual void StampZOrder();
    virtual void UpdateImageState();
    virtual void ApplyOpacity();
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void FocusNextChild();
    virtual bool SelectNextTabChild();
    virtual bool SelectTabChild(std::int32_t index);
    virtual void ApplyTabFocus();
    virtual void SelectFirstTabChild();
    virtual void AfterFrameUpdate(float dt);
    virtual void UpdateClientRectangle();

    // ---- Events ----
    // Appends a handler to an event list; nothing for a null object, an index outside the
    // thirteen lists, or a handler that list already holds.
    template <class T> void AddEventHandler(int event, T* object, void (T::*method)(Control*))
    {
        if (object && method)
            AddDelegate(event, std::make_unique<MemberFunction1Param<T, Control*>>(object, method));
    }
    template <class T> void AddEventHandler(int event, T* object, void (T::*method)(Control*, MouseEventRecord*))
    {
        if (object && method)
            AddDelegate(event, std::make_unique<MemberFunction1Param<T, Control*>>(object, method));
    }
    void AddDelegate(int event, std::unique_ptr<ControlDelegate> delegate);
    // Drops every handler of every list whose object is `object` (its owner is going).
    void RemoveEventHandlersOf(const void* object);
    std::size_t GetEventHandlerCount(int event) const;
    // Calls every delegate of the list in the order they were added.
    void RaiseEvent(int event, MouseEventRecord* record = nullptr);

    // ---- Tree ----
    // Nothing for null or this control; otherwise the child joins the children (and the tab
    // list when it is a tab stop), is laid out, becomes the last added child and is
    // registered with the GUI manager.
    void AddControlPtr(const ControlHandle& child);
    void SetTabStopValue(bool value);
    bool GetTabStopValue() const { return tabStop; }
    // Stable sort by tab index, then renumbered 0, 1, 2, ...
    void SortTabOrder();
    // Null outside the children.
    Control* GetControlAt(std::int32_t index) const;
    Control* FindControlByName(const Core::String& childName) const;
    std::int32_t GetControlsCountValue() const { return static_cast<std::int32_t>(children.size()); }
    const std::vector<ControlHandle>& GetChildren() const { return children; }
    const std::vector<ControlHandle>& GetTabList() const { return tabList; }
    const std::vector<ControlHandle>& GetPendingRemovals() const { return pendingRemovals; }
    Control* GetParent() const { return parent; }
    Control* GetLastAddedChild() const { return lastAddedChild; }
    Control* GetLastActivatedChild() const { return lastActivatedChild; }
    // The top-level control above this one (this one without a parent).
    Control* GetRoot();
    // Queues the control's destruction with the GUI manager (done after its update's walk).
    void RequestDestroy();
    void SetChildToBringToFront(const ControlHandle& child) { childToBringToFront = child; }

    // ---- Plain values ----
    void SetNameValue(const Core::String& value) { name = value; }
    const Core::String& GetNameValue() const { return name; }
    void SetTextModulationColorValue(const Color& value) { textColor = value; }
    const Color& GetTextModulationColorValue() const { return textColor; }
    const Color& GetModulationColorValue() const { return modulationColor; }
    void SetEnterClicks(bool value) { enterClicks = value; }
    bool GetEnterClicks() const { return enterClicks; }
    void SetClipMode(std::int32_t value) { clipMode = value; }
    std::int32_t GetClipMode() const { return clipMode; }
    float GetZOrder() const { return zOrder; }
    void SetZOrder(float value) { zOrder = value; }
    float GetWidthValue() const { return width; }
    float GetHeightValue() const { return height; }
    Math::Vector2D GetControlSizeValue() const { return Math::Vector2D(width, height); }
    void SetSkinValue(const Core::String& value);
    const Core::String& GetSkinValue() const { return skinName; }
    void SetControlSizeValue(const Math::Vector2D& value);
    void SetWidthValue(float value);
    void SetHeightValue(float value);
    void SetPositionXY(float x, float y) { SetPositionValue(Math::Vector2D(x, y)); }
    Math::Vector2D& GetPosition() { return position; }
    const Math::Vector2D& GetPosition() const { return position; }
    const Core::String& GetFontName() const { return fontName; }
    const Engine::BitmapFontHandle& GetFont() const { return font; }
    const Engine::StringRenderContextHandle& GetCaptionRecord() const { return captionRecord; }
    const CursorHandle& GetCursor() const { return cursor; }
    void SetCursor(const CursorHandle& value) { cursor = value; }
    bool GetVisibleValue() const { return visible; }
    bool GetEnabledValue() const { return enabled; }
    float GetOpacityValue() const { return opacity; }
    bool IsFocused() const { return focused; }
    bool IsFirstUpdatePending() const { return firstUpdatePending; }
    std::int32_t GetTabIndex() const { return tabIndex; }
    // Stored without sorting (as scripts set it); the control is then placed by its index
    // when it joins a tab list, rather than at the end.
    void SetTabIndex(std::int32_t value)
    {
        tabIndex = value;
        tabIndexChosen = true;
    }
    std::int32_t GetTabCursor() const { return tabCursor; }
    std::int32_t GetPreviousTabCursor() const { return previousTabCursor; }
    void SetPartOfParent(bool value) { partOfParent = value; }
    bool IsPartOfParent() const { return partOfParent; }
    bool IsPressed() const { return pressed; }
    bool IsMouseEntered() const { return mouseEntered; }
    bool IsAwaitingDoubleClick() const { return awaitingDoubleClick; }
    float GetDoubleClickTimer() const { return doubleClickTimer; }
    const Math::Vector2D& GetMousePositionValue() const { return mousePosition; }
    void SetUserData(Core::Object* value) { userData = value; }
    Core::Object* GetUserData() const { return userData.Get(); }

    // ---- Derived values ----
    Math::Vector2D GetAbsolutePosition();
    bool IsVisibleRecursive() const;
    bool IsEnabledRecursive() const;
    // Visible and enabled, with every ancestor.
    bool IsUsable() const { return IsVisibleRecursive() && IsEnabledRecursive(); }
    float GetEffectiveOpacity() const;
    NRectangle GetDrawClipRectangle() const;
    const NRectangle& GetRectangle() const { return rectangle; }
    const NRectangle& GetClientRectangle() const { return clientRectangle; }
    const NRectangle& GetVisibleRectangle() const { return visibleRectangle; }
    const NRectangle& GetVisibleClientRectangle() const { return visibleClientRectangle; }
    // Visible, not clipped away by the parent, and holding the mouse position.
    bool IsUnderMouse();

    // ---- Per frame (the GUI manager) ----
    void FrameUpdate(float dt);
    void ResetZOrder();
    void UpdateRectangles();

    // ---- Focus and activation ----
    void ResetTabCursor();
    // In the parent's tab order: when the parent selects this control, it applies the focus.
    void SelectInParentTabOrder();
    static void ActivateRootForm(Control* control);
    static void MarkActivated(Control* control);
    static void RestoreActivatedChild(Control* form);

    // ---- Destruction (the GUI manager's end of update) ----
    // Unregisters the control's tree, empties its children and hands it to its parent's
    // pending removals (a form: to the manager's form removals).
    static void DestroyControl(Control* control);
    // Empties the children (and the tab list and child pointers); the children forget this
    // control as their parent.
    std::vector<ControlHandle> TakeChildren();
    // Lets go of every control and object it holds (children, removals, user data).
    void TakeApart();
    // Empties the user data of this control and of every control below it, answering what they
    // held: a script may give a control its own form as user data, and that cycle would keep the
    // tree alive once the manager lets go of it. The caller releases the answer when done.
    std::vector<Core::ObjectHandle<Core::Object>> TakeTreeUserData();

    // Repairs a tree read from a file: each child's parent is the control whose children hold
    // it; children already in `visited` (met elsewhere) and children deeper than
    // MaximumTreeDepth are cut; tab list, pending removals and the child pointers keep only
    // children of this control. Adds every control of the tree below this one to `visited`.
    static constexpr int MaximumTreeDepth = 256;
    void RepairLoadedTree(Control* holder, std::unordered_set<const Control*>& visited, int depth);

protected:
    // Step 4 of the first update: when radio buttons are among the children and none is
    // checked, the first enabled one is checked.
    void CheckFirstRadioButton();
    // After a change of the tab list: the tab cursor points at the focused child again.
    void TabListChanged();
    // Appends a tab stop to this control's tab list and sorts it.
    void JoinTabList(Control* child);
    // Blocked by a modal form: there is one and it is neither this control nor its parent.
    bool IsBlockedByModalForm() const;

    void UpdateVisibleRectangles();
    void ProcessChildRemovals();
    void UpdateMouseOver();
    void CheckEnterKey();
    void ApplyCursor();
    void CheckMouseEnter();
    void CheckMouseLeave();
    void CheckMouseHover();
    void CheckMouseMove();
    void CheckMouseDown();
    void CheckMouseUp();

    std::vector<std::unique_ptr<ControlDelegate>> events[EventCount];
    Math::Vector2D position;
    NRectangle rectangle;
    NRectangle clientRectangle;
    NRectangle visibleRectangle;
    NRectangle visibleClientRectangle;
    std::vector<ControlHandle> children;
    std::vector<ControlHandle> pendingRemovals;
    Control* parent = nullptr;
    Control* lastAddedChild = nullptr;
    Control* lastActivatedChild = nullptr;
    Core::String name;
    CursorHandle cursor;
    Color modulationColor = Color::White;
    Color textColor = Color::White;
    float opacity = 1.0f;
    bool visible = true;
    bool enabled = true;
    bool tabStop = true;
    bool focused = false;
    bool firstUpdatePending = true;
    std::int32_t tabIndex = 0;
    Core::String text;
    Core::String fontName;
    Engine::BitmapFontHandle font;
    Engine::StringRenderContextHandle captionRecord;
    Core::String skinName;
    float zOrder = 0.0f;
    std::int32_t clipMode = 2;
    std::int32_t tabCursor = -1;
    std::int32_t previousTabCursor = -1;
    // Counted: a script's object stays alive while the control holds it.
    Core::ObjectHandle<Core::Object> userData;
    std::vector<ControlHandle> tabList;
    float width = 0.0f;
    float height = 0.0f;
    Math::Vector2D previousMousePosition;
    bool mouseEntered = false;
    bool pressed = false;
    bool partOfParent = false;
    bool awaitingDoubleClick = false;
    float doubleClickMinimum = 0.1f;
    float doubleClickMaximum = 0.5f;
    float doubleClickTimer = 0.0f;
    bool enterClicks = true;
    bool mouseOver = false;
    Math::Vector2D mousePosition;
    ControlHandle childToBringToFront;
    // Not saved: it matters only when the control joins a tab list.
    bool tabIndexChosen = false;
};

// The default cursor of controls and of the GUI manager: the arrow with its tip at the top left.
CursorHandle CreateArrowCursor();

// Key indices the controls read.
inline constexpr int TabKeyIndex = 7;
inline constexpr int EnterKeyIndex = 9;

} // namespace GUI
