/*
 * Implements the recording renderer. Every IRenderer method turns its arguments or answers into a
 * flat list of doubles, an optional pointer and, for state calls, a copy of the state, and appends
 * them through Log as one RecordedCall. Setters also store what they were given, in the state
 * block or in plain members, so the matching getters answer it; the query helpers only search the
 * log. CreateRecordingRenderer builds the object through the global renderer factory, swapped in
 * for that single call. FakeTextureScope installs a texture maker backed by one global registry,
 * which FakeTexture's destructor also reads, so textures can be shared by name.
 */
#include "renderer/testing/Renderer_RecordingRenderer.h"

#include "pal/PAL_Image.h"
#include "renderer/Renderer_TextureOGL.h"

#include <cstdio>
#include <map>
#include <utility>

namespace Renderer::Testing
{
namespace
{

// Appends r, g, b, a in that order; every ValuesOf that holds a colour depends on this order for
// its indices.
void Append(std::vector<double>& values, const Color& color)
{
    values.insert(values.end(), {color.r, color.g, color.b, color.a});
}

// Copies every element of m in storage order, widened to double.
void Append(std::vector<double>& values, const Math::Matrix4x4& matrix)
{
    values.insert(values.end(), std::begin(matrix.m), std::end(matrix.m));
}

// Six values; the integer fields are converted to double, and near and far depth follow them.
void Append(std::vector<double>& values, const ViewportRecord& viewport)
{
    values.insert(values.end(), {static_cast<double>(viewport.x), static_cast<double>(viewport.y),
                                 static_cast<double>(viewport.width), static_cast<double>(viewport.height),
                                 viewport.nearDepth, viewport.farDepth});
}

void Append(std::vector<double>& values, const Math::Vector3D& vector)
{
    values.insert(values.end(), {vector.x, vector.y, vector.z});
}

// Seventeen values: four colours of four components each, then shininess at index 16.
std::vector<double> ValuesOf(const Material& s)
{
    std::vector<double> values;
    Append(values, s.ambient);
    Append(values, s.diffuse);
    Append(values, s.specular);
    Append(values, s.emission);
    values.push_back(s.shininess);
    return values;
}

// Six values: the four ambient components, then localViewer and enabled as 0 or 1.
std::vector<double> ValuesOf(const LightingState& s)
{
    std::vector<double> values;
    Append(values, s.ambient);
    values.insert(values.end(), {double(s.localViewer), double(s.enabled)});
    return values;
}

// Eight values in this fixed order; enums and bools are cast to double, so a bool reads as 0 or 1.
std::vector<double> ValuesOf(const TexturingState& s)
{
    return {double(s.environmentMode),
            double(s.filter),
            double(s.wrapS),
            double(s.wrapT),
            double(s.reservedCode),
            double(s.enabled),
            double(s.textureGeneration),
            double(s.oneDimensional)};
}

std::vector<double> ValuesOf(const DepthBufferState& s)
{
    return {double(s.compare), double(s.enabled), double(s.write)};
}

std::vector<double> ValuesOf(const CullingState& s)
{
    return {double(s.face), double(s.enabled)};
}

std::vector<double> ValuesOf(const AlphaBlendingState& s)
{
    return {double(s.sourceFactor), double(s.destinationFactor), double(s.enabled)};
}

std::vector<double> ValuesOf(const NormalizeNormalsState& s)
{
    return {double(s.enabled)};
}

std::vector<double> ValuesOf(const ScissorState& s)
{
    return {double(s.x), double(s.y), double(s.width), double(s.height), double(s.enabled)};
}

std::vector<double> ValuesOf(const LineState& s)
{
    return {s.width};
}

std::vector<double> ValuesOf(const PointState& s)
{
    return {s.size};
}

std::vector<double> ValuesOf(const DitheringState& s)
{
    return {double(s.enabled)};
}

std::vector<double> ValuesOf(const TriangleOffsetState& s)
{
    return {s.factor, s.units, double(s.enabled)};
}

// Eight values; the masks and reference are converted to double, which holds any 32-bit value
// exactly.
std::vector<double> ValuesOf(const StencilBufferState& s)
{
    return {double(s.compare),       double(s.failOperation), double(s.depthFailOperation),
            double(s.passOperation), double(s.reference),     double(s.compareMask),
            double(s.writeMask),     double(s.enabled)};
}

std::vector<double> ValuesOf(const ShadingState& s)
{
    return {double(s.mode)};
}

std::vector<double> ValuesOf(const FillingState& s)
{
    return {double(s.mode)};
}

std::vector<double> ValuesOf(const ColorMaskState& s)
{
    return {double(s.red), double(s.green), double(s.blue), double(s.alpha)};
}

// Nine values: mode at index 0, the colour at indices 1 to 4, then start, end, density and
// enabled.
std::vector<double> ValuesOf(const FogState& s)
{
    std::vector<double> values{double(s.mode)};
    Append(values, s.color);
    values.insert(values.end(), {s.start, s.end, s.density, double(s.enabled)});
    return values;
}

std::vector<double> ValuesOf(const AlphaTestingState& s)
{
    return {double(s.compare), s.reference, double(s.enabled)};
}

std::vector<double> ValuesOf(const CurrentColorState& s)
{
    std::vector<double> values;
    Append(values, s.color);
    return values;
}

// A pointer dynamic_cast gives null instead of throwing when the state is neither a T nor derived
// from T; only on success are the values overwritten.
template <class T> bool TryValuesOf(const State& state, std::vector<double>& values)
{
    if (const T* typed = dynamic_cast<const T*>(&state))
    {
        values = ValuesOf(*typed);
        return true;
    }
    return false;
}

// The factory that CreateRecordingRenderer installs for a single creation; it only allocates, and
// the settings go to the constructor.
IRenderer* MakeRecordingRenderer(const RenderingContextSettings& settings)
{
    return CORE_NEW RecordingRenderer(settings);
}

} // namespace

// The || chain stops at the first cast that succeeds, so exactly one ValuesOf runs, or none. A
// state of an unlisted type gives an empty vector. A cast to a base type also succeeds, so a type
// deriving from a listed one is flattened by the first listed type it matches.
std::vector<double> GetStateValues(const State& state)
{
    std::vector<double> values;
    TryValuesOf<Material>(state, values) || TryValuesOf<LightingState>(state, values) ||
        TryValuesOf<TexturingState>(state, values) || TryValuesOf<DepthBufferState>(state, values) ||
        TryValuesOf<CullingState>(state, values) || TryValuesOf<AlphaBlendingState>(state, values) ||
        TryValuesOf<NormalizeNormalsState>(state, values) || TryValuesOf<ScissorState>(state, values) ||
        TryValuesOf<LineState>(state, values) || TryValuesOf<PointState>(state, values) ||
        TryValuesOf<DitheringState>(state, values) || TryValuesOf<TriangleOffsetState>(state, values) ||
        TryValuesOf<StencilBufferState>(state, values) || TryValuesOf<ShadingState>(state, values) ||
        TryValuesOf<FillingState>(state, values) || TryValuesOf<ColorMaskState>(state, values) ||
        TryValuesOf<FogState>(state, values) || TryValuesOf<AlphaTestingState>(state, values) ||
        TryValuesOf<CurrentColorState>(state, values);
    return values;
}

bool RecordedCall::IsQuery() const
{
    // A plain prefix test: "GetLight" and "IsVSyncEnabled" count as queries, while "SetLight",
    // "Present" and "ReadPixels" do not.
    return name.starts_with("Get") || name.starts_with("Is");
}

std::string RecordedCall::ToString() const
{
    std::string text = name + "(";
    // %g prints at most six significant digits plus an exponent, so one value with its separator
    // fits in 32 bytes.
    char buffer[32];
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        std::snprintf(buffer, sizeof buffer, "%s%g", i == 0 ? "" : ", ", values[i]);
        text += buffer;
    }
    // Only a non-null object adds a marker. Values {0} with an object give "SetTexture(0, @)", an
    // object and no values give "SetVertexArray(@)", and a null object adds nothing.
    if (object)
        text += values.empty() ? "@" : ", @";
    text += ")";
    return text;
}

