#pragma once
// Nine-piece skin images: a picture and a ".gui" piece file listing the states of a widget
// (normal, hovered, pressed, ...), each a region of the picture with four cut lines. Corners
// keep their size, borders stretch one way, the centre both; each piece is one quad record.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "gui/Gui_Rectangle.h"
#include "math/Math_Color.h"
#include "math/Math_Vector2D.h"
#include "renderer/Renderer_ITexture.h"
#include "scene/Engine_ScreenObject.h"

#include <cstdint>
#include <vector>

namespace Core
{
class File;
}

namespace GUI
{

// One state record of a piece file, in pixels of the picture, y up from its bottom edge.
struct SkinState
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // From the region's left edge: end of the left border, start of the right border.
    float leftCut = 0.0f;
    float rightCut = 0.0f;
    // From the region's bottom edge: top of the bottom border, start of the top border.
    float bottomCut = 0.0f;
    float topCut = 0.0f;

    bool operator==(const SkinState&) const = default;
};

inline constexpr std::size_t SkinStateRecordSize = 32;

// Reads a piece file: an int32 count, then that many records. A negative count, one the file
// cannot hold or a short record answer false with `states` emptied.
bool ReadSkinStates(Core::File& file, std::vector<SkinState>& states);
void WriteSkinStates(Core::File& file, const std::vector<SkinState>& states);

// A quad record that sets its image effect's filter just before it is drawn.
class ImageRenderContext : public Engine::TextRenderContext
{
public:
    ImageRenderContext() = default;
    std::size_t GetSize() const override { return sizeof(ImageRenderContext); }
    void Reset() override;
    void Prepare() override;

    std::int32_t filter = 0; // 0 nearest, 1 linear
};

using ImageRenderContextHandle = Core::ObjectHandle<ImageRenderContext>;

class GuiImage : public Core::Object
{
    CORE_DECLARE_CLASS(GuiImage)

public:
    // Piece order: 0 top-left, 1 top, 2 top-right, 3 left, 4 centre, 5 right, 6 bottom-left,
    // 7 bottom, 8 bottom-right.
    static constexpr int PieceCount = 9;

    // An empty image of 32 x 32 for Load to fill.
    GuiImage();
    // `name` is the skin path without extension; empty loads nothing and stays invisible.
    GuiImage(const Core::String& name, const Math::Vector2D& size);
    // Loads `name` and takes visibility, opacity, size, order, colour and (when the new piece
    // file has it) the state of `other`; the position is (0, 0).
    GuiImage(const Core::String& name, const GuiImage& other);
    ~GuiImage() override;
    GuiImage(const GuiImage&) = delete;
    GuiImage& operator=(const GuiImage&) = delete;

    Core::ObjectHandle<GuiImage> CloneWithSkin(const Core::String& path) const;

    // Each setter does nothing when given the value it holds.
    void SetPosition(const Math::Vector2D& value);
    // Ignored for an index that names no record.
    void SetState(std::uint32_t index);
    void SetWidth(float value);
    void SetHeight(float value);
    void SetOrder(float value);
    void SetColor(const Color& value);
    void SetOpacity(float value);
    void SetVisible(bool value) { visible = value; }

    float GetOpacity() const { return opacity; }
    const Core::String& GetName() const { return name; }
    const Math::Vector2D& GetPosition() const { return position; }
    std::uint32_t GetStateIndex() const { return stateIndex; }
    std::size_t GetStateCount() const { return states.size(); }
    const SkinState& GetState(std::size_t index) const { return states[index]; }
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    float GetOrder() const { return order; }
    const Color& GetColor() const { return color; }
    bool IsVisible() const { return visible; }
    bool IsDirty() const { return dirty; }
    const TRectangle& GetPiece(int index) const { return pieces[index]; }
    const ImageRenderContextHandle& GetContext(int index) const { return contexts[index]; }
    const Renderer::TextureHandle& GetTexture() const { return texture; }
    float GetLeftBorder() const { return leftBorder; }
    float GetRightBorder() const { return rightBorder; }
    float GetTopBorder() const { return topBorder; }
    float GetBottomBorder() const { return bottomBorder; }
    const NRectangle& GetClipRectangle() const { return clipRectangle; }
    // A state record and a picture of non-zero size: without them nothing is drawn.
    bool CanDraw() const;

    // Queues the pieces clipped to `clip` through the drawing context.
    void Draw(const NRectangle& clip);

    // Replaces the state records with those of a piece file (the loader's path in, and the
    // fuzzer's); answers whether the file was readable. The pieces are laid out again.
    bool LoadPieces(Core::File& file);

    void Save(Core::File& file) override;
    // Names are cut to their last component and found again in the skins folder; a refused
    // name, a failed file or a bad count leaves an empty image.
    void Load(Core::File& file) override;

private:
    void LoadSkin(const Core::String& skinName, const Math::Vector2D& size);
    void LoadTexture();
    void CreateContexts();
    void LayoutPieces();
    void PlacePieces();
    void MakeEmpty();
    void ReportUnusable(const char* reason) const;

    Core::String name;
    TRectangle pieces[PieceCount];
    float leftBorder = 0.0f;
    float rightBorder = 0.0f;
    float topBorder = 0.0f;
    float bottomBorder = 0.0f;
    Renderer::TextureHandle texture;
    float textureWidth = 0.0f;
    float textureHeight = 0.0f;
    bool visible = false;
    Color color;
    float opacity = 1.0f;
    float width = 32.0f;
    float height = 32.0f;
    float order = 0.0f;
    Math::Vector2D position;
    std::uint32_t stateIndex = 0;
    std::vector<SkinState> states;
    ImageRenderContextHandle contexts[PieceCount];
    bool dirty = false;
    NRectangle clipRectangle;
};

using GuiImageHandle = Core::ObjectHandle<GuiImage>;

} // namespace GUI
