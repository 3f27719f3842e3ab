#pragma once
// A string shown in a bitmap font: laid out into a mesh of textured quads at every draw.

#include "math/Math_Color.h"
#include "math/Math_Vector2D.h"
#include "renderer/Renderer_Effect.h"
#include "scene/Engine_BitmapFont.h"
#include "scene/Engine_Mesh.h"
#include "scene/Engine_Node.h"

namespace Engine
{

class Text : public Node
{
    CORE_DECLARE_CLASS(Text)
public:
    Text() : Text(Core::String(), false) {}
    Text(const Core::String& text, bool secondEffect);
    // Shares the font; clones the mesh; makes its own effect (each text puts its font into
    // its effect when it queues).
    Text(const Text& other);

    Text* Create() override;
    void Save(Core::File& file) override;
    // The font comes from the last component of the stored path, below the fonts folder.
    void Load(Core::File& file) override;

    void Update(float dt) override { RunUpdateCallback(dt); }
    void Render(const Math::Frustum&) override { Draw(); }
    void Draw() override;
    void DrawAll() override { Draw(); }

    void SetText(const Core::String& text_) { text = text_; }
    const Core::String& GetText() const { return text; }
    void SetFont(const BitmapFontHandle& font_) { font = font_; }
    const BitmapFontHandle& GetFont() const { return font; }
    void SetModulationColor(const Color& color) { modulationColor = color; }
    const Color& GetModulationColor() const { return modulationColor; }
    void SetOpacity(float opacity_) { opacity = opacity_; }
    float GetOpacity() const { return opacity; }
    bool HasSecondEffect() const { return secondEffect; }
    const Renderer::EffectHandle& GetEffect() const { return effect; }
    const MeshHandle& GetMesh() const { return mesh; }

    // Rebuilds the mesh from the text: six vertices per byte; the box of the glyph quads
    // (minimum, maximum) is written out.
    void LayoutGlyphs(Math::Vector2D& boxMinimum, Math::Vector2D& boxMaximum);

    // The font path a saved text's stored font path is read back as ("" for the default font).
    static Core::String FontPathFromStored(const Core::String& stored);

private:
    void MakeEffect();
    void AddQuad(float x, float y, float size, const float texCoords[8]);

    Core::String text;
    MeshHandle mesh;
    BitmapFontHandle font;
    Color modulationColor{1.0f, 1.0f, 1.0f, 1.0f};
    float opacity = 1.0f;
    // Stored, copied and saved; only the flag is read.
    Math::Vector2D storedVector{0.0f, 0.0f};
    bool secondEffect = false;
    std::int32_t storedInt1 = 0;
    std::int32_t storedInt2 = 0;
    float storedFloat = 1.0f;
    std::int32_t storedInt3 = 0;
    Renderer::EffectHandle effect;
};

using TextHandle = Core::ObjectHandle<Text>;

} // namespace Engine
