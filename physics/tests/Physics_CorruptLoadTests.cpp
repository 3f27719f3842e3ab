// Saved games are outside input: damaged bodies, force lists and integrators fail their
// load (the file is marked failed) and never crash or allocate what the file cannot hold.

#include "core/Core_File.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_RigidBody.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace Physics2D;
using Math::Vector2D;
using Writer = std::function<void(Core::File&)>;

// Written objects stay alive until the file is complete: the writer's table knows them by
// address, and a new object at a freed one's address would be written as a back-reference.
std::vector<Core::ObjectHandle<Core::Object>> g_written;

// The handle is taken before writing, so the object, null included, stays alive in g_written until
// TearDown clears it.
void WriteKept(Core::File& file, Core::Object* object)
{
    g_written.emplace_back(object);
    file.WriteObject(object);
}

// An Euler integrator over the given state, with its other references null, written and kept
// alive.
void WriteEuler(Core::File& file, FloatVector state)
{
    WriteKept(file, new ODESolverEuler(nullptr, state, nullptr));
}

// A body's saved form with the force list and the integrator references supplied.
void WriteBody(Core::File& file, const Writer& forces, const Writer& integrators)
{
    // The fields follow the order in which a body is read back: mass properties, force list, 38
    // zero floats, the maximum angular velocity, the integrator kind, then the integrator objects.
    // Each writer fills only its own part, so a case damages only that part.
    MassProperties(1.0f, 1.0f, Vector2D()).Save(file);
    forces(file);
    for (int i = 0; i < 3 + 3 + 3 + 27 + 2; ++i)
        Core::WriteFloat(file, 0.0f);
    Core::WriteFloat(file, GetMaximumAngularVelocity());
    Core::WriteInt32(file, SolverEuler);
    integrators(file);
}

// A force list with no free slots and no slots.
void NoForces(Core::File& file)
{
    Core::WriteInt32(file, 0);
    Core::WriteInt32(file, 0);
}

// Two Euler integrators with three-entry states; the Valid case shows these load, while
// TwoEntryStates shows that two-entry ones fail.
void TwoEulers(Core::File& file)
{
    WriteEuler(file, {0, 0, 0});
    WriteEuler(file, {0, 0, 0});
}

// Free-slot indices, then the slots (true: a force, false: empty).
Writer ForceList(std::vector<std::int32_t> freeSlots, std::vector<bool> filled)
{
    // The lambda copies both lists, so the Writer can run after the call that built it has
    // returned. Each slot writes either a fresh force or a null object.
    return [=](Core::File& file) {
        Core::WriteInt32(file, static_cast<std::int32_t>(freeSlots.size()));
        for (std::int32_t index : freeSlots)
            Core::WriteInt32(file, index);
        Core::WriteInt32(file, static_cast<std::int32_t>(filled.size()));
        for (bool force : filled)
            WriteKept(file, force ? new ConstantForce(Vector2D(1, 0), 0.0f) : nullptr);
    };
}

// One damaged save: writers for the force list and the integrators, and whether loading must mark
// the file failed.
struct CorruptCase
{
    const char* name;
    Writer forces;
    Writer integrators;
    bool fails;
};

class CorruptBodyTest : public testing::TestWithParam<CorruptCase>
{
protected:
    void SetUp() override { ResetGlobalValues(); }
    void TearDown() override
    {
        // Clearing only after the test's file has been read keeps every written address distinct
        // within that file.
        g_written.clear();
        ResetGlobalValues();
    }
};

TEST_P(CorruptBodyTest, LoadFailsWithoutACrash)
{
    const CorruptCase& c = GetParam();
    Core::MemoryFile file;
    WriteBody(file, c.forces, c.integrators);
    // Loading into a default body shows what a failed load leaves behind.
    Core::ObjectHandle<RigidBody> body(new RigidBody());
    body->Load(file);
    EXPECT_EQ(file.HasFailed(), c.fails);
    // Whatever was kept must be safe to use.
    body->AccumulateForces(0.1f);
    body->Integrate(0.1f);
    body->GetForces().Add(Core::ObjectHandle<Force>(new ConstantForce()));
}

