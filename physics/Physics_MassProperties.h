#pragma once
// Mass, moment of inertia and centre of mass of a body; 0 stands for infinite mass or inertia.

#include "math/Math_Vector2D.h"

struct lua_State;
class LuaScript;

namespace Core
{
class File;
}

namespace Physics2D
{

class MassProperties final
{
public:
    MassProperties() = default;
    MassProperties(float mass, float inertia, const Math::Vector2D& centerOfMass);
    // Takes mass, inertia and centre and recomputes both inverses.
    MassProperties(const MassProperties& other);
    // Copies all five fields as they are.
    MassProperties& operator=(const MassProperties& other) = default;
    ~MassProperties() = default;

    virtual LuaScript* GetScript();
    virtual void PushToScript(lua_State* state);

    void SetMassValue(float value);
    void SetInertiaValue(float value);
    float GetMassValue() const { return mass; }
    float GetInverseMassValue() const { return inverseMass; }
    float GetInertiaValue() const { return inertia; }
    float GetInverseInertiaValue() const { return inverseInertia; }
    void SetCenterOfMassValue(const Math::Vector2D& value) { centerOfMass = value; }
    const Math::Vector2D& GetCenterOfMassValue() const { return centerOfMass; }

    void Save(Core::File& file) const;
    void Load(Core::File& file);

private:
    float mass = 0.0f;
    float inverseMass = 0.0f;
    float inertia = 0.0f;
    float inverseInertia = 0.0f;
    Math::Vector2D centerOfMass;
};

} // namespace Physics2D
