/*
 * Draws a string in a bitmap font as one mesh batch of textured quads. Each Draw rebuilds the mesh
 * through LayoutGlyphs, which walks the text byte by byte and moves a pen by glyph advance,
 * kerning and line height. It emits six vertices per byte, so the batch range of 6 × length stays
 * exact. The mesh's object list holds the effect made by MakeEffect, and layout binds the font's
 * texture into that effect. Save writes the font's full path, while Load keeps only its last
 * component and looks it up under the executable's fonts folder.
 */
#include "scene/Engine_Text.h"

#include "core/Core_File.h"
#include "math/Math_Vector4D.h"
#include "pal/PAL_Paths.h"
#include "scene/Engine_Group.h"
#include "scene/Engine_RenderQueue.h"
#include "scene/Engine_SceneGraph.h"
#include "scene/Engine_Sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <utility>

namespace Engine
{

CORE_IMPLEMENT_CLASS(Text, "Engine::Text")

Text::Text(const Core::String& text_, bool secondEffect_)
    : text(text_), mesh(CORE_NEW Mesh()), secondEffect(secondEffect_)
{
    MakeEffect();
    // The batch spans vertices 0 to 6 × length − 1, the six vertices LayoutGlyphs adds for each
    // byte.
    mesh->AddBatch(MeshBatch{0, static_cast<std::int32_t>(6 * text.size()) - 1, -1, 1});
}

Text::Text(const Text& other)
    : Node(other), text(other.text), mesh(other.mesh ? other.mesh->Create() : CORE_NEW Mesh()), font(other.font),
      modulationColor(other.modulationColor), opacity(other.opacity), storedVector(other.storedVector),
      secondEffect(other.secondEffect), storedInt1(other.storedInt1), storedInt2(other.storedInt2),
      storedFloat(other.storedFloat), storedInt3(other.storedInt3)
{
    // A copy builds its own effect and puts it into its cloned mesh, so binding a font texture to
    // one text leaves the other's effect alone.
    MakeEffect();
}

void Text::MakeEffect()
{
    effect = secondEffect ? Renderer::CreateTexturedAlphaEffect2() : Renderer::CreateTexturedAlphaEffect();
    // Cleared first, so the mesh holds only this effect even when MakeEffect runs again after
    // Load.
    mesh->objects.clear();
    mesh->AddObject(Core::ObjectHandle<Core::Object>(effect.Get()));
}

Text* Text::Create()
{
    return CORE_NEW Text(*this);
}

void Text::AddQuad(float x, float y, float size, const float tc[8])
{
    const float corners[4][2] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    // Two triangles, corners 0-1-2 and 2-3-0, counter-clockwise from the bottom-left with y up;
    // each corner's texture coordinate is the matching pair in tc.
    for (int corner : {0, 1, 2, 2, 3, 0})
    {
        mesh->AddVertex(Math::Vector3D(corners[corner][0], corners[corner][1], 0.0f));
        mesh->AddTexCoord(tc[corner * 2], tc[corner * 2 + 1]);
    }
}

void Text::LayoutGlyphs(Math::Vector2D& boxMinimum, Math::Vector2D& boxMaximum)
{
    const float cell = static_cast<float>(font->GetCellSize());
    const std::size_t length = text.size();
    mesh->Clear();
    mesh->AddBatch(MeshBatch{0, static_cast<std::int32_t>(6 * length) - 1, -1, 1});
    effect->SetTexture(1, font->GetTexture());
    mesh->ReserveVertices(6 * length);
    mesh->ReserveTexCoords(6 * length);

    const float blank[8] = {};
    const BitmapGlyph space = font->GetGlyph(' ');
    const float lineHeight = static_cast<float>(static_cast<std::int32_t>(font->GetLineHeight()));
    float penX = 0.0f, penY = 0.0f;
    boxMinimum = Math::Vector2D(GetFloatMax(), GetFloatMax());
    boxMaximum = Math::Vector2D(std::numeric_limits<float>::min(), std::numeric_limits<float>::min());
    for (unsigned char c : text)
    {
        switch (c)
        {
        // Whitespace still adds a zero-size quad so every byte keeps its six vertices; a newline
        // moves the pen down one line and back to x 0.
        case '\n':
            penY -= lineHeight;
            penX = 0.0f;
            AddQuad(penX, penY, 0.0f, blank);
            continue;
        case ' ':
            penX += static_cast<float>(space.advance);
            AddQuad(penX, penY, 0.0f, blank);
            continue;
        case '\t':
            // A tab advances by the width of four spaces.
            penX += 4.0f * static_cast<float>(space.advance);
            AddQuad(penX, penY, 0.0f, blank);
            continue;
        case '\r':
            AddQuad(penX, penY, 0.0f, blank);
            continue;
        default:
            break;
        }
        const BitmapGlyph glyph = font->GetGlyph(c);
        float shift = glyph.xOffset;
        // Kerning and a rounded-up offset apply only once the pen has left x 0. Example: pen 10,
        // kerning 1, advance 8: the glyph starts at 11 and the pen ends at 11 + 8 − 1 = 18.
        if (penX != 0.0f)
        {
            shift = std::ceil(glyph.xOffset);
            penX += static_cast<float>(glyph.kerning);
        }
        const float glyphX = penX;
        penX = glyphX + static_cast<float>(glyph.advance);
        if (penX != 0.0f)
            penX -= static_cast<float>(glyph.kerning);
        const float left = glyphX - shift;
        float texCoords[8];
        font->GetGlyphTexCoords(c, texCoords);
        AddQuad(left, penY, cell, texCoords);
        // The box grows by each glyph's full cell, not its inked area; whitespace quads do not
        // enter it.
        boxMinimum.x = std::min(boxMinimum.x, left);
        boxMinimum.y = std::min(boxMinimum.y, penY);
        boxMaximum.x = std::max(boxMaximum.x, left + cell);
        boxMaximum.y = std::max(boxMaximum.y, penY + cell);
    }
}

void Text::Draw()
{
    RenderQueue* queue = RenderQueue::GetInstance();
    // Texts made with the second effect are never queued here.
    if (!visible || text.empty() || secondEffect || !font || !queue)
        return;
    Math::Vector2D boxMinimum, boxMaximum;
    LayoutGlyphs(boxMinimum, boxMaximum);
    const Math::Matrix4x4 parentWorld = parent ? parent->GetWorldTransform() : Math::Matrix4x4();
    if (!overlay)
    {
        Math::BoundingBox box;
        // The layout box, with z from -1 to 0, has each corner moved by the parent world matrix
        // before the view test.
        box.SetExtents(Math::Vector3D(boxMinimum.x, boxMinimum.y, -1.0f), Math::Vector3D(boxMaximum.x, boxMaximum.y, 0.0f));
        for (Math::Vector3D& corner : box.corners)
            corner = Math::TransformPoint(parentWorld, corner);
        const SceneGraph* sceneGraph = GetCurrentSceneGraph();
        if (sceneGraph && sceneGraph->IsOutsideView(box))
            return;
    }
    RenderItem item;
    item.effect = effect;
    item.mesh = mesh;
    item.color = Color(modulationColor.r, modulationColor.g, modulationColor.b, opacity);
    item.worldMatrix = parentWorld;
    item.batchIndex = 0;
    item.primitiveType = 4;
    item.overlay = overlay;
    item.texelUnits = true;
    queue->AddItem(std::move(item));
}

Core::String Text::FontPathFromStored(const Core::String& stored)
{
    const Core::String name = SafeResourceName(stored);
    if (name.empty())
        return Core::String();
    // Example: a stored "C:\x\Sans" gives the executable's directory followed by
    // "\Resources\Fonts\Sans\Sans".
    return Core::String(PAL::GetExecutableDirectory()) + "\\Resources\\Fonts\\" + name + "\\" + name;
}

void Text::Save(Core::File& file)
{
    Node::Save(file);
    file << text;
    // Writes the full path; Load keeps only its last component.
    file << (font ? font->GetPath() : Core::String());
    Math::WriteVector4D(file, modulationColor);
    Core::WriteFloat(file, opacity);
    Math::WriteVector2D(file, storedVector);
    file.Write8(secondEffect ? 1 : 0);
    Core::WriteInt32(file, storedInt1);
    Core::WriteInt32(file, storedInt2);
    Core::WriteFloat(file, storedFloat);
    Core::WriteInt32(file, storedInt3);
}

void Text::Load(Core::File& file)
{
    Node::Load(file);
    file >> text;
    Core::String storedPath;
    file >> storedPath;
    Math::ReadVector4D(file, modulationColor);
    Core::ReadFloat(file, opacity);
    Math::ReadVector2D(file, storedVector);
    // Read in the same order Save writes.
    std::uint8_t flag = secondEffect ? 1 : 0;
    file.Read8(flag);
    secondEffect = flag != 0;
    Core::ReadInt32(file, storedInt1);
    Core::ReadInt32(file, storedInt2);
    Core::ReadFloat(file, storedFloat);
    Core::ReadInt32(file, storedInt3);
    // After a failed read, the font and effect stay as they were.
    if (file.HasFailed())
        return;
    // A font is made even for an empty path, which FontPathFromStored returns for a refused name;
    // the effect is rebuilt because the loaded flag can choose the other one.
    font = CORE_NEW BitmapFont(FontPathFromStored(storedPath));
    MakeEffect();
}

} // namespace Engine
