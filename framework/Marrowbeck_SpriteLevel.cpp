/*
 * Holds the sprite members that reach past the sprite itself. They place display objects in its
 * layer, find sprites by id across a level's layers, test the node against a viewport's camera,
 * and write and read collision-result partners as game object ids. Save writes one id per counted
 * bounding-rectangle result, then one per counted dynamic-geometry result. Load reads them back in
 * that order against buffers that are already loaded, so both sides must see the same counts.
 */
#include "framework/Marrowbeck_Sprite.h"

#include "collision/Collision_DynamicObject.h"
#include "core/Core_File.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Viewport.h"
#include "math/Math_BoundingBox.h"
#include "math/Math_Frustum.h"

#include <algorithm>

// The sprite's ties to its layer and level: display objects handed to the layer, sprites found
// by id, and the partners of collision results in level saves.

namespace Marrowbeck
{

namespace
{
// The records the buffers hold of the first `count`.
template <class T> std::size_t Counted(const Collision2D::HeapVector<T>& records, std::int32_t count)
{
    // A negative count reads as 0, and a count above what the buffer holds is cut to its size, so
    // the loops never index past the records.
    return std::min(static_cast<std::size_t>(std::max(count, 0)), records.size());
}

// The game object id of the owner of the collision object `collisionId` names.
std::uint32_t PartnerIdOf(std::int32_t collisionId)
{
    Game* game = Game::GetInstance();
    Collision2D::CollisionEngine* collision = game ? game->GetCollisionEnginePtr() : nullptr;
    const Collision2D::MainCollisionObject* object =
        collision ? collision->GetCollisionObject(static_cast<Collision2D::CollisionId>(collisionId)) : nullptr;
    // The owner pointer is read back as a GameObject, which is why AsOwner stores partners through
    // the GameObject base.
    const auto* owner = object ? static_cast<const GameObject*>(object->GetOwner()) : nullptr;
    return owner ? owner->GetIDValue() : Sprite::kNoPartnerId;
}

void* AsOwner(Sprite* sprite)
{
    // Converting through GameObject* first makes the stored address that of the GameObject base,
    // the type PartnerIdOf reads it back as.
    return sprite ? static_cast<void*>(static_cast<GameObject*>(sprite)) : nullptr;
}

} // namespace

void Sprite::AddDisplayObject(GameObject& object, const Color& color)
{
    object.SetZOrderValue(GetZOrderValue() + kDisplayZStep);
    object.SetVisibleValue(true);
    object.SetModulationColorValue(color);
    // The layer pointer is used without a check, so this needs the sprite to be in a layer.
    GetLayerPtr()->Add(&object, false, nullptr);
}


void Sprite::LoadCollisionResults(Core::File& file, const Level* level)
{
    Collision2D::CollisionResultBuffers* buffers = GetCollisionResults().GetBuffers();
    if (!buffers)
        return;
    auto readId = [&file](std::uint32_t& id) {
        // The id is set before the read, so a partial read leaves no stale id. A failed read stops
        // the load, and the records after it keep their earlier partners.
        id = kNoPartnerId;
        Core::ReadUInt32(file, id);
        return !file.HasFailed();
    };
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < Counted(buffers->boundingRectangleResults, buffers->boundingRectangleCount); ++i)
    {
        if (!readId(id))
            return;
        buffers->boundingRectangleResults[i].partnerOwner =
            AsOwner(id == kNoPartnerId ? nullptr : FindSpriteById(level, id));
    }
    for (std::size_t i = 0; i < Counted(buffers->dgeoResults, buffers->dgeoCount); ++i)
    {
        if (!readId(id))
            return;
        Layer* own = GetLayerPtr();
        // Dynamic-geometry partners are looked for only in the sprite's own layer; with no layer,
        // every one reads as no partner.
        buffers->dgeoResults[i].partnerOwner = AsOwner(id == kNoPartnerId || !own ? nullptr : own->FindSpriteById(id));
    }
}

Sprite* Sprite::FindSpriteById(std::uint32_t id)
{
    Game* game = Game::GetInstance();
    return FindSpriteById(game ? game->GetCurrentLevelPtr() : nullptr, id);
}

Sprite* Sprite::FindSpriteById(const Level* level, std::uint32_t id)
{
    if (!level)
        return nullptr;
    // Layers are searched in index order and the first match wins, so an id filed in two layers
    // resolves to the lower index.
    for (std::uint32_t i = 0; i < level->GetLayersCountValue(); ++i)
    {
        if (Layer* layer = level->GetLayerAt(i))
        {
            if (Sprite* found = layer->FindSpriteById(id))
                return found;
        }
    }
    return nullptr;
}


// Viewports.

bool Sprite::IsInViewportValue(const Viewport* viewport) const
{
    const Camera* camera = viewport ? viewport->GetCameraObject() : nullptr;
    if (!camera || !engineSprite)
        return false;
    Math::Frustum frustum;
    camera->BuildFrustum(frustum, viewport->GetWidthValue(), viewport->GetHeightValue());
    Math::BoundingBox box;
    engineSprite->GetBoundingBox(box);
    // Only a box wholly outside the frustum counts as out; a box crossing its edge counts as in
    // view.
    return frustum.ClassifyBox(box) != Math::ClassifyApart;
}

// Collision results in level saves.

void Sprite::SaveCollisionResults(Core::File& file)
{
    const Collision2D::CollisionResultBuffers* buffers = GetCollisionResults().GetBuffers();
    if (!buffers)
        return;
    for (std::size_t i = 0; i < Counted(buffers->boundingRectangleResults, buffers->boundingRectangleCount); ++i)
        Core::WriteUInt32(file, PartnerIdOf(buffers->boundingRectangleResults[i].id));
    for (std::size_t i = 0; i < Counted(buffers->dgeoResults, buffers->dgeoCount); ++i)
        Core::WriteUInt32(file, PartnerIdOf(buffers->dgeoResults[i].id));
}

} // namespace Marrowbeck
