#pragma once
// A GUI manager that logs every call the Game makes ("gui.Update" with dt, "gui.Render",
// "gui.Clear", "gui.Save", "gui.Load", and "gui.Destroyed" when it is deleted).

#include "framework/Marrowbeck_GUIManager.h"

namespace Marrowbeck::Testing
{

class RecordingGUIManager final : public IGUIManager
{
public:
    RecordingGUIManager();
    ~RecordingGUIManager() override;

    void Update(float dt) override;
    void Render() override;
    void Clear() override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // The manager alive now (the last one made), or null.
    static RecordingGUIManager* GetLive();
};

// The creation hook: SetGUIManagerFactory(&CreateRecordingGUIManager).
IGUIManager* CreateRecordingGUIManager();

} // namespace Marrowbeck::Testing