// The viewport starts at the context size, so GetViewport answers that size until SetViewport is
// called.
RecordingRenderer::RecordingRenderer(const RenderingContextSettings& settings_) : settings(settings_)
{
    viewport.width = settings.width;
    viewport.height = settings.height;
}

// Returns a reference to the new last element. It stays valid only until the next Log, because
// push_back can reallocate, so callers must use it at once, as RecordSetter does to attach the
// state.
RecordedCall& RecordingRenderer::Log(const char* name, std::vector<double> values, const void* object)
{
    RecordedCall call;
    call.name = name;
    call.values = std::move(values);
    call.object = object;
    log.push_back(std::move(call));
    return log.back();
}

// The block is updated before logging. The attached copy is built from the argument, so later
// changes to the caller's object leave the record unchanged.
template <class T> void RecordingRenderer::RecordSetter(const char* name, const T& state, T& recorded)
{
    recorded = state;
    Log(name, ValuesOf(state)).state = StateHandle(CORE_NEW T(state));
}

// Copies the block into the caller's object first, so the logged values are the ones the getter
// answered.
template <class T> void RecordingRenderer::RecordGetter(const char* name, T& state, const T& recorded)
{
    state = recorded;
    Log(name, ValuesOf(state)).state = StateHandle(CORE_NEW T(state));
}

// --- Log queries ---

