#pragma once
// The GUI manager: one per program, made by the Game through the creation hook. It owns the
// forms (back to front), lists every control for the hit test, holds the pointers unique
// across all forms, runs the per-frame walk, picks the mouse cursor and destroys controls
// whose destruction was requested, after the walk.

#include "core/Core_ObjectHandle.h"
#include "framework/Marrowbeck_GUIManager.h"
#include "gui/Gui_Control.h"
#include "gui/Gui_Cursor.h"
#include "gui/Gui_Graphics.h"

#include <memory>
#include <unordered_set>
#include <vector>

struct lua_State;
class LuaScript;

namespace GUI
{

// A followed value: the Game owns its GUI manager, and a script's handle to it reads as gone once
// the Game deletes it.
class HUD : public Marrowbeck::IGUIManager, public Core::ScriptFollowedValue
{
public:
    // Becomes the process-wide manager and its drawing context the process-wide context;
    // hides the system cursor.
    HUD();
    // Stops being the process-wide manager and clears the drawing-context pointer.
    ~HUD() override;
    HUD(const HUD&) = delete;
    HUD& operator=(const HUD&) = delete;

    virtual LuaScript* GetScript() { return nullptr; }
    // Pushes the manager as userdata of the script type "HUD"; answers the values pushed.
    virtual int PushToScript(lua_State* state);

    static HUD* GetInstance();
    static HUD* GetInstanceForGame() { return GetInstance(); }
    // The hook the program installs so that the Game builds a HUD.
    static Marrowbeck::IGUIManager* CreateForGame();
    static void InstallGameHook();

    // The z counter the walk stamps into the controls.
    static float GetZCounter();
    static void SetZCounter(float value);
    static void IncrementZCounter();

    // ---- The Game's calls ----
    void Update(float dt) override;
    void Render() override;
    void Clear() override;
    void Save(Core::File& file) override;
    // A file that fails leaves the manager cleared.
    void Load(Core::File& file) override;
    void SetCursorVisible(bool value) { cursorVisible = value; }
    bool IsCursorVisible() const { return cursorVisible; }

    // ---- Forms ----
    // A form already in the list is not added again; a form widget hears OnAddedToHUD.
    void AddFormPtr(const ControlHandle& form);
    Control* FindFormByName(const Core::String& name) const;
    Control* FindFormByIndex(std::int32_t index) const;
    const std::vector<ControlHandle>& GetForms() const { return forms; }
    bool HoldsForm(const Control* control) const { return formSet.count(control) != 0; }
    const std::vector<ControlHandle>& GetPendingFormRemovals() const { return pendingFormRemovals; }
    const std::vector<Control*>& GetAllControls() const { return allControls; }
    const std::vector<Control*>& GetDestructionQueue() const { return destructionQueue; }

    // ---- The controls' calls ----
    Control* GetActiveForm() const { return activeForm; }
    void SetActiveForm(Control* value) { activeForm = value; }
    Control* GetActiveControl() const { return activeControl; }
    void SetActiveControl(Control* value) { activeControl = value; }
    Control* GetFocusedControl() const { return focusedControl; }
    void SetFocusedControl(Control* value) { focusedControl = value; }
    Control* GetPressedControl() const { return pressedControl; }
    Control* GetControlUnderMouse() const { return controlUnderMouse; }
    Control* GetModalForm() const { return modalForm; }
    Control* GetBringToFrontRequest() const { return bringToFrontRequest; }
    void RequestBringToFront(Control* value) { bringToFrontRequest = value; }
    bool GetLoadingFlag() const { return loading; }
    // Called by each control read while the manager loads.
    void NoteLoadedControl(Control* control);
    // Active form, bring-to-front request and modal form all become `form`.
    void SetModalForm(Control* form);
    // Asks the modal form to flash when it is a form widget.
    void FlashModalForm();
    void RegisterControl(Control* control);
    void UnregisterControl(Control* control);
    void ForgetControl(Control* control);
    void RemoveForm(Control* form);
    // Null and a control already queued are ignored.
    void QueueDestroy(Control* control);
    // The enabled control under the mouse with the greatest z order, or null.
    Control* HitTest() const;
    // The enabled, visible top-level control with the greatest z order, or null.
    Control* GetTopForm() const;
    // Whether there is one: stops at the first, so activating each of n new forms stays linear.
    bool HasTopForm() const;
    static bool CompareZOrder(const Control* a, const Control* b) { return a->GetZOrder() < b->GetZOrder(); }

    // ---- Parts ----
    Graphics& GetGraphics() { return *graphics; }
    CursorManager* GetCursorManager() const { return cursorManager.Get(); }
    const CursorHandle& GetDefaultCursor() const { return defaultCursor; }
    bool IsSystemCursorShown() const { return systemCursorShown; }

private:
    // After a load: every pointer and list names only controls of the loaded trees.
    void RepairAfterLoad();

    std::vector<ControlHandle> forms;
    std::vector<ControlHandle> pendingFormRemovals;
    std::vector<Control*> allControls;
    std::vector<Control*> destructionQueue;
    // What each list holds, so that refusing a repeat costs constant time however long it grows.
    std::unordered_set<const Control*> formSet;
    std::unordered_set<const Control*> registeredSet;
    std::unordered_set<const Control*> queuedSet;
    std::unique_ptr<Graphics> graphics;
    Core::ObjectHandle<CursorManager> cursorManager;
    CursorHandle defaultCursor;
    Control* activeForm = nullptr;
    Control* activeControl = nullptr;
    Control* focusedControl = nullptr;
    Control* pressedControl = nullptr;
    Control* controlUnderMouse = nullptr;
    Control* bringToFrontRequest = nullptr;
    Control* modalForm = nullptr;
    bool cursorVisible = true;
    bool systemCursorShown = false;
    bool loading = false;
    std::vector<ControlHandle> loadedControls;
};

} // namespace GUI
