// Sweeps for rows that never move an angle. Every body of the game has inertia 0, so its rows'
// angular mass-weighted entries are 0, no angular acceleration ever leaves 0 and the angular
// Jacobian entries only ever add a zero: the rows reduce to (x, y) pairs. Four rows that share
// no moving body run side by side in SSE lanes, and sweeps overlap: a row of the next sweep may run
// before the current sweep ends once every row it depends on has run. Every multiplier, bound
// and acceleration comes out as in the plain row-by-row order (a zero's sign aside).

#include "physics/Physics_ConstraintSolver.h"

#include "physics/Physics_RigidBody.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Physics2D
{

namespace
{
// A wave costs about the latency of one row, some six rows' worth of work: overlapping sweeps
// pays when the waves outlast the rows by that measure.
constexpr std::int64_t kRowsPerWave = 6;
// Relaxation passes allowed per tried period before the next, longer one is tried.
constexpr int kSchedulePasses = 4;

bool Finite(float value)
{
    return std::isfinite(value);
}

// One pass the compiler can vectorise: no entry with an all-ones exponent (infinity or NaN).
bool AllFinite(const float* values, std::size_t count)
{
    std::uint32_t special = 0;
    for (std::size_t k = 0; k < count; ++k)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, values + k, sizeof bits);
        special |= static_cast<std::uint32_t>((bits & 0x7f800000u) == 0x7f800000u);
    }
    return special == 0;
}

#if defined(__SSE2__)
__m128 LoadPair(const float* p)
{
    return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
}

__m128 LoadPairs(const float* low, const float* high)
{
    return _mm_loadh_pi(LoadPair(low), reinterpret_cast<const __m64*>(high));
}

