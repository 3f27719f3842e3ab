/*
 * Keeps the GUI's forms and controls, drives them once per frame, and saves and restores them. It
 * owns the Graphics context and installs it as the shared instance, and it publishes itself
 * through a file-level pointer for GetInstance. Forms are held by counted handles in `forms`,
 * while the other lists hold raw pointers, each paired with a set that records membership.
 * Removals of forms and destruction of controls are queued and carried out in the next Update.
 * UnregisterControl, RemoveForm and ForgetControl clear the list entries and pointer fields that
 * name a departing control, and RepairAfterLoad prunes what Load reads back to the trees of the
 * listed forms.
 */
#include "gui/Gui_HUD.h"

#include "core/Core_File.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_Rectangle.h"
#include "input/Input_Mouse.h"
#include "scene/Engine_RenderQueue.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace GUI
{
namespace
{

// Set by the constructor and cleared only by the destructor of that same HUD. The z counter is
// shared by every HUD and goes back to 0 in each Update before the form passes.
HUD* g_hud = nullptr;
float g_zCounter = 0.0f;

void ShowSystemCursor(bool show)
{
    if (Input::Mouse* mouse = Input::GetMouse())
        mouse->ShowCursor(show);
}

// Buttons 0 to 2 only; false without a mouse.
bool AnyButtonHeld()
{
    Input::Mouse* mouse = Input::GetMouse();
    return mouse && (mouse->IsButtonPressed(0) || mouse->IsButtonPressed(1) || mouse->IsButtonPressed(2));
}

// Removes every entry equal to `control`, on the counted `forms` list as well as on the
// raw-pointer lists.
template <class Vector> void EraseAll(Vector& list, const Control* control)
{
    list.erase(std::remove_if(list.begin(), list.end(), [control](const auto& entry) { return entry == control; }),
               list.end());
}

void WriteControlList(Core::File& file, const std::vector<ControlHandle>& list)
{
    Core::WriteInt32(file, static_cast<std::int32_t>(list.size()));
    for (const ControlHandle& control : list)
        file.WriteObject(control.Get());
}

void WritePointerList(Core::File& file, const std::vector<Control*>& list)
{
    Core::WriteInt32(file, static_cast<std::int32_t>(list.size()));
    for (Control* control : list)
        file.WriteObject(control);
}

// Appends what the file lists; false when the file failed.
template <class Entry> bool ReadList(Core::File& file, std::vector<Entry>& list)
{
    std::int32_t count = 0;
    Core::ReadInt32(file, count);
    // CheckLength at one byte per entry bounds the count before the loop; entries appended before
    // a later failure stay in the list.
    if (file.HasFailed() || !file.CheckLength(count, 1))
        return false;
    for (std::int32_t i = 0; i < count; ++i)
    {
        Control* control = file.ReadObjectAs<Control>();
        if (file.HasFailed())
            return false;
        list.push_back(Entry(control));
    }
    return true;
}

} // namespace

// Installing the context here is what lets GuiImage::Draw find it. The system cursor starts
// hidden, and Update shows it while the mouse is outside the window.
HUD::HUD()
    : graphics(std::make_unique<Graphics>()), cursorManager(CORE_NEW CursorManager()),
      defaultCursor(CreateArrowCursor())
{
    Graphics::SetInstance(graphics.get());
    g_hud = this;
    ShowSystemCursor(false);
}

HUD::~HUD()
{
    // Globals are cleared only while they still name this HUD, so the registration of a newer HUD
    // survives.
    if (g_hud == this)
        g_hud = nullptr;
    if (Graphics::GetInstance() == graphics.get())
        Graphics::SetInstance(nullptr);
    defaultCursor = nullptr;
    cursorManager = nullptr;
    graphics.reset();
    allControls.clear();
    registeredSet.clear();
    destructionQueue.clear();
    queuedSet.clear();
    formSet.clear();
    // The forms are moved out before release, so any callback a releasing form makes finds `forms`
    // already empty.
    std::vector<ControlHandle> releasing;
    releasing.swap(forms);
    releasing.clear();
    pendingFormRemovals.clear();
}

int HUD::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "HUD");
}

HUD* HUD::GetInstance()
{
    return g_hud;
}

Marrowbeck::IGUIManager* HUD::CreateForGame()
{
    // The caller takes ownership of the new HUD.
    return new HUD();
}

void HUD::InstallGameHook()
{
    Marrowbeck::SetGUIManagerFactory(&HUD::CreateForGame);
}

float HUD::GetZCounter()
{
    return g_zCounter;
}

void HUD::SetZCounter(float value)
{
    g_zCounter = value;
}

void HUD::IncrementZCounter()
{
    g_zCounter += 1.0f;
}

