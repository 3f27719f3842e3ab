// Saved state machines are outside input: arbitrary bytes load into a machine of five states
// (four leaves and a nested machine of two), which then steps, saves and loads its own form
// back. A refused file must leave the machine as it was; an accepted one must round-trip.

#include "game/Marrowbeck_StateMachine.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

struct Actor
{
    std::uint32_t calls = 0;
    std::uint32_t pattern = 0;
    void Act(float) { ++calls; }
    bool Test(float)
    {
        ++calls;
        return (pattern >> (calls % 32)) & 1u;
    }
};

using Machine = Marrowbeck::StateMachine<Actor>;
using Leaf = Marrowbeck::State<Actor>;

Core::ObjectHandle<Leaf> MakeLeaf(const char* name, float minimum, std::vector<std::int32_t> targets)
{
    Core::ObjectHandle<Leaf> leaf(new Leaf(minimum));
    leaf->SetNameValue(name);
    leaf->SetEnterFunction(&Actor::Act);
    leaf->SetUpdateFunction(&Actor::Act);
    leaf->SetExitFunction(&Actor::Act);
    for (std::int32_t target : targets)
        leaf->AddTransition(target, &Actor::Test, 0.05f * static_cast<float>(target));
    return leaf;
}

Core::ObjectHandle<Machine> Build(Actor* actor)
{
    Core::ObjectHandle<Machine> inner(
        new Machine({MakeLeaf("INNER0", 0.0f, {1}), MakeLeaf("INNER1", 0.0f, {0})}, 0, 0.0f, actor));
    inner->SetNameValue("inner");
    inner->AddTransition(0, &Actor::Test, 0.0f);
    Core::ObjectHandle<Machine> machine(new Machine({MakeLeaf("LEFT", 0.0f, {1, 4}), MakeLeaf("RIGHT", 0.1f, {0, 2}),
                                                     MakeLeaf("TOP", 0.0f, {3}), MakeLeaf("BOTTOM", 0.0f, {4, 0}),
                                                     Marrowbeck::StateHandle<Actor>(inner.Get())},
                                                    0, 0.0f, actor));
    machine->SetNameValue("patrolSM");
    return machine;
}

std::vector<std::uint8_t> Saved(Machine& machine)
{
    Core::MemoryFile file;
    machine.Save(file);
    return file.GetBuffer().bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Actor actor;
    actor.pattern = size >= 4 ? data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24 : 0;
    Core::ObjectHandle<Machine> machine = Build(&actor);
    machine->Step(0.016f);
    const std::vector<std::uint8_t> before = Saved(*machine);
    Core::MemoryFile file(data, size);
    machine->Load(file);
    if (file.HasFailed())
    {
        if (Saved(*machine) != before)
            std::abort(); // a refused file changed the machine
        return 0;
    }
    for (int i = 0; i < 8; ++i)
        machine->Step(0.03f);
    const std::vector<std::uint8_t> after = Saved(*machine);
    Actor other;
    Core::ObjectHandle<Machine> copy = Build(&other);
    Core::MemoryFile again(after.data(), after.size());
    copy->Load(again);
    if (again.HasFailed() || Saved(*copy) != after)
        std::abort(); // the machine's own form must load back as it was
    Core::ObjectHandle<Machine> clone(machine->Clone());
    clone->SetOwner(&other);
    clone->Step(0.02f);
    return 0;
}
