// The actors' state machines with a small logging owner: the step paths, cloning onto a new
// owner, and the inline save form byte for byte, its round trips and its refusals.

#include "game/Marrowbeck_StateMachine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using Marrowbeck::State;
using Marrowbeck::StateHandle;
using Marrowbeck::StateMachine;
using Strings = std::vector<std::string>;

// Logs every action and condition it is asked for; the conditions answer its flags.
struct Owner
{
    std::string tag;
    Strings log;
    bool x = false;
    bool y = false;
    bool z = false;

    // Each entry is prefixed with the tag, so logs from the source and the clone owner can be told
    // apart.
    void Add(const char* what) { log.push_back(tag + what); }
    void EnterA(float) { Add("enter A"); }
    void UpdateA(float) { Add("update A"); }
    void ExitA(float) { Add("exit A"); }
    void EnterB(float) { Add("enter B"); }
    void UpdateB(float) { Add("update B"); }
    void ExitB(float) { Add("exit B"); }
    void EnterC(float) { Add("enter C"); }
    void UpdateC(float) { Add("update C"); }
    // Logs the question before answering, so the log shows which conditions the machine actually
    // tested and in which order.
    bool X(float)
    {
        Add("x?");
        return x;
    }
    bool Y(float)
    {
        Add("y?");
        return y;
    }
    bool Z(float)
    {
        Add("z?");
        return z;
    }
};

using Machine = StateMachine<Owner>;
using MachineHandle = Core::ObjectHandle<Machine>;

// The minimum time of state A and the hold times of A's two transitions, x to B and y to C; all
// default to 0.
struct Shape
{
    float minimumA = 0.0f;
    float holdX = 0.0f;
    float holdY = 0.0f;
};

// "A" (0): x -> B after holdX, then y -> C after holdY; "B" (1): z -> A; "C" (2): no way out.
MachineHandle Build(Owner* owner, const Shape& shape = {})
{
    // A is built with the minimum time from the shape. Its transitions are tested in the order
    // they are added, x before y.
    Core::ObjectHandle<State<Owner>> a(new State<Owner>(shape.minimumA));
    a->SetNameValue("A");
    a->SetEnterFunction(&Owner::EnterA);
    a->SetUpdateFunction(&Owner::UpdateA);
    a->SetExitFunction(&Owner::ExitA);
    a->AddTransition(1, &Owner::X, shape.holdX);
    a->AddTransition(2, &Owner::Y, shape.holdY);
    // The name is three letters, so in the save form its name takes 7 bytes against 5 for "A" and
    // "C"; the offsets in the refusal test rely on this.
    Core::ObjectHandle<State<Owner>> b(new State<Owner>(0.0f));
    b->SetNameValue("BEE");
    b->SetEnterFunction(&Owner::EnterB);
    b->SetUpdateFunction(&Owner::UpdateB);
    b->SetExitFunction(&Owner::ExitB);
    b->AddTransition(0, &Owner::Z, 0.0f);
    // C has a minimum time of 0.25 s and no transitions, so once entered the machine stays there.
    Core::ObjectHandle<State<Owner>> c(new State<Owner>(0.25f));
    c->SetNameValue("C");
    c->SetEnterFunction(&Owner::EnterC);
    c->SetUpdateFunction(&Owner::UpdateC);
    // The initial index is 0 (state A). A null owner gives the ownerless machine the path cases
    // expect to do nothing.
    MachineHandle machine(new Machine({a, b, c}, 0, 0.0f, owner));
    machine->SetNameValue("movementSM");
    return machine;
}

struct Flags
{
    bool x = false;
    bool y = false;
    bool z = false;
};

enum class Do
{
    Step,
    Restart
};

// The flags are copied onto the owner before the call. dt defaults to 0.25 s, and what chooses
// Step or Restart.
struct Action
{
    Flags flags;
    float dt = 0.25f;
    Do what = Do::Step;
};

// owned false builds the machine with a null owner. The last three fields are the expected log,
// current index and time in state after all actions.
struct PathCase
{
    const char* name;
    Shape shape;
    bool owned;
    std::vector<Action> actions;
    Strings log;
    std::int32_t current;
    float timeInState;
};