// ---- Per frame ----

void HUD::Update(float dt)
{
    // 1. The system cursor shows exactly while the mouse is outside the window.
    Input::Mouse* mouse = Input::GetMouse();
    // With no mouse at all, the cursor counts as outside.
    const bool outside = !(mouse && mouse->IsCursorInWindow());
    // ShowSystemCursor is called only when the state changes.
    if (outside != systemCursorShown)
    {
        systemCursorShown = outside;
        ShowSystemCursor(outside);
    }
    // 2. Pending form removals.
    if (!pendingFormRemovals.empty())
    {
        // Swapped out first: dropping the last handles at the end of this block may destroy forms,
        // and any removal they queue lands in the fresh list for the next frame.
        std::vector<ControlHandle> removals;
        removals.swap(pendingFormRemovals);
        for (const ControlHandle& removed : removals)
            if (formSet.erase(removed.Get()) != 0)
                EraseAll(forms, removed.Get());
    }
    // 3.
    g_zCounter = 0.0f;
    // 4. Bring to front.
    if (bringToFrontRequest)
    {
        // The counted handle keeps the form alive between erase and push_back; the front is the
        // end of `forms`. The request is dropped even when the form is not listed.
        ControlHandle moved(bringToFrontRequest);
        auto found = std::find(forms.begin(), forms.end(), moved);
        if (found != forms.end())
        {
            forms.erase(found);
            forms.push_back(moved);
        }
        bringToFrontRequest = nullptr;
    }
    // 5, 6, 7. A handler may add or remove forms: walk a counted copy.
    const std::vector<ControlHandle> walked = forms;
    // Three whole passes: every form's z order is reset before any form updates, and every form
    // updates before any rectangles are computed.
    for (const ControlHandle& form : walked)
        form->ResetZOrder();
    for (const ControlHandle& form : walked)
    {
        form->FrameUpdate(dt);
        form->AfterFrameUpdate(dt);
    }
    for (const ControlHandle& form : walked)
        form->UpdateRectangles();
    // 8.
    cursorManager->Draw(dt);
    // 9.
    controlUnderMouse = HitTest();
    // 10.
    if (!controlUnderMouse)
        cursorManager->SetCursor(cursorVisible ? defaultCursor : CursorHandle());
    // 11.
    if (!AnyButtonHeld())
        pressedControl = nullptr;
    else if (!pressedControl)
        pressedControl = controlUnderMouse;
    // 12. Counted while served: destroying a parent releases its queued descendants.
    if (!destructionQueue.empty())
    {
        // Served from a counted copy, because DestroyControl may unregister controls, which edits
        // destructionQueue itself.
        std::vector<ControlHandle> queued(destructionQueue.begin(), destructionQueue.end());
        for (const ControlHandle& control : queued)
            Control::DestroyControl(control.Get());
        destructionQueue.clear();
        queuedSet.clear();
    }
}

void HUD::Render()
{
    // Without a render queue nothing is drawn.
    if (Engine::RenderQueue* queue = Engine::RenderQueue::GetInstance())
        queue->DrawScreenObjects();
}

void HUD::Clear()
{
    allControls.clear();
    registeredSet.clear();
    destructionQueue.clear();
    queuedSet.clear();
    formSet.clear();
    // Pointer fields are dropped first, so no callback during release sees a stale one.
    activeForm = activeControl = focusedControl = pressedControl = controlUnderMouse = nullptr;
    bringToFrontRequest = modalForm = nullptr;
    {
        std::vector<ControlHandle> releasing;
        releasing.swap(forms);
        std::vector<ControlHandle> releasingRemovals;
        releasingRemovals.swap(pendingFormRemovals);
        // The forms end here: no user data (a form held by its own tree, say) keeps them alive.
        std::vector<Core::ObjectHandle<Core::Object>> userData;
        for (const auto* list : {&releasing, &releasingRemovals})
        {
            for (const ControlHandle& form : *list)
            {
                if (!form)
                    continue;
                // userData is declared after the two lists, so it is destroyed first: the taken
                // user data goes before the forms' handles are dropped at the end of the block.
                auto taken = form->TakeTreeUserData();
                std::move(taken.begin(), taken.end(), std::back_inserter(userData));
            }
        }
    }
    // Releasing may have run destructors; nothing they did is kept.
    allControls.clear();
    registeredSet.clear();
    destructionQueue.clear();
    queuedSet.clear();
    formSet.clear();
    systemCursorShown = false;
    ShowSystemCursor(false);
    if (Engine::RenderQueue* queue = Engine::RenderQueue::GetInstance())
        queue->ClearScreenObjects();
    // Clear also ends a load, and the failure path of Load relies on this.
    loading = false;
}

// ---- Forms ----

