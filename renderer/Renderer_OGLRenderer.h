#pragma once
// The renderer over a compatibility OpenGL context: fixed-function states recorded in the
// current-state block, client vertex arrays, textures, lights, matrices, queued surface
// drawing, read-back, full-screen switching and vertical sync.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "pal/PAL_Handles.h"
#include "renderer/Renderer_AdapterInformation.h"
#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_RenderingContext.h"
#include "renderer/Renderer_StateBlock.h"
#include "renderer/Renderer_Surface.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace Renderer
{

class OGLRenderer;

// Work queued until the next Present.
class RasterCommand : public Core::Object
{
public:
    virtual void Execute(OGLRenderer& renderer) = 0;
};

// Copies part of a surface to the frame.
class DrawSurfaceCommand : public RasterCommand
{
public:
    DrawSurfaceCommand(const Core::ObjectHandle<Surface>& surface, std::int32_t x, std::int32_t y,
                       std::int32_t sourceX, std::int32_t sourceY, std::int32_t width, std::int32_t height,
                       bool flipX, bool flipY);
    std::size_t GetSize() const override { return sizeof(DrawSurfaceCommand); }
    void Execute(OGLRenderer& renderer) override;

    Core::ObjectHandle<Surface> surface;
    std::int32_t x, y;             // viewport pixels, origin bottom-left
    std::int32_t sourceX, sourceY; // first surface column and row
    std::int32_t width, height;
    bool flipX, flipY;
};

// What is sent to OpenGL for one light; starts with OpenGL's own light defaults.
struct LightRecord
{
    enum Kind : std::int32_t
    {
        Point = 0,
        Spot = 1,
        Directional = 2,
    };

    std::int32_t kind = Directional;
    float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float position[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, 0.0f, -1.0f};
    float spotExponent = 0.0f;
    float spotCutOff = 180.0f;
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
    bool enabled = false;
};

// Rectangle from (x1, y1) up to but not including (x2, y2).
struct PixelRectangle
{
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const PixelRectangle&) const = default;
};

// The overlap of two rectangles; false when it is not at least one pixel wide and high.
bool IntersectRectangles(const PixelRectangle& first, const PixelRectangle& second, PixelRectangle& result);

// Where a surface draw lands once the source is cut to the surface and the destination
// to the viewport: the visible part, the first surface column and row shown at its
// lower-left pixel (mirrored draws show them at the right or top edge instead).
struct SurfaceDrawPlan
{
    PixelRectangle destination;
    std::int32_t sourceX = 0;
    std::int32_t sourceY = 0;
};
bool PlanSurfaceDraw(std::int32_t surfaceWidth, std::int32_t surfaceHeight, std::int32_t viewportWidth,
                     std::int32_t viewportHeight, const DrawSurfaceCommand& command, SurfaceDrawPlan& plan);

// Error log: "OpenGLErrors.txt", open only while the diagnostic files are on.
class ErrorLog
{
public:
    ErrorLog();
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

private:
    std::FILE* file = nullptr;
};

class OGLRenderer : public IRenderer
{
public:
    // Needs the settings' window; without a usable window or context the program ends with
    // a report, as a renderer cannot work without them.
    explicit OGLRenderer(const RenderingContextSettings& settings);
    ~OGLRenderer() override;
    std::size_t GetSize() const override { return sizeof(OGLRenderer); }

    // --- Beyond the interface ---
    bool HasGLExtension(const char* name) const;
    const Core::StringList& GetGLExtensions() const { return glExtensions; }
    const Core::StringList& GetGLUExtensions() const { return gluExtensions; }
    bool HasMultitexture() const { return multitexture; }
    std::int32_t GetTextureUnitCount() const { return textureUnitCount; }
    bool HasSwapControl() const { return swapControl; }
    std::int32_t GetCurrentTextureUnit() const { return currentTextureUnit; }
    std::size_t GetQueuedRasterCommandCount() const { return rasterCommands.size(); }
    // Sets the swap interval from the vertical-sync flag when the platform allows it.
    void SetVSync();
    // Leaves full screen: display mode, border, size and the remembered place back.
    void ReturnToWindow();
    void DrawSurfaceNow(const DrawSurfaceCommand& command);
    // Runs the queued surface draws (Present does this before it swaps).
    void ExecuteRasterCommands();
    // When the window shows the picture elsewhere than drawn (full screen on a display without
    // its size: scaled, or only moved to the middle), puts what was drawn at the lower-left
    // corner on the place the window gives it, black around it. Every OpenGL state is as it was
    // afterwards.
    void ShowPictureScaled();

