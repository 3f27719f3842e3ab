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

// The sprite's ties to its level: display objects handed to the layer, viewports, sprites found
// by id, and the partners of collision results in level saves.

namespace Marrowbeck
{

namespace
{
// The records the buffers hold of the first `count`.
template <class T> std::size_t Counted(const Collision2D::HeapVector<T>& records, std::int32_t count)
{
    return std::min(static_cast<std::size_t>(std::max(count, 0)), records.size());
}

// The game object id of the owner of the collision object `collisionId` names.
std::uint32_t PartnerIdOf(std::int32_t collisionId)
{
    Game* game = Game::GetInstance();
    Collision2D::CollisionEngine* collision = game ? game->GetCollisionEnginePtr() : nullptr;
    const Collision2D::MainCollisionObject* object =
        collision ? collision->GetCollisionObject(static_cast<Collision2D::CollisionId>(collisionId)) : nullptr;
    const auto* owner = object ? static_cast<const GameObject*>(object->GetOwner()) : nullptr;
    return owner ? owner->GetIDValue() : Sprite::kNoPartnerId;
}


} // namespace

void Sprite::AddDisplayObject(GameObject& object, const Color& color)
{
    object.SetZOrderValue(GetZOrderValue() + kDisplayZStep);
    object.SetVisibleValue(true);
    object.SetModulationColorValue(color);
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
