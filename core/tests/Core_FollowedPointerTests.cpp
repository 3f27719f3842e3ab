// Pointers engine objects keep to what they do not own: null once it goes, whoever frees it.

#include "core/Core_FollowedPointer.h"
#include "core/Core_ObjectHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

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
    using Pointer = Core::FollowedPointer<TypeParam>;
    TypeParam* target = K::Make();
    TypeParam* other = K::Make();
    Pointer first(target);
    Pointer copy(first);
    Pointer kept;
    kept.SetKept(target);
    Pointer keptCopy(kept);
    Pointer moved(target);
    moved = other;
    auto scoped = std::make_unique<Pointer>(target);
    EXPECT_EQ(Pointer::CountFollowing(target), 4);
    EXPECT_EQ(Pointer::CountFollowing(other), 1);
    scoped.reset();
    EXPECT_EQ(Pointer::CountFollowing(target), 3);

    // Compared as a number: the ended target's pointer is no value to read.
    const auto targetAddress = reinterpret_cast<std::uintptr_t>(target);
    K::End(target);
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(keptCopy.Get(), nullptr);
    // A kept pointer trusts its owner to end it with the target.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(kept.Get()), targetAddress);
    EXPECT_EQ(moved.Get(), other);
    EXPECT_EQ(Pointer::CountFollowing(other), 1);
    K::End(other);
    EXPECT_EQ(moved.Get(), nullptr);
    // Ended pointers follow nothing: setting or destroying them touches no freed object.
    first = nullptr;
    copy.Set(nullptr);
}

// Followers leave their object's list from its head, its middle and its end, in any order, and
// join another's; the object's end reaches exactly the ones still following it.
TYPED_TEST(FollowedPointerTest, FollowersLeaveAndJoinInAnyOrder)
{
    using K = Kind<TypeParam>;
    using Pointer = Core::FollowedPointer<TypeParam>;
    constexpr int kCount = 9;
    TypeParam* target = K::Make();
    TypeParam* other = K::Make();
    std::vector<std::unique_ptr<Pointer>> pointers;
    for (int i = 0; i < kCount; ++i)
        pointers.push_back(std::make_unique<Pointer>(target));
    // Newest first in the list: 8 is its head, 0 its end, 4 in the middle.
    const int leaving[] = {8, 0, 4, 5, 3};
    for (int i : leaving)
    {
        if (i % 2)
            pointers[static_cast<std::size_t>(i)].reset();
        else
            *pointers[static_cast<std::size_t>(i)] = other;
    }
    EXPECT_EQ(Pointer::CountFollowing(target), kCount - 5);
    EXPECT_EQ(Pointer::CountFollowing(other), 3);
    K::End(target);
    for (int i = 0; i < kCount; ++i)
    {
        const auto& pointer = pointers[static_cast<std::size_t>(i)];
        if (i == 3 || i == 5)
            EXPECT_EQ(pointer, nullptr);
        else if (i == 0 || i == 4 || i == 8)
            EXPECT_EQ(pointer->Get(), other) << i;
        else
            EXPECT_EQ(pointer->Get(), nullptr) << i;
    }
    pointers[4].reset();
    EXPECT_EQ(Pointer::CountFollowing(other), 2);
    K::End(other);
    EXPECT_EQ(pointers[0]->Get(), nullptr);
    EXPECT_EQ(pointers[8]->Get(), nullptr);
}

// Letting go of many followers of one object costs the same for each, whatever their number or
// order (it once walked every follower of the same object: 100,000 took minutes).
TEST(FollowedPointerTest, ManyFollowersOfOneObjectGoInLinearWork)
{
    constexpr int kCount = 100000;
    auto* target = new Core::Object();
    std::vector<Core::FollowedPointer<Core::Object>> pointers(kCount);
    timespec start{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    for (auto& pointer : pointers)
        pointer = target;
    // Every other one first (from the middle of the list), then the rest from the oldest.
    for (int i = 0; i < kCount; i += 2)
        pointers[static_cast<std::size_t>(i)] = nullptr;
    pointers.clear();
    timespec end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec);
    // A few milliseconds under the sanitizers; the walk took hours of processor time here.
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(Core::FollowedPointer<Core::Object>::CountFollowing(target), 0);
    delete target;
}

// A copy of an object or value starts with no followers; the original keeps its own.
TEST(FollowedPointerTest, ACopyIsFollowedByNoneOfTheOriginalsFollowers)
{
    auto* original = new Value();
    Core::FollowedPointer<Value> pointer(original);
    auto* copy = new Value(*original);
    EXPECT_EQ(Core::FollowedPointer<Value>::CountFollowing(copy), 0);
    delete copy;
    EXPECT_EQ(pointer.Get(), original);
    delete original;
    EXPECT_EQ(pointer.Get(), nullptr);

    auto* object = new Core::Object();
    Core::FollowedPointer<Core::Object> weak(object);
    auto* objectCopy = new Core::Object(*object);
    *objectCopy = *object;
    delete objectCopy;
    EXPECT_EQ(weak.Get(), object);
    delete object;
    EXPECT_EQ(weak.Get(), nullptr);
}

// Threads each working on their own objects share nothing: no lock, and ThreadSanitizer sees no
// race. Each thread follows, moves and ends its own objects in rounds.
TEST(FollowedPointerTest, ThreadsOnUnrelatedObjectsFollowAndEndThemAtOnce)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    constexpr int kFollowers = 8;
    std::atomic<int> wrong{0};
    auto work = [&wrong](int seed) {
        for (int round = 0; round < kRounds; ++round)
        {
            auto* first = new Core::Object();
            auto* second = new Value();
            std::vector<Core::FollowedPointer<Core::Object>> counted(kFollowers, first);
            std::vector<Core::FollowedPointer<Value>> values(kFollowers, second);
            const auto moved = static_cast<std::size_t>((round + seed) % kFollowers);
            counted[moved] = nullptr;
            values[moved].SetKept(second);
            delete first;
            for (std::size_t i = 0; i < kFollowers; ++i)
                if (counted[i].Get() != nullptr)
                    ++wrong;
            values.pop_back();
            delete second;
            for (std::size_t i = 0; i < values.size(); ++i)
                if ((values[i].Get() != nullptr) != (i == moved))
                    ++wrong;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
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