std::vector<std::string> RecordingRenderer::GetCallNames(bool includeQueries) const
{
    // For a log of SetFog, GetFog and Draw, passing false yields SetFog and Draw.
    std::vector<std::string> names;
    for (const RecordedCall& call : log)
        if (includeQueries || !call.IsQuery())
            names.push_back(call.name);
    return names;
}

std::size_t RecordingRenderer::CountCalls(std::string_view name) const
{
    std::size_t count = 0;
    for (const RecordedCall& call : log)
        if (call.name == name)
            ++count;
    return count;
}

// occurrence counts down only on matching names. With occurrence 1, the first match turns it from
// 1 to 0 and is skipped, and the second match sees 0 and is returned.
const RecordedCall* RecordingRenderer::FindCall(std::string_view name, std::size_t occurrence) const
{
    for (const RecordedCall& call : log)
        if (call.name == name && occurrence-- == 0)
            return &call;
    return nullptr;
}

// Scans backwards, so the newest call of that name wins.
const RecordedCall* RecordingRenderer::FindLastCall(std::string_view name) const
{
    for (auto call = log.rbegin(); call != log.rend(); ++call)
        if (call->name == name)
            return &*call;
    return nullptr;
}

// The pointers point into log and become invalid after any later call that appends to it, or after
// ClearLog.
std::vector<const RecordedCall*> RecordingRenderer::FindCalls(std::string_view name) const
{
    std::vector<const RecordedCall*> calls;
    for (const RecordedCall& call : log)
        if (call.name == name)
            calls.push_back(&call);
    return calls;
}

