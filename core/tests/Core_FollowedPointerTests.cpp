// Pointers engine objects keep to what they do not own: null once it goes, whoever frees it.

#include "core/Core_FollowedPointer.h"
#include "core/Core_ObjectHandle.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

class Value : public Core::ScriptFollowedValue
{
public:
    int number = 0;
};

// Counted objects and followed values end the same way for their followers.
template <class T> struct Kind;
template <> struct Kind<Core::Object>
{
    static Core::Object* Make() { return new Core::Object(); }
    static void End(Core::Object* object) { delete object; }
};
template <> struct Kind<Value>
{
    static Value* Make() { return new Value(); }
    static void End(Value* value) { delete value; }
};

template <class T> class FollowedPointerTest : public testing::Test
{
};
using Kinds = testing::Types<Core::Object, Value>;
TYPED_TEST_SUITE(FollowedPointerTest, Kinds);

TYPED_TEST(FollowedPointerTest, EveryFollowerReadsNullOnceTheTargetEnds)
{
    using K = Kind<TypeParam>;
    const int before = Core::FollowedPointerBase::GetFollowingCount();
    TypeParam* target = K::Make();
    TypeParam* other = K::Make();
    Core::FollowedPointer<TypeParam> first(target);
    Core::FollowedPointer<TypeParam> copy(first);
    Core::FollowedPointer<TypeParam> kept;
    kept.SetKept(target);
    Core::FollowedPointer<TypeParam> keptCopy(kept);
    Core::FollowedPointer<TypeParam> moved(target);
    moved = other;
    auto scoped = std::make_unique<Core::FollowedPointer<TypeParam>>(target);
    EXPECT_EQ(Core::FollowedPointerBase::GetFollowingCount(), before + 5);
    scoped.reset();
    EXPECT_EQ(Core::FollowedPointerBase::GetFollowingCount(), before + 4);

    K::End(target);
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(keptCopy.Get(), nullptr);
    // A kept pointer trusts its owner to end it with the target.
    EXPECT_EQ(kept.Get(), target);
    EXPECT_EQ(moved.Get(), other);
    EXPECT_EQ(Core::FollowedPointerBase::GetFollowingCount(), before + 1);
    K::End(other);
    EXPECT_EQ(moved.Get(), nullptr);
    EXPECT_EQ(Core::FollowedPointerBase::GetFollowingCount(), before);
}

TEST(FollowedPointerTest, AValueAssignedOverKeepsItsFollowersAndACountedObjectItsCount)
{
    Value value;
    Value other;
    other.number = 7;
    Core::FollowedPointer<Value> pointer(&value);
    value = other;
    ASSERT_EQ(pointer.Get(), &value);
    EXPECT_EQ(pointer->number, 7);

    Core::ObjectHandle<Core::Object> handle(new Core::Object());
    Core::FollowedPointer<Core::Object> weak(handle.Get());
    EXPECT_EQ(handle->GetReferenceCount(), 1);
    handle = nullptr;
    EXPECT_EQ(weak.Get(), nullptr);
}

} // namespace
