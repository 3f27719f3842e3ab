#pragma once
// One dynamic object's store of the frame's contacts: an array per record kind, each with its
// buffer size and count beside it.

#include "collision/Collision_LoadLimits.h"
#include "collision/Collision_ResultRecords.h"

#include <cstdint>

namespace Core
{
class File;
}

namespace Collision2D
{

class CollisionResultBuffers
{
public:
    CollisionResultBuffers();
    CollisionResultBuffers(const CollisionResultBuffers&) = default;
    CollisionResultBuffers& operator=(const CollisionResultBuffers&) = default;

    void AdvanceBoundingRectangleCount();
    void AdvanceDGEOCount();
    void AdvanceCIRCount();
    void AdvanceLNSCount();
    void AdvanceTMAPCount();

    // Forgets the frame's results: counts to 0 and the own-shape user-id marks restored; the
    // records' other values stay. Records are written only at the counts, so only the records
    // (and entries) up to the highest counts since the last reset are visited; a new, copied or
    // loaded store is visited whole once.
    void Reset();

    void Save(Core::File& file) const;
    // Checks every size and count before use; a refused file leaves a store that is safe to use.
    void Load(Core::File& file, LoadBudget& budget);
    void Load(Core::File& file);

    HeapVector<BRECT_C> boundingRectangleResults;
    HeapVector<DGEO_C> dgeoResults;
    HeapVector<CIR_C> cirResults;
    HeapVector<LNS_C> lnsResults;
    HeapVector<TMAP_C> tmapResults;
    std::int32_t boundingRectangleBuffer = 5;
    std::int32_t dgeoBuffer = 5;
    std::int32_t cirBuffer = 5;
    std::int32_t lnsBuffer = 5;
    std::int32_t tmapBuffer = 20;
    std::int32_t boundingRectangleCount = 0;
    std::int32_t dgeoCount = 0;
    std::int32_t cirCount = 0;
    std::int32_t lnsCount = 0;
    std::int32_t tmapCount = 0;
    std::int32_t deltaBuffer = 5;
    std::int32_t tmapInitialBuffer = 20;
    // How many leading records of each kind may hold values written since the last reset.
    std::int32_t dgeoReach = kAllEntries;
    std::int32_t cirReach = kAllEntries;
    std::int32_t lnsReach = kAllEntries;
    std::int32_t tmapReach = kAllEntries;
};

} // namespace Collision2D