// Gives -1 when the name is absent or from is at or past the end. Since -1 is less than any found
// index, ordering checks should first make sure both calls were found.
std::ptrdiff_t RecordingRenderer::IndexOfCall(std::string_view name, std::size_t from) const
{
    for (std::size_t i = from; i < log.size(); ++i)
        if (log[i].name == name)
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

// One line per call, such as "0: Present()", with the log position first.
std::string RecordingRenderer::DumpLog() const
{
    std::string text;
    for (std::size_t i = 0; i < log.size(); ++i)
        text += std::to_string(i) + ": " + log[i].ToString() + "\n";
    return text;
}

// An out-of-range unit gives null instead of reading outside the array.
const float* RecordingRenderer::GetTexCoordArray(int unit) const
{
    return unit >= 0 && unit < MaxTextureUnits ? texCoordArrays[unit] : nullptr;
}

// An out-of-range stream gives an empty handle instead of reading outside the array.
BufferObjectHandle RecordingRenderer::GetStreamBuffer(int stream) const
{
    return stream >= 0 && stream < MaxStreamBuffers ? streamBuffers[stream] : BufferObjectHandle();
}

// --- States ---

void RecordingRenderer::SetMaterial(const Material& s)
{
    // Each state setter below stores into its own block entry and logs the state's values under
    // its own name, with a copy attached for GetStateAs.
    RecordSetter("SetMaterial", s, *block.material);
}
void RecordingRenderer::SetNormalizeNormals(const NormalizeNormalsState& s)
{
    RecordSetter("SetNormalizeNormals", s, *block.normalizeNormals);
}
void RecordingRenderer::SetLighting(const LightingState& s)
{
    RecordSetter("SetLighting", s, *block.lighting);
}
void RecordingRenderer::SetTextureUnit7State(const TextureUnit7State& s)
{
    RecordSetter("SetTextureUnit7State", s, *block.textureUnit7);
}
void RecordingRenderer::SetTextureUnit6State(const TextureUnit6State& s)
{
    RecordSetter("SetTextureUnit6State", s, *block.textureUnit6);
}
void RecordingRenderer::SetTextureUnit5State(const TextureUnit5State& s)
{
    RecordSetter("SetTextureUnit5State", s, *block.textureUnit5);
}
void RecordingRenderer::SetTextureUnit4State(const TextureUnit4State& s)
{
    RecordSetter("SetTextureUnit4State", s, *block.textureUnit4);
}
void RecordingRenderer::SetTextureUnit3State(const TextureUnit3State& s)
{
    RecordSetter("SetTextureUnit3State", s, *block.textureUnit3);
}
void RecordingRenderer::SetTextureUnit2State(const TextureUnit2State& s)
{
    RecordSetter("SetTextureUnit2State", s, *block.textureUnit2);
}
void RecordingRenderer::SetTextureUnit1State(const TextureUnit1State& s)
{
    RecordSetter("SetTextureUnit1State", s, *block.textureUnit1);
}
void RecordingRenderer::SetTextureUnit0State(const TextureUnit0State& s)
{
    RecordSetter("SetTextureUnit0State", s, *block.textureUnit0);
}
void RecordingRenderer::SetLine(const LineState& s)
{
    RecordSetter("SetLine", s, *block.line);
}
void RecordingRenderer::SetPoint(const PointState& s)
{
    RecordSetter("SetPoint", s, *block.point);
}
void RecordingRenderer::SetDithering(const DitheringState& s)
{
    RecordSetter("SetDithering", s, *block.dithering);
}
void RecordingRenderer::SetTriangleOffset(const TriangleOffsetState& s)
{
    RecordSetter("SetTriangleOffset", s, *block.triangleOffset);
}
void RecordingRenderer::SetStencilBuffer(const StencilBufferState& s)
{
    RecordSetter("SetStencilBuffer", s, *block.stencilBuffer);
}
void RecordingRenderer::SetDepthBuffer(const DepthBufferState& s)
{
    RecordSetter("SetDepthBuffer", s, *block.depthBuffer);
}
void RecordingRenderer::SetShading(const ShadingState& s)
{
    RecordSetter("SetShading", s, *block.shading);
}
void RecordingRenderer::SetFilling(const FillingState& s)
{
    RecordSetter("SetFilling", s, *block.filling);
}
void RecordingRenderer::SetFog(const FogState& s)
{
    RecordSetter("SetFog", s, *block.fog);
}
void RecordingRenderer::SetCulling(const CullingState& s)
{
    RecordSetter("SetCulling", s, *block.culling);
}
void RecordingRenderer::SetAlphaTesting(const AlphaTestingState& s)
{
    RecordSetter("SetAlphaTesting", s, *block.alphaTesting);
}
void RecordingRenderer::SetAlphaBlending(const AlphaBlendingState& s)
{
    RecordSetter("SetAlphaBlending", s, *block.alphaBlending);
}
void RecordingRenderer::SetScissor(const ScissorState& s)
{
    RecordSetter("SetScissor", s, *block.scissor);
}
void RecordingRenderer::SetColorMask(const ColorMaskState& s)
{
    RecordSetter("SetColorMask", s, *block.colorMask);
}

// Each getter answers whatever the last matching setter stored in the block, or the block's
// starting state if none was called, and logs it as a query.
void RecordingRenderer::GetMaterial(Material& s)
{
    RecordGetter("GetMaterial", s, *block.material);
}
void RecordingRenderer::GetNormalizeNormals(NormalizeNormalsState& s)
{
    RecordGetter("GetNormalizeNormals", s, *block.normalizeNormals);
}
void RecordingRenderer::GetLighting(LightingState& s)
{
    RecordGetter("GetLighting", s, *block.lighting);
}
void RecordingRenderer::GetTextureUnit7State(TextureUnit7State& s)
{
    RecordGetter("GetTextureUnit7State", s, *block.textureUnit7);
}
void RecordingRenderer::GetTextureUnit6State(TextureUnit6State& s)
{
    RecordGetter("GetTextureUnit6State", s, *block.textureUnit6);
}
void RecordingRenderer::GetTextureUnit5State(TextureUnit5State& s)
{
    RecordGetter("GetTextureUnit5State", s, *block.textureUnit5);
}
void RecordingRenderer::GetTextureUnit4State(TextureUnit4State& s)
{
    RecordGetter("GetTextureUnit4State", s, *block.textureUnit4);
}
void RecordingRenderer::GetTextureUnit3State(TextureUnit3State& s)
{
    RecordGetter("GetTextureUnit3State", s, *block.textureUnit3);
}
void RecordingRenderer::GetTextureUnit2State(TextureUnit2State& s)
{
    RecordGetter("GetTextureUnit2State", s, *block.textureUnit2);
}
void RecordingRenderer::GetTextureUnit1State(TextureUnit1State& s)
{
    RecordGetter("GetTextureUnit1State", s, *block.textureUnit1);
}
void RecordingRenderer::GetTextureUnit0State(TextureUnit0State& s)
{
    RecordGetter("GetTextureUnit0State", s, *block.textureUnit0);
}
void RecordingRenderer::GetLine(LineState& s)
{
    RecordGetter("GetLine", s, *block.line);
}
void RecordingRenderer::GetPoint(PointState& s)
{
    RecordGetter("GetPoint", s, *block.point);
}
void RecordingRenderer::GetDithering(DitheringState& s)
{
    RecordGetter("GetDithering", s, *block.dithering);
}
void RecordingRenderer::GetTriangleOffset(TriangleOffsetState& s)
{
    RecordGetter("GetTriangleOffset", s, *block.triangleOffset);
}
void RecordingRenderer::GetStencilBuffer(StencilBufferState& s)
{
    RecordGetter("GetStencilBuffer", s, *block.stencilBuffer);
}
void RecordingRenderer::GetDepthBuffer(DepthBufferState& s)
{
    RecordGetter("GetDepthBuffer", s, *block.depthBuffer);
}
void RecordingRenderer::GetShading(ShadingState& s)
{
    RecordGetter("GetShading", s, *block.shading);
}
void RecordingRenderer::GetFilling(FillingState& s)
{
    RecordGetter("GetFilling", s, *block.filling);
}
void RecordingRenderer::GetFog(FogState& s)
{
    RecordGetter("GetFog", s, *block.fog);
}
void RecordingRenderer::GetCulling(CullingState& s)
{
    RecordGetter("GetCulling", s, *block.culling);
}
void RecordingRenderer::GetAlphaTesting(AlphaTestingState& s)
{
    RecordGetter("GetAlphaTesting", s, *block.alphaTesting);
}
void RecordingRenderer::GetAlphaBlending(AlphaBlendingState& s)
{
    RecordGetter("GetAlphaBlending", s, *block.alphaBlending);
}
void RecordingRenderer::GetScissor(ScissorState& s)
{
    RecordGetter("GetScissor", s, *block.scissor);
}
void RecordingRenderer::GetColorMask(ColorMaskState& s)
{
    RecordGetter("GetColorMask", s, *block.colorMask);
}

// --- Textures, lights, colour ---

void RecordingRenderer::SetTexture(int unit, const TextureHandle& texture)
{
    // Logs before the range check, so a call with an out-of-range unit still appears in the log
    // but stores nothing.
    Log("SetTexture", {double(unit)}, texture.Get());
    if (unit >= 0 && unit < MaxTextureUnits)
        textures[unit] = texture;
}

TextureHandle RecordingRenderer::GetTexture(int unit)
{
    // An out-of-range unit gives an empty handle, which is logged with a null object.
    TextureHandle texture = unit >= 0 && unit < MaxTextureUnits ? textures[unit] : TextureHandle();
    Log("GetTexture", {double(unit)}, texture.Get());
    return texture;
}

void RecordingRenderer::SetLight(int index, const LightHandle& light)
{
    // As with textures, the call is logged even when the index is outside 0 to MaxLights - 1.
    Log("SetLight", {double(index)}, light.Get());
    if (index >= 0 && index < MaxLights)
        lights[index] = light;
}

LightHandle RecordingRenderer::GetLight(int index)
{
    // Outside the range the answer is an empty handle, logged with a null object.
    LightHandle light = index >= 0 && index < MaxLights ? lights[index] : LightHandle();
    Log("GetLight", {double(index)}, light.Get());
    return light;
}

void RecordingRenderer::SetTexGenPlane(float a, float b, float c, float d)
{
    // The four floats are widened to double in the log and kept as floats for GetTexGenPlane.
    Log("SetTexGenPlane", {a, b, c, d});
    texGenPlane = {a, b, c, d};
}

void RecordingRenderer::SetCurrentColor(const Color& color)
{
    std::vector<double> values;
    Append(values, color);
    Log("SetCurrentColor", std::move(values));
    // Kept so that GetCurrentColor answers it; the starting value is opaque black.
    currentColor = color;
}

Color RecordingRenderer::GetCurrentColor()
{
    std::vector<double> values;
    Append(values, currentColor);
    Log("GetCurrentColor", std::move(values));
    return currentColor;
}

// --- Arrays and draws ---

void RecordingRenderer::SetVertexArray(const float* vertices)
{
    // Only the pointer is recorded and kept; nothing here reads the array.
    Log("SetVertexArray", {}, vertices);
    vertexArray = vertices;
}

void RecordingRenderer::SetNormalArray(const float* normals)
{
    Log("SetNormalArray", {}, normals);
    normalArray = normals;
}

void RecordingRenderer::SetColorArray(const float* colors)
{
    Log("SetColorArray", {}, colors);
    colorArray = colors;
}

void RecordingRenderer::SetSecondaryColorArray(const float* colors)
{
    Log("SetSecondaryColorArray", {}, colors);
    secondaryColorArray = colors;
}

void RecordingRenderer::SetTexCoordArray(int unit, const float* texCoords)
{
    Log("SetTexCoordArray", {double(unit)}, texCoords);
    if (unit >= 0 && unit < MaxTextureUnits)
        texCoordArrays[unit] = texCoords;
}

void RecordingRenderer::SetIndexArray32(const std::uint32_t* indices)
{
    Log("SetIndexArray32", {}, indices);
    indexArray32 = indices;
    // indices16 tells which index setter came last; the other array's pointer keeps its earlier
    // value and is not cleared.
    indices16 = false;
}

void RecordingRenderer::SetIndexArray16(const std::uint16_t* indices)
{
    Log("SetIndexArray16", {}, indices);
    indexArray16 = indices;
    indices16 = true;
}

void RecordingRenderer::SetPrimitiveType(std::int32_t type)
{
    Log("SetPrimitiveType", {double(type)});
    // GetPrimitiveType answers this until the next call; it starts as 4.
    primitiveType = type;
}

std::int32_t RecordingRenderer::GetPrimitiveType()
{
    Log("GetPrimitiveType", {double(primitiveType)});
    return primitiveType;
}

void RecordingRenderer::DrawRange(std::int32_t first, std::int32_t last)
{
    // Draw calls record their arguments only and never read the arrays or buffers set earlier.
    Log("DrawRange", {double(first), double(last)});
}

void RecordingRenderer::Draw(std::int32_t count)
{
    Log("Draw", {double(count)});
}

void RecordingRenderer::DrawArrays(std::int32_t type, std::int32_t first, std::int32_t primitiveCount)
{
    Log("DrawArrays", {double(type), double(first), double(primitiveCount)});
}

void RecordingRenderer::DrawIndexBuffer(std::int32_t type, std::int32_t firstIndex,
                                        std::int32_t primitiveCount)
{
    Log("DrawIndexBuffer", {double(type), double(firstIndex), double(primitiveCount)});
}

void RecordingRenderer::SetStreamBuffer(int stream, const BufferObjectHandle& buffer)
{
    Log("SetStreamBuffer", {double(stream)}, buffer.Get());
    // Logged for any stream, but stored only within 0 to MaxStreamBuffers - 1.
    if (stream >= 0 && stream < MaxStreamBuffers)
        streamBuffers[stream] = buffer;
}

void RecordingRenderer::SetIndexBuffer(const BufferObjectHandle& buffer)
{
    Log("SetIndexBuffer", {}, buffer.Get());
    indexBuffer = buffer;
}

void RecordingRenderer::DrawSurface(const Core::ObjectHandle<Surface>& surface, std::int32_t x,
                                    std::int32_t y, std::int32_t sourceX, std::int32_t sourceY,
                                    std::int32_t width, std::int32_t height, bool flipX, bool flipY)
{
    // Eight values with the flips as 0 or 1; the surface pointer is the object, null for an empty
    // handle.
    Log("DrawSurface",
        {double(x), double(y), double(sourceX), double(sourceY), double(width), double(height), double(flipX),
         double(flipY)},
        surface.Get());
}

void RecordingRenderer::DrawRectangle(float x1, float y1, float x2, float y2)
{
    Log("DrawRectangle", {x1, y1, x2, y2});
}

// --- Line stipple, presenting ---

void RecordingRenderer::EnableLineStipple(bool enable)
{
    Log("EnableLineStipple", {double(enable)});
    // IsLineStippleEnabled answers this flag, which starts false.
    lineStippleEnabled = enable;
}

bool RecordingRenderer::IsLineStippleEnabled()
{
    Log("IsLineStippleEnabled", {double(lineStippleEnabled)});
    return lineStippleEnabled;
}

void RecordingRenderer::SetLineStipplePattern(std::uint16_t pattern)
{
    Log("SetLineStipplePattern", {double(pattern)});
    // Stored as given; it starts as 0xAAAA, and GetLineStipplePattern logs it as a whole number.
    lineStipplePattern = pattern;
}

std::uint16_t RecordingRenderer::GetLineStipplePattern()
{
    Log("GetLineStipplePattern", {double(lineStipplePattern)});
    return lineStipplePattern;
}

void RecordingRenderer::SetLineStippleFactor(std::int32_t factor)
{
    Log("SetLineStippleFactor", {double(factor)});
    lineStippleFactor = factor;
}

std::int32_t RecordingRenderer::GetLineStippleFactor()
{
    Log("GetLineStippleFactor", {double(lineStippleFactor)});
    return lineStippleFactor;
}

void RecordingRenderer::Present()
{
    // No values and no object, so it prints as "Present()".
    Log("Present");
}

// --- Viewport and matrices ---

void RecordingRenderer::SetViewport(const ViewportRecord& record)
{
    std::vector<double> values;
    Append(values, record);
    Log("SetViewport", std::move(values));
    // Replaces all six viewport fields at once; GetViewport answers them.
    viewport = record;
}

ViewportRecord RecordingRenderer::GetViewport()
{
    std::vector<double> values;
    Append(values, viewport);
    Log("GetViewport", std::move(values));
    return viewport;
}

namespace
{
// Sixteen values for a matrix whose m holds 16 elements; it is shared by the world, view and
// projection calls.
std::vector<double> MatrixValues(const Math::Matrix4x4& matrix)
{
    std::vector<double> values;
    Append(values, matrix);
    return values;
}
} // namespace

void RecordingRenderer::SetWorldMatrix(const Math::Matrix4x4& matrix)
{
    Log("SetWorldMatrix", MatrixValues(matrix));
    worldMatrix = matrix;
}

Math::Matrix4x4 RecordingRenderer::GetWorldMatrix()
{
    Log("GetWorldMatrix", MatrixValues(worldMatrix));
    return worldMatrix;
}

void RecordingRenderer::SetViewMatrix(const Math::Matrix4x4& matrix)
{
    Log("SetViewMatrix", MatrixValues(matrix));
    viewMatrix = matrix;
}

Math::Matrix4x4 RecordingRenderer::GetViewMatrix()
{
    Log("GetViewMatrix", MatrixValues(viewMatrix));
    return viewMatrix;
}

void RecordingRenderer::SetProjectionMatrix(const Math::Matrix4x4& matrix)
{
    Log("SetProjectionMatrix", MatrixValues(matrix));
    projectionMatrix = matrix;
}

Math::Matrix4x4 RecordingRenderer::GetProjectionMatrix()
{
    Log("GetProjectionMatrix", MatrixValues(projectionMatrix));
    return projectionMatrix;
}

void RecordingRenderer::SetTextureMatrix(int unit, const Math::Matrix4x4& matrix)
{
    // The unit comes first, so in a texture-matrix record the matrix elements start at index 1.
    std::vector<double> values{double(unit)};
    Append(values, matrix);
    Log("SetTextureMatrix", std::move(values));
    if (unit >= 0 && unit < MaxTextureMatrices)
        textureMatrices[unit] = matrix;
}

Math::Matrix4x4 RecordingRenderer::GetTextureMatrix(int unit)
{
    // An out-of-range unit answers a default-constructed matrix and logs it after the unit.
    Math::Matrix4x4 matrix =
        unit >= 0 && unit < MaxTextureMatrices ? textureMatrices[unit] : Math::Matrix4x4();
    std::vector<double> values{double(unit)};
    Append(values, matrix);
    Log("GetTextureMatrix", std::move(values));
    return matrix;
}

// Only the input is logged; output is left untouched and the answer is always false.
bool RecordingRenderer::Project(Math::Vector3D&, const Math::Vector3D& input)
{
    std::vector<double> values;
    Append(values, input);
    Log("Project", std::move(values));
    return false;
}

bool RecordingRenderer::Unproject(Math::Vector3D&, const Math::Vector3D& input)
{
    std::vector<double> values;
    Append(values, input);
    Log("Unproject", std::move(values));
    return false;
}

// --- Clears and read-back ---

void RecordingRenderer::ClearColorBuffer(const Color& color)
{
    std::vector<double> values;
    Append(values, color);
    Log("ClearColorBuffer", std::move(values));
}

void RecordingRenderer::ClearDepthBuffer(float depth)
{
    Log("ClearDepthBuffer", {depth});
}

void RecordingRenderer::ClearStencilBuffer(std::int32_t value)
{
    Log("ClearStencilBuffer", {double(value)});
}

void RecordingRenderer::ClearAll(const Color& color, float depth, std::int32_t stencil)
{
    std::vector<double> values;
    Append(values, color);
    values.insert(values.end(), {depth, double(stencil)});
    Log("ClearAll", std::move(values));
}

void RecordingRenderer::ReadPixels(std::vector<std::uint8_t>& pixels)
{
    Log("ReadPixels");
    // A negative or zero size counts as 0, so the result is empty instead of a huge allocation.
    // For 800 x 600 it is 1,440,000 zero bytes, three per pixel. The size comes from the settings,
    // not from the viewport.
    const std::size_t width = settings.width > 0 ? static_cast<std::size_t>(settings.width) : 0;
    const std::size_t height = settings.height > 0 ? static_cast<std::size_t>(settings.height) : 0;
    pixels.assign(width * height * 3, 0);
}

// --- Context settings ---

namespace
{
std::vector<double> SettingsValues(const RenderingContextSettings& s)
{
    return {double(s.width),       double(s.height),     double(s.refreshRate),
            double(s.sampleCount), double(s.colorBits),  double(s.depthBits),
            double(s.stencilBits), double(s.fullScreen), double(s.verticalSync)};
}
} // namespace

void RecordingRenderer::SetContextSettings(const RenderingContextSettings& newSettings)
{
    // The window pointer is the object. Replacing the settings also changes what ReadPixels sizes
    // and what IsVSyncEnabled answers.
    Log("SetContextSettings", SettingsValues(newSettings), newSettings.window);
    settings = newSettings;
}

RenderingContextSettings RecordingRenderer::GetContextSettings()
{
    Log("GetContextSettings", SettingsValues(settings), settings.window);
    return settings;
}

void RecordingRenderer::GetInfo(std::int32_t& first, std::int32_t& second, std::int32_t& third)
{
    // Fixed answers, logged as given.
    first = 0;
    second = 1;
    third = 0;
    Log("GetInfo", {0, 1, 0});
}

void RecordingRenderer::SetFullScreen()
{
    // Toggles before logging, so the record holds the new flag: starting from false, the call logs
    // 1.
    settings.fullScreen = !settings.fullScreen;
    Log("SetFullScreen", {double(settings.fullScreen)});
}

void RecordingRenderer::EnableVSync(bool enable)
{
    Log("EnableVSync", {double(enable)});
    settings.verticalSync = enable;
}

bool RecordingRenderer::IsVSyncEnabled()
{
    Log("IsVSyncEnabled", {double(settings.verticalSync)});
    return settings.verticalSync;
}

// --- Creation ---

Core::ObjectHandle<RecordingRenderer> CreateRecordingRenderer(const RenderingContextSettings& settings)
{
    // The recording factory is installed only for this one CreateRenderer call and the earlier one
    // is put back. The static_cast relies on the factory just installed having made the object.
    const RendererFactory previous = SetRendererFactory(&MakeRecordingRenderer);
    RendererHandle renderer = CreateRenderer(settings);
    SetRendererFactory(previous);
    return Core::ObjectHandle<RecordingRenderer>(static_cast<RecordingRenderer*>(renderer.Get()));
}

Core::ObjectHandle<RecordingRenderer> CreateRecordingRenderer(std::int32_t width, std::int32_t height)
{
    // The two sizes go into the settings and every other setting keeps RenderingContextSettings'
    // own default.
    return CreateRecordingRenderer(RenderingContextSettings(width, height));
}

FakeTexture::FakeTexture(const char* fileName_, int width_, int height_, bool mipmaps_)
    : fileName(fileName_), width(width_), height(height_), mipmaps(mipmaps_)
{
    // One static counter for all FakeTextures, never reset by a scope, so names start at 1 and are
    // never reused while the program runs.
    static unsigned int nextName = 1;
    textureName = nextName++;
}

} // namespace Renderer::Testing

