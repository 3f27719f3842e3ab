/*
 * Each override only appends one entry to the shared call log. The constructor and destructor keep
 * a file-level pointer to the manager, so a test can reach the one the Game made through its
 * factory hook without owning it.
 */
#include "framework/testing/Marrowbeck_RecordingGUIManager.h"

#include "framework/testing/Marrowbeck_CallLog.h"

#include <string>

namespace Marrowbeck::Testing
{
namespace
{
RecordingGUIManager* g_live = nullptr;
}

RecordingGUIManager::RecordingGUIManager()
{
    // A later construction replaces the pointer, so GetLive answers the newest manager.
    g_live = this;
    CallLog::Get().Add("gui.Created");
}

RecordingGUIManager::~RecordingGUIManager()
{
    // Cleared only for the registered instance, so deleting an older manager after a newer one
    // leaves the newer one reachable.
    if (g_live == this)
        g_live = nullptr;
    CallLog::Get().Add("gui.Destroyed");
}

void RecordingGUIManager::Update(float dt)
{
    CallLog::Get().Add("gui.Update", {std::to_string(dt)});
}

void RecordingGUIManager::Render()
{
    CallLog::Get().Add("gui.Render");
}

void RecordingGUIManager::Clear()
{
    CallLog::Get().Add("gui.Clear");
}

void RecordingGUIManager::Save(Core::File&)
{
    CallLog::Get().Add("gui.Save");
}

void RecordingGUIManager::Load(Core::File&)
{
    CallLog::Get().Add("gui.Load");
}

RecordingGUIManager* RecordingGUIManager::GetLive()
{
    return g_live;
}

IGUIManager* CreateRecordingGUIManager()
{
    return new RecordingGUIManager();
}

} // namespace Marrowbeck::Testing
