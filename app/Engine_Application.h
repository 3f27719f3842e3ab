#pragma once
// The application frame the main loop drives: one pass per frame, one shut-down at the end.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"

#include <cstddef>

namespace Engine
{

class Application : public Core::Object
{
public:
    ~Application() override;
    std::size_t GetSize() const override { return sizeof(Application); }

    // Called by the main loop once per pass, in this order, after the messages are pumped.
    virtual void BeginFrame();
    virtual void FrameUpdate();
    virtual void EndFrame();
    // Called once after the loop has ended.
    virtual void Shutdown();

    // Ends the main loop at its next message pump.
    void Exit();

    // The application built last, until it is destroyed.
    static Application* GetInstance();

protected:
    Application();
};

using ApplicationHandle = Core::ObjectHandle<Application>;

} // namespace Engine
