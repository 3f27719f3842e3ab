#pragma once
// Static collision shapes of a layer and the frame shapes of sprite animations.

#include "collision/Collision_LoadLimits.h"
#include "collision/Collision_MainObject.h"
#include "math/Math_Circle2D.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_Vector2D.h"

#include <cstdint>
#include <memory>

struct lua_State;
class LuaScript;

namespace Core
{
class File;
}

namespace Collision2D
{

// Flip variants in storage order.
enum FlipVariant : int
{
    VariantNoFlip = 0,
    VariantHVFlip = 1,
    VariantHFlip = 2,
    VariantVFlip = 3
};
inline constexpr int kVariantCount = 4;

// Both flags: HVFlip; horizontal only: HFlip; vertical only: VFlip; neither: NoFlip.
constexpr FlipVariant SelectFlipVariant(bool horizontal, bool vertical)
{
    if (horizontal && vertical)
        return VariantHVFlip;
    if (horizontal)
        return VariantHFlip;
    if (vertical)
        return VariantVFlip;
    return VariantNoFlip;
}

// The part the two static shapes share: id from a per-class counter, user id, z, touched flag.
template <class Shape, CollisionObjectKind Kind> class StaticCollisionShape : public MainCollisionObject
{
public:
    StaticCollisionShape() : id(s_idCounter++) { kind = Kind; }
    // A copy takes a new id and a geometry of its own.
    StaticCollisionShape(const StaticCollisionShape& other)
        : MainCollisionObject(other), shape(other.shape ? new Shape(*other.shape) : nullptr), id(s_idCounter++),
          userId(other.userId), zCollision(other.zCollision), touched(other.touched)
    {
    }
    // Keeps its own id.
    StaticCollisionShape& operator=(const StaticCollisionShape& other)
    {
        if (this != &other)
        {
            MainCollisionObject::operator=(other);
            shape.reset(other.shape ? new Shape(*other.shape) : nullptr);
            userId = other.userId;
            zCollision = other.zCollision;
            touched = other.touched;
        }
        return *this;
    }
    ~StaticCollisionShape() = default;

    std::int32_t GetIdValue() const { return id; }
    void SetUserIdValue(std::uint32_t value) { userId = value; }
    std::uint32_t GetUserIdValue() const { return userId; }
    void SetZCollisionValue(std::uint8_t value) { zCollision = value; }
    std::uint8_t GetZCollisionValue() const { return zCollision; }

    static void ResetIdCounter() { s_idCounter = 1; }
    static std::int32_t GetIdCounter() { return s_idCounter; }

    // Kind, geometry, the class's counter, id, user id, z, touched.
    void Save(Core::File& file) const;
    // Refuses another kind code or a counter below 1; restores the counter.
    void Load(Core::File& file);

protected:
    void SetShape(Shape* value)
    {
        // Handles to the shape it replaces go with it (and those of this object, which share
        // their key).
        if (shape && value != shape.get())
            EndScriptHandles();
        if (value != shape.get())
            shape.reset(value);
    }

    std::unique_ptr<Shape> shape;

public:
    std::int32_t id;
    std::uint32_t userId = 0;
    std::uint8_t zCollision = 0;
    bool touched = false;

private:
    static inline std::int32_t s_idCounter = 1;
};

class StaticCollisionCircle final : public StaticCollisionShape<Math::Circle2D, KindStaticCircle>
{
public:
    virtual LuaScript* GetScript();
    // A userdata holding this pointer with the "StaticCollisionCircle" metatable; one result.
    virtual int PushToScript(lua_State* state);

    StaticCollisionCircle* Clone() const { return new StaticCollisionCircle(*this); }
    // The shape owns the circle from then on (a previous one is freed).
    void SetCircleValue(Math::Circle2D* circle) { SetShape(circle); }
    Math::Circle2D* GetCircleValue() const { return shape.get(); }
};

class StaticCollisionLineSegment final : public StaticCollisionShape<Math::LineSegment2D, KindStaticLineSegment>
{
public:
    virtual LuaScript* GetScript();
    // A userdata holding this pointer with the "StaticCollisionLineSegment" metatable; one result.
    virtual int PushToScript(lua_State* state);

    StaticCollisionLineSegment* Clone() const { return new StaticCollisionLineSegment(*this); }
    void SetLineSegmentValue(Math::LineSegment2D* segment) { SetShape(segment); }
    Math::LineSegment2D* GetLineSegmentValue() const { return shape.get(); }
};

// A frame shape: its geometry four times, once per flip variant, each owned.
template <class Shape> class FrameShape : public PooledBase
{
public:
    FrameShape() = default;
    FrameShape(const FrameShape&) = delete;
    FrameShape& operator=(const FrameShape&) = delete;

    const Shape* GetVariant(int variant) const { return variants[variant].get(); }
    Shape* GetVariant(int variant) { return variants[variant].get(); }
    void SetVariant(int variant, Shape* value)
    {
        // Handles to the variant it replaces go with it (and those of this shape, which share
        // their key).
        if (variants[variant] && value != variants[variant].get())
            EndScriptHandles();
        if (value != variants[variant].get())
            variants[variant].reset(value);
    }

protected:
    void CopyVariantsFrom(const FrameShape& other)
    {
        EndScriptHandles();
        for (int v = 0; v < kVariantCount; ++v)
            variants[v].reset(other.variants[v] ? new Shape(*other.variants[v]) : nullptr);
    }
    // Missing variants are written as default shapes so the stream keeps its length.
    void SaveVariants(Core::File& file) const;
    void LoadVariants(Core::File& file);

    std::unique_ptr<Shape> variants[kVariantCount];
};

class DynamicCollisionCircle final : public FrameShape<Math::Circle2D>
{
public:
    static constexpr std::int64_t kStreamBytes = 52;

    virtual LuaScript* GetScript();
    virtual int PushToScript(lua_State* state);

    DynamicCollisionCircle* Clone() const;
    void SetUserIdValue(std::uint32_t value) { userId = value; }
    std::uint32_t GetUserIdValue() const { return userId; }

    void Save(Core::File& file) const;
    void Load(Core::File& file);

    std::uint32_t userId = 0;
};

class DynamicCollisionLineSegment final : public FrameShape<Math::LineSegment2D>
{
public:
    static constexpr std::int64_t kStreamBytes = 68;

    virtual LuaScript* GetScript();
    virtual int PushToScript(lua_State* state);

    DynamicCollisionLineSegment* Clone() const;
    void SetUserIdValue(std::uint32_t value) { userId = value; }
    std::uint32_t GetUserIdValue() const { return userId; }

    void Save(Core::File& file) const;
    void Load(Core::File& file);

    std::uint32_t userId = 0;
};

class DynamicCollisionHotSpot final : public FrameShape<Math::Vector2D>
{
public:
    static constexpr std::int64_t kStreamBytes = 32;

    virtual LuaScript* GetScript();
    virtual int PushToScript(lua_State* state);

    DynamicCollisionHotSpot* Clone() const;

    void Save(Core::File& file) const;
    void Load(Core::File& file);
};

} // namespace Collision2D
