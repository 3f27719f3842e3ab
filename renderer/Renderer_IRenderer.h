#pragma once
// The engine's whole drawing interface. Every state setter records its values in the
// renderer's current-state block before it reaches the graphics API, and every state
// getter copies the recorded values back, so states can be saved and restored without
// asking the graphics API.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "math/Math_Color.h"
#include "math/Math_Matrix4x4.h"
#include "math/Math_Vector3D.h"
#include "renderer/Renderer_IBufferObject.h"
#include "renderer/Renderer_ITexture.h"
#include "renderer/Renderer_Light.h"
#include "renderer/Renderer_RenderingContextSettings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Renderer
{
class Material;
class NormalizeNormalsState;
class LightingState;
class TextureUnit0State;
class TextureUnit1State;
class TextureUnit2State;
class TextureUnit3State;
class TextureUnit4State;
class TextureUnit5State;
class TextureUnit6State;
class TextureUnit7State;
class LineState;
class PointState;
class DitheringState;
class TriangleOffsetState;
class StencilBufferState;
class DepthBufferState;
class ShadingState;
class FillingState;
class FogState;
class CullingState;
class AlphaTestingState;
class AlphaBlendingState;
class ScissorState;
class ColorMaskState;
class Surface;

// Texture units, texture matrices, lights and stream buffers callers may address.
inline constexpr int MaxTextureUnits = 32;
inline constexpr int MaxTextureMatrices = 8;
inline constexpr int MaxLights = 8;
inline constexpr int MaxStreamBuffers = 16;

// The drawing rectangle in window pixels (origin bottom-left) and the depth range.
struct ViewportRecord
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    float nearDepth = 0.0f;
    float farDepth = 1.0f;

    bool operator==(const ViewportRecord&) const = default;
};

class IRenderer : public Core::Object
{
public:
    ~IRenderer() override;

    // State setters: record the values, then set them.
    virtual void SetMaterial(const Material& state) = 0;
    virtual void SetNormalizeNormals(const NormalizeNormalsState& state) = 0;
    virtual void SetLighting(const LightingState& state) = 0;
    virtual void SetTextureUnit7State(const TextureUnit7State& state) = 0;
    virtual void SetTextureUnit6State(const TextureUnit6State& state) = 0;
    virtual void SetTextureUnit5State(const TextureUnit5State& state) = 0;
    virtual void SetTextureUnit4State(const TextureUnit4State& state) = 0;
    virtual void SetTextureUnit3State(const TextureUnit3State& state) = 0;
    virtual void SetTextureUnit2State(const TextureUnit2State& state) = 0;
    virtual void SetTextureUnit1State(const TextureUnit1State& state) = 0;
    virtual void SetTextureUnit0State(const TextureUnit0State& state) = 0;
    virtual void SetLine(const LineState& state) = 0;
    virtual void SetPoint(const PointState& state) = 0;
    virtual void SetDithering(const DitheringState& state) = 0;
    virtual void SetTriangleOffset(const TriangleOffsetState& state) = 0;
    virtual void SetStencilBuffer(const StencilBufferState& state) = 0;
    virtual void SetDepthBuffer(const DepthBufferState& state) = 0;
    virtual void SetShading(const ShadingState& state) = 0;
    virtual void SetFilling(const FillingState& state) = 0;
    virtual void SetFog(const FogState& state) = 0;
    virtual void SetCulling(const CullingState& state) = 0;
    virtual void SetAlphaTesting(const AlphaTestingState& state) = 0;
    virtual void SetAlphaBlending(const AlphaBlendingState& state) = 0;
    virtual void SetScissor(const ScissorState& state) = 0;
    virtual void SetColorMask(const ColorMaskState& state) = 0;

    // State getters: copy the recorded values into the given state.
    virtual void GetMaterial(Material& state) = 0;
    virtual void GetNormalizeNormals(NormalizeNormalsState& state) = 0;
    virtual void GetLighting(LightingState& state) = 0;
    virtual void GetTextureUnit7State(TextureUnit7State& state) = 0;
    virtual void GetTextureUnit6State(TextureUnit6State& state) = 0;
    virtual void GetTextureUnit5State(TextureUnit5State& state) = 0;
    virtual void GetTextureUnit4State(TextureUnit4State& state) = 0;
    virtual void GetTextureUnit3State(TextureUnit3State& state) = 0;
    virtual void GetTextureUnit2State(TextureUnit2State& state) = 0;
    virtual void GetTextureUnit1State(TextureUnit1State& state) = 0;
    virtual void GetTextureUnit0State(TextureUnit0State& state) = 0;
    virtual void GetLine(LineState& state) = 0;
    virtual void GetPoint(PointState& state) = 0;
    virtual void GetDithering(DitheringState& state) = 0;
    virtual void GetTriangleOffset(TriangleOffsetState& state) = 0;
    virtual void GetStencilBuffer(StencilBufferState& state) = 0;
    virtual void GetDepthBuffer(DepthBufferState& state) = 0;
    virtual void GetShading(ShadingState& state) = 0;
    virtual void GetFilling(FillingState& state) = 0;
    virtual void GetFog(FogState& state) = 0;
    virtual void GetCulling(CullingState& state) = 0;
    virtual void GetAlphaTesting(AlphaTestingState& state) = 0;
    virtual void GetAlphaBlending(AlphaBlendingState& state) = 0;
    virtual void GetScissor(ScissorState& state) = 0;
    virtual void GetColorMask(ColorMaskState& state) = 0;