__m128 Select(__m128 mask, __m128 yes, __m128 no)
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// One pass over the quads; lane r of the scalar vectors belongs to row r.
// The arithmetic is the plain sweep's, term for term: delta = rhs - lambda * diag - (J1 . a1) -
// (J2 . a2); t = lambda + delta; lambda = lower when lower > t, else upper when t > upper, else
// t (as max(lower, min(upper, t)) while lower <= upper); delta = lambda - old when clamped.
// Masked: rows whose offset lies outside [first, last] keep their multiplier and add nothing.
template <bool Masked, typename Quad>
void RunQuads(const Quad* quads, std::size_t count, float* acceleration, float* multiplier, std::int32_t first,
              std::int32_t last)
{
    const __m128i firstOffset = _mm_set1_epi32(first);
    const __m128i lastOffset = _mm_set1_epi32(last);
    for (std::size_t q = 0; q < count; ++q)
    {
        const Quad& quad = quads[q];
        // A local copy: the stores below could otherwise alias the offsets and force reloads.
        std::uint32_t at[8];
        std::copy_n(quad.triple, 8, at);
        __m128 a[4];
        __m128 product[4];
        for (int r = 0; r < 4; ++r)
        {
            a[r] = LoadPairs(acceleration + at[2 * r], acceleration + at[2 * r + 1]);
            product[r] = _mm_mul_ps(_mm_load_ps(quad.jacobian[r]), a[r]);
        }
        // Per row: J1 . a1 and J2 . a2, each its x term plus its y term.
        const __m128 sums01 = _mm_add_ps(_mm_shuffle_ps(product[0], product[1], _MM_SHUFFLE(2, 0, 2, 0)),
                                         _mm_shuffle_ps(product[0], product[1], _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128 sums23 = _mm_add_ps(_mm_shuffle_ps(product[2], product[3], _MM_SHUFFLE(2, 0, 2, 0)),
                                         _mm_shuffle_ps(product[2], product[3], _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128 dot1 = _mm_shuffle_ps(sums01, sums23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 dot2 = _mm_shuffle_ps(sums01, sums23, _MM_SHUFFLE(3, 1, 3, 1));
        float* lambdas = multiplier + 4 * q;
        const __m128 lambda = _mm_loadu_ps(lambdas);
        __m128 delta = _mm_sub_ps(_mm_load_ps(quad.rightHandSide), _mm_mul_ps(lambda, _mm_load_ps(quad.diagonal)));
        delta = _mm_sub_ps(delta, dot1);
        delta = _mm_sub_ps(delta, dot2);
        const __m128 reference = _mm_movelh_ps(
            _mm_unpacklo_ps(_mm_load_ss(multiplier + quad.bound[0]), _mm_load_ss(multiplier + quad.bound[1])),
            _mm_unpacklo_ps(_mm_load_ss(multiplier + quad.bound[2]), _mm_load_ss(multiplier + quad.bound[3])));
        const __m128 lower = _mm_mul_ps(_mm_load_ps(quad.lowerScale), reference);
        const __m128 upper = _mm_mul_ps(_mm_load_ps(quad.upperScale), reference);
        const __m128 t = _mm_add_ps(lambda, delta);
        __m128 result = _mm_max_ps(lower, _mm_min_ps(upper, t));
        const __m128 clamped = _mm_cmpneq_ps(result, t);
        delta = Select(clamped, _mm_sub_ps(result, lambda), delta);
        if constexpr (Masked)
        {
            const __m128i offsets = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quad.offset));
            const __m128 idle = _mm_castsi128_ps(
                _mm_or_si128(_mm_cmplt_epi32(offsets, firstOffset), _mm_cmpgt_epi32(offsets, lastOffset)));
            result = Select(idle, lambda, result);
            delta = _mm_andnot_ps(idle, delta);
        }
        _mm_storeu_ps(lambdas, result);
        const __m128 spread[4] = {_mm_shuffle_ps(delta, delta, 0x00), _mm_shuffle_ps(delta, delta, 0x55),
                                  _mm_shuffle_ps(delta, delta, 0xAA), _mm_shuffle_ps(delta, delta, 0xFF)};
        for (int r = 0; r < 4; ++r)
        {
            const __m128 moved = _mm_add_ps(a[r], _mm_mul_ps(spread[r], _mm_load_ps(quad.massWeighted[r])));
            _mm_storel_pi(reinterpret_cast<__m64*>(acceleration + at[2 * r]), moved);
            _mm_storeh_pi(reinterpret_cast<__m64*>(acceleration + at[2 * r + 1]), moved);
        }
    }
}
#endif
} // namespace

// The rows qualify when no row moves an angle and no triple holds an angular acceleration,
// every value is finite, no row moves the same body on both sides, links point back, and every
// bound keeps lower <= upper (a bounding row has a lower bound of 0 or more, so its multiplier
// never goes negative). Fills the per-row moving bodies and links.
bool ConstraintSolver::PlanarRowsQualify()
{
    const std::size_t n = rowCount;
    float* const first = accelerations.data();
    const std::size_t triples = bodyCount;
    if (!AllFinite(jacobianBlock.data(), 6 * n) || !AllFinite(massWeightedBlock.data(), 6 * n) ||
        !AllFinite(rightHandSide.data(), n) || !AllFinite(diagonal.data(), n) || !AllFinite(multipliers.data(), n) ||
        !AllFinite(first, 3 * triples))
        return false;
    for (std::size_t k = 0; k < triples; ++k)
        if (first[3 * k + 2] != 0.0f)
            return false;
    planarBody1.resize(n);
    planarBody2.resize(n);
    planarLink.resize(n);
    std::fill_n(bodyMoves.begin(), triples, std::uint8_t{0});
    auto bodyOf = [&](const Core::ObjectHandle<RigidBody>& body, std::int32_t& index) {
        const float* a = body ? body->GetConstraintAcceleration() : nullptr;
        index = -1;
        if (!a)
            return true;
        if (a < first || a >= first + 3 * triples || (a - first) % 3 != 0)
            return false;
        index = static_cast<std::int32_t>((a - first) / 3);
        return true;
    };
    for (std::size_t i = 0; i < n; ++i)
    {
        const float* B = massWeightedRows[i];
        if (B[2] != 0.0f || B[5] != 0.0f)
            return false;
        if (!bodyOf(rowInfo[i].body1, planarBody1[i]) || !bodyOf(rowInfo[i].body2, planarBody2[i]))
            return false;
        if (planarBody1[i] >= 0 && (B[0] != 0.0f || B[1] != 0.0f))
            bodyMoves[static_cast<std::size_t>(planarBody1[i])] = 1;
        if (planarBody2[i] >= 0 && (B[3] != 0.0f || B[4] != 0.0f))
            bodyMoves[static_cast<std::size_t>(planarBody2[i])] = 1;
        const std::int32_t link = rowInfo[i].frictionLink;
        planarLink[i] = link >= 0 && static_cast<std::uint32_t>(link) < rowCount ? link : -1;
    }
    for (std::size_t i = 0; i < n; ++i)
    {
        std::int32_t& b1 = planarBody1[i];
        std::int32_t& b2 = planarBody2[i];
        if (b1 >= 0 && !bodyMoves[static_cast<std::size_t>(b1)])
            b1 = -1;
        if (b2 >= 0 && !bodyMoves[static_cast<std::size_t>(b2)])
            b2 = -1;
        if (b1 >= 0 && b1 == b2)
            return false;
        const std::int32_t link = planarLink[i];
        if (link < 0)
        {
            if (std::isnan(lowerBound[i]) || std::isnan(upperBound[i]) || lowerBound[i] > upperBound[i])
                return false;
            continue;
        }
        const std::size_t l = static_cast<std::size_t>(link);
        const float coefficient = rowInfo[i].frictionCoefficient;
        if (l >= i || planarLink[l] >= 0 || !Finite(coefficient) || coefficient < 0.0f ||
            !(lowerBound[l] >= 0.0f) || lowerBound[l] > upperBound[l])
            return false;
    }
    return true;
}

bool ConstraintSolver::PlanarScheduleIsCurrent() const
{
    const std::size_t n = rowCount;
    return scheduledBody1.size() == n && scheduledBodyCount == bodyCount &&
           std::equal(planarBody1.begin(), planarBody1.begin() + static_cast<std::ptrdiff_t>(n),
                      scheduledBody1.begin()) &&
           std::equal(planarBody2.begin(), planarBody2.begin() + static_cast<std::ptrdiff_t>(n),
                      scheduledBody2.begin()) &&
           std::equal(planarLink.begin(), planarLink.begin() + static_cast<std::ptrdiff_t>(n), scheduledLink.begin());
}

// Gives every row a wave w: in sweep s the row runs at global step w + s * period. A row runs
// after the row before it on each of its moving bodies and after the row bounding it, in its own
// sweep; the first row on a body runs after the last one on it of the previous sweep, and a
// bounding row after the previous sweep's readers of its multiplier. Rows of one global step
// share no moving body, so any order among them gives the plain order's values.
void ConstraintSolver::SchedulePlanarRows()
{
    const std::size_t n = rowCount;
    // Edge to the previous row on a body: (row << 1), with bit 0 set for the previous sweep's.
    planarPrevious1.assign(n, -1);
    planarPrevious2.assign(n, -1);
    planarLastRow.assign(bodyCount, -1);
    planarBodyRows.assign(bodyCount, 0);
    std::int32_t longestBody = 1;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < n; ++i)
            for (int side = 0; side < 2; ++side)
            {
                const std::int32_t body = side == 0 ? planarBody1[i] : planarBody2[i];
                if (body < 0)
                    continue;
                std::int32_t& previous = side == 0 ? planarPrevious1[i] : planarPrevious2[i];
                std::int32_t& last = planarLastRow[static_cast<std::size_t>(body)];
                if (pass == 0)
                {
                    previous = last < 0 ? -1 : last << 1;
                    last = static_cast<std::int32_t>(i);
                    longestBody = std::max(longestBody, ++planarBodyRows[static_cast<std::size_t>(body)]);
                }
                else if (previous < 0)
                    previous = (last << 1) | 1;
            }

    planarWave.assign(n, 0);
    auto relax = [&](std::int32_t period, int passes) {
        for (int pass = 0; pass < passes; ++pass)
        {
            bool changed = false;
            for (std::size_t i = 0; i < n; ++i)
            {
                std::int32_t wave = planarWave[i];
                for (std::int32_t edge : {planarPrevious1[i], planarPrevious2[i]})
                    if (edge >= 0)
                        wave = std::max(wave, planarWave[static_cast<std::size_t>(edge >> 1)] +
                                                  ((edge & 1) ? 1 - period : 1));
                if (planarLink[i] >= 0)
                    wave = std::max(wave, planarWave[static_cast<std::size_t>(planarLink[i])] + 1);
                changed = changed || wave != planarWave[i];
                planarWave[i] = wave;
            }
            for (std::size_t i = 0; i < n; ++i)
                if (planarLink[i] >= 0)
                {
                    std::int32_t& bounding = planarWave[static_cast<std::size_t>(planarLink[i])];
                    if (bounding < planarWave[i] + 1 - period)
                    {
                        bounding = planarWave[i] + 1 - period;
                        changed = true;
                    }
                }
            if (!changed)
                return true;
        }
        return false;
    };

    // One pass in row order gives the earliest waves within one sweep.
    relax(std::numeric_limits<std::int32_t>::max() / 2, 1);
    const std::int32_t waves = *std::max_element(planarWave.begin(), planarWave.end()) + 1;
    std::int32_t period = waves;
    if (static_cast<std::int64_t>(waves) * kRowsPerWave > static_cast<std::int64_t>(n))
    {
        planarEarliest.assign(planarWave.begin(), planarWave.end());
        for (std::int32_t tried = longestBody; tried < waves; tried += std::max(1, tried / 4))
        {
            if (relax(tried, kSchedulePasses))
            {
                period = tried;
                break;
            }
            std::copy(planarEarliest.begin(), planarEarliest.end(), planarWave.begin());
        }
    }
    planarPeriod = period;
    planarOffsets = *std::max_element(planarWave.begin(), planarWave.end()) / period;

    // Rows in order of wave modulo the period (rows of one wave share nothing), four to a quad.
    // A quad takes rows of the next wave too while they share no moving body and no bound with
    // the rows already in it; otherwise it is closed with padding.
    const std::size_t groups = static_cast<std::size_t>(period);
    planarGroupStart.assign(groups + 1, 0u);
    for (std::size_t i = 0; i < n; ++i)
        ++planarGroupStart[static_cast<std::size_t>(planarWave[i] % period) + 1];
    for (std::size_t g = 0; g < groups; ++g)
        planarGroupStart[g + 1] += planarGroupStart[g];
    planarOrder.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        planarOrder[planarGroupStart[static_cast<std::size_t>(planarWave[i] % period)]++] = static_cast<std::int32_t>(i);
    auto conflict = [&](std::int32_t a, std::int32_t b) {
        const std::size_t i = static_cast<std::size_t>(a);
        const std::size_t j = static_cast<std::size_t>(b);
        for (std::int32_t body : {planarBody1[i], planarBody2[i]})
            if (body >= 0 && (body == planarBody1[j] || body == planarBody2[j]))
                return true;
        return planarLink[i] == b || planarLink[j] == a;
    };
    planarRowAtSlot.clear();
    for (std::size_t k = 0; k < n; ++k)
    {
        const std::int32_t row = planarOrder[k];
        const std::size_t open = planarRowAtSlot.size() & ~std::size_t{3};
        for (std::size_t lane = open; lane < planarRowAtSlot.size(); ++lane)
            if (planarRowAtSlot[lane] >= 0 && conflict(row, planarRowAtSlot[lane]))
            {
                planarRowAtSlot.resize(open + 4, -1);
                break;
            }
        planarRowAtSlot.push_back(row);
    }
    planarRowAtSlot.resize((planarRowAtSlot.size() + 3) & ~std::size_t{3}, -1);
    planarSlots = static_cast<std::uint32_t>(planarRowAtSlot.size());
    planarSlot.resize(n);
    planarOffset.assign(planarSlots, 0);
    for (std::uint32_t slot = 0; slot < planarSlots; ++slot)
    {
        const std::int32_t row = planarRowAtSlot[slot];
        if (row < 0)
            continue;
        planarSlot[static_cast<std::size_t>(row)] = slot;
        planarOffset[slot] = planarWave[static_cast<std::size_t>(row)] / period;
    }

    scheduledBody1.assign(planarBody1.begin(), planarBody1.begin() + static_cast<std::ptrdiff_t>(n));
    scheduledBody2.assign(planarBody2.begin(), planarBody2.begin() + static_cast<std::ptrdiff_t>(n));
    scheduledLink.assign(planarLink.begin(), planarLink.begin() + static_cast<std::ptrdiff_t>(n));
    scheduledBodyCount = bodyCount;
}

bool ConstraintSolver::SweepPlanar()
{
#if defined(__SSE2__)
    if (iterations > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max() / 2) || !PlanarRowsQualify())
        return false;
    if (!PlanarScheduleIsCurrent())
        SchedulePlanarRows();

    // Work copies: the multipliers by slot plus a constant 1 for unbounded rows; the body
    // triples' (x, y) followed by a private pair per slot side for a side that moves nothing.
    const std::uint32_t slots = planarSlots;
    const std::uint32_t one = slots;
    const std::uint32_t privateBase = 3 * bodyCount;
    planarMultipliers.assign(static_cast<std::size_t>(slots) + 1, 0.0f);
    planarMultipliers[one] = 1.0f;
    planarAccelerations.assign(static_cast<std::size_t>(privateBase) + 4 * static_cast<std::size_t>(slots), 0.0f);
    std::copy_n(accelerations.begin(), privateBase, planarAccelerations.begin());
    planarQuads.resize(slots / 4);
    for (std::uint32_t slot = 0; slot < slots; ++slot)
    {
        PlanarQuad& quad = planarQuads[slot / 4];
        const int lane = static_cast<int>(slot & 3u);
        const std::int32_t row = planarRowAtSlot[slot];
        const std::uint32_t own = privateBase + 4 * slot;
        quad.offset[lane] = planarOffset[slot];
        if (row < 0)
        {
            // Padding: a row of zeros bounded to [0, 0] never moves.
            std::fill_n(quad.jacobian[lane], 4, 0.0f);
            std::fill_n(quad.massWeighted[lane], 4, 0.0f);
            quad.rightHandSide[lane] = quad.diagonal[lane] = 0.0f;
            quad.lowerScale[lane] = quad.upperScale[lane] = 0.0f;
            quad.triple[2 * lane] = own;
            quad.triple[2 * lane + 1] = own + 2;
            quad.bound[lane] = one;
            continue;
        }
        const std::size_t i = static_cast<std::size_t>(row);
        const float* J = jacobianRows[i];
        const float* B = massWeightedRows[i];
        for (int k = 0; k < 2; ++k)
        {
            quad.jacobian[lane][k] = J[k];
            quad.jacobian[lane][2 + k] = J[3 + k];
            quad.massWeighted[lane][k] = B[k];
            quad.massWeighted[lane][2 + k] = B[3 + k];
        }
        quad.rightHandSide[lane] = rightHandSide[i];
        quad.diagonal[lane] = diagonal[i];
        planarMultipliers[slot] = multipliers[i];
        const std::int32_t link = planarLink[i];
        if (link >= 0)
        {
            quad.bound[lane] = planarSlot[static_cast<std::size_t>(link)];
            quad.lowerScale[lane] = -rowInfo[i].frictionCoefficient;
            quad.upperScale[lane] = rowInfo[i].frictionCoefficient;
        }
        else
        {
            quad.bound[lane] = one;
            quad.lowerScale[lane] = lowerBound[i];
            quad.upperScale[lane] = upperBound[i];
        }
        // A side that moves nothing reads its body's fixed values from a private quad.
        const Core::ObjectHandle<RigidBody>* bodies[2] = {&rowInfo[i].body1, &rowInfo[i].body2};
        const std::int32_t moving[2] = {planarBody1[i], planarBody2[i]};
        for (int side = 0; side < 2; ++side)
        {
            std::uint32_t& triple = quad.triple[2 * lane + side];
            if (moving[side] >= 0)
            {
                triple = 3 * static_cast<std::uint32_t>(moving[side]);
                continue;
            }
            triple = own + 2 * static_cast<std::uint32_t>(side);
            const float* fixed = *bodies[side] ? (*bodies[side])->GetConstraintAcceleration() : nullptr;
            if (fixed)
                std::copy_n(fixed, 2, planarAccelerations.begin() + triple);
        }
    }

    const std::int32_t sweeps = static_cast<std::int32_t>(iterations);
    const std::int32_t offsets = planarOffsets;
    float* const work = planarAccelerations.data();
    float* const lambda = planarMultipliers.data();
    for (std::int32_t pass = 0; sweeps > 0 && pass < sweeps + offsets; ++pass)
    {
        // Pass p runs sweep p - k of every row with offset k; the first and last passes run
        // only the rows whose sweep exists.
        const std::int32_t first = std::max(0, pass - sweeps + 1);
        const std::int32_t last = std::min(offsets, pass);
        if (first == 0 && last == offsets)
            RunQuads<false>(planarQuads.data(), planarQuads.size(), work, lambda, first, last);
        else
            RunQuads<true>(planarQuads.data(), planarQuads.size(), work, lambda, first, last);
    }

    // A value that left the finite range may have taken another path than the plain sweeps.
    if (!AllFinite(lambda, slots) || !AllFinite(work, privateBase))
        return false;

    for (std::size_t i = 0; i < rowCount; ++i)
    {
        multipliers[i] = lambda[planarSlot[i]];
        const std::int32_t link = planarLink[i];
        if (link >= 0 && sweeps > 0)
        {
            upperBound[i] = rowInfo[i].frictionCoefficient * lambda[planarSlot[static_cast<std::size_t>(link)]];
            lowerBound[i] = -upperBound[i];
        }
    }
    std::copy_n(planarAccelerations.begin(), privateBase, accelerations.begin());
    return true;
#else
    return false;
#endif
}

} // namespace Physics2D
