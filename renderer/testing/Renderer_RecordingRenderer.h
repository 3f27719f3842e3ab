#pragma once
// Test support: a renderer that draws nothing. It keeps the current-state block exactly as a
// real renderer does (setters record, getters copy back), remembers the other values it was
// given so that its getters answer them, and logs every call in order for tests to inspect.
//
// Typical use:
//     auto renderer = Renderer::Testing::CreateRecordingRenderer(); // now the current renderer
//     ... code under test ...
//     EXPECT_EQ(renderer->CountCalls("Draw"), 1u);
//     const auto* call = renderer->FindLastCall("SetAlphaBlending");
//     EXPECT_EQ(call->GetStateAs<Renderer::AlphaBlendingState>()->sourceFactor, 6);
//     EXPECT_LT(renderer->IndexOfCall("SetWorldMatrix"), renderer->IndexOfCall("Draw"));

#include "core/Core_ObjectHandle.h"
#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateBlock.h"
#include "renderer/Renderer_States.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Renderer::Testing
{

// One call made on the recording renderer.
struct RecordedCall
{
    // The IRenderer operation's name, e.g. "SetDepthBuffer".
    std::string name;
    // Every plain argument or result in order: integers, bools as 0 or 1, colours as r, g, b, a,
    // matrices as their 16 elements, viewports as x, y, width, height, near, far. For a state
    // setter or getter, the state's fields in declaration order.
    std::vector<double> values;
    // The pointer argument (array, texture, light, buffer or surface), null when none.
    const void* object = nullptr;
    // State setters and getters: a copy of the values handed in or copied back.
    StateHandle state;

    // Getters and Is... queries, which change nothing.
    bool IsQuery() const;
    template <class T> const T* GetStateAs() const { return dynamic_cast<const T*>(state.Get()); }
    // "SetDepthBuffer(1, 1, 0)"; a pointer argument shows as "@" or "null" at the end.
    std::string ToString() const;
};

// A state's fields as RecordedCall::values lists them.
std::vector<double> GetStateValues(const State& state);

class RecordingRenderer : public IRenderer
{
public:
    explicit RecordingRenderer(const RenderingContextSettings& settings);
    std::size_t GetSize() const override { return sizeof(RecordingRenderer); }

    // --- The log ---
    const std::vector<RecordedCall>& GetLog() const { return log; }
    void ClearLog() { log.clear(); }
    // The names in call order; without queries when `includeQueries` is false.
    std::vector<std::string> GetCallNames(bool includeQueries = true) const;
    std::size_t CountCalls(std::string_view name) const;
    // The occurrence-th call of that name (0 = first), or null.
    const RecordedCall* FindCall(std::string_view name, std::size_t occurrence = 0) const;
    const RecordedCall* FindLastCall(std::string_view name) const;
    std::vector<const RecordedCall*> FindCalls(std::string_view name) const;
    // Position in the log of the first call of that name at or after `from`, or -1.
    std::ptrdiff_t IndexOfCall(std::string_view name, std::size_t from = 0) const;
    // One call a line, for failure messages.
    std::string DumpLog() const;

    // --- Recorded values beyond what IRenderer's getters answer ---
    const StateBlock& GetStateBlock() const { return block; }
    const float* GetVertexArray() const { return vertexArray; }
    const float* GetNormalArray() const { return normalArray; }
    const float* GetColorArray() const { return colorArray; }
    const float* GetSecondaryColorArray() const { return secondaryColorArray; }
    const float* GetTexCoordArray(int unit) const;
    const std::uint32_t* GetIndexArray32() const { return indexArray32; }
    const std::uint16_t* GetIndexArray16() const { return indexArray16; }
    // Which of the two index arrays the last index call set.
    bool HasIndices16() const { return indices16; }
    std::array<float, 4> GetTexGenPlane() const { return texGenPlane; }
    BufferObjectHandle GetStreamBuffer(int stream) const;
    BufferObjectHandle GetIndexBuffer() const { return indexBuffer; }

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
    // Answers false: nothing here projects.
    bool Project(Math::Vector3D& output, const Math::Vector3D& input) override;
    bool Unproject(Math::Vector3D& output, const Math::Vector3D& input) override;

    void ClearColorBuffer(const Color& color) override;
    void ClearDepthBuffer(float depth) override;
    void ClearStencilBuffer(std::int32_t value) override;
    void ClearAll(const Color& color, float depth, std::int32_t stencil) override;
    // Width x height x 3 zero bytes.
    void ReadPixels(std::vector<std::uint8_t>& pixels) override;

    void SetContextSettings(const RenderingContextSettings& settings) override;
    RenderingContextSettings GetContextSettings() override;
    void GetInfo(std::int32_t& first, std::int32_t& second, std::int32_t& third) override;
    // Toggles the settings' full-screen flag.
    void SetFullScreen() override;
    void EnableVSync(bool enable) override;
    bool IsVSyncEnabled() override;

private:
    RecordedCall& Log(const char* name, std::vector<double> values = {}, const void* object = nullptr);
    template <class T> void RecordSetter(const char* name, const T& state, T& recorded);
    template <class T> void RecordGetter(const char* name, T& state, const T& recorded);

    RenderingContextSettings settings;
    StateBlock block;
    std::array<TextureHandle, MaxTextureUnits> textures;
    std::array<LightHandle, MaxLights> lights;
    Math::Matrix4x4 worldMatrix;
    Math::Matrix4x4 viewMatrix;
    Math::Matrix4x4 projectionMatrix;
    std::array<Math::Matrix4x4, MaxTextureMatrices> textureMatrices;
    ViewportRecord viewport;
    std::array<BufferObjectHandle, MaxStreamBuffers> streamBuffers;
    BufferObjectHandle indexBuffer;
    const float* vertexArray = nullptr;
    const float* normalArray = nullptr;
    const float* colorArray = nullptr;
    const float* secondaryColorArray = nullptr;
    std::array<const float*, MaxTextureUnits> texCoordArrays{};
    const std::uint32_t* indexArray32 = nullptr;
    const std::uint16_t* indexArray16 = nullptr;
    bool indices16 = false;
    std::int32_t primitiveType = 4; // triangles
    Color currentColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> texGenPlane{};
    bool lineStippleEnabled = false;
    std::uint16_t lineStipplePattern = 0xAAAA;
    std::int32_t lineStippleFactor = 1;
    std::vector<RecordedCall> log;
};

// A new recording renderer that is the current renderer while it lives (made through
// Renderer::CreateRenderer; the installed factory is left as it was).
Core::ObjectHandle<RecordingRenderer> CreateRecordingRenderer(const RenderingContextSettings& settings);
Core::ObjectHandle<RecordingRenderer> CreateRecordingRenderer(std::int32_t width = 800,
                                                              std::int32_t height = 600);

// A texture that needs no graphics API: reports the size, type and name it was given.
class FakeTexture : public ITexture
{
public:
    explicit FakeTexture(const char* fileName = "fake.png", int width = 64, int height = 64,
                         bool mipmaps = false);
    ~FakeTexture() override;
    std::size_t GetSize() const override { return sizeof(FakeTexture); }

    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    int GetFormat() override { return 0; }
    int GetType() override { return 1; }
    unsigned int GetTextureName() override { return textureName; }
    void Reload() override { ++reloadCount; }
    void ReleaseGLTexture() override { ++releaseCount; }
    bool HasMipmaps() override { return mipmaps; }
    const Core::String& GetFileName() override { return fileName; }

    int reloadCount = 0;
    int releaseCount = 0;

private:
    Core::String fileName;
    int width;
    int height;
    bool mipmaps;
    unsigned int textureName;
};

// While it lives, Renderer::CreateTexture makes FakeTextures shared by name: sized as the test
// said with SetSize, else from the image file when it can be read, else 256 x 256 (the size of
// the stand-in picture). One scope at a time; the earlier maker is back when it ends.
class FakeTextureScope
{
public:
    FakeTextureScope();
    ~FakeTextureScope();
    FakeTextureScope(const FakeTextureScope&) = delete;
    FakeTextureScope& operator=(const FakeTextureScope&) = delete;

    void SetSize(const Core::String& fileName, int width, int height);
    // How many textures were made (not found living) so far.
    int GetMadeCount() const;
};

} // namespace Renderer::Testing
