#pragma once
// Projected Gauss-Seidel solver over force multipliers: every joint and contact row couples
// two bodies through a six-entry Jacobian row [body 1 x, y, angle | body 2 x, y, angle] and
// leaves per-body constraint accelerations. All arrays are flat, sized to the largest solve
// so far and reused from frame to frame.

#include "core/Core_ObjectHandle.h"

#include <cstdint>
#include <vector>

namespace Core
{
class File;
}

namespace Physics2D
{
class RigidBody;

struct ConstraintRowInfo
{
    Core::ObjectHandle<RigidBody> body1;
    Core::ObjectHandle<RigidBody> body2;
    // Global index of the row whose multiplier bounds this one; -1 for none.
    std::int32_t frictionLink = -1;
    float frictionCoefficient = 0.0f;
};

class ConstraintSolver
{
public:
    ConstraintSolver() = default;
    ConstraintSolver(const ConstraintSolver&) = delete;
    ConstraintSolver& operator=(const ConstraintSolver&) = delete;

    void SetIterations(std::uint32_t value) { iterations = value; }
    std::uint32_t GetIterations() const { return iterations; }
    void SetWarmStart(bool value) { warmStart = value; }
    bool IsWarmStart() const { return warmStart; }
    void SetRelaxation(float value) { relaxation = value; }
    float GetRelaxation() const { return relaxation; }
    // Also writes the process-wide post-collision byte the contact rows read.
    void SetPostCollisionMode(bool value);
    bool IsPostCollisionMode() const { return postCollisionMode; }

    // Sizes and clears the arrays for one solve. Capacity only grows; the multipliers survive
    // (for a warm start) unless the row arrays had to be renewed.
    void Allocate(std::uint32_t rows, std::uint32_t bodies);
    void Solve();

    // Iterations, warm-start byte, relaxation. A loaded iteration count above
    // kMaximumLoadedIterations fails the file: a corrupt save must not hang the game.
    void Save(Core::File& file) const;
    void Load(Core::File& file);
    static constexpr std::uint32_t kMaximumLoadedIterations = 10000;

    std::uint32_t GetRowCount() const { return rowCount; }
    std::uint32_t GetRowCapacity() const { return rowCapacity; }
    std::uint32_t GetBodyCount() const { return bodyCount; }
    std::uint32_t GetBodyCapacity() const { return bodyCapacity; }

    // Row i's six Jacobian entries start at GetJacobianRow(i).
    float* GetJacobianRow(std::uint32_t row) { return jacobianRows[row]; }
    float* GetMassWeightedRow(std::uint32_t row) { return massWeightedRows[row]; }
    ConstraintRowInfo* GetRowInfo() { return rowInfo.data(); }
    float* GetTarget() { return target.data(); }
    float* GetSoftness() { return softness.data(); }
    float* GetDiagonal() { return diagonal.data(); }
    float* GetRightHandSide() { return rightHandSide.data(); }
    float* GetLowerBound() { return lowerBound.data(); }
    float* GetUpperBound() { return upperBound.data(); }
    float* GetMultipliers() { return multipliers.data(); }
    // Step body k's triple (x, y, angular) starts at element 3k.
    float* GetAccelerations() { return accelerations.data(); }

private:
    // One row as the sweeps read it, packed so a row is one or two cache lines and its bodies'
    // acceleration triples are found without a lookup.
    struct SweepRow
    {
        float jacobian[6];
        float massWeighted[6];
        float rightHandSide;
        float diagonal;
        float multiplier;
        float lowerBound;
        float upperBound;
        float frictionCoefficient;
        std::int32_t frictionLink;
        float* acceleration1;
        float* acceleration2;
    };

    std::uint32_t iterations = 75;
    bool warmStart = false;
    float relaxation = 1.0f;
    std::vector<float> jacobianBlock;
    std::vector<float*> jacobianRows;
    std::vector<float> massWeightedBlock;
    std::vector<float*> massWeightedRows;
    std::uint32_t rowCount = 0;
    std::uint32_t rowCapacity = 0;
    std::vector<ConstraintRowInfo> rowInfo;
    std::vector<float> target;
    std::vector<float> softness;
    std::vector<float> diagonal;
    std::vector<float> rightHandSide;
    std::vector<float> lowerBound;
    std::vector<float> upperBound;
    std::vector<float> multipliers;
    std::vector<float> accelerations;
    std::vector<SweepRow> sweepRows;
    // The sweep order: rows grouped in waves of rows that share no moving body, each body's
    // rows kept in their order, so every multiplier and acceleration comes out as in the plain
    // row order while the processor overlaps the independent rows of a wave.
    bool ScheduleRows(float* scratch1, float* scratch2);

    // Sweeps for rows that move no body's angle (every body of inertia 0): four rows at a time
    // over (x, y) pairs, with sweeps overlapped where the rows' order allows. Leaves the
    // multipliers, bounds and accelerations of the plain sweeps, or returns false (nothing
    // changed) when the rows do not qualify or a value left the finite range.
    bool SweepPlanar();
    bool PlanarRowsQualify();
    void SchedulePlanarRows();
    bool PlanarScheduleIsCurrent() const;
    // Four rows side by side; a row's lanes are (body 1 x, body 1 y, body 2 x, body 2 y).
    struct alignas(16) PlanarQuad
    {
        float jacobian[4][4];
        float massWeighted[4][4];
        float rightHandSide[4];
        float diagonal[4];
        // Bounds are these times the multiplier of the bounding row (a constant 1 for none).
        float lowerScale[4];
        float upperScale[4];
        // Float offsets of each row's two (x, y) pairs, body 1 then body 2.
        std::uint32_t triple[8];
        std::uint32_t bound[4];
        // Sweeps by which the row trails the sweep being started.
        std::int32_t offset[4];
    };
    // Per row: moving body on each side (-1 for none), the row bounding it (-1 for none).
    std::vector<std::int32_t> planarBody1;
    std::vector<std::int32_t> planarBody2;
    std::vector<std::int32_t> planarLink;
    // The schedule computed for those three arrays, kept while they stay the same.
    std::vector<std::int32_t> scheduledBody1;
    std::vector<std::int32_t> scheduledBody2;
    std::vector<std::int32_t> scheduledLink;
    std::uint32_t scheduledBodyCount = 0;
    std::vector<std::uint32_t> planarSlot;
    std::vector<std::int32_t> planarOffset;
    std::vector<std::int32_t> planarPrevious1;
    std::vector<std::int32_t> planarPrevious2;
    std::vector<std::int32_t> planarWave;
    std::vector<std::int32_t> planarOrder;
    std::vector<std::int32_t> planarRowAtSlot;
    std::vector<std::int32_t> planarLastRow;
    std::vector<std::int32_t> planarBodyRows;
    std::vector<std::int32_t> planarEarliest;
    std::vector<std::uint32_t> planarGroupStart;
    std::uint32_t planarSlots = 0;
    std::int32_t planarPeriod = 1;
    std::int32_t planarOffsets = 0;
    std::vector<PlanarQuad> planarQuads;
    std::vector<float> planarMultipliers;
    std::vector<float> planarAccelerations;
    std::vector<std::uint32_t> sweepOrder;
    std::vector<std::uint32_t> sweepPosition;
    std::vector<std::uint32_t> rowWave;
    std::vector<std::uint32_t> waveStart;
    std::vector<std::uint32_t> bodyWave;
    std::vector<std::uint8_t> bodyMoves;
    std::uint32_t bodyCount = 0;
    std::uint32_t bodyCapacity = 0;
    bool postCollisionMode = false;
};

} // namespace Physics2D
