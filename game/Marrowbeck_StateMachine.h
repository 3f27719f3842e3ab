#pragma once
// The actors' state machines: named states over the owning actor class T, each with ordered,
// conditional, timed transitions, enter, exit and update actions and a minimum time before its
// transitions are tested; a machine is itself a state, so machines can nest. Actions and
// conditions are member functions of T called on the owner with the frame time in seconds.
// Machines are saved inline by their owner: the structure comes from the owner's builder, the
// file holds only the timers, names, times and indices.

#include "core/Core_File.h"
#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace Marrowbeck
{

template <class T> struct StateTransition
{
    using Condition = bool (T::*)(float dt);

    std::int32_t targetIndex = 0;
    Condition condition = nullptr;
    float holdTime = 0.0f;
    float timer = 0.0f;
};

template <class T> class StateMachine;

template <class T> class StateBase : public Core::Object
{
public:
    using Action = void (T::*)(float dt);
    using Condition = bool (T::*)(float dt);
    using Transition = StateTransition<T>;

    explicit StateBase(float minimumTime_) : minimumTime(minimumTime_) {}
    // The copy starts with no references and the source's name, transitions (timers included),
    // actions and minimum time.
    StateBase(const StateBase& other) = default;

    virtual void SetEnterFunction(Action function) { enterFunction = function; }
    virtual void SetExitFunction(Action function) { exitFunction = function; }
    virtual StateBase* Clone() const = 0;
    // Every transition's timer back to 0.
    virtual void Reset(T*, float)
    {
        for (Transition& transition : transitions)
            transition.timer = 0.0f;
    }
    virtual void Update(T* owner, float dt) = 0;
    virtual void Enter(T* owner, float dt) { Call(enterFunction, owner, dt); }
    virtual void Exit(T* owner, float dt) { Call(exitFunction, owner, dt); }
    // The target of the first transition in list order whose condition has held for its hold
    // time, or -1. A false condition restarts that transition's hold; when one fires, the state
    // resets (every timer of a leaf back to 0, a nested machine restarts).
    virtual std::int32_t CheckTransitions(T* owner, float dt)
    {
        for (Transition& transition : transitions)
        {
            if (!owner || !transition.condition || !(owner->*transition.condition)(dt))
            {
                transition.timer = 0.0f;
                continue;
            }
            transition.timer += dt;
            if (transition.holdTime <= transition.timer)
            {
                transition.timer = 0.0f;
                Reset(owner, dt);
                return transition.targetIndex;
            }
        }
        return -1;
    }

    // Transitions in priority order, each with its timer at 0.
    void AddTransition(std::int32_t targetIndex, Condition condition, float holdTime)
    {
        transitions.push_back(Transition{targetIndex, condition, holdTime, 0.0f});
    }

    void SetNameValue(const Core::String& value) { name = value; }
    const Core::String& GetNameValue() const { return name; }
    float GetMinimumTimeValue() const { return minimumTime; }
    const std::vector<Transition>& GetTransitions() const { return transitions; }
    std::vector<Transition>& GetTransitions() { return transitions; }
    Action GetEnterFunction() const { return enterFunction; }
    Action GetExitFunction() const { return exitFunction; }

    // The leaf form: per transition its target, hold time and timer, then the name and the
    // minimum time.
    void Save(Core::File& file) override
    {
        for (const Transition& transition : transitions)
        {
            file.Write32(static_cast<std::uint32_t>(transition.targetIndex));
            file.Write32(std::bit_cast<std::uint32_t>(transition.holdTime));
            file.Write32(std::bit_cast<std::uint32_t>(transition.timer));
        }
        Core::String::WriteToFile(file, name);
        file.Write32(std::bit_cast<std::uint32_t>(minimumTime));
    }
    // Reads the saved form back; see StateMachine::Load for the checks. A state loaded on its
    // own keeps its values when the file fails.
    void Load(Core::File& file) override
    {
        Core::MemoryFile backup;
        Save(backup);
        if (!LoadValues(file, -1))
        {
            file.MarkFailed();
            LoadValues(backup, -1);
        }
    }

    // Reads this state's saved values. Answers false when the file failed or, with
    // `stateCount` not negative, when a transition's target does not name one of the
    // `stateCount` states of the machine that holds this state.
    virtual bool LoadValues(Core::File& file, std::int32_t stateCount)
    {
        for (Transition& transition : transitions)
        {
            std::uint32_t target = 0, hold = 0, timer = 0;
            file.Read32(target);
            file.Read32(hold);
            file.Read32(timer);
            if (file.HasFailed())
                return false;
            transition.targetIndex = static_cast<std::int32_t>(target);
            transition.holdTime = std::bit_cast<float>(hold);
            transition.timer = std::bit_cast<float>(timer);
            if (stateCount >= 0 && (transition.targetIndex < 0 || transition.targetIndex >= stateCount))
                return false;
        }
        Core::String::ReadFromFile(file, name);
        std::uint32_t minimum = 0;
        file.Read32(minimum);
        if (file.HasFailed())
            return false;
        minimumTime = std::bit_cast<float>(minimum);
        return true;
    }

protected:
    static void Call(Action action, T* owner, float dt)
    {
        if (action && owner)
            (owner->*action)(dt);
    }

    Core::String name;
    std::vector<Transition> transitions;
    Action enterFunction = nullptr;
    Action exitFunction = nullptr;
    float minimumTime = 0.0f;
};

// A leaf state: adds the update action.
template <class T> class State : public StateBase<T>
{
public:
    using typename StateBase<T>::Action;

    explicit State(float minimumTime) : StateBase<T>(minimumTime) {}
    State(const State& other) = default;

    State* Clone() const override { return CORE_NEW State(*this); }
    void Update(T* owner, float dt) override { StateBase<T>::Call(updateFunction, owner, dt); }
    virtual void SetUpdateFunction(Action function) { updateFunction = function; }
    Action GetUpdateFunction() const { return updateFunction; }

private:
    Action updateFunction = nullptr;
};

template <class T> using StateHandle = Core::ObjectHandle<StateBase<T>>;

// A state holding a list of states, one of them current; stepped once per frame by its owner.
template <class T> class StateMachine : public StateBase<T>
{
public:
    using StateList = std::vector<StateHandle<T>>;

    // Shares the states (one more reference each); starts entering the initial state.
    StateMachine(const StateList& states_, std::int32_t initialIndex_, float minimumTime, T* owner_)
        : StateBase<T>(minimumTime), states(states_), owner(owner_), currentIndex(initialIndex_),
          initialIndex(initialIndex_)
    {
    }

    // A deep copy: every state cloned; the owner is still the source's until SetOwner.
    StateMachine* Clone() const override
    {
        auto* copy = CORE_NEW StateMachine(*this);
        for (StateHandle<T>& state : copy->states)
            if (state)
                state = state->Clone();
        return copy;
    }

    // Back to the first-step condition: the initial state, entered at the next step; every
    // state resets. No action runs, and the machine's own transition timers stay.
    void Reset(T* owner_, float dt) override
    {
        timeInState = 0.0f;
        currentIndex = initialIndex;
        entering = true;
        pendingIndex = -1;
        for (StateHandle<T>& state : states)
            if (state)
                state->Reset(owner_, dt);
    }

    // One step: entering the current state, or a pending change, or the time in state and (once
    // the current state's minimum time has passed) its transitions. The current state updates
    // exactly once.
    void Update(T* owner_, float dt) override
    {
        StateBase<T>* current = StateAt(currentIndex);
        if (!current)
            return;
        if (entering)
        {
            timeInState = 0.0f;
            entering = false;
            current->Enter(owner_, dt);
            current->Update(owner_, dt);
            return;
        }
        if (pendingIndex != -1)
        {
            StateBase<T>* next = StateAt(pendingIndex);
            if (!next)
            {
                pendingIndex = -1;
                return;
            }
            timeInState = 0.0f;
            current->Exit(owner_, dt);
            currentIndex = pendingIndex;
            next->Enter(owner_, dt);
            next->Update(owner_, dt);
            pendingIndex = -1;
            return;
        }
        timeInState += dt;
        if (current->GetMinimumTimeValue() <= timeInState)
        {
            const std::int32_t target = current->CheckTransitions(owner_, dt);
            if (StateBase<T>* next = target != -1 ? StateAt(target) : nullptr)
            {
                timeInState = 0.0f;
                current->Exit(owner_, dt);
                currentIndex = target;
                next->Enter(owner_, dt);
                current = next;
            }
        }
        current->Update(owner_, dt);
    }

    // Leaving a machine restarts it; no exit action runs.
    void Exit(T* owner_, float dt) override { Reset(owner_, dt); }

    void Step(float dt)
    {
        if (owner)
            Update(owner, dt);
    }
    void Restart(float dt)
    {
        if (owner)
            Reset(owner, dt);
    }

    // The owner of this machine and of every machine nested in it.
    void SetOwner(T* value)
    {
        owner = value;
        for (StateHandle<T>& state : states)
            if (auto* machine = dynamic_cast<StateMachine*>(state.Get()))
                machine->SetOwner(value);
    }

    // A forced change carried out at the next step (unless the machine is entering a state
    // then); an index that names no state is ignored.
    void SetPendingIndexValue(std::int32_t index)
    {
        if (index == -1 || StateAt(index))
            pendingIndex = index;
    }

    T* GetOwner() const { return owner; }
    const StateList& GetStates() const { return states; }
    StateBase<T>* GetCurrentState() const { return StateAt(currentIndex); }
    float GetTimeInStateValue() const { return timeInState; }
    std::int32_t GetCurrentIndexValue() const { return currentIndex; }
    std::int32_t GetPendingIndexValue() const { return pendingIndex; }
    std::int32_t GetInitialIndexValue() const { return initialIndex; }
    bool IsEntering() const { return entering; }

    // Each state's saved form in index order, then time in state, current, pending and initial
    // index and the entering byte.
    void Save(Core::File& file) override
    {
        for (StateHandle<T>& state : states)
            if (state)
                state->Save(file);
        file.Write32(std::bit_cast<std::uint32_t>(timeInState));
        file.Write32(static_cast<std::uint32_t>(currentIndex));
        file.Write32(static_cast<std::uint32_t>(pendingIndex));
        file.Write32(static_cast<std::uint32_t>(initialIndex));
        file.Write8(entering ? 1 : 0);
    }
    // Saved data is outside input: the file fails, and the machine keeps every value it had,
    // unless each state reads whole with its transitions' targets naming states of their
    // machine, the current and initial index name a state and the pending index is -1 or names
    // one.
    void Load(Core::File& file) override
    {
        Core::MemoryFile backup;
        Save(backup);
        if (!LoadValues(file, -1))
        {
            file.MarkFailed();
            LoadValues(backup, -1);
        }
    }

    bool LoadValues(Core::File& file, std::int32_t) override
    {
        const std::int32_t count = static_cast<std::int32_t>(states.size());
        for (StateHandle<T>& state : states)
            if (state && !state->LoadValues(file, count))
                return false;
        std::uint32_t time = 0, current = 0, pending = 0, initial = 0;
        std::uint8_t enteringByte = 0;
        file.Read32(time);
        file.Read32(current);
        file.Read32(pending);
        file.Read32(initial);
        file.Read8(enteringByte);
        if (file.HasFailed())
            return false;
        const auto names = [this](std::int32_t index) { return StateAt(index) != nullptr; };
        const auto currentValue = static_cast<std::int32_t>(current);
        const auto pendingValue = static_cast<std::int32_t>(pending);
        const auto initialValue = static_cast<std::int32_t>(initial);
        if (!names(currentValue) || !names(initialValue) || (pendingValue != -1 && !names(pendingValue)))
            return false;
        timeInState = std::bit_cast<float>(time);
        currentIndex = currentValue;
        pendingIndex = pendingValue;
        initialIndex = initialValue;
        entering = enteringByte != 0;
        return true;
    }

private:
    StateMachine(const StateMachine& other) = default;

    StateBase<T>* StateAt(std::int32_t index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= states.size())
            return nullptr;
        return states[static_cast<std::size_t>(index)].Get();
    }

    StateList states;
    T* owner = nullptr;
    float timeInState = 0.0f;
    std::int32_t currentIndex = 0;
    std::int32_t pendingIndex = -1;
    std::int32_t initialIndex = 0;
    bool entering = true;
};

template <class T> using StateMachineHandle = Core::ObjectHandle<StateMachine<T>>;

} // namespace Marrowbeck
