/*
 * Holds a body's mass, inertia and centre of mass with cached inverses of mass and inertia. The
 * constructors and the two setters recompute an inverse whenever its value changes, so a zero
 * value yields a zero inverse. Save and Load move all six floats in one fixed order.
 */
#include "physics/Physics_MassProperties.h"

#include "core/Core_File.h"
#include "core/Core_Object.h"

namespace Physics2D
{

namespace
{
float InverseOf(float value)
{
    // Zero maps to zero instead of dividing: mass 0 gives inverse 0, mass 4 gives 0.25.
    return value == 0.0f ? 0.0f : 1.0f / value;
}
} // namespace

MassProperties::MassProperties(float mass_, float inertia_, const Math::Vector2D& centerOfMass_)
    : mass(mass_), inverseMass(InverseOf(mass_)), inertia(inertia_), inverseInertia(InverseOf(inertia_)),
      centerOfMass(centerOfMass_)
{
}

MassProperties::MassProperties(const MassProperties& other)
    : MassProperties(other.mass, other.inertia, other.centerOfMass)
{
}

LuaScript* MassProperties::GetScript()
{
    // No script object is tied to mass properties.
    return nullptr;
}

void MassProperties::PushToScript(lua_State* state)
{
    // Scripts get mass properties only as copies their userdata own.
    Core::PushUnfollowedPointerToScript(state, this, "MassProperties");
}

void MassProperties::SetMassValue(float value)
{
    mass = value;
    inverseMass = InverseOf(value);
}

void MassProperties::SetInertiaValue(float value)
{
    inertia = value;
    inverseInertia = InverseOf(value);
}

void MassProperties::Save(Core::File& file) const
{
    Core::WriteFloat(file, mass);
    Core::WriteFloat(file, inverseMass);
    Core::WriteFloat(file, inertia);
    Core::WriteFloat(file, inverseInertia);
    Core::WriteFloat(file, centerOfMass.x);
    Core::WriteFloat(file, centerOfMass.y);
}

void MassProperties::Load(Core::File& file)
{
    // The inverses are taken as stored, not recomputed from the mass and inertia just read.
    Core::ReadFloat(file, mass);
    Core::ReadFloat(file, inverseMass);
    Core::ReadFloat(file, inertia);
    Core::ReadFloat(file, inverseInertia);
    Core::ReadFloat(file, centerOfMass.x);
    Core::ReadFloat(file, centerOfMass.y);
}

} // namespace Physics2D