// ---- fake textures by name ----

namespace Renderer::Testing
{
namespace
{
// The state of the single live FakeTextureScope, reached through g_fakeTextures.
struct FakeTextureRegistry
{
    // Raw pointers that own nothing; an entry is removed by the texture's destructor.
    std::map<std::string, FakeTexture*> living;
    // Sizes given through SetSize; they take priority over the image file.
    std::map<std::string, std::pair<int, int>> sizes;
    int made = 0;
    TextureMaker previous = nullptr;
};
// Null while no scope lives; FakeTexture's destructor checks it before touching the registry.
FakeTextureRegistry* g_fakeTextures = nullptr;

// Runs only through the maker that the scope constructor installs, so the registry exists. A
// living texture is shared by file name. Otherwise the size comes from SetSize, else from a
// readable image, else 256 x 256.
TextureHandle MakeFakeTexture(const Core::String& fileName, bool mipmaps)
{
    const std::string name(fileName.c_str());
    auto found = g_fakeTextures->living.find(name);
    // A reused texture keeps its first size and mipmaps flag, and the made count does not change.
    if (found != g_fakeTextures->living.end())
        return TextureHandle(found->second);
    int width = 256, height = 256;
    auto sized = g_fakeTextures->sizes.find(name);
    PAL::Bitmap bitmap;
    if (sized != g_fakeTextures->sizes.end())
        std::tie(width, height) = sized->second;
    else if (PAL::LoadImageFile(name, bitmap))
    {
        width = bitmap.width;
        height = bitmap.height;
    }
    auto* texture = CORE_NEW FakeTexture(name.c_str(), width, height, mipmaps);
    g_fakeTextures->living[name] = texture;
    ++g_fakeTextures->made;
    return TextureHandle(texture);
}
} // namespace

// Erases the entry only if it still points to this object, so a different texture under the same
// name stays registered.
FakeTexture::~FakeTexture()
{
    if (!g_fakeTextures)
        return;
    auto found = g_fakeTextures->living.find(std::string(fileName.c_str()));
    if (found != g_fakeTextures->living.end() && found->second == this)
        g_fakeTextures->living.erase(found);
}

// The registry is created before the maker is installed, so the maker never sees a null registry.
FakeTextureScope::FakeTextureScope()
{
    g_fakeTextures = new FakeTextureRegistry();
    g_fakeTextures->previous = SetTextureMaker(&MakeFakeTexture);
}

FakeTextureScope::~FakeTextureScope()
{
    // The earlier maker is restored first; the pointer is then nulled so textures that outlive the
    // scope skip the registry in their destructor.
    SetTextureMaker(g_fakeTextures->previous);
    delete g_fakeTextures;
    g_fakeTextures = nullptr;
}

void FakeTextureScope::SetSize(const Core::String& fileName, int width, int height)
{
    // Affects only textures made after this call; a living texture of that name keeps its size.
    g_fakeTextures->sizes[std::string(fileName.c_str())] = {width, height};
}

int FakeTextureScope::GetMadeCount() const
{
    // Counts only new textures, not ones found living; a texture released and then requested again
    // is counted again.
    return g_fakeTextures->made;
}

} // namespace Renderer::Testing
