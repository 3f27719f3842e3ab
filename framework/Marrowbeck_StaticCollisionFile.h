#pragma once
// The static-collision text files of level layers: a section of line segments, then one of
// circles, as whitespace-separated tokens. The reader hands each record to a sink as it reads
// it and stops at the first token that cannot be read, keeping the records before.

#include "core/Core_String.h"
#include "math/Math_Vector2D.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Marrowbeck
{

struct StaticSegmentRecord
{
    Math::Vector2D a;
    Math::Vector2D b;
    std::uint8_t z = 0;
    std::uint32_t userId = 0;
};

struct StaticCircleRecord
{
    Math::Vector2D center;
    float radius = 0.0f;
    std::uint8_t z = 0;
    std::uint32_t userId = 0;
};

class StaticCollisionSink
{
public:
    virtual ~StaticCollisionSink() = default;
    virtual void OnLineSegment(const StaticSegmentRecord& record) = 0;
    virtual void OnCircle(const StaticCircleRecord& record) = 0;
};

enum class StaticCollisionFormat
{
    // Segment records x1 , y1 , x2 , y2 , z , user id; circle records x , y , radius , z , user id.
    WithUserIds,
    // The older records without the user id (and its separator); user ids read as 0.
    WithoutUserIds
};

struct StaticCollisionReadResult
{
    std::size_t segments = 0;
    std::size_t circles = 0;
    // True when both sections were read as their counts said.
    bool complete = false;
};

// Numbers in the classic notation whatever the process's locale: a z is truncated toward zero
// to a 32-bit integer (a value outside that range fails) and keeps its low 8 bits; a user id is
// a signed 64-bit integer keeping its low 32 bits.
StaticCollisionReadResult ParseStaticCollisionText(std::string_view text, StaticCollisionFormat format,
                                                   StaticCollisionSink& sink);

// Reads the file at `path` (an engine path); a missing file adds nothing.
StaticCollisionReadResult ReadStaticCollisionFile(const Core::String& path, StaticCollisionFormat format,
                                                  StaticCollisionSink& sink);

} // namespace Marrowbeck
