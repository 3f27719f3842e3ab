#pragma once
// One playable or menu screen. The Game holds the current one, starts it once, updates it every
// frame while it is current and ends it once.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"

namespace Marrowbeck
{

class Level : public Core::Object
{
    CORE_DECLARE_CLASS(Level)

public:
    Level() = default;
    // The same empty level: nothing is copied.
    Level(const Level&) : Core::Object() {}
    ~Level() override;

    void PushToScript(lua_State* state) override;

    // Runs once when the level becomes current.
    virtual void OnStart();
    // Runs once per frame while the level is current (dt in seconds).
    virtual void Update(float dt);

    void SetNameValue(const Core::String& value) { name = value; }
    const Core::String& GetNameValue() const { return name; }

    // Lets go of what the level holds; does the work once.
    void End();
    bool IsEnded() const { return ended; }

private:
    Core::String name;
    bool ended = false;
};

using LevelHandle = Core::ObjectHandle<Level>;

} // namespace Marrowbeck
