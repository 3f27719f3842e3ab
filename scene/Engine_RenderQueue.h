#pragma once
// Collects what the nodes want drawn in one view, sorts it and draws it through a fixed
// sequence of passes; also draws the GUI's screen-space records once a frame.

#include "renderer/Renderer_Effect.h"
#include "scene/Engine_Camera.h"
#include "scene/Engine_Mesh.h"
#include "scene/Engine_RenderItem.h"
#include "scene/Engine_ScreenObject.h"

#include <cstdint>
#include <vector>

namespace Renderer
{
class IRenderer;
}

namespace Engine
{

class RenderQueue
{
public:
    // A bucket keeps its items and the order to draw them in; both keep their capacity
    // from view to view.
    struct Bucket
    {
        std::vector<RenderItem> items;
        std::vector<std::uint32_t> order;

        void Add(const RenderItem& item);
        void Add(RenderItem&& item);
        void Clear();
        // Items in drawing order.
        const RenderItem& InOrder(std::size_t position) const { return items[order[position]]; }
        std::size_t GetCount() const { return items.size(); }
    };

    // Becomes the global queue.
    RenderQueue();
    ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    // The global queue, or null once it is destroyed.
    static RenderQueue* GetInstance();

    void SetRenderer(Renderer::IRenderer* renderer_) { renderer = renderer_; }
    Renderer::IRenderer* GetRenderer() const { return renderer; }
    void SetCamera(const Core::ObjectHandle<Camera>& camera_) { camera = camera_; }
    const Core::ObjectHandle<Camera>& GetCamera() const { return camera; }

    // Routes the item to a bucket (quad and particle items get the queue's effect and mesh
    // written into `item` first).
    void AddItem(RenderItem& item);
    // The same for an item the caller gives up (its references are moved, not counted again).
    void AddItem(RenderItem&& item);
    // A record without a texture is ignored; else its effect becomes the text effect and a
    // copy is queued.
    void AddText(TextRenderContext& record);
    // Queued only when the record has an effect.
    void AddScreenObject(const ScreenObjectHandle& record);

    void Flush();
    // Empties the buckets and lists after a flush; the screen objects stay.
    void Clear();
    // Draws the screen objects in ascending order over the whole window, then empties the list.
    void DrawScreenObjects();
    void ClearScreenObjects() { screenObjects.clear(); }

    // True when the current scene graph renders the last view of the frame (also when there
    // is no scene graph).
    bool IsLastView() const;

    // The passes of Flush, in its order.
    void DrawTextRecords();
    void SortOpaqueItems();
    void DrawBucket(Bucket& bucket);
    void DrawLineBucket();
    void DrawPointBucket();
    void SortByDepth();
    void DrawOrderedTextRecords();
    void DrawOrderedScreenObjects();
    void SortOverlayByDepth();
    void DrawPerspectivePass();

    // The projection and view the overlay pass draws with in a window of that size.
    static Math::Matrix4x4 OverlayProjection(int width, int height);
    static Math::Matrix4x4 OverlayView(int height);
    // The world matrix an item is drawn with under the renderer's current matrices and viewport:
    // its own, with a textured quad's or text's texels put on whole pixels (Engine_PixelGrid.h).
    Math::Matrix4x4 DrawnWorldMatrix(const RenderItem& item, const Renderer::EffectHandle& effect) const;

    static bool CompareByDepth(const RenderItem& a, const RenderItem& b);
    static bool CompareRecordsByOrder(const TextRenderContext& a, const TextRenderContext& b);
    static bool CompareScreenObjects(const ScreenObjectHandle& a, const ScreenObjectHandle& b);

    const Bucket& GetOpaqueBucket() const { return opaque; }
    const Bucket& GetTransparentBucket() const { return transparent; }
    const Bucket& GetOverlayBucket() const { return overlayBucket; }
    const std::vector<TextRenderContext>& GetTextRecords() const { return textRecords; }
    const std::vector<ScreenObjectHandle>& GetScreenObjects() const { return screenObjects; }

    const Renderer::EffectHandle& GetColoredEffect() const { return coloredEffect; }
    const Renderer::EffectHandle& GetColoredEffect2() const { return coloredEffect2; }
    const Renderer::EffectHandle& GetColoredTexturedEffect() const { return coloredTexturedEffect; }
    const Renderer::EffectHandle& GetTextEffect() const { return textEffect; }
    const Renderer::EffectHandle& GetParticleEffect() const { return particleEffect; }
    const MeshHandle& GetQuadMesh() const { return quadMesh; }

private:
    template <class Item> void Route(Item&& item);
    void SortBucketByDepth(Bucket& bucket);
    void DrawItem(const RenderItem& item, const Math::Matrix4x4& savedView);
    void DrawScreenRecord(ScreenObject& record);
    void DrawEmptyColoredBucket(const Renderer::EffectHandle& effect);

    Renderer::IRenderer* renderer = nullptr;
    Core::ObjectHandle<Camera> camera;
    Bucket opaque;
    Bucket overlayBucket;
    Bucket transparent;
    Bucket lineBucket;
    Bucket pointBucket;
    std::vector<TextRenderContext> orderedTextRecords;
    std::vector<ScreenObjectHandle> orderedScreenObjects;
    std::vector<ScreenObjectHandle> screenObjects;
    std::vector<TextRenderContext> textRecords;
    Renderer::EffectHandle coloredEffect;
    Renderer::EffectHandle coloredEffect2;
    Renderer::EffectHandle coloredTexturedEffect;
    Renderer::EffectHandle textEffect;
    Renderer::EffectHandle particleEffect;
    MeshHandle quadMesh;
    // Sort scratch, kept between views.
    std::vector<std::uint64_t> sortKeys;
};

} // namespace Engine