void HUD::AddFormPtr(const ControlHandle& form)
{
    // A null form or one already listed is ignored.
    if (!form || !formSet.insert(form.Get()).second)
        return;
    forms.push_back(form);
    // The form joins hit testing once, even if it was registered earlier as a plain control.
    if (registeredSet.insert(form.Get()).second)
        allControls.push_back(form.Get());
    if (auto* widget = dynamic_cast<Form*>(form.Get()))
        widget->OnAddedToHUD();
    Control::ActivateRootForm(form.Get());
}

Control* HUD::FindFormByName(const Core::String& name) const
{
    for (const ControlHandle& form : forms)
    {
        // Searches in list order, so the first match wins; a form removed this frame stays listed
        // until the next Update.
        if (form->GetNameValue() == name)
            return form.Get();
    }
    return nullptr;
}

Control* HUD::FindFormByIndex(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(forms.size()))
        return nullptr;
    return forms[static_cast<std::size_t>(index)].Get();
}

// ---- The controls' calls ----

void HUD::SetModalForm(Control* form)
{
    // Activation and the bring-to-front request go together, and passing null ends the modal
    // state.
    activeForm = form;
    bringToFrontRequest = form;
    modalForm = form;
}

void HUD::FlashModalForm()
{
    // Only a Form flashes; any other modal control ignores the call.
    if (auto* form = dynamic_cast<Form*>(modalForm))
        form->RequestFlash();
}

void HUD::RegisterControl(Control* control)
{
    // Null is ignored.
    if (!control)
        return;
    allControls.push_back(control);
    registeredSet.insert(control);
}

void HUD::UnregisterControl(Control* control)
{
    // The set shows whether a walk over the list is needed at all.
    if (registeredSet.erase(control) != 0)
        EraseAll(allControls, control);
    // A control freed while queued must not be served.
    if (queuedSet.erase(control) != 0)
        EraseAll(destructionQueue, control);
    ForgetControl(control);
}

void HUD::ForgetControl(Control* control)
{
    if (!control)
        return;
    // Each of the seven pointer fields that names the control is cleared, so none is left
    // dangling.
    for (Control** pointer : {&activeForm, &activeControl, &focusedControl, &pressedControl, &controlUnderMouse,
                              &bringToFrontRequest, &modalForm})
    {
        if (*pointer == control)
            *pointer = nullptr;
    }
}

void HUD::RemoveForm(Control* form)
{
    // The counted handle keeps the form alive until the next Update erases it from `forms`; it
    // leaves hit testing at once.
    pendingFormRemovals.push_back(ControlHandle(form));
    if (registeredSet.erase(form) != 0)
        EraseAll(allControls, form);
    ForgetControl(form);
}

void HUD::QueueDestroy(Control* control)
{
    // A control already queued is not queued twice.
    if (control && queuedSet.insert(control).second)
        destructionQueue.push_back(control);
}

Control* HUD::HitTest() const
{
    Control* best = nullptr;
    for (Control* control : allControls)
    {
        // Only controls that are under the mouse and enabled all the way up compete.
        if (!control->IsEnabledRecursive() || !control->IsUnderMouse())
            continue;
        // A candidate replaces the best unless CompareZOrder(candidate, best) holds, so when
        // neither orders before the other, the one later in allControls wins.
        if (!best || !CompareZOrder(control, best))
            best = control;
    }
    return best;
}

bool HUD::HasTopForm() const
{
    return std::any_of(allControls.begin(), allControls.end(), [](const Control* control) {
        // A top form is a root with no parent, enabled and visible all the way up.
        return !control->GetParent() && control->IsEnabledRecursive() && control->IsVisibleRecursive();
    });
}

Control* HUD::GetTopForm() const
{
    Control* best = nullptr;
    for (Control* control : allControls)
    {
        if (control->GetParent() || !control->IsEnabledRecursive() || !control->IsVisibleRecursive())
            continue;
        if (!best || !CompareZOrder(control, best))
            best = control;
    }
    return best;
}

// ---- Save and load ----

void HUD::Save(Core::File& file)
{
    // Load reads these fields back in exactly this order.
    WriteControlList(file, forms);
    WriteControlList(file, pendingFormRemovals);
    WritePointerList(file, allControls);
    WritePointerList(file, destructionQueue);
    file.WriteObject(defaultCursor.Get());
    for (Control* pointer :
         {activeForm, activeControl, focusedControl, pressedControl, controlUnderMouse, bringToFrontRequest, modalForm})
        file.WriteObject(pointer);
    Core::WriteBool(file, cursorVisible);
    Core::WriteBool(file, systemCursorShown);
    Core::WriteFloat(file, g_zCounter);
    graphics->Save(file);
    cursorManager->Save(file);
    const Math::Vector2D mouse = GetMousePosition();
    Core::WriteFloat(file, mouse.x);
    Core::WriteFloat(file, mouse.y);
}

