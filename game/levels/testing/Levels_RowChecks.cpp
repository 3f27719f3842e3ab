#include "game/levels/testing/Levels_RowChecks.h"

#include <string>

namespace Levels::Testing
{

std::vector<std::uint32_t> FrameCountsOf(const SpriteRow& row)
{
    std::vector<std::uint32_t> counts;
    for (const AnimationRow& animation : row.animations)
        counts.push_back(static_cast<std::uint32_t>(animation.durations.size()));
    return counts;
}

std::vector<std::uint32_t> FrameCountsOf(const Collision2D::CollisionActor& actor)
{
    std::vector<std::uint32_t> counts;
    for (const Collision2D::CollisionAnimation* animation : actor.animations)
        counts.push_back(animation ? static_cast<std::uint32_t>(animation->frames.size()) : 0u);
    return counts;
}

::testing::AssertionResult AnimationsMatchActor(const SpriteRow& row, std::span<const std::uint32_t> actorFrameCounts)
{
    const std::vector<std::uint32_t> rowCounts = FrameCountsOf(row);
    const std::string who = "sprite \"" + std::string(row.name) + "\" (actor " + std::to_string(row.actorIndex) + ")";
    if (rowCounts.size() != actorFrameCounts.size())
        return ::testing::AssertionFailure() << who << " has " << rowCounts.size() << " animations, its actor "
                                             << actorFrameCounts.size();
    for (std::size_t i = 0; i < rowCounts.size(); ++i)
        if (rowCounts[i] != actorFrameCounts[i])
            return ::testing::AssertionFailure() << who << ": animation " << i << " has " << rowCounts[i]
                                                 << " frames, its actor's " << actorFrameCounts[i];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AnimationsMatchActor(const SpriteRow& row, const Collision2D::CollisionActor* actor)
{
    if (!actor)
        return ::testing::AssertionFailure() << "sprite \"" << row.name << "\" has no actor in slot "
                                             << row.actorIndex;
    const std::vector<std::uint32_t> counts = FrameCountsOf(*actor);
    return AnimationsMatchActor(row, counts);
}

} // namespace Levels::Testing