TEST(StateMachineTest, StepPaths)
{
    const Flags none{};
    const Flags x{true, false, false};
    const Flags xy{true, true, false};
    const Flags y{false, true, false};
    // In the 0.5 s hold case x holds for 0.25 s, then a false step starts it over, and two true
    // steps reach 0.5 s. On that step y is never tested, and y's 9 s hold keeps it from firing.
    // The time-in-state case ends at 0.75 s, not 1.0 s, because the entering step adds nothing.
    const PathCase cases[] = {
        {"first step: enter and update, no transition tested", {}, true, {{x}}, {"enter A", "update A"}, 0, 0.0f},
        {"hold 0 fires at the first true test; the new state enters and updates in that step",
         {},
         true,
         {{none}, {none}, {x}},
         {"enter A", "update A", "x?", "y?", "update A", "x?", "exit A", "enter B", "update B"},
         1,
         0.0f},
        {"a hold of 0.5 s needs every test true: one false step starts it again",
         {0.0f, 0.5f, 9.0f},
         true,
         {{none}, {x}, {none}, {x}, {x}},
         {"enter A", "update A", "x?", "y?", "update A", "x?", "y?", "update A", "x?", "y?", "update A", "x?",
          "exit A", "enter B", "update B"},
         1,
         0.0f},
        {"below the minimum time no condition is called",
         {0.5f, 0.0f, 0.0f},
         true,
         {{none}, {x}, {x}},
         {"enter A", "update A", "update A", "x?", "exit A", "enter B", "update B"},
         1,
         0.0f},
        {"two transitions due in one step: the earlier fires, the later is not tested",
         {},
         true,
         {{none}, {xy}},
         {"enter A", "update A", "x?", "exit A", "enter B", "update B"},
         1,
         0.0f},
        {"the later transition fires once the earlier stops holding",
         {0.0f, 0.0f, 0.0f},
         true,
         {{none}, {y}},
         {"enter A", "update A", "x?", "y?", "exit A", "enter C", "update C"},
         2,
         0.0f},
        {"Reset then Step enters the initial state again without any exit action",
         {},
         true,
         {{none}, {x}, {none, 0.25f, Do::Restart}, {none}},
         {"enter A", "update A", "x?", "exit A", "enter B", "update B", "enter A", "update A"},
         0,
         0.0f},
        {"time in state sums the steps since the state was entered",
         {},
         true,
         {{none}, {none}, {none, 0.5f}},
         {"enter A", "update A", "x?", "y?", "update A", "x?", "y?", "update A"},
         0,
         0.75f},
        {"without an owner Step and Restart do nothing", {}, false, {{x}, {x, 0.25f, Do::Restart}, {x}}, {}, 0, 0.0f},
    };
    for (const PathCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        Owner owner;
        MachineHandle machine = Build(test.owned ? &owner : nullptr, test.shape);
        for (const Action& action : test.actions)
        {
            owner.x = action.flags.x;
            owner.y = action.flags.y;
            owner.z = action.flags.z;
            // Restart takes a dt like Step does, so the same action list drives both.
            if (action.what == Do::Restart)
                machine->Restart(action.dt);
            else
                machine->Step(action.dt);
        }
        EXPECT_EQ(owner.log, test.log);
        EXPECT_EQ(machine->GetCurrentIndexValue(), test.current);
        EXPECT_EQ(machine->GetTimeInStateValue(), test.timeInState);
        // Every owned case ends after a Step that entered a state, so only the ownerless machine
        // is still entering.
        EXPECT_EQ(machine->IsEntering(), !test.owned);
    }
}

TEST(StateMachineTest, TheLeftStatesTimersAreZeroSoAHoldStartsAgainOnReentry)
{
    Owner owner;
    // x gets a 1 s hold while y fires at once, so y can take the machine out of A while x's timer
    // is partway.
    MachineHandle machine = Build(&owner, {0.0f, 1.0f, 0.0f});
    machine->Step(0.25f);
    owner.x = true;
    machine->Step(0.25f); // x holds for 0.25 s of its 1 s
    // A reference to state A's transitions, read again after the later steps.
    const auto& a = machine->GetStates()[0]->GetTransitions();
    EXPECT_EQ(a[0].timer, 0.25f);
    owner.y = true;
    machine->Step(0.25f); // x is at 0.5 s when y fires
    EXPECT_EQ(machine->GetCurrentIndexValue(), 2);
    // Leaving A zeroes both of its timers, including x's 0.5 s, so a later return to A needs the
    // full 1 s again.
    EXPECT_EQ(a[0].timer, 0.0f);
    EXPECT_EQ(a[1].timer, 0.0f);
}

