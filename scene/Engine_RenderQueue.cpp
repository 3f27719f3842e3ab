/*
 * Collects render items from scene nodes into buckets and draws them in Flush. Route picks the
 * bucket. Quads get the textured effect and the shared unit quad. Overlay items are kept only in
 * the last view. Mesh items go opaque unless their batch or effect is transparent. Meshless items
 * of primitive type 0 or 1 go to the transparent bucket, and other meshless items are dropped.
 * Each bucket keeps its items in arrival order plus an `order` array of indices. Sorts rewrite
 * only `order`: opaque items by effect, mesh and batch, transparent ones by world z.
 */
#include "scene/Engine_RenderQueue.h"

#include "scene/Engine_SceneGraph.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

namespace Engine
{
namespace
{
// The last constructed queue. The destructor clears it only while it still points at that queue,
// so destroying an older queue leaves a newer one registered.
RenderQueue* g_renderQueue = nullptr;
} // namespace

void RenderQueue::Bucket::Add(const RenderItem& item)
{
    // `order` starts as the identity; the sorts permute it and never move items.
    order.push_back(static_cast<std::uint32_t>(items.size()));
    items.push_back(item);
}

void RenderQueue::Bucket::Add(RenderItem&& item)
{
    order.push_back(static_cast<std::uint32_t>(items.size()));
    items.push_back(std::move(item));
}

void RenderQueue::Bucket::Clear()
{
    items.clear();
    order.clear();
}

RenderQueue::RenderQueue()
{
    g_renderQueue = this;
    coloredEffect = Renderer::CreateColoredEffect();
    coloredEffect2 = Renderer::CreateColoredEffect2();
    coloredTexturedEffect = Renderer::CreateColoredTexturedEffect();
    textEffect = Renderer::CreateTexturedOpaqueEffect();
    particleEffect = Renderer::CreateParticleEffect();

    // A unit quad centred on the origin: two triangles from six vertices, indices 0 to 5, one
    // batch marked transparent. Texture coordinates shift the corners by a half, so corner (-0.5,
    // 0.5) gets (0, 1).
    Mesh* mesh = CORE_NEW Mesh();
    quadMesh = mesh;
    mesh->AddBatch(MeshBatch{0, 5, -1, 1});
    const float corners[6][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f},
                                 {0.5f, 0.5f},   {-0.5f, 0.5f}, {-0.5f, -0.5f}};
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        mesh->AddVertex(Math::Vector3D(corners[i][0], corners[i][1], 0.0f));
        mesh->AddIndex(i);
        mesh->AddTexCoord(corners[i][0] + 0.5f, corners[i][1] + 0.5f);
    }
}

RenderQueue::~RenderQueue()
{
    if (g_renderQueue == this)
        g_renderQueue = nullptr;
}

RenderQueue* RenderQueue::GetInstance()
{
    return g_renderQueue;
}

bool RenderQueue::IsLastView() const
{
    // Without a current scene graph every view counts as the last. With three viewports, only
    // index 2 is last.
    const SceneGraph* sceneGraph = GetCurrentSceneGraph();
    if (!sceneGraph)
        return true;
    return sceneGraph->GetCurrentViewportIndex() == sceneGraph->GetViewportsCount() - 1;
}

// Both AddItem overloads share this template. For an lvalue the effect and mesh written below also
// land in the caller's item, and the item is copied; for an rvalue it is moved.
template <class Item> void RenderQueue::Route(Item&& item)
{
    if (item.quad)
    {
        item.effect = coloredTexturedEffect;
        item.mesh = quadMesh;
        if (item.overlay)
        {
            // Overlay items are added only in the last view, so they are drawn once however many
            // viewports there are. Non-overlay quads always go to the transparent bucket.
            if (IsLastView())
                overlayBucket.Add(std::forward<Item>(item));
        }
        else
            transparent.Add(std::forward<Item>(item));
        return;
    }
    if (item.overlay)
    {
        if (!IsLastView())
            return;
        if (item.particle)
            item.effect = particleEffect;
        overlayBucket.Add(std::forward<Item>(item));
        return;
    }
    const bool effectTransparent = item.effect && item.effect->IsTransparent();
    if (item.mesh)
    {
        if (item.particle)
            item.effect = particleEffect;
        const MeshBatch* batch = item.mesh->GetBatch(static_cast<std::size_t>(item.batchIndex));
        // A batch index outside the mesh gets no batch and counts as transparent. For example, -1
        // converts to a huge size_t.
        const bool batchTransparent = batch ? batch->transparent != 0 : true;
        if (!batchTransparent && !effectTransparent)
            opaque.Add(std::forward<Item>(item));
        else
            transparent.Add(std::forward<Item>(item));
        return;
    }
    // Meshless items of any other primitive type are dropped.
    if (item.primitiveType == 0 || item.primitiveType == 1)
        transparent.Add(std::forward<Item>(item));
}

void RenderQueue::AddItem(RenderItem& item)
{
    Route(item);
}

void RenderQueue::AddItem(RenderItem&& item)
{
    Route(std::move(item));
}

