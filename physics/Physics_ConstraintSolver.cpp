/*
 * Turns a frame's constraint rows into multipliers and per-body constraint accelerations. The
 * engine calls Allocate, fills Jacobian rows, targets, softness, bounds and row info through the
 * accessors, then calls Solve. Solve folds each body's velocity and accumulated force into a
 * right-hand side and weights the Jacobian by inverse mass and inertia. It normalizes each row by
 * its effective mass and optionally warm-starts. It then runs either the planar sweeps or
 * projected Gauss-Seidel sweeps over rows packed in ScheduleRows' wave order, writing results back
 * in original row order.
 */
#include "physics/Physics_ConstraintSolver.h"

#include "core/Core_File.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_RigidBody.h"

#include <algorithm>

namespace Physics2D
{

namespace
{
float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

// Only the member decides which right-hand side Solve builds; the flag call keeps the global byte
// in step with it.
void ConstraintSolver::SetPostCollisionMode(bool value)
{
    postCollisionMode = value;
    SetPostCollisionFlag(value ? 1 : 0);
}

// Growing reassigns jacobianBlock and massWeightedBlock, so the row pointers are rebuilt right
// after and any pointer taken earlier from GetJacobianRow is stale. Without growth the previous
// multipliers are kept for a warm start.
void ConstraintSolver::Allocate(std::uint32_t rows, std::uint32_t bodies)
{
    rowCount = rows;
    bool renewed = false;
    if (rowCapacity < rows)
    {
        rowCapacity = rows;
        const std::size_t n = rows;
        jacobianBlock.assign(6 * n, 0.0f);
        massWeightedBlock.assign(6 * n, 0.0f);
        jacobianRows.resize(n);
        massWeightedRows.resize(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            jacobianRows[i] = jacobianBlock.data() + 6 * i;
            massWeightedRows[i] = massWeightedBlock.data() + 6 * i;
        }
        rowInfo.assign(n, ConstraintRowInfo());
        sweepRows.resize(n);
        sweepOrder.resize(n);
        sweepPosition.resize(n);
        rowWave.resize(n);
        for (auto* array : {&target, &softness, &diagonal, &rightHandSide, &lowerBound, &upperBound, &multipliers})
            array->assign(n, 0.0f);
        renewed = true;
    }
    bodyCount = bodies;
    if (bodyCapacity < bodies)
    {
        bodyCapacity = bodies;
        accelerations.assign(3 * static_cast<std::size_t>(bodies), 0.0f);
        bodyWave.resize(bodies);
        bodyMoves.resize(bodies);
    }
    // Diagonal and rightHandSide are not cleared because Solve overwrites them before reading
    // them.
    if (rows != 0)
    {
        std::fill_n(jacobianBlock.begin(), 6 * static_cast<std::size_t>(rows), 0.0f);
        std::fill_n(massWeightedBlock.begin(), 6 * static_cast<std::size_t>(rows), 0.0f);
        for (auto* array : {&target, &softness, &lowerBound, &upperBound})
            std::fill_n(array->begin(), rows, 0.0f);
        if (renewed)
            std::fill_n(multipliers.begin(), rows, 0.0f);
        for (std::uint32_t i = 0; i < rows; ++i)
        {
            rowInfo[i].frictionLink = -1;
            rowInfo[i].frictionCoefficient = 0.0f;
        }
    }
    if (bodies != 0)
        std::fill(accelerations.begin(), accelerations.end(), 0.0f);
}

void ConstraintSolver::Solve()
{
    if (rowCount == 0)
        return;
    // s multiplies velocities, targets and softness alike in the loop below.
    const float s = GetSimulationInverseStep();
    // Rows whose body has no acceleration triple (not wired by the engine) act on scratch.
    float scratch1[3] = {0.0f, 0.0f, 0.0f};
    float scratch2[3] = {0.0f, 0.0f, 0.0f};

    for (std::uint32_t i = 0; i < rowCount; ++i)
    {
        float* J = jacobianRows[i];
        float* B = massWeightedRows[i];
        // A null handle counts as zero inverse mass and inertia, so that side gets zero
        // mass-weighted entries and is never moved.
        const RigidBody* body1 = rowInfo[i].body1.Get();
        const RigidBody* body2 = rowInfo[i].body2.Get();
        float inverseMass1 = 0.0f, inverseInertia1 = 0.0f, inverseMass2 = 0.0f, inverseInertia2 = 0.0f;
        if (body1)
        {
            inverseMass1 = body1->GetMassPropertiesValue().GetInverseMassValue();
            inverseInertia1 = body1->GetMassPropertiesValue().GetInverseInertiaValue();
        }
        if (body2)
        {
            inverseMass2 = body2->GetMassPropertiesValue().GetInverseMassValue();
            inverseInertia2 = body2->GetMassPropertiesValue().GetInverseInertiaValue();
        }

        // In post-collision mode only the target drives the row; otherwise J·u is subtracted, with
        // u = s·velocity + inverse mass·force for each body.
        if (postCollisionMode)
            rightHandSide[i] = s * target[i];
        else
        {
            float u1[3] = {0.0f, 0.0f, 0.0f};
            float u2[3] = {0.0f, 0.0f, 0.0f};
            auto fill = [s](const RigidBody* body, float inverseMass, float inverseInertia, float* u) {
                if (!body)
                    return;
                const Math::Vector2D& v = body->GetVelocityValue();
                const Math::Vector2D& f = body->GetForceAccumulator();
                u[0] = s * v.x + inverseMass * f.x;
                u[1] = s * v.y + inverseMass * f.y;
                u[2] = s * body->GetAngularVelocityRadians() + inverseInertia * body->GetTorqueAccumulator();
            };
            fill(body1, inverseMass1, inverseInertia1, u1);
            fill(body2, inverseMass2, inverseInertia2, u2);
            rightHandSide[i] = s * target[i] - (Dot3(J, u1) + Dot3(J + 3, u2));
        }

        // Scaled in place, so each Solve expects softness freshly written after Allocate; solving
        // twice without refilling scales it twice.
        softness[i] = s * softness[i];

        B[0] = inverseMass1 * J[0];
        B[1] = inverseMass1 * J[1];
        B[2] = inverseInertia1 * J[2];
        B[3] = inverseMass2 * J[3];
        B[4] = inverseMass2 * J[4];
        B[5] = inverseInertia2 * J[5];
    }

    // Every side without a triple writes to the shared scratch triple, so those contributions are
    // accumulated and then dropped.
    auto triple = [](const Core::ObjectHandle<RigidBody>& body, float* scratch) -> float* {
        float* a = body ? body->GetConstraintAcceleration() : nullptr;
        return a ? a : scratch;
    };

    // Warm start keeps 0.9 of each previous multiplier and applies it to the accelerations before
    // sweeping.
    if (warmStart)
    {
        for (std::uint32_t i = 0; i < rowCount; ++i)
            multipliers[i] *= 0.9f;
        for (std::uint32_t i = 0; i < rowCount; ++i)
        {
            const float* B = massWeightedRows[i];
            float* a1 = triple(rowInfo[i].body1, scratch1);
            float* a2 = triple(rowInfo[i].body2, scratch2);
            const float lambda = multipliers[i];
            a1[0] += B[0] * lambda;
            a1[1] += B[1] * lambda;
            a1[2] += B[2] * lambda;
            a2[0] += B[3] * lambda;
            a2[1] += B[4] * lambda;
            a2[2] += B[5] * lambda;
        }
    }
    else
        std::fill_n(multipliers.begin(), rowCount, 0.0f);

    for (std::uint32_t i = 0; i < rowCount; ++i)
    {
        float* J = jacobianRows[i];
        const float* B = massWeightedRows[i];
        // d = B·J + softness. Example: J = [1,0,0,-1,0,0] with inverse masses 2 and 2 gives B =
        // [2,0,0,-2,0,0] and d = 4; with relaxation 1 the diagonal is 0.25, J and the right-hand
        // side are scaled by 0.25, and the stored diagonal becomes 0.25·softness, here 0.
        float d = B[0] * J[0];
        for (int k = 1; k < 6; ++k)
            d += B[k] * J[k];
        d += softness[i];
        // A zero d gives an all-zero row: its delta is zero, so only the bound clamp can move its
        // multiplier.
        diagonal[i] = d == 0.0f ? 0.0f : relaxation / d;
        for (int k = 0; k < 6; ++k)
            J[k] *= diagonal[i];
        rightHandSide[i] *= diagonal[i];
        diagonal[i] *= softness[i];
    }

    // True means the planar path already left the results, so the packed sweeps are skipped.
    if (SweepPlanar())
        return;

    // Sweeps over the packed rows; the arithmetic is the same, term for term.
    if (!ScheduleRows(scratch1, scratch2))
        for (std::uint32_t i = 0; i < rowCount; ++i)
        {
            sweepOrder[i] = i;
            sweepPosition[i] = i;
        }
    SweepRow* const rows = sweepRows.data();
    for (std::uint32_t k = 0; k < rowCount; ++k)
    {
        const std::uint32_t i = sweepOrder[k];
        SweepRow& row = rows[k];
        std::copy_n(jacobianRows[i], 6, row.jacobian);
        std::copy_n(massWeightedRows[i], 6, row.massWeighted);
        row.rightHandSide = rightHandSide[i];
        row.diagonal = diagonal[i];
        row.multiplier = multipliers[i];
        row.lowerBound = lowerBound[i];
        row.upperBound = upperBound[i];
        row.frictionCoefficient = rowInfo[i].frictionCoefficient;
        const std::int32_t link = rowInfo[i].frictionLink;
        // The link is remapped from original row index to sweep position so the sweep reads the
        // bounding row's live multiplier; an out-of-range link becomes -1 and the row keeps its
        // own bounds.
        row.frictionLink = link >= 0 && static_cast<std::uint32_t>(link) < rowCount
                               ? static_cast<std::int32_t>(sweepPosition[static_cast<std::size_t>(link)])
                               : -1;
        row.acceleration1 = triple(rowInfo[i].body1, scratch1);
        row.acceleration2 = triple(rowInfo[i].body2, scratch2);
    }

    for (std::uint32_t sweep = 0; sweep < iterations; ++sweep)
    {
        for (std::uint32_t i = 0; i < rowCount; ++i)
        {
            SweepRow& row = rows[i];
            const float* J = row.jacobian;
            const float* B = row.massWeighted;
            float* a1 = row.acceleration1;
            float* a2 = row.acceleration2;
            float& lambda = row.multiplier;
            // delta is the unclamped step: scaled right-hand side minus the softness term and the
            // current accelerations seen through the scaled Jacobian.
            float delta = row.rightHandSide - lambda * row.diagonal - Dot3(J, a1) - Dot3(J + 3, a2);
            // Written as selects rather than branches (the outcomes are unpredictable); the
            // values are those of the plain tests: the linked bound, then lower before upper.
            const bool linked = row.frictionLink >= 0;
            // Unlinked rows read row 0 only so the load has a valid address; the select discards
            // it. Example: coefficient 0.5 and a bounding multiplier of 4 give bounds [-2, 2].
            const float linkedUpper = row.frictionCoefficient * rows[linked ? row.frictionLink : 0].multiplier;
            row.upperBound = linked ? linkedUpper : row.upperBound;
            row.lowerBound = linked ? -linkedUpper : row.lowerBound;
            // Example: lambda 1, delta 0.5, bounds [-2, 1.2]: t = 1.5 exceeds the upper bound, so
            // lambda becomes 1.2 and only 0.2 is applied to the accelerations.
            const float t = lambda + delta;
            const bool below = row.lowerBound > t;
            const bool clamped = below || t > row.upperBound;
            const float bound = below ? row.lowerBound : row.upperBound;
            delta = clamped ? bound - lambda : delta;
            lambda = clamped ? bound : t;
            a1[0] += delta * B[0];
            a1[1] += delta * B[1];
            a1[2] += delta * B[2];
            a2[0] += delta * B[3];
            a2[1] += delta * B[4];
            a2[2] += delta * B[5];
        }
    }

    // Bounds are copied back too, so linked rows report the friction limits from the last sweep.
    for (std::uint32_t k = 0; k < rowCount; ++k)
    {
        const std::uint32_t i = sweepOrder[k];
        multipliers[i] = rows[k].multiplier;
        lowerBound[i] = rows[k].lowerBound;
        upperBound[i] = rows[k].upperBound;
    }
}

// Returns false with sweepOrder untouched when reordering could change results: a moving side
// whose triple lies outside accelerations, or a link to a later row.
bool ConstraintSolver::ScheduleRows(float* scratch1, float* scratch2)
{
    float* const first = accelerations.data();
    const std::size_t triples = bodyCount;
    // The body a triple belongs to, or -1 for a scratch triple (a row side without a body).
    auto bodyOf = [&](const Core::ObjectHandle<RigidBody>& body, float* scratch, std::int64_t& index) {
        const float* a = body ? body->GetConstraintAcceleration() : nullptr;
        if (!a)
        {
            index = -1;
            return true;
        }
        if (a < first || a >= first + 3 * triples || (a - first) % 3 != 0)
            return false; // a triple the solver does not own: keep the plain order
        index = (a - first) / 3;
        (void)scratch;
        return true;
    };

    // A body moves when some row writes a non-zero mass-weighted entry to it. A body no row
    // moves keeps its triple whatever the order, so it orders nothing.
    std::fill_n(bodyMoves.begin(), triples, std::uint8_t{0});
    for (std::uint32_t i = 0; i < rowCount; ++i)
    {
        const float* B = massWeightedRows[i];
        std::int64_t b1 = 0;
        std::int64_t b2 = 0;
        if (!bodyOf(rowInfo[i].body1, scratch1, b1) || !bodyOf(rowInfo[i].body2, scratch2, b2))
            return false;
        const bool moves1 = B[0] != 0.0f || B[1] != 0.0f || B[2] != 0.0f;
        const bool moves2 = B[3] != 0.0f || B[4] != 0.0f || B[5] != 0.0f;
        // Scratch triples are shared by every bodiless side, so a row moving one would create an
        // order dependence the waves do not track.
        if ((moves1 && b1 < 0) || (moves2 && b2 < 0))
            return false;
        if (moves1)
            bodyMoves[static_cast<std::size_t>(b1)] = 1;
        if (moves2)
            bodyMoves[static_cast<std::size_t>(b2)] = 1;
        // A row that reads a later row's multiplier must stay before it.
        const std::int32_t link = rowInfo[i].frictionLink;
        if (link >= 0 && static_cast<std::uint32_t>(link) < rowCount && static_cast<std::uint32_t>(link) > i)
            return false;
    }

    // Wave of a row: one past the last wave that touched its moving bodies or wrote its link.
    std::fill_n(bodyWave.begin(), triples, 0u);
    std::uint32_t waves = 0;
    for (std::uint32_t i = 0; i < rowCount; ++i)
    {
        std::int64_t b1 = 0;
        std::int64_t b2 = 0;
        bodyOf(rowInfo[i].body1, scratch1, b1);
        bodyOf(rowInfo[i].body2, scratch2, b2);
        // Example: rows 0 (A, B), 1 (B, C) and 2 (D, E), all moving, get waves 0, 1 and 0; the
        // sorted order is 0, 2, 1, and row 1 still sees row 0's update to B.
        std::uint32_t wave = 0;
        for (std::int64_t b : {b1, b2})
            if (b >= 0 && bodyMoves[static_cast<std::size_t>(b)])
                wave = std::max(wave, bodyWave[static_cast<std::size_t>(b)]);
        const std::int32_t link = rowInfo[i].frictionLink;
        // A linked row lands at least one wave after its bounding row, so the bound is updated
        // first.
        if (link >= 0 && static_cast<std::uint32_t>(link) < i)
            wave = std::max(wave, rowWave[static_cast<std::size_t>(link)] + 1);
        for (std::int64_t b : {b1, b2})
            if (b >= 0 && bodyMoves[static_cast<std::size_t>(b)])
                bodyWave[static_cast<std::size_t>(b)] = wave + 1;
        rowWave[i] = wave;
        waves = std::max(waves, wave + 1);
    }

    // Stable counting sort of the rows by wave.
    waveStart.assign(static_cast<std::size_t>(waves) + 1, 0u);
    // waveStart[w + 1] first counts the rows of wave w; the prefix sum makes it each wave's first
    // slot, and the post-increment keeps a wave's rows in original order.
    for (std::uint32_t i = 0; i < rowCount; ++i)
        ++waveStart[rowWave[i] + 1];
    for (std::uint32_t w = 0; w < waves; ++w)
        waveStart[w + 1] += waveStart[w];
    for (std::uint32_t i = 0; i < rowCount; ++i)
    {
        const std::uint32_t k = waveStart[rowWave[i]]++;
        sweepOrder[k] = i;
        sweepPosition[i] = k;
    }
    return true;
}

void ConstraintSolver::Save(Core::File& file) const
{
    Core::WriteUInt32(file, iterations);
    Core::WriteBool(file, warmStart);
    Core::WriteFloat(file, relaxation);
}

// Commits only when the file has not failed and the iteration count is within the limit; otherwise
// the current settings stay.
void ConstraintSolver::Load(Core::File& file)
{
    std::uint32_t loadedIterations = iterations;
    bool loadedWarmStart = warmStart;
    float loadedRelaxation = relaxation;
    Core::ReadUInt32(file, loadedIterations);
    Core::ReadBool(file, loadedWarmStart);
    Core::ReadFloat(file, loadedRelaxation);
    if (file.HasFailed())
        return;
    if (loadedIterations > kMaximumLoadedIterations)
    {
        file.MarkFailed();
        return;
    }
    iterations = loadedIterations;
    warmStart = loadedWarmStart;
    relaxation = loadedRelaxation;
}

} // namespace Physics2D
