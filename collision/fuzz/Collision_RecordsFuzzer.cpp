// Loads arbitrary bytes into fresh result buffers or a fresh grid (the first byte chooses), then
// uses what was loaded as the layer update would.

#include "collision/Collision_Grid.h"
#include "collision/Collision_ResultBuffers.h"
#include "core/Core_File.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Core::MemoryFile file(data + 1, size - 1);
    if (data[0] & 1)
    {
        Collision2D::CollisionGrid grid;
        grid.Load(file);
        int column = 0;
        int row = 0;
        grid.GetCellOfPoint(12345.0f, -5.0f, column, row);
        grid.AddDynamicIndex(column, row, 1);
        grid.AddStaticCircleId(column + 1, row + 1, 2);
        grid.AddStaticLineSegmentId(-1, -1, 3);
        Core::MemoryFile out;
        grid.Save(out);
    }
    else
    {
        Collision2D::CollisionResultBuffers buffers;
        buffers.Load(file);
        // Writers fill the record at the count, then advance: it must exist.
        buffers.dgeoResults.at(static_cast<std::size_t>(buffers.dgeoCount)).AdvanceCirclesNumber();
        buffers.tmapResults.at(static_cast<std::size_t>(buffers.tmapCount)).AddNewEntry({});
        buffers.AdvanceCIRCount();
        buffers.AdvanceTMAPCount();
        buffers.Reset();
        Core::MemoryFile out;
        buffers.Save(out);
    }
    return 0;
}