    // Textures (units 0-31) and lights (0-7).
    virtual void SetTexture(int unit, const TextureHandle& texture) = 0;
    virtual TextureHandle GetTexture(int unit) = 0;
    virtual void SetLight(int index, const LightHandle& light) = 0;
    virtual LightHandle GetLight(int index) = 0;
    // Object plane of one-dimensional texture units with texture generation.
    virtual void SetTexGenPlane(float a, float b, float c, float d) = 0;
    virtual void SetCurrentColor(const Color& color) = 0;
    virtual Color GetCurrentColor() = 0;

    // Client arrays: caller-owned, never copied; null switches an array off.
    virtual void SetVertexArray(const float* vertices) = 0;              // 3 floats a vertex
    virtual void SetNormalArray(const float* normals) = 0;               // 3 floats a vertex
    virtual void SetColorArray(const float* colors) = 0;                 // 4 floats a vertex
    virtual void SetSecondaryColorArray(const float* colors) = 0;        // 3 of 4 floats a vertex
    virtual void SetTexCoordArray(int unit, const float* texCoords) = 0; // 2 floats a vertex
    virtual void SetIndexArray32(const std::uint32_t* indices) = 0;
    virtual void SetIndexArray16(const std::uint16_t* indices) = 0;
    virtual void SetPrimitiveType(std::int32_t type) = 0;
    virtual std::int32_t GetPrimitiveType() = 0;

    // Draws with the recorded primitive type: elements first..last, or `count` from 0.
    virtual void DrawRange(std::int32_t first, std::int32_t last) = 0;
    virtual void Draw(std::int32_t count) = 0;
    // Draws `primitiveCount` primitives of `type` from the vertex array or the index buffer.
    virtual void DrawArrays(std::int32_t type, std::int32_t first, std::int32_t primitiveCount) = 0;
    virtual void DrawIndexBuffer(std::int32_t type, std::int32_t firstIndex, std::int32_t primitiveCount) = 0;
    virtual void SetStreamBuffer(int stream, const BufferObjectHandle& buffer) = 0; // streams 0-15
    virtual void SetIndexBuffer(const BufferObjectHandle& buffer) = 0;

    // Queues a surface to be copied to the frame at the next Present (viewport pixels,
    // origin bottom-left).
    virtual void DrawSurface(const Core::ObjectHandle<Surface>& surface, std::int32_t x, std::int32_t y,
                             std::int32_t sourceX, std::int32_t sourceY, std::int32_t width,
                             std::int32_t height, bool flipX, bool flipY) = 0;
    virtual void DrawRectangle(float x1, float y1, float x2, float y2) = 0;

    virtual void EnableLineStipple(bool enable) = 0;
    virtual bool IsLineStippleEnabled() = 0;
    virtual void SetLineStipplePattern(std::uint16_t pattern) = 0;
    virtual std::uint16_t GetLineStipplePattern() = 0;
    virtual void SetLineStippleFactor(std::int32_t factor) = 0;
    virtual std::int32_t GetLineStippleFactor() = 0;

    // Runs the queued surface draws and shows the back buffer.
    virtual void Present() = 0;

    virtual void SetViewport(const ViewportRecord& viewport) = 0;
    virtual ViewportRecord GetViewport() = 0;

    // The model-view matrix is always view x world.
    virtual void SetWorldMatrix(const Math::Matrix4x4& matrix) = 0;
    virtual Math::Matrix4x4 GetWorldMatrix() = 0;
    virtual void SetViewMatrix(const Math::Matrix4x4& matrix) = 0;
    virtual Math::Matrix4x4 GetViewMatrix() = 0;
    virtual void SetProjectionMatrix(const Math::Matrix4x4& matrix) = 0;
    virtual Math::Matrix4x4 GetProjectionMatrix() = 0;
    virtual void SetTextureMatrix(int unit, const Math::Matrix4x4& matrix) = 0; // units 0-7
    virtual Math::Matrix4x4 GetTextureMatrix(int unit) = 0;
    // Object to window coordinates and back; false leaves `output` untouched.
    virtual bool Project(Math::Vector3D& output, const Math::Vector3D& input) = 0;
    virtual bool Unproject(Math::Vector3D& output, const Math::Vector3D& input) = 0;

    virtual void ClearColorBuffer(const Color& color) = 0;
    virtual void ClearDepthBuffer(float depth) = 0;
    virtual void ClearStencilBuffer(std::int32_t value) = 0;
    virtual void ClearAll(const Color& color, float depth, std::int32_t stencil) = 0;
    // The back buffer as RGB bytes, bottom row first; the list is sized to fit.
    virtual void ReadPixels(std::vector<std::uint8_t>& pixels) = 0;

    virtual void SetContextSettings(const RenderingContextSettings& settings) = 0;
    virtual RenderingContextSettings GetContextSettings() = 0;
    virtual void GetInfo(std::int32_t& first, std::int32_t& second, std::int32_t& third) = 0;
    // Switches between full screen and the window.
    virtual void SetFullScreen() = 0;
    virtual void EnableVSync(bool enable) = 0;
    virtual bool IsVSyncEnabled() = 0;

protected:
    IRenderer() = default;
    // Leaves the current-renderer pointer if it names this renderer. Destructors call it
    // first, so that nothing torn down with the renderer can reach it half destroyed.
    void StopBeingCurrent();
};

using RendererHandle = Core::ObjectHandle<IRenderer>;

// Builds the platform's renderer. The OpenGL renderer installs itself here; tests install
// their own. Answers the factory it replaced.
using RendererFactory = IRenderer* (*)(const RenderingContextSettings& settings);
RendererFactory SetRendererFactory(RendererFactory factory);

// A new renderer from the installed factory, which becomes the current renderer.
// Empty when no factory is installed or the factory gives nothing.
RendererHandle CreateRenderer(const RenderingContextSettings& settings);

// The current renderer, or empty when there is none. The current-renderer pointer holds
// no reference: a renderer stops being current when it is destroyed.
RendererHandle GetRenderer();

} // namespace Renderer