TEST(StateMachineTest, TheMinimumTimeKeepsTimersStillAndConditionsUncalled)
{
    Owner owner;
    MachineHandle machine = Build(&owner);
    owner.y = true;
    machine->Step(0.25f);
    // The first step enters A; here y, with hold 0, is true, so this step moves to C.
    machine->Step(0.25f); // into C, whose minimum time is 0.25 s
    ASSERT_EQ(machine->GetCurrentIndexValue(), 2);
    owner.log.clear();
    // 0.125 s is below C's 0.25 s minimum, so the step only updates C and only adds to the time in
    // state.
    machine->Step(0.125f);
    EXPECT_EQ(owner.log, (Strings{"update C"}));
    EXPECT_EQ(machine->GetTimeInStateValue(), 0.125f);
}

TEST(StateMachineTest, AForcedChangeRunsAtTheNextStep)
{
    Owner owner;
    MachineHandle machine = Build(&owner);
    machine->Step(0.25f);
    // Only 0 to 2 name states here, so the set is ignored and the pending index stays at its empty
    // value -1.
    machine->SetPendingIndexValue(7); // names no state
    EXPECT_EQ(machine->GetPendingIndexValue(), -1);
    machine->SetPendingIndexValue(2);
    owner.log.clear();
    owner.x = true;
    // The pending change runs before any condition: x is true but is never asked, and the pending
    // index is cleared afterwards.
    machine->Step(0.25f);
    EXPECT_EQ(owner.log, (Strings{"exit A", "enter C", "update C"}));
    EXPECT_EQ(machine->GetPendingIndexValue(), -1);
    EXPECT_EQ(machine->GetCurrentIndexValue(), 2);
}

// A nested machine of two states under an outer machine whose second state it is.
struct Nested
{
    MachineHandle outer;
    Machine* inner = nullptr;
};

// The inner machine is Build's three-state machine used as the outer machine's second state. It
// gets its own transition back to FIRST on y. FIRST has only an update (UpdateA) and moves into
// the inner machine on z.
Nested BuildNested(Owner* owner)
{
    MachineHandle inner = Build(owner);
    inner->SetNameValue("inner");
    Core::ObjectHandle<State<Owner>> first(new State<Owner>(0.0f));
    first->SetNameValue("FIRST");
    first->SetUpdateFunction(&Owner::UpdateA);
    first->AddTransition(1, &Owner::Z, 0.0f);
    inner->AddTransition(0, &Owner::Y, 0.0f);
    Nested made;
    // The outer machine holds the same inner object that the inner handle points at, so
    // nested.inner stays valid as long as outer holds it.
    made.outer = new Machine({first, StateHandle<Owner>(inner.Get())}, 0, 0.0f, owner);
    made.inner = inner.Get();
    return made;
}

TEST(StateMachineTest, ACloneAfterSetOwnerActsOnTheCloneWithStatesOfItsOwn)
{
    Owner source;
    source.tag = "source ";
    Nested nested = BuildNested(&source);
    source.z = true;
    // The first step enters FIRST, which has no enter action, and updates it.
    nested.outer->Step(0.25f);
    nested.outer->Step(0.25f); // into the inner machine: it enters A
    source.z = false;
    source.x = true;
    nested.outer->Step(0.25f); // the inner machine goes to B
    ASSERT_EQ(nested.outer->GetCurrentIndexValue(), 1);
    ASSERT_EQ(nested.inner->GetCurrentIndexValue(), 1);

    // The clone has states of its own at every level but keeps the source's owner pointer until
    // SetOwner moves the clone and its nested clone to the new owner.
    MachineHandle clone(nested.outer->Clone());
    EXPECT_EQ(clone->GetOwner(), &source) << "still the source's owner until SetOwner";
    Owner copy;
    copy.tag = "copy ";
    clone->SetOwner(&copy);
    EXPECT_EQ(clone->GetOwner(), &copy);
    auto* innerClone = dynamic_cast<Machine*>(clone->GetStates()[1].Get());
    ASSERT_NE(innerClone, nullptr);
    EXPECT_NE(innerClone, nested.inner);
    EXPECT_EQ(innerClone->GetOwner(), &copy);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NE(clone->GetStates()[i].Get(), nested.outer->GetStates()[i].Get());
    // Not one of the inner clone's three states is shared with the source's inner machine.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(innerClone->GetStates()[i].Get(), nested.inner->GetStates()[i].Get());
    EXPECT_EQ(innerClone->GetCurrentIndexValue(), 1) << "the clone starts in the source's state";
    EXPECT_EQ(innerClone->GetStates()[1]->GetNameValue(), "BEE");

    source.log.clear();
    copy.z = true;
    // Only the clone moves: the copy's flags drive it and the source's log and states stay as they
    // were.
    clone->Step(0.25f); // the inner clone goes from B back to A, on the copy
    // The outer machine tests the inner machine's own transition first.
    EXPECT_EQ(copy.log, (Strings{"copy y?", "copy z?", "copy exit B", "copy enter A", "copy update A"}));
    EXPECT_TRUE(source.log.empty());
    EXPECT_EQ(nested.inner->GetCurrentIndexValue(), 1) << "the source's states did not move";

    // Leaving the nested machine restarts it without its exit actions.
    copy.log.clear();
    copy.z = false;
    copy.y = true;
    clone->Step(0.25f);
    EXPECT_EQ(clone->GetCurrentIndexValue(), 0);
    EXPECT_EQ(innerClone->GetCurrentIndexValue(), 0);
    EXPECT_TRUE(innerClone->IsEntering());
    // The outer machine's y fired and FIRST was updated (UpdateA logs "update A"). Nothing was
    // entered, and no exit B was logged for the nested machine's current state.
    EXPECT_EQ(copy.log, (Strings{"copy y?", "copy update A"}));
}