    // --- IRenderer ---
    void SetMaterial(const Material& state) override;
    void SetNormalizeNormals(const NormalizeNormalsState& state) override;
    void SetLighting(const LightingState& state) override;
    void SetTextureUnit7State(const TextureUnit7State& state) override;
    void SetTextureUnit6State(const TextureUnit6State& state) override;
    void SetTextureUnit5State(const TextureUnit5State& state) override;
    void SetTextureUnit4State(const TextureUnit4State& state) override;
    void SetTextureUnit3State(const TextureUnit3State& state) override;
    void SetTextureUnit2State(const TextureUnit2State& state) override;
    void SetTextureUnit1State(const TextureUnit1State& state) override;
    void SetTextureUnit0State(const TextureUnit0State& state) override;
    void SetLine(const LineState& state) override;
    void SetPoint(const PointState& state) override;
    void SetDithering(const DitheringState& state) override;
    void SetTriangleOffset(const TriangleOffsetState& state) override;
    void SetStencilBuffer(const StencilBufferState& state) override;
    void SetDepthBuffer(const DepthBufferState& state) override;
    void SetShading(const ShadingState& state) override;
    void SetFilling(const FillingState& state) override;
    void SetFog(const FogState& state) override;
    void SetCulling(const CullingState& state) override;
    void SetAlphaTesting(const AlphaTestingState& state) override;
    void SetAlphaBlending(const AlphaBlendingState& state) override;
    void SetScissor(const ScissorState& state) override;
    void SetColorMask(const ColorMaskState& state) override;

    void GetMaterial(Material& state) override;
    void GetNormalizeNormals(NormalizeNormalsState& state) override;
    void GetLighting(LightingState& state) override;
    void GetTextureUnit7State(TextureUnit7State& state) override;
    void GetTextureUnit6State(TextureUnit6State& state) override;
    void GetTextureUnit5State(TextureUnit5State& state) override;
    void GetTextureUnit4State(TextureUnit4State& state) override;
    void GetTextureUnit3State(TextureUnit3State& state) override;
    void GetTextureUnit2State(TextureUnit2State& state) override;
    void GetTextureUnit1State(TextureUnit1State& state) override;
    void GetTextureUnit0State(TextureUnit0State& state) override;
    void GetLine(LineState& state) override;
    void GetPoint(PointState& state) override;
    void GetDithering(DitheringState& state) override;
    void GetTriangleOffset(TriangleOffsetState& state) override;
    void GetStencilBuffer(StencilBufferState& state) override;
    void GetDepthBuffer(DepthBufferState& state) override;
    void GetShading(ShadingState& state) override;
    void GetFilling(FillingState& state) override;
    void GetFog(FogState& state) override;
    void GetCulling(CullingState& state) override;
    void GetAlphaTesting(AlphaTestingState& state) override;
    void GetAlphaBlending(AlphaBlendingState& state) override;
    void GetScissor(ScissorState& state) override;
    void GetColorMask(ColorMaskState& state) override;

    void SetTexture(int unit, const TextureHandle& texture) override;
    TextureHandle GetTexture(int unit) override;
    void SetLight(int index, const LightHandle& light) override;
    LightHandle GetLight(int index) override;
    void SetTexGenPlane(float a, float b, float c, float d) override;
    void SetCurrentColor(const Color& color) override;
    Color GetCurrentColor() override;

    void SetVertexArray(const float* vertices) override;
    void SetNormalArray(const float* normals) override;
    void SetColorArray(const float* colors) override;
    void SetSecondaryColorArray(const float* colors) override;
    void SetTexCoordArray(int unit, const float* texCoords) override;
    void SetIndexArray32(const std::uint32_t* indices) override;
    void SetIndexArray16(const std::uint16_t* indices) override;
    void SetPrimitiveType(std::int32_t type) override;
    std::int32_t GetPrimitiveType() override;

    void DrawRange(std::int32_t first, std::int32_t last) override;
    void Draw(std::int32_t count) override;
    void DrawArrays(std::int32_t type, std::int32_t first, std::int32_t primitiveCount) override;
    void DrawIndexBuffer(std::int32_t type, std::int32_t firstIndex, std::int32_t primitiveCount) override;
    void SetStreamBuffer(int stream, const BufferObjectHandle& buffer) override;
    void SetIndexBuffer(const BufferObjectHandle& buffer) override;

    void DrawSurface(const Core::ObjectHandle<Surface>& surface, std::int32_t x, std::int32_t y,
                     std::int32_t sourceX, std::int32_t sourceY, std::int32_t width, std::int32_t height,
                     bool flipX, bool flipY) override;
    void DrawRectangle(float x1, float y1, float x2, float y2) override;

