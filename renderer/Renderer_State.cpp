/*
 * Gives the base state operations that do nothing, and orders state handles by class. The order
 * comes first from a fixed rank table that follows the state block's member order, then from
 * type_index for classes outside the table. CompareStatesByType is a strict ordering, so a list
 * sorted with it keeps that order. IsSameStateType checks for exactly the same class, so a
 * subclass never matches its base.
 */
#include "renderer/Renderer_State.h"

#include "renderer/Renderer_States.h"

#include <iterator>
#include <typeindex>
#include <typeinfo>

namespace Renderer
{

// Copies through State's own copy constructor; concrete classes get their own Create from
// RENDERER_DECLARE_STATE.
State* State::Create()
{
    return CORE_NEW State(*this);
}

// The base class applies, reads back and resets nothing.
void State::Apply(IRenderer&) {}

void State::ReadBack(IRenderer&) {}

void State::Reset() {}

namespace
{

// Restore lists follow the order of the renderer's state block, the current colour last.
int GetTypeRank(const std::type_info& type)
{
    static const std::type_info* const order[] = {
        &typeid(Material),
        &typeid(ColorMaskState),
        &typeid(ScissorState),
        &typeid(AlphaBlendingState),
        &typeid(AlphaTestingState),
        &typeid(CullingState),
        &typeid(FogState),
        &typeid(FillingState),
        &typeid(ShadingState),
        &typeid(DepthBufferState),
        &typeid(StencilBufferState),
        &typeid(TriangleOffsetState),
        &typeid(DitheringState),
        &typeid(PointState),
        &typeid(LineState),
        &typeid(TextureUnit0State),
        &typeid(TextureUnit1State),
        &typeid(TextureUnit2State),
        &typeid(TextureUnit3State),
        &typeid(TextureUnit4State),
        &typeid(TextureUnit5State),
        &typeid(TextureUnit6State),
        &typeid(TextureUnit7State),
        &typeid(LightingState),
        &typeid(NormalizeNormalsState),
        &typeid(CurrentColorState),
    };
    // A linear search over the 26 entries that matches the exact class; a subclass of a listed
    // class gets the end rank, 26.
    for (std::size_t i = 0; i < std::size(order); ++i)
        if (*order[i] == type)
            return static_cast<int>(i);
    return static_cast<int>(std::size(order)); // classes defined elsewhere come after ours
}

} // namespace

bool CompareStatesByType(const StateHandle& first, const StateHandle& second)
{
    if (!first || !second)
        return !first && second; // an empty reference sorts first
    const State& firstState = *first;
    const State& secondState = *second;
    const std::type_info& firstType = typeid(firstState);
    const std::type_info& secondType = typeid(secondState);
    const int firstRank = GetTypeRank(firstType);
    const int secondRank = GetTypeRank(secondType);
    if (firstRank != secondRank)
        return firstRank < secondRank;
    // Equal ranks come only from the same class or from two unlisted classes; type_index then
    // gives an implementation-defined order, and the same class compares false both ways.
    return std::type_index(firstType) < std::type_index(secondType);
}

bool IsSameStateType(const StateHandle& first, const StateHandle& second)
{
    // Two empty handles count as the same type; one empty and one filled do not.
    if (!first || !second)
        return !first && !second;
    const State& firstState = *first;
    const State& secondState = *second;
    return typeid(firstState) == typeid(secondState);
}

} // namespace Renderer