// ---- the inline save form ----

void Int(std::vector<std::uint8_t>& bytes, std::int32_t value)
{
    // Writes the 32 bits low byte first, so 1 becomes 01 00 00 00 and -1 becomes four FF bytes.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void Float(std::vector<std::uint8_t>& bytes, float value)
{
    // A float is written as its raw bit pattern through the same 4-byte integer form.
    Int(bytes, std::bit_cast<std::int32_t>(value));
}

// A 4-byte length followed by the raw characters with no terminator, so "BEE" takes 7 bytes.
void Name(std::vector<std::uint8_t>& bytes, const std::string& name)
{
    Int(bytes, static_cast<std::int32_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
}

std::vector<std::uint8_t> Saved(Machine& machine)
{
    Core::MemoryFile file;
    machine.Save(file);
    // The bytes the machine wrote to a fresh in-memory file.
    return file.GetBuffer().bytes;
}

// Loads the bytes; answers whether the file stayed good.
bool Load(Machine& machine, const std::vector<std::uint8_t>& bytes)
{
    // A load that fails is reported through the file's failed flag, not through a return value
    // from Load.
    Core::MemoryFile file(bytes.data(), bytes.size());
    machine.Load(file);
    return !file.HasFailed();
}

TEST(StateMachineSaveTest, TheInlineFormByteForByte)
{
    Owner owner;
    // Holds of 1 s and 2 s keep both transitions counting without firing at 0.5 s.
    MachineHandle machine = Build(&owner, {0.0f, 1.0f, 2.0f});
    machine->Step(0.25f);
    owner.x = true;
    owner.y = true;
    // Time in state is 0.5 s, because the first step only entered A and added no time.
    machine->Step(0.5f); // both holds run: 0.5 s each

    std::vector<std::uint8_t> expected;
    // A: two transitions (target, hold, timer), its name, its minimum time.
    Int(expected, 1);
    Float(expected, 1.0f);
    Float(expected, 0.5f);
    Int(expected, 2);
    Float(expected, 2.0f);
    Float(expected, 0.5f);
    Name(expected, "A");
    Float(expected, 0.0f);
    // BEE: one transition.
    Int(expected, 0);
    Float(expected, 0.0f);
    Float(expected, 0.0f);
    Name(expected, "BEE");
    Float(expected, 0.0f);
    // C: none.
    Name(expected, "C");
    Float(expected, 0.25f);
    // The machine: time in state, current, pending, initial, entering.
    Float(expected, 0.5f);
    Int(expected, 0);
    Int(expected, -1);
    Int(expected, 0);
    // Entering is a single byte, 0 here because the machine has already stepped.
    expected.push_back(0);
    EXPECT_EQ(Saved(*machine), expected);
}

TEST(StateMachineSaveTest, RoundTripsRestoreTimersEnteringAndThePendingIndex)
{
    Owner owner;
    MachineHandle source = Build(&owner, {0.0f, 1.0f, 2.0f});
    source->Step(0.25f);
    owner.x = true;
    source->Step(0.5f);
    // A pending change saved in the bytes should run on the loaded machine at its first step.
    source->SetPendingIndexValue(2);
    const std::vector<std::uint8_t> saved = Saved(*source);

    Owner other;
    MachineHandle loaded = Build(&other, {0.0f, 1.0f, 2.0f});
    ASSERT_TRUE(Load(*loaded, saved));
    EXPECT_EQ(Saved(*loaded), saved);
    EXPECT_EQ(loaded->GetStates()[0]->GetTransitions()[0].timer, 0.5f);
    EXPECT_FALSE(loaded->IsEntering());
    EXPECT_EQ(loaded->GetPendingIndexValue(), 2);
    loaded->Step(0.25f);
    // The loaded machine was never stepped by its own owner, yet its first step exits A: loading
    // restored it as settled in A, not entering.
    EXPECT_EQ(other.log, (Strings{"exit A", "enter C", "update C"}));

    // A machine saved while entering enters its current state again at the next step.
    source->SetPendingIndexValue(-1);
    source->Step(0.25f);
    source->Restart(0.25f);
    Owner third;
    MachineHandle entering = Build(&third);
    // Restart left the source entering, and loading carries that flag, so the next step enters A
    // instead of updating it.
    ASSERT_TRUE(Load(*entering, Saved(*source)));
    EXPECT_TRUE(entering->IsEntering());
    entering->Step(0.25f);
    EXPECT_EQ(third.log, (Strings{"enter A", "update A"}));
}

TEST(StateMachineSaveTest, TruncatedDataAndBadIndicesAreRefusedAndTheMachineKeepsItsState)
{
    Owner owner;
    MachineHandle source = Build(&owner, {0.0f, 1.0f, 2.0f});
    source->Step(0.25f);
    owner.x = true;
    source->Step(0.5f);
    const std::vector<std::uint8_t> good = Saved(*source);

    // Offsets in the saved form: A's first target at 0, the machine's fields at the end.
    const std::size_t end = good.size();
    // From the end: time in state at end - 17, current at end - 13, pending at end - 9, initial at
    // end - 5, entering at end - 1.
    const std::size_t current = end - 13;
    const std::size_t pending = end - 9;
    const std::size_t initial = end - 5;
    // A is 33 bytes and B's one transition is 12 more, so B's name length starts at 45.
    const std::size_t bName = 24 + 4 + 1 + 4 + 12; // A's transitions, name and minimum, B's transition
    struct Bad
    {
        const char* name;
        std::size_t offset;
        std::int32_t value;
    };
    const Bad bad[] = {
        {"current index past the states", current, 3},
        {"negative current index", current, -1},
        {"initial index past the states", initial, 3},
        {"pending index past the states", pending, 3},
        {"pending index below -1", pending, -2},
        {"a transition's target past the states", 0, 3},
        {"a name longer than the bytes left", bName, 1000},
        {"a negative name length", bName, -5},
    };
    Owner other;
    MachineHandle target = Build(&other, {0.0f, 1.0f, 2.0f});
    // The target is stepped once so its bytes differ from the good ones; any partial load would
    // then show in its save.
    target->Step(0.25f);
    const std::vector<std::uint8_t> before = Saved(*target);
    for (const Bad& test : bad)
    {
        SCOPED_TRACE(test.name);
        std::vector<std::uint8_t> bytes = good;
        // Overwrites 4 bytes at the offset with the bad value, low byte first, as Int writes it.
        for (int i = 0; i < 4; ++i)
            bytes[test.offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(test.value) >> (8 * i));
        EXPECT_FALSE(Load(*target, bytes));
        // A refused load leaves the whole machine as it was, not just the fields read before the
        // bad value.
        EXPECT_EQ(Saved(*target), before);
    }
    // Every cut length from 0 to one byte short of the full form must fail and change nothing.
    for (std::size_t length = 0; length < good.size(); ++length)
    {
        EXPECT_FALSE(Load(*target, std::vector<std::uint8_t>(good.begin(), good.begin() + length))) << length;
        ASSERT_EQ(Saved(*target), before) << length;
    }
    // The pending index -1 and every index naming a state load.
    std::vector<std::uint8_t> bytes = good;
    // The good bytes hold 0 for current and initial, so setting the low byte alone gives 2 and 1.
    bytes[current] = 2;
    bytes[initial] = 1;
    EXPECT_TRUE(Load(*target, bytes));
    EXPECT_EQ(target->GetCurrentIndexValue(), 2);
    EXPECT_EQ(target->GetInitialIndexValue(), 1);
}

} // namespace
