/*
 * Checks on the level tables. For each sprite row it compares the frame count of every animation
 * with the collision actor its actor index builds, and fails on the first mismatch with the level,
 * layer and row number. It also lists the files the rows would read, taken from the same path
 * builders with an empty root.
 */
#include "game/levels/testing/Levels_RowChecks.h"

#include "game/levels/Levels_Recipes.h"
#include "game/levels/Levels_CollisionActors.h"

#include <string>

namespace Levels::Testing
{

// A row animation's frame count is the number of its durations.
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
    // An empty animation slot counts as 0 frames.
    for (const Collision2D::CollisionAnimation* animation : actor.animations)
        counts.push_back(animation ? static_cast<std::uint32_t>(animation->frames.size()) : 0u);
    return counts;
}

::testing::AssertionResult AnimationsMatchActor(const SpriteRow& row, std::span<const std::uint32_t> actorFrameCounts)
{
    const std::vector<std::uint32_t> rowCounts = FrameCountsOf(row);
    const std::string who = "sprite \"" + std::string(row.name) + "\" (actor " + std::to_string(row.actorIndex) + ")";
    // The number of animations is compared first, then each count in order, and the first
    // difference is the one reported.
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
    // A null actor fails and names the slot the row asked for.
    if (!actor)
        return ::testing::AssertionFailure() << "sprite \"" << row.name << "\" has no actor in slot "
                                             << row.actorIndex;
    const std::vector<std::uint32_t> counts = FrameCountsOf(*actor);
    return AnimationsMatchActor(row, counts);
}

::testing::AssertionResult EverySpriteRowMatchesItsActor(std::span<const LayerTable> tables)
{
    for (const LayerTable& table : tables)
        for (std::uint32_t k = 1; k <= table.rows.size(); ++k)
            if (const auto* sprite = std::get_if<SpriteRow>(&table.rows[k - 1]))
            {
                Collision2D::CollisionActor* actor = BuildCollisionActor(std::uint32_t(sprite->actorIndex));
                ::testing::AssertionResult result = AnimationsMatchActor(*sprite, actor);
                // The actor is deleted before the result is checked, so a failure does not leak
                // it.
                Collision2D::DeleteCollisionActorTree(actor);
                if (!result)
                    return result << " (level " << table.level << " layer " << table.layer << " k " << k << ")";
            }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> PathsTheRowsRead(std::span<const LayerTable> tables)
{
    // With an empty root the paths are built without the program folder.
    const Core::String root;
    std::vector<std::string> paths;
    for (const LayerTable& table : tables)
    {
        // Each table lists its static collision file first, then its rows' files in row order.
        // Duplicates are kept.
        paths.push_back(StaticCollisionPath(root, table.level, table.layer).ToStd());
        for (const ObjectRow& row : table.rows)
        {
            if (const auto* text = std::get_if<TextRow>(&row))
            {
                const std::string font = FontPath(root, text->font).ToStd();
                // A text row's font needs two files, the picture and the font data.
                paths.push_back(font + ".png");
                paths.push_back(font + ".fbf");
            }
            else if (const auto* sprite = std::get_if<SpriteRow>(&row))
            {
                for (const AnimationRow& animation : sprite->animations)
                    paths.push_back(AnimationPath(root, animation.file).ToStd());
            }
            else
            {
                // Any row that is neither a text nor a sprite row is read as a sound row.
                paths.push_back(SoundPath(root, std::get<SoundRow>(row).file).ToStd());
            }
        }
    }
    return paths;
}

} // namespace Levels::Testing