// Valid has two slots, the second empty and listed as the one free index. Every other case breaks
// a single rule of that layout.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptBodyTest,
    testing::Values(
        CorruptCase{"Valid", ForceList({1}, {true, false}), TwoEulers, false},
        CorruptCase{"FreeIndexOutOfRange", ForceList({5}, {false}), TwoEulers, true},
        CorruptCase{"FreeIndexNegative", ForceList({-1}, {false}), TwoEulers, true},
        CorruptCase{"FreeIndexNamesAForce", ForceList({0}, {true}), TwoEulers, true},
        CorruptCase{"FreeIndexRepeated", ForceList({1, 1}, {true, false}), TwoEulers, true},
        CorruptCase{"OneForceInTwoSlots",
                    [](Core::File& file) {
                        Core::WriteInt32(file, 0);
                        Core::WriteInt32(file, 2);
                        auto* force = new ConstantForce(Vector2D(1, 0), 0.0f);
                        // The same address is written twice, so the second slot is a
                        // back-reference to the first force.
                        WriteKept(file, force);
                        WriteKept(file, force);
                    },
                    TwoEulers, true},
        CorruptCase{"HugeFreeCount", [](Core::File& f) { Core::WriteInt32(f, 0x7fffffff); }, TwoEulers, true},
        CorruptCase{"HugeSlotCount",
                    [](Core::File& f) {
                        Core::WriteInt32(f, 0);
                        // A slot count of 0x7fffffff with nothing after it, like the free count in
                        // the case above; the load must fail rather than size the list from the
                        // count.
                        Core::WriteInt32(f, 0x7fffffff);
                    },
                    TwoEulers, true},
        CorruptCase{"SlotHoldsAnIntegrator",
                    [](Core::File& f) {
                        Core::WriteInt32(f, 0);
                        Core::WriteInt32(f, 1);
                        // An integrator object where a force is expected.
                        WriteEuler(f, {0, 0, 0});
                    },
                    TwoEulers, true},
        CorruptCase{"OnlyVelocityIntegrator", NoForces,
                    [](Core::File& f) {
                        WriteEuler(f, {0, 0, 0});
                        // One integrator, then a zero byte where the second object would be
                        // written.
                        f.Write8(0);
                    },
                    true},
        CorruptCase{"OnlyPoseIntegrator", NoForces,
                    [](Core::File& f) {
                        f.Write8(0);
                        WriteEuler(f, {0, 0, 0});
                    },
                    true},
        CorruptCase{"TwoEntryStates", NoForces,
                    [](Core::File& f) {
                        WriteEuler(f, {0, 0});
                        WriteEuler(f, {0, 0});
                    },
                    true},
        CorruptCase{"OneIntegratorTwice", NoForces,
                    [](Core::File& f) {
                        Core::Object* solver = new ODESolverEuler(nullptr, {0, 0, 0}, nullptr);
                        WriteKept(f, solver);
                        // Written again without WriteKept at the same live address, so this is a
                        // back-reference to the first integrator.
                        f.WriteObject(solver);
                    },
                    true},
        CorruptCase{"IntegratorIsAForce", NoForces,
                    [](Core::File& f) {
                        // A force where an integrator is expected.
                        WriteKept(f, new ConstantForce());
                        WriteEuler(f, {0, 0, 0});
                    },
                    true},
        CorruptCase{"UnknownIntegratorClass", NoForces,
                    [](Core::File& f) {
                        // A hand-written new-object record naming a midpoint integrator class,
                        // followed by one 32-bit value; the case expects the load to fail on it.
                        f.Write8(1);
                        Core::String name("Physics2D::ODESolverMidpoint");
                        f << name;
                        f.Write32(1);
                    },
                    true},
        CorruptCase{"IntegratorsMissing", NoForces, [](Core::File&) {}, true}),
    [](const testing::TestParamInfo<CorruptCase>& info) { return info.param.name; });

// Saves a whole body with a Runge-Kutta integrator and three forces, the middle one detached so
// the save holds a free slot. Every prefix shorter than the whole must fail or give no object, and
// the full buffer must load.
TEST(CorruptBodyPrefixTest, EveryShortenedSaveFails)
{
    ResetGlobalValues();
    Core::ObjectHandle<RigidBody> body(
        new RigidBody(MassProperties(2, 3, Vector2D(1, 0)), SolverRungeKuttaN4, nullptr, nullptr, nullptr));
    body->AttachForce(Core::ObjectHandle<Force>(new GravityForce()));
    body->AttachForce(Core::ObjectHandle<Force>(new DragForce(1, 1)));
    body->AttachForce(Core::ObjectHandle<Force>(new ConstantForce()));
    body->DetachForce(1);
    Core::MemoryFile whole;
    whole.WriteObject(body.Get());
    const auto& bytes = whole.GetBuffer().bytes;
    for (std::size_t length = 0; length < bytes.size(); ++length)
    {
        // This file reads only the first `length` bytes of the saved buffer.
        Core::MemoryFile file(bytes.data(), length);
        Core::ObjectHandle<RigidBody> loaded(file.ReadObjectAs<RigidBody>());
        EXPECT_TRUE(file.HasFailed() || !loaded) << length;
    }
    Core::MemoryFile file(bytes.data(), bytes.size());
    Core::ObjectHandle<RigidBody> loaded(file.ReadObjectAs<RigidBody>());
    EXPECT_FALSE(file.HasFailed());
    ResetGlobalValues();
}

} // namespace