    void EnableLineStipple(bool enable) override;
    bool IsLineStippleEnabled() override;
    void SetLineStipplePattern(std::uint16_t pattern) override;
    std::uint16_t GetLineStipplePattern() override;
    void SetLineStippleFactor(std::int32_t factor) override;
    std::int32_t GetLineStippleFactor() override;

    void Present() override;

    void SetViewport(const ViewportRecord& viewport) override;
    ViewportRecord GetViewport() override;

    void SetWorldMatrix(const Math::Matrix4x4& matrix) override;
    Math::Matrix4x4 GetWorldMatrix() override;
    void SetViewMatrix(const Math::Matrix4x4& matrix) override;
    Math::Matrix4x4 GetViewMatrix() override;
    void SetProjectionMatrix(const Math::Matrix4x4& matrix) override;
    Math::Matrix4x4 GetProjectionMatrix() override;
    void SetTextureMatrix(int unit, const Math::Matrix4x4& matrix) override;
    Math::Matrix4x4 GetTextureMatrix(int unit) override;
    bool Project(Math::Vector3D& output, const Math::Vector3D& input) override;
    bool Unproject(Math::Vector3D& output, const Math::Vector3D& input) override;

    void ClearColorBuffer(const Color& color) override;
    void ClearDepthBuffer(float depth) override;
    void ClearStencilBuffer(std::int32_t value) override;
    void ClearAll(const Color& color, float depth, std::int32_t stencil) override;
    void ReadPixels(std::vector<std::uint8_t>& pixels) override;

    void SetContextSettings(const RenderingContextSettings& settings) override;
    RenderingContextSettings GetContextSettings() override;
    void GetInfo(std::int32_t& first, std::int32_t& second, std::int32_t& third) override;
    void SetFullScreen() override;
    void EnableVSync(bool enable) override;
    bool IsVSyncEnabled() override;

private:
    void ChooseWindowPixelFormat();
    void CreateContext();
    void ReadExtensions();
    void WriteInformationFile() const;
    void SetupExtensions();
    // Makes `unit` the current texture unit when OpenGL has it, else unit 0 without
    // touching OpenGL's active unit.
    void SelectTextureUnit(int unit);
    void SetTextureUnitState(int unit, const TexturingState& state);
    void ApplyTextureUnitState();
    void ApplyLight(int index, const LightRecord& record);
    void DrawElements(std::int32_t type, std::int32_t first, std::int32_t count);
    void LoadModelViewMatrix();

    // Holds the adapter for as long as the renderer needs it (full-screen switching).
    RendererInit library;
    RenderingContextSettings settings;
    bool multitexture = false;
    std::int32_t textureUnitCount = 1;
    bool swapControl = false;
    std::array<TextureHandle, MaxTextureUnits> textures;
    Math::Matrix4x4 worldMatrix;
    Math::Matrix4x4 viewMatrix;
    Math::Matrix4x4 modelViewMatrix;
    Math::Matrix4x4 projectionMatrix;
    std::array<Math::Matrix4x4, MaxTextureMatrices> textureMatrices;
    ViewportRecord viewport;
    std::int32_t currentTextureUnit = 0;
    std::array<BufferObjectHandle, MaxStreamBuffers> streamBuffers;
    BufferObjectHandle indexBuffer;
    const float* vertexArray = nullptr;
    const float* colorArray = nullptr;
    const float* secondaryColorArray = nullptr;
    std::array<const float*, MaxTextureUnits> texCoordArrays{};
    const float* normalArray = nullptr;
    const void* indexArray = nullptr;
    bool indices16 = false;
    std::int32_t elementCount = 0;
    std::int32_t firstElement = 0;
    std::int32_t lastElement = 0;
    std::int32_t primitiveType = 4; // triangles
    Color currentColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<LightHandle, MaxLights> lights;
    std::vector<Core::ObjectHandle<RasterCommand>> rasterCommands;
    std::array<float, 4> texGenPlane{};
    StateBlock block;
    PAL::Point savedWindowPosition;
    // The picture copied for ShowPictureScaled, and that texture's size.
    unsigned int pictureTexture = 0;
    std::int32_t pictureTextureWidth = 0;
    std::int32_t pictureTextureHeight = 0;
    bool lineStippleEnabled = false;
    std::uint16_t lineStipplePattern = 0xAAAA;
    std::int32_t lineStippleFactor = 1;
    Core::StringList glExtensions;
    Core::StringList gluExtensions;
    Core::StringList wglExtensions; // the window system lists none on this platform
    RenderingContextHandle context;
    ErrorLog errorLog;
};

// The renderer factory the rendering library installs.
IRenderer* CreateOGLRenderer(const RenderingContextSettings& settings);

} // namespace Renderer
