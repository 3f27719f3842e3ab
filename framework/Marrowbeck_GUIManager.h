#pragma once
// What the Game calls of the GUI manager. The GUI toolkit sits above the framework: it
// implements this interface and installs a creation hook before the Game is built. Without a
// hook the Game gets a manager that does nothing.

namespace Core
{
class File;
}

namespace Marrowbeck
{

class IGUIManager
{
public:
    virtual ~IGUIManager() = default;

    // Once per frame after input (dt in seconds).
    virtual void Update(float dt) = 0;
    // Last in the frame: the GUI's screen-space records are drawn.
    virtual void Render() = 0;
    // On every level switch and before every load: no forms or controls are left.
    virtual void Clear() = 0;
    // The GUI state inside the Game state file.
    virtual void Save(Core::File& file) = 0;
    virtual void Load(Core::File& file) = 0;
};

// The manager that does nothing: a game without GUI.
class IdleGUIManager final : public IGUIManager
{
public:
    void Update(float) override {}
    void Render() override {}
    void Clear() override {}
    void Save(Core::File&) override {}
    void Load(Core::File&) override {}
};

// Makes the Game's GUI manager (with the global operator new; the Game deletes it).
using GUIManagerFactory = IGUIManager* (*)();
// Installs the hook the next Game is built with; null goes back to the idle manager. Answers
// the hook installed before.
GUIManagerFactory SetGUIManagerFactory(GUIManagerFactory factory);
// What the hook makes, or the idle manager without a hook (or when the hook makes none).
IGUIManager* CreateGUIManager();

} // namespace Marrowbeck
