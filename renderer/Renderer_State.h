#pragma once
// Base of the render-state objects: one group of fixed-function settings that a pass
// applies through the renderer and a technique reads back and restores.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"

#include <cstddef>

namespace Renderer
{
class IRenderer;

class State : public Core::Object
{
public:
    // A copy with the same values; the copy starts unreferenced.
    State* Create() override;
    std::size_t GetSize() const override { return sizeof(State); }

    // Hands the state to the renderer's setter of its class.
    virtual void Apply(IRenderer& renderer);
    // Has the renderer's getter of its class copy the recorded current values in.
    virtual void ReadBack(IRenderer& renderer);
    // The class defaults.
    virtual void Reset();
};

using StateHandle = Core::ObjectHandle<State>;

// Whether the first state's class comes before the second's in the fixed order of classes.
bool CompareStatesByType(const StateHandle& first, const StateHandle& second);
// Whether both states are of exactly the same class.
bool IsSameStateType(const StateHandle& first, const StateHandle& second);

} // namespace Renderer

// Declares the operations every concrete state class overrides.
#define RENDERER_DECLARE_STATE(ClassName)                                                                    \
public:                                                                                                      \
    ClassName* Create() override                                                                             \
    {                                                                                                        \
        return CORE_NEW ClassName(*this);                                                                    \
    }                                                                                                        \
    std::size_t GetSize() const override                                                                     \
    {                                                                                                        \
        return sizeof(ClassName);                                                                            \
    }                                                                                                        \
    void Apply(::Renderer::IRenderer& renderer) override;                                                    \
    void ReadBack(::Renderer::IRenderer& renderer) override;

// Defines Apply and ReadBack as the renderer's setter and getter of the class.
#define RENDERER_IMPLEMENT_STATE(ClassName, Setter, Getter)                                                  \
    void ClassName::Apply(::Renderer::IRenderer& renderer)                                                   \
    {                                                                                                        \
        renderer.Setter(*this);                                                                              \
    }                                                                                                        \
    void ClassName::ReadBack(::Renderer::IRenderer& renderer)                                                \
    {                                                                                                        \
        renderer.Getter(*this);                                                                              \
    }