void HUD::Load(Core::File& file)
{
    // While loading is set, NoteLoadedControl keeps a counted handle to every control it is given,
    // so that each control read can be taken apart if the load fails.
    loading = true;
    loadedControls.clear();
    // ReadList appends, and the && chain stops at the first list that fails.
    bool read = ReadList(file, forms) && ReadList(file, pendingFormRemovals) && ReadList(file, allControls) &&
                ReadList(file, destructionQueue);
    if (read)
    {
        CursorHandle cursor;
        Core::ReadHandle(file, cursor);
        for (Control** pointer : {&activeForm, &activeControl, &focusedControl, &pressedControl, &controlUnderMouse,
                                  &bringToFrontRequest, &modalForm})
            *pointer = file.ReadObjectAs<Control>();
        Core::ReadBool(file, cursorVisible);
        Core::ReadBool(file, systemCursorShown);
        // Read into locals and applied only once the whole file has succeeded; a null cursor keeps
        // the current default.
        float zCounter = g_zCounter;
        Core::ReadFloat(file, zCounter);
        graphics->Load(file);
        cursorManager->Load(file);
        Math::Vector2D mouse;
        Core::ReadFloat(file, mouse.x);
        Core::ReadFloat(file, mouse.y);
        read = !file.HasFailed();
        if (read)
        {
            g_zCounter = zCounter;
            if (cursor)
                defaultCursor = cursor;
            SetMousePosition(mouse);
        }
    }
    std::vector<ControlHandle> loaded;
    // Swapped out so that the handles live to the end of Load; on success they are simply
    // released.
    loaded.swap(loadedControls);
    if (!read)
    {
        // Nothing half-read stays: the lists may name objects only the file holds, and the
        // controls read are taken apart so that no cycle (a child holding its form as user
        // data, say) outlives the file.
        Clear();
        for (const ControlHandle& control : loaded)
            control->TakeApart();
        return;
    }
    RepairAfterLoad();
    loading = false;
}

void HUD::NoteLoadedControl(Control* control)
{
    // Only during Load; null is ignored.
    if (loading && control)
        loadedControls.push_back(ControlHandle(control));
}

void HUD::RepairAfterLoad()
{
    // The forms are roots: no form stays inside another tree, each form is listed once.
    std::unordered_set<const Control*> visited;
    std::vector<ControlHandle> listed;
    listed.swap(forms);
    for (ControlHandle& form : listed)
    {
        // Null entries and repeats are dropped, and the first occurrence is kept.
        if (form && visited.insert(form.Get()).second)
            forms.push_back(form);
    }
    formSet.clear();
    for (const ControlHandle& form : forms)
        formSet.insert(form.Get());
    // visited is shared across forms, so a control already claimed by an earlier form's tree is
    // not walked again for a later one.
    for (const ControlHandle& form : forms)
        form->RepairLoadedTree(nullptr, visited, 0);
    // The snapshot is taken before the removed forms are walked, so controls reached only through
    // a pending removal do not count as fitting.
    const std::unordered_set<const Control*> inTrees = visited;
    // The removed forms keep their own trees in order until they go.
    for (const ControlHandle& form : pendingFormRemovals)
    {
        if (form && visited.insert(form.Get()).second)
            form->RepairLoadedTree(nullptr, visited, 0);
    }

    auto fits = [&inTrees](const Control* control) { return inTrees.count(control) != 0; };
    std::vector<Control*> registered;
    std::unordered_set<const Control*> seen;
    // Only controls inside a listed form's tree stay registered, each once, and the rebuilt set
    // replaces registeredSet.
    for (Control* control : allControls)
    {
        if (fits(control) && seen.insert(control).second)
            registered.push_back(control);
    }
    allControls.swap(registered);
    registeredSet.swap(seen);
    std::vector<Control*> queued;
    seen.clear();
    // The destruction queue is pruned the same way.
    for (Control* control : destructionQueue)
    {
        if (fits(control) && seen.insert(control).second)
            queued.push_back(control);
    }
    destructionQueue.swap(queued);
    queuedSet.swap(seen);
    // Control pointers must name a control in the trees; form pointers must name a listed form.
    for (Control** pointer : {&activeControl, &focusedControl, &pressedControl, &controlUnderMouse})
    {
        if (*pointer && !fits(*pointer))
            *pointer = nullptr;
    }
    for (Control** pointer : {&activeForm, &bringToFrontRequest, &modalForm})
    {
        if (*pointer && formSet.count(*pointer) == 0)
            *pointer = nullptr;
    }
}

} // namespace GUI
