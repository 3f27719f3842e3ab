/*
 * Serializes the static collision shapes and the four-variant frame shapes, and gives each class
 * its script push and, for frame shapes, its clone. The WriteShape and ReadShape overloads pick
 * the right geometry call, so the templates can read and write any shape type the same way. A
 * static shape's Load reads the kind code first, then the geometry, the class's id counter, id,
 * user id, z and touched flag, and it checks the stream state once after all the reads. Frame
 * shapes write all four variants and then, for circles and segments, a user id.
 */
#include "collision/Collision_GeometricCollision.h"

#include "core/Core_Object.h"
#include "core/Core_File.h"

namespace Collision2D
{

namespace
{
void WriteShape(Core::File& file, const Math::Circle2D& circle)
{
    circle.Write(file);
}
void WriteShape(Core::File& file, const Math::LineSegment2D& segment)
{
    segment.Write(file);
}
void WriteShape(Core::File& file, const Math::Vector2D& point)
{
    point.Write(file);
}
void ReadShape(Core::File& file, Math::Circle2D& circle)
{
    circle.Read(file);
}
void ReadShape(Core::File& file, Math::LineSegment2D& segment)
{
    segment.Read(file);
}
void ReadShape(Core::File& file, Math::Vector2D& point)
{
    point.Read(file);
}
} // namespace

template <class Shape, CollisionObjectKind Kind>
void StaticCollisionShape<Shape, Kind>::Save(Core::File& file) const
{
    MainCollisionObject::Save(file);
    // A missing shape is written as a default one so the stream keeps the same length either way.
    WriteShape(file, shape ? *shape : Shape());
    // Saving the class counter lets Load restore it, so ids issued after a load start where the
    // saved ones stopped.
    Core::WriteInt32(file, s_idCounter);
    Core::WriteInt32(file, id);
    Core::WriteUInt32(file, userId);
    file.Write8(zCollision);
    file.Write8(touched ? 1 : 0);
}

template <class Shape, CollisionObjectKind Kind> void StaticCollisionShape<Shape, Kind>::Load(Core::File& file)
{
    std::int32_t readKind = KindUnset;
    Core::ReadInt32(file, readKind);
    // The owner is cleared whatever the outcome, before anything else is read.
    owner = nullptr;
    if (file.HasFailed())
        return;
    if (readKind != Kind)
    {
        file.MarkFailed();
        return;
    }
    // Every field is read before the single failure check. The new shape replaces the old one even
    // on a failed read, and id, user id and z are overwritten by then.
    auto readShape = std::make_unique<Shape>();
    ReadShape(file, *readShape);
    std::int32_t counter = 0;
    Core::ReadInt32(file, counter);
    Core::ReadInt32(file, id);
    Core::ReadUInt32(file, userId);
    file.Read8(zCollision);
    std::uint8_t touchedByte = 0;
    file.Read8(touchedByte);
    SetShape(readShape.release());
    if (file.HasFailed())
        return;
    // Only touched and the counter wait for this check, so a counter below 1 leaves them
    // unchanged.
    if (counter < 1)
    {
        file.MarkFailed();
        return;
    }
    touched = touchedByte != 0;
    // The counter is static per class, so the last loaded object of a class sets it for all of
    // them.
    s_idCounter = counter;
}

// Explicit instantiation is needed because the template's Save and Load are defined in this file.
template class StaticCollisionShape<Math::Circle2D, KindStaticCircle>;
template class StaticCollisionShape<Math::LineSegment2D, KindStaticLineSegment>;

LuaScript* StaticCollisionCircle::GetScript()
{
    return nullptr;
}

int StaticCollisionCircle::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "StaticCollisionCircle");
}

LuaScript* StaticCollisionLineSegment::GetScript()
{
    return nullptr;
}

int StaticCollisionLineSegment::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "StaticCollisionLineSegment");
}

template <class Shape> void FrameShape<Shape>::SaveVariants(Core::File& file) const
{
    for (const auto& variant : variants)
        WriteShape(file, variant ? *variant : Shape());
}

template <class Shape> void FrameShape<Shape>::LoadVariants(Core::File& file)
{
    // Script handles end first because every variant is replaced with a newly allocated shape.
    EndScriptHandles();
    for (auto& variant : variants)
    {
        variant = std::make_unique<Shape>();
        ReadShape(file, *variant);
    }
}

template class FrameShape<Math::Circle2D>;
template class FrameShape<Math::LineSegment2D>;
template class FrameShape<Math::Vector2D>;

LuaScript* DynamicCollisionCircle::GetScript()
{
    return nullptr;
}

int DynamicCollisionCircle::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "DynamicCollisionCircle");
}

// A deep copy of the variants plus the user id; the copy gets its own shapes.
DynamicCollisionCircle* DynamicCollisionCircle::Clone() const
{
    auto* copy = new DynamicCollisionCircle();
    copy->CopyVariantsFrom(*this);
    copy->userId = userId;
    return copy;
}

void DynamicCollisionCircle::Save(Core::File& file) const
{
    SaveVariants(file);
    Core::WriteUInt32(file, userId);
}

void DynamicCollisionCircle::Load(Core::File& file)
{
    LoadVariants(file);
    Core::ReadUInt32(file, userId);
}

LuaScript* DynamicCollisionLineSegment::GetScript()
{
    return nullptr;
}

int DynamicCollisionLineSegment::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "DynamicCollisionLineSegment");
}

DynamicCollisionLineSegment* DynamicCollisionLineSegment::Clone() const
{
    auto* copy = new DynamicCollisionLineSegment();
    copy->CopyVariantsFrom(*this);
    copy->userId = userId;
    return copy;
}

void DynamicCollisionLineSegment::Save(Core::File& file) const
{
    SaveVariants(file);
    Core::WriteUInt32(file, userId);
}

void DynamicCollisionLineSegment::Load(Core::File& file)
{
    LoadVariants(file);
    Core::ReadUInt32(file, userId);
}

LuaScript* DynamicCollisionHotSpot::GetScript()
{
    return nullptr;
}

int DynamicCollisionHotSpot::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "DynamicCollisionHotSpot");
}

// The hotspot carries no user id, so only its variants are copied and saved.
DynamicCollisionHotSpot* DynamicCollisionHotSpot::Clone() const
{
    auto* copy = new DynamicCollisionHotSpot();
    copy->CopyVariantsFrom(*this);
    return copy;
}

void DynamicCollisionHotSpot::Save(Core::File& file) const
{
    SaveVariants(file);
}

void DynamicCollisionHotSpot::Load(Core::File& file)
{
    LoadVariants(file);
}

} // namespace Collision2D