void RenderQueue::AddText(TextRenderContext& record)
{
    // A text record without a texture is dropped.
    if (!record.texture)
        return;
    record.effect = textEffect;
    textRecords.push_back(record);
}

void RenderQueue::AddScreenObject(const ScreenObjectHandle& record)
{
    if (record && record->HasEffect())
        screenObjects.push_back(record);
}

void RenderQueue::Flush()
{
    if (!renderer)
        return;
    // Opaque items, lines and points draw before the depth-sorted transparent items. The
    // perspective pass runs only in the last view.
    DrawTextRecords();
    SortOpaqueItems();
    DrawBucket(opaque);
    DrawLineBucket();
    DrawPointBucket();
    SortByDepth();
    DrawBucket(transparent);
    DrawOrderedTextRecords();
    DrawOrderedScreenObjects();
    if (IsLastView())
        DrawPerspectivePass();
}

void RenderQueue::Clear()
{
    opaque.Clear();
    transparent.Clear();
    // The overlay bucket survives until the last view, the same view in which overlay items are
    // added.
    if (IsLastView())
        overlayBucket.Clear();
    orderedTextRecords.clear();
    textRecords.clear();
    orderedScreenObjects.clear();
    lineBucket.Clear();
    pointBucket.Clear();
}

// ---- sorting ----

namespace
{
// Maps a float to an unsigned key of the same order; NaN sorts first (as the farthest), and
// both zeros are one key.
std::uint32_t OrderedKey(float value)
{
    // NaN becomes minus infinity, so it sorts first.
    if (std::isnan(value))
        value = -std::numeric_limits<float>::infinity();
    // Turns -0 into +0, so both zeros give one key.
    if (value == 0.0f)
        value = 0.0f;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    // Negative values flip every bit, and non-negative ones set the sign bit. For example, -1.0f
    // (0xBF800000) becomes 0x407FFFFF and 1.0f becomes 0xBF800000, so -1 sorts below 1.
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

float OrderValue(float value)
{
    return std::isnan(value) ? -std::numeric_limits<float>::infinity() : value;
}
} // namespace

bool RenderQueue::CompareByDepth(const RenderItem& a, const RenderItem& b)
{
    return OrderedKey(a.depth) < OrderedKey(b.depth);
}

bool RenderQueue::CompareRecordsByOrder(const TextRenderContext& a, const TextRenderContext& b)
{
    // A NaN order sorts lowest, as NaN depths do.
    return OrderValue(a.order) < OrderValue(b.order);
}

bool RenderQueue::CompareScreenObjects(const ScreenObjectHandle& a, const ScreenObjectHandle& b)
{
    return OrderValue(a->GetOrder()) < OrderValue(b->GetOrder());
}

void RenderQueue::SortBucketByDepth(Bucket& bucket)
{
    // Keys of depth and queue position: one plain sort of integers gives the stable order.
    sortKeys.resize(bucket.items.size());
    for (std::size_t i = 0; i < bucket.items.size(); ++i)
    {
        RenderItem& item = bucket.items[i];
        item.depth = item.worldMatrix.m[14]; // z of the item's origin in world space
        // The depth key is in the high 32 bits and the queue position in the low 32 bits. Items 3
        // and 7 at equal depth keep 3 before 7.
        sortKeys[i] = (static_cast<std::uint64_t>(OrderedKey(item.depth)) << 32) | i;
    }
    std::sort(sortKeys.begin(), sortKeys.end());
    for (std::size_t i = 0; i < sortKeys.size(); ++i)
        bucket.order[i] = static_cast<std::uint32_t>(sortKeys[i]);
}

void RenderQueue::SortByDepth()
{
    SortBucketByDepth(transparent);
}

void RenderQueue::SortOverlayByDepth()
{
    SortBucketByDepth(overlayBucket);
}

void RenderQueue::SortOpaqueItems()
{
    // Items without an effect first; then by the first appearance of the effect, within it
    // items without a mesh first, then by the first appearance of the mesh, then the batch.
    struct Key
    {
        std::uint32_t effect;
        std::uint32_t mesh;
        std::int32_t batch;
        // The position comes last, so keys are unique and equal keys keep queue order.
        std::uint32_t position;
        auto operator<=>(const Key&) const = default;
    };
    std::unordered_map<const void*, std::uint32_t> firstSeen;
    auto rank = [&firstSeen](const void* pointer) -> std::uint32_t {
        if (!pointer)
            return 0;
        // Ranks count from 1 in order of first appearance, so null's 0 sorts first. Effects E, F,
        // E rank 1, 2, 1.
        auto [entry, added] = firstSeen.try_emplace(pointer, static_cast<std::uint32_t>(firstSeen.size() + 1));
        return entry->second;
    };
    std::vector<Key> keys;
    keys.reserve(opaque.items.size());
    for (std::size_t i = 0; i < opaque.items.size(); ++i)
    {
        const RenderItem& item = opaque.items[i];
        keys.push_back(Key{rank(item.effect.Get()), rank(item.mesh.Get()), item.batchIndex,
                           static_cast<std::uint32_t>(i)});
    }
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < keys.size(); ++i)
        opaque.order[i] = keys[i].position;
}

} // namespace Engine
