// The OpenGL renderer on a real context (Mesa under Xvfb in the test script); every test
// is skipped when no window can be opened.

#include "input/Input_Mouse.h"
#include "math/Math_Matrix4x4.h"
#include "pal/PAL_InputDevice.h"
#include "pal/PAL_Window.h"
#include "pal/testing/PAL_InputEvents.h"
#include "renderer/Renderer_AdapterInformation.h"
#include "renderer/Renderer_GLExtensions.h"
#include "renderer/Renderer_OGLRenderer.h"
#include "renderer/Renderer_PrimitiveType.h"
#include "renderer/Renderer_States.h"
#include "renderer/Renderer_Surface.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace Renderer;

// Odd on purpose: read-back rows of 3-byte pixels are then not a multiple of four bytes.
constexpr int kWidth = 67;
// With 67 columns a packed RGB row is 201 bytes, so any row padding to 4 or 8 bytes would shift
// every later row of the read-back.
constexpr int kHeight = 45;

// Owns the window, the library initialisation and the renderer for one test. Open creates them in
// that order, and Close drops them in reverse, renderer first.
struct OpenGLSetup
{
    std::unique_ptr<PAL::Window> window;
    std::unique_ptr<RendererInit> library;
    Core::ObjectHandle<OGLRenderer> renderer;

    // Returns false when the window gets no handle or when the created renderer is not an
    // OGLRenderer; callers skip on false. The diagnostics test calls Open again after Close.
    bool Open(int width = kWidth, int height = kHeight)
    {
        window = std::make_unique<PAL::Window>(width, height);
        // A null handle means there is no display, so the function stops before the library is
        // initialised.
        if (!window->GetHandle())
            return false;
        library = std::make_unique<RendererInit>();
        RenderingContextSettings settings(width, height);
        settings.window = window.get();
        RendererHandle created = CreateRenderer(settings);
        // The dynamic_cast yields null for any other renderer type, which makes Open fail. The
        // typed handle keeps the renderer alive after `created` goes out of scope.
        renderer = Core::ObjectHandle<OGLRenderer>(dynamic_cast<OGLRenderer*>(created.Get()));
        return renderer.Get() != nullptr;
    }

    void Close()
    {
        // Assigning an empty handle releases the renderer before the library and window it was
        // created with.
        renderer = Core::ObjectHandle<OGLRenderer>();
        library.reset();
        window.reset();
    }

    // Tests that return early or skip still tear everything down.
    ~OpenGLSetup() { Close(); }
};

class OGLRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP here skips the test body; TearDown still runs.
        if (!gl.Open())
            GTEST_SKIP() << "no display";
        // A borrowed pointer, valid only until TearDown closes the setup.
        renderer = gl.renderer.Get();
    }

    void TearDown() override { gl.Close(); }

    OpenGLSetup gl;
    OGLRenderer* renderer = nullptr;
};

struct Rgb
{
    // Ints rather than bytes, so gtest prints numbers and not characters.
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb PixelAt(const std::vector<std::uint8_t>& pixels, int x, int y, int width = kWidth)
{
    // Offset for tightly packed RGB rows; for example, pixel (2, 1) at width 67 starts at (67+2)×3
    // = 207. No bounds check is made.
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return Rgb{pixels[at], pixels[at + 1], pixels[at + 2]};
}

TEST_F(OGLRendererTest, ClearsToAColourAndReadsItBack)
{
    GLint alignment = 0;
    // A pack alignment of 8 would pad each 201-byte row to 208. The read-back must still come back
    // tightly packed, and the 8 must be restored afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    renderer->ClearColorBuffer(Color(1.0f, 0.0f, 1.0f, 1.0f));
    // Prefilled with five sevens, so a ReadPixels that appended instead of resizing would fail the
    // size check.
    std::vector<std::uint8_t> pixels(5, 7); // the renderer sizes the list itself
    renderer->ReadPixels(pixels);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(PixelAt(pixels, x, y), (Rgb{255, 0, 255})) << x << ", " << y;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 8); // the caller's pack settings are left alone

    renderer->ClearAll(Color(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    renderer->ReadPixels(pixels);
    // The last pixel sits at the very end of the buffer, where any row misalignment adds up the
    // most.
    EXPECT_EQ(PixelAt(pixels, kWidth - 1, kHeight - 1), (Rgb{0, 255, 0}));
}

TEST_F(OGLRendererTest, ViewportIsReadBackFromOpenGL)
{
    const ViewportRecord initial = renderer->GetViewport();
    // At the start the viewport covers the whole window, with a depth range of 0 to 1.
    EXPECT_EQ(initial, (ViewportRecord{0, 0, kWidth, kHeight, 0.0f, 1.0f}));

    renderer->SetViewport(ViewportRecord{5, 6, 30, 20, 0.25f, 0.75f});
    EXPECT_EQ(renderer->GetViewport(), (ViewportRecord{5, 6, 30, 20, 0.25f, 0.75f}));
    GLint box[4];
    // Querying OpenGL directly shows that the viewport reached the context and is not only
    // recorded.
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], 30);

    // OpenGL clamps the depth range; the answer is OpenGL's, not the record's.
    renderer->SetViewport(ViewportRecord{0, 0, kWidth, kHeight, -1.0f, 2.0f});
    EXPECT_EQ(renderer->GetViewport(), (ViewportRecord{0, 0, kWidth, kHeight, 0.0f, 1.0f}));
}

TEST_F(OGLRendererTest, ViewAndWorldMatricesReachTheModelViewMatrix)
{
    Math::Matrix4x4 world;
    world.MakeTranslation(3.0f, -2.0f, 5.0f);
    Math::Matrix4x4 view;
    view.MakeRotationZ(90.0f);
    renderer->SetWorldMatrix(world);
    renderer->SetViewMatrix(view);

    Math::Matrix4x4 expected;
    // The modelview matrix must equal what Multiply builds from view and world, element by element
    // in the same layout as m.
    view.Multiply(world, expected);
    float modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(modelView[i], expected.m[i], 1e-6f) << i;
    // The world getter returns the world matrix alone: element 12 still holds its x translation of
    // 3.
    EXPECT_EQ(renderer->GetWorldMatrix().m[12], 3.0f);

    Math::Matrix4x4 projection;
    projection.MakePerspective(60.0f, 1.5f, 1.0f, 100.0f);
    renderer->SetProjectionMatrix(projection);
    float loaded[16];
    glGetFloatv(GL_PROJECTION_MATRIX, loaded);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(loaded[i], projection.m[i]) << i;
}

TEST_F(OGLRendererTest, ProjectAndUnprojectRoundTrip)
{
    Math::Vector3D window;
    ASSERT_TRUE(renderer->Project(window, Math::Vector3D(0.0f, 0.0f, 0.0f)));
    // With the start matrices, the origin lands at the viewport centre (33.5, 22.5) and halfway
    // through the depth range.
    EXPECT_NEAR(window.x, kWidth / 2.0f, 1e-4f);
    EXPECT_NEAR(window.y, kHeight / 2.0f, 1e-4f);
    EXPECT_NEAR(window.z, 0.5f, 1e-6f);

    Math::Matrix4x4 projection;
    projection.MakePerspective(60.0f, static_cast<float>(kWidth) / kHeight, 1.0f, 100.0f);
    Math::Matrix4x4 view;
    view.MakeTranslation(0.5f, -0.25f, -10.0f);
    renderer->SetProjectionMatrix(projection);
    renderer->SetViewMatrix(view);
    // An offset viewport makes the round trip cover the viewport origin as well.
    renderer->SetViewport(ViewportRecord{4, 3, 50, 30, 0.0f, 1.0f});

    // After the view's -10 shift the points lie at eye depths 10, 7 and 30, all between the near
    // plane 1 and the far plane 100.
    const Math::Vector3D points[] = {{0.0f, 0.0f, 0.0f}, {1.5f, -2.0f, 3.0f}, {-4.0f, 2.5f, -20.0f}};
    for (const Math::Vector3D& point : points)
    {
        Math::Vector3D projected;
        Math::Vector3D back;
        ASSERT_TRUE(renderer->Project(projected, point));
        ASSERT_TRUE(renderer->Unproject(back, projected));
        // 1e-3 leaves room for float error through the matrix inverse.
        EXPECT_NEAR(back.x, point.x, 1e-3f);
        EXPECT_NEAR(back.y, point.y, 1e-3f);
        EXPECT_NEAR(back.z, point.z, 1e-3f);
    }

    // A projection that cannot be inverted: the output stays as it was.
    Math::Matrix4x4 flat;
    // A zero z scale makes the projection singular.
    flat.MakeScale(1.0f, 1.0f, 0.0f);
    renderer->SetProjectionMatrix(flat);
    Math::Vector3D untouched(7.0f, 8.0f, 9.0f);
    EXPECT_FALSE(renderer->Unproject(untouched, Math::Vector3D(10.0f, 10.0f, 0.5f)));
    EXPECT_EQ(untouched.x, 7.0f);
}

// ---- Draw counts, observed through OpenGL's feedback mode ----

// Vertex i sits at x = -0.9 + 0.1 i, alternating above and below the middle, so every
// triangle has an area and every vertex can be told from its position.
constexpr int kVertexCount = 16;

std::vector<float> MakeVertices()
{
    // Three floats per vertex (x, y, z); vertex 15 sits at x = 0.6.
    std::vector<float> vertices;
    for (int i = 0; i < kVertexCount; ++i)
    {
        vertices.push_back(-0.9f + 0.1f * i);
        vertices.push_back(i % 2 == 0 ? -0.5f : 0.5f);
        vertices.push_back(0.0f);
    }
    return vertices;
}

int VertexFromWindowX(float x)
{
    // Turns a window x back into NDC for the full-window viewport and then into a vertex index.
    // For example, vertex 3 at NDC -0.6 lies at window x 13.4, and 13.4/67×2−1 = -0.6 gives back
    // 3.
    const float ndc = x / kWidth * 2.0f - 1.0f;
    return static_cast<int>(std::lround((ndc + 0.9f) / 0.1f));
}

// The primitives OpenGL produced, each as the sorted indices of its vertices.
using Primitives = std::vector<std::vector<int>>;

Primitives Feedback(const std::function<void()>& draw)
{
    std::vector<GLfloat> buffer(4096);
    // GL_2D feedback writes two floats (x, y) per vertex, which is why the reader below steps by
    // 2.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    Primitives primitives;
    for (GLint at = 0; at < used;)
    {
        // Each record starts with its token, stored as a float.
        const auto token = static_cast<GLint>(buffer[static_cast<std::size_t>(at++)]);
        int count = 0;
        // A line-reset token starts a new strip but still carries two vertices; a polygon token is
        // followed by its vertex count.
        if (token == GL_POINT_TOKEN)
            count = 1;
        else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)
            count = 2;
        else if (token == GL_POLYGON_TOKEN)
            count = static_cast<int>(buffer[static_cast<std::size_t>(at++)]);
        else
            break;
        std::vector<int> primitive;
        for (int i = 0; i < count; ++i, at += 2)
            primitive.push_back(VertexFromWindowX(buffer[static_cast<std::size_t>(at)]));
        // Sorting makes each primitive compare as a set of vertices, whatever its winding; the
        // order of the primitives is kept.
        std::sort(primitive.begin(), primitive.end());
        primitives.push_back(primitive);
    }
    return primitives;
}

TEST_F(OGLRendererTest, DrawArraysDrawsTheVertexCountOfEachPrimitiveType)
{
    const std::vector<float> vertices = MakeVertices();
    // Only the pointer is handed over, so the vector must stay alive through every draw.
    renderer->SetVertexArray(vertices.data());
    struct Case
    {
        std::int32_t type;
        std::int32_t first;
        std::int32_t primitives;
        Primitives expected;
    };
    // The third field counts primitives, not vertices; the comments give the vertices each case
    // uses, from `first` on.
    const Case cases[] = {
        {PrimitivePoints, 1, 3, {{1}, {2}, {3}}},
        {PrimitiveLines, 0, 3, {{0, 1}, {2, 3}, {4, 5}}},                  // 6 vertices
        {PrimitiveLineStrip, 2, 3, {{2, 3}, {3, 4}, {4, 5}}},              // 4 vertices
        {PrimitiveTriangles, 0, 2, {{0, 1, 2}, {3, 4, 5}}},                // 6 vertices
        {PrimitiveTriangleStrip, 0, 3, {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}}}, // 5 vertices
        {PrimitiveTriangleFan, 0, 3, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},   // 5 vertices
        {3, 0, 3, {}},                                                     // no such type
        {PrimitiveTriangles, 0, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Feedback([&] { renderer->DrawArrays(c.type, c.first, c.primitives); }), c.expected)
            << "type " << c.type;
}

TEST_F(OGLRendererTest, DrawAndDrawRangeUseTheRecordedPrimitiveType)
{
    const std::vector<float> vertices = MakeVertices();

    // No vertex array draws nothing.
    EXPECT_TRUE(Feedback([&] { renderer->Draw(6); }).empty());
    renderer->SetVertexArray(vertices.data());
    // The recorded primitive type starts out as triangles.
    EXPECT_EQ(renderer->GetPrimitiveType(), PrimitiveTriangles);

    // Draw takes an element count: 6 elements give two triangles.
    EXPECT_EQ(Feedback([&] { renderer->Draw(6); }), (Primitives{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_TRUE(Feedback([&] { renderer->Draw(0); }).empty());
    // Elements 2 to 5 are four vertices from vertex 2: one whole triangle.
    EXPECT_EQ(Feedback([&] { renderer->DrawRange(2, 5); }), (Primitives{{2, 3, 4}}));
    // A reversed range draws nothing.
    EXPECT_TRUE(Feedback([&] { renderer->DrawRange(5, 2); }).empty());

    renderer->SetPrimitiveType(PrimitiveLineStrip);
    // The range is inclusive: elements 1 to 3 make a strip of two lines.
    EXPECT_EQ(Feedback([&] { renderer->DrawRange(1, 3); }), (Primitives{{1, 2}, {2, 3}}));
    renderer->SetPrimitiveType(3);
    // Type 3 is not drawable, so Draw with it produces nothing.
    EXPECT_TRUE(Feedback([&] { renderer->Draw(6); }).empty());

    // With an index array the elements are indices; the range starts inside the array.
    const std::uint16_t indices16[] = {9, 7, 5, 3, 1, 0};
    renderer->SetIndexArray16(indices16);
    renderer->SetPrimitiveType(PrimitiveTriangles);
    // Elements 3 to 5 read the index values 3, 1 and 0, which give the triangle {0, 1, 3}.
    EXPECT_EQ(Feedback([&] { renderer->DrawRange(3, 5); }), (Primitives{{0, 1, 3}}));
    const std::uint32_t indices32[] = {15, 14, 13, 12};
    renderer->SetIndexArray32(indices32);
    // The 32-bit array replaces the 16-bit one; three elements read indices 15, 14 and 13.
    EXPECT_EQ(Feedback([&] { renderer->Draw(3); }), (Primitives{{13, 14, 15}}));

    renderer->SetVertexArray(nullptr);
    // With the vertex array cleared, nothing is drawn even though an index array is still set.
    EXPECT_TRUE(Feedback([&] { renderer->Draw(3); }).empty());
}

// An index buffer over client memory that counts what the renderer tells it.
class FakeIndexBuffer : public IBufferObject
{
public:
    FakeIndexBuffer(const void* data_, bool indices32_) : data(data_), indices32(indices32_) {}
    std::size_t GetSize() const override { return sizeof(FakeIndexBuffer); }
    void Bind() override { ++binds; }
    void Unbind() override { ++unbinds; }
    bool HasIndices32() override { return indices32; }
    // Returns the client array, so the draw reads indices straight from test memory.
    const void* GetDataAddress() override { return data; }

    // Counters that let the test see each Bind and Unbind the renderer issues.
    int binds = 0;
    int unbinds = 0;

private:
    const void* data;
    bool indices32;
};

TEST_F(OGLRendererTest, IndexBuffersAreBoundInTurnAndDrawnFromTheirData)
{
    const std::vector<float> vertices = MakeVertices();
    renderer->SetVertexArray(vertices.data());
    // Nothing to draw from without an index buffer.
    EXPECT_TRUE(Feedback([&] { renderer->DrawIndexBuffer(PrimitiveTriangles, 0, 1); }).empty());

    const std::uint16_t indices16[] = {9, 4, 2, 0, 6};
    const std::uint32_t indices32[] = {11, 12, 13, 14, 15};
    // The index arrays must outlive these buffers, since only their addresses are kept.
    Core::ObjectHandle<FakeIndexBuffer> first(CORE_NEW FakeIndexBuffer(indices16, false));
    Core::ObjectHandle<FakeIndexBuffer> second(CORE_NEW FakeIndexBuffer(indices32, true));

    renderer->SetIndexBuffer(BufferObjectHandle(first.Get()));
    // Setting the index buffer binds it exactly once.
    EXPECT_EQ(first->binds, 1);
    // The start counts in indices: from index 1, values 4, 2 and 0 make one triangle.
    EXPECT_EQ(Feedback([&] { renderer->DrawIndexBuffer(PrimitiveTriangles, 1, 1); }),
              (Primitives{{0, 2, 4}}));
    // From index 2, values 2, 0 and 6 make a strip of two lines.
    EXPECT_EQ(Feedback([&] { renderer->DrawIndexBuffer(PrimitiveLineStrip, 2, 2); }),
              (Primitives{{0, 2}, {0, 6}}));
    EXPECT_TRUE(Feedback([&] { renderer->DrawIndexBuffer(3, 0, 1); }).empty());

    renderer->SetIndexBuffer(BufferObjectHandle(second.Get()));
    // Replacing the index buffer unbinds the previous one before binding the new one.
    EXPECT_EQ(first->unbinds, 1);
    EXPECT_EQ(second->binds, 1);
    // From index 2 of the 32-bit data, values 13, 14 and 15 make one fan triangle.
    EXPECT_EQ(Feedback([&] { renderer->DrawIndexBuffer(PrimitiveTriangleFan, 2, 1); }),
              (Primitives{{13, 14, 15}}));

    renderer->SetStreamBuffer(3, BufferObjectHandle(first.Get()));
    renderer->SetStreamBuffer(3, BufferObjectHandle());
    // Stream slot 3 binds and then unbinds the same object, which brings both of first's counters
    // to 2.
    EXPECT_EQ(first->binds, 2);
    EXPECT_EQ(first->unbinds, 2);
    renderer->SetIndexBuffer(BufferObjectHandle());
    EXPECT_EQ(second->unbinds, 1);
}

TEST_F(OGLRendererTest, TextureUnitStatesReachTheBoundTexture)
{
    TextureHandle texture(CORE_NEW Testing::FakeTexture("fake.png", 4, 4, true));
    renderer->SetTexture(0, texture);
    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    // The OpenGL binding must be the texture's own name.
    EXPECT_EQ(static_cast<unsigned int>(value), texture->GetTextureName());

    // By the code tables, filter 1 with mipmaps gives GL_LINEAR_MIPMAP_LINEAR, wrap 2 gives
    // GL_CLAMP_TO_EDGE and environment mode 2 gives GL_MODULATE.
    TextureUnit0State state;
    state.enabled = true;
    state.filter = 1;
    state.environmentMode = 2;
    state.wrapS = 2;
    state.wrapT = 0;
    renderer->SetTextureUnit0State(state);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR); // the texture has mipmaps
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE);

    // An empty handle binds name 0 and clears the recorded texture.
    renderer->SetTexture(0, TextureHandle());
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(renderer->GetTexture(0));
}

TEST_F(OGLRendererTest, RecordedStatesLeadOpenGLUntilTheFirstSetter)
{
    CullingState culling;
    // The recorded start state reads culling on, back faces, even though OpenGL itself starts with
    // culling off.
    renderer->GetCulling(culling);
    EXPECT_TRUE(culling.enabled);
    EXPECT_EQ(culling.face, CullBack);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)); // OpenGL keeps its own start state

    DepthBufferState depth;
    renderer->GetDepthBuffer(depth);
    EXPECT_TRUE(depth.enabled);
    EXPECT_TRUE(depth.write);
    EXPECT_EQ(depth.compare, CompareLess);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    // Setting the state read back from the getters is what pushes it into OpenGL.
    renderer->SetCulling(culling);
    renderer->SetDepthBuffer(depth);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint value = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_EQ(writes, GL_TRUE);

    // Face 1 maps to GL_FRONT; the mode is written even while culling is turned off.
    culling.face = 1;
    culling.enabled = false;
    renderer->SetCulling(culling);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_FRONT);
    CullingState readBack;
    renderer->GetCulling(readBack);
    EXPECT_EQ(readBack, culling);
}

TEST_F(OGLRendererTest, ColouredTrianglesReachTheFrame)
{
    renderer->ClearColorBuffer(Color(0.0f, 0.0f, 0.0f, 1.0f));
    // Left half red, right half blue, each a pair of triangles in a fan.
    const float left[] = {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0};
    // Corners (0,-1), (1,-1), (1,1), (0,1): a fan of two triangles covering the right half.
    const float right[] = {0, -1, 0, 1, -1, 0, 1, 1, 0, 0, 1, 0};
    renderer->SetVertexArray(left);
    // The current colour is set before each draw and applies to the whole fan.
    renderer->SetCurrentColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    renderer->DrawArrays(PrimitiveTriangleFan, 0, 2);
    renderer->SetVertexArray(right);
    renderer->SetCurrentColor(Color(0.0f, 0.0f, 1.0f, 1.0f));
    renderer->DrawArrays(PrimitiveTriangleFan, 0, 2);

    std::vector<std::uint8_t> pixels;
    renderer->ReadPixels(pixels);
    // One sample inside each half checks both colours.
    EXPECT_EQ(PixelAt(pixels, 5, 5), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(pixels, kWidth - 5, kHeight - 5), (Rgb{0, 0, 255}));
}

TEST_F(OGLRendererTest, QueuedSurfacesDrawOnlyTheirVisiblePart)
{
    // One row of eight pixels whose red values tell the columns apart.
    Core::ObjectHandle<Surface> surface(CORE_NEW Surface(8, 1));
    for (int x = 0; x < 8; ++x)
    {
        std::uint8_t* pixel = surface->GetPixels() + x * 4;
        // Red is 10 × (column + 1), so the columns read 10 to 80.
        pixel[0] = static_cast<std::uint8_t>(10 * (x + 1));
        pixel[3] = 255;
    }
    renderer->ClearColorBuffer(Color(0.0f, 0.0f, 0.0f, 1.0f));
    renderer->DrawSurface(surface, -3, 0, 0, 0, 8, 1, false, false);  // columns 3 to 7 show
    renderer->DrawSurface(surface, -3, 2, 0, 0, 8, 1, true, false);   // mirrored: columns 4 to 0
    renderer->DrawSurface(surface, 10, 4, 2, 0, 20, 1, false, false); // cut at the surface's edge
    // DrawSurface only queues; nothing reaches the frame until ExecuteRasterCommands runs.
    EXPECT_EQ(renderer->GetQueuedRasterCommandCount(), 3u);
    renderer->ExecuteRasterCommands();
    EXPECT_EQ(renderer->GetQueuedRasterCommandCount(), 0u);

    std::vector<std::uint8_t> pixels;
    renderer->ReadPixels(pixels);
    for (int x = 0; x < 5; ++x)
    {
        // Row 0 shows columns 3 to 7 (red 40 to 80); row 2 shows them mirrored (red 50 down to
        // 10).
        EXPECT_EQ(PixelAt(pixels, x, 0).r, 10 * (x + 4)) << x;
        EXPECT_EQ(PixelAt(pixels, x, 2).r, 10 * (5 - x)) << x;
    }
    // Only five columns are visible, so column 5 stays black.
    EXPECT_EQ(PixelAt(pixels, 5, 0).r, 0);
    EXPECT_EQ(PixelAt(pixels, 5, 2).r, 0);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(PixelAt(pixels, 10 + x, 4).r, 10 * (x + 3)) << x;
    // Past the surface's last column nothing is drawn.
    EXPECT_EQ(PixelAt(pixels, 16, 4).r, 0);

    // The depth state is back as it was, and the unpack settings too.
    DepthBufferState depth;
    renderer->GetDepthBuffer(depth);
    EXPECT_TRUE(depth.enabled);
    GLint rowLength = -1;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(rowLength, 0);
}

TEST_F(OGLRendererTest, ExtensionsComeFromTheContext)
{
    EXPECT_FALSE(renderer->GetGLExtensions().empty());
    // The context is expected to offer multitexturing with more than one unit.
    EXPECT_TRUE(HasGLExtension("GL_ARB_multitexture"));
    EXPECT_TRUE(renderer->HasMultitexture());
    EXPECT_GT(renderer->GetTextureUnitCount(), 1);
    EXPECT_FALSE(HasGLExtension("GL_NO_SUCH_EXTENSION"));
    // An empty name never matches.
    EXPECT_FALSE(HasGLExtension(""));

    // The real answer is kept so that unhiding can be checked on any context, whether or not it
    // has the extension.
    const bool freeSizes = HasGLExtension("GL_ARB_texture_non_power_of_two");
    SetGLExtensionHidden("GL_ARB_texture_non_power_of_two", true);
    EXPECT_FALSE(HasGLExtension("GL_ARB_texture_non_power_of_two"));
    SetGLExtensionHidden("GL_ARB_texture_non_power_of_two", false);
    EXPECT_EQ(HasGLExtension("GL_ARB_texture_non_power_of_two"), freeSizes);
}

TEST_F(OGLRendererTest, TextureUnitsBeyondTheHardwareFallBackToUnitZero)
{
    renderer->SetTextureMatrix(1, Math::Matrix4x4());
    // Setting a texture matrix makes that unit the current one.
    EXPECT_EQ(renderer->GetCurrentTextureUnit(), 1);
    TextureUnit3State unit3;
    unit3.enabled = true;
    renderer->SetTextureUnit3State(unit3);
    // Unit 3 becomes current only when the hardware has more than three units; otherwise unit 0 is
    // used.
    EXPECT_EQ(renderer->GetCurrentTextureUnit(), renderer->GetTextureUnitCount() > 3 ? 3 : 0);
    TextureUnit3State readBack;
    renderer->GetTextureUnit3State(readBack);
    EXPECT_TRUE(readBack.enabled);
    // No texture is bound in the unit: the values stay recorded only.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(OGLRendererTest, VerticalSyncIsRecordedWhateverThePlatformAllows)
{
    renderer->EnableVSync(true);
    // The setting is recorded even if the platform ignores the request.
    EXPECT_TRUE(renderer->IsVSyncEnabled());
    EXPECT_TRUE(renderer->GetContextSettings().verticalSync);
    renderer->EnableVSync(false);
    EXPECT_FALSE(renderer->IsVSyncEnabled());
}

TEST_F(OGLRendererTest, LightsAreSwitchedAndResetInOpenGL)
{
    LightHandle light(CORE_NEW PointLight());
    light->enabled = true;
    light->diffuse = Color(0.5f, 0.25f, 1.0f, 1.0f);
    // Slot 2 corresponds to GL_LIGHT2.
    renderer->SetLight(2, light);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
    float diffuse[4];
    glGetLightfv(GL_LIGHT2, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[1], 0.25f);
    EXPECT_EQ(renderer->GetLight(2).Get(), light.Get());

    renderer->SetLight(2, LightHandle());
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    glGetLightfv(GL_LIGHT2, GL_DIFFUSE, diffuse);
    // Clearing the slot disables the light and rewrites its diffuse, so green reads 1.0 and not
    // the 0.25 set before.
    EXPECT_FLOAT_EQ(diffuse[1], 1.0f);
    EXPECT_FALSE(renderer->GetLight(2));
}

TEST_F(OGLRendererTest, FullScreenOnAndOffReturnsTheWindowToItsPlace)
{
    PAL::Window& window = *gl.window;
    window.SetVisible(true);
    window.SetPosition(40, 50);
    // Pumping lets the position take effect before it is read.
    PAL::PumpMessages();
    const PAL::Point before = window.GetPosition();

    renderer->SetFullScreen();
    PAL::PumpMessages();
    const bool switched = renderer->GetContextSettings().fullScreen;
    // Without a full-screen mode there is nothing to switch back from.
    if (!switched)
        GTEST_SKIP() << "the display offers no full-screen mode";
    EXPECT_TRUE(Adapter::GetInstance()->IsDisplayChanged());
    EXPECT_EQ(window.GetPosition(), (PAL::Point{0, 0}));

    renderer->SetFullScreen();
    // Several pumps give the window time to return before its position is checked.
    for (int i = 0; i < 5; ++i)
        PAL::PumpMessages();
    EXPECT_FALSE(renderer->GetContextSettings().fullScreen);
    EXPECT_FALSE(Adapter::GetInstance()->IsDisplayChanged());
    EXPECT_EQ(window.GetPosition(), before);

    // Drawing still works in the window afterwards.
    renderer->ClearColorBuffer(Color(0.0f, 1.0f, 1.0f, 1.0f));
    std::vector<std::uint8_t> pixels;
    renderer->ReadPixels(pixels);
    EXPECT_EQ(PixelAt(pixels, 1, 1), (Rgb{0, 255, 255}));
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the bytes exact; a missing file gives an empty string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path)
{
    return std::ifstream(path).good();
}

// One test for both switch settings: the files live in the program's folder, shared by
// every test process of this program.
TEST(OGLRendererDiagnosticsTest, WritesItsFilesOnlyWhenDiagnosticsAreOn)
{
    const std::string information = GetDiagnosticFilePath("OpenGL Information.txt");
    const std::string errors = GetDiagnosticFilePath("OpenGLErrors.txt");
    // Leftovers from an earlier run are removed so the absence checks below mean something.
    std::remove(information.c_str());
    std::remove(errors.c_str());

    OpenGLSetup gl;
    if (!gl.Open())
        GTEST_SKIP() << "no display";
    // With the switch off, opening writes neither file.
    EXPECT_FALSE(FileExists(information));
    EXPECT_FALSE(FileExists(errors));
    gl.Close();

    // The switch is read while opening, so it is on only around this Open.
    WriteDiagnosticFiles = true;
    ASSERT_TRUE(gl.Open());
    WriteDiagnosticFiles = false;
    EXPECT_TRUE(FileExists(errors));
    const std::string text = ReadFile(information);
    std::string expectedStart = "Vendor\n------\n";
    // glGetString needs the current context, which the open renderer provides.
    expectedStart += reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    expectedStart += "\n\nRenderer\n--------\n";
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    // The earlier test expects the extension list to be non-empty, so front() has an element.
    const std::string firstExtension = gl.renderer->GetGLExtensions().front().c_str();
    EXPECT_NE(text.find("GL Extensions\n-------------\n" + firstExtension + "\n"), std::string::npos);
    EXPECT_NE(text.find("\nGLU Version\n-----------\n"), std::string::npos);
    // The window system lists nothing here: the section ends at once.
    const std::string ending = "WGL Extensions\n--------------\n\n";
    // This keeps substr below from starting past the end of a short file.
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
    gl.Close();
    std::remove(information.c_str());
    std::remove(errors.c_str());
    // A display-modes file is removed as well, so no diagnostic output is left for the next run.
    std::remove(GetDiagnosticFilePath("DisplayModes.txt").c_str());
}

TEST(OGLRendererLibraryTest, FullScreenAskedAtConstructionIsUndoneByDestruction)
{
    auto window = std::make_unique<PAL::Window>(kWidth, kHeight);
    if (!window->GetHandle())
        GTEST_SKIP() << "no display";
    // The library object lives on past the renderer, so the display check after the reset still
    // has the adapter.
    RendererInit library;
    RenderingContextSettings settings(kWidth, kHeight);
    settings.window = window.get();
    settings.fullScreen = true;
    RendererHandle renderer = CreateRenderer(settings);
    ASSERT_TRUE(renderer);
    if (!renderer->GetContextSettings().fullScreen)
        GTEST_SKIP() << "the display offers no full-screen mode";
    EXPECT_TRUE(library.GetAdapter()->IsDisplayChanged());
    // Dropping the last handle destroys the renderer, which must restore the display.
    renderer = RendererHandle();
    EXPECT_FALSE(library.GetAdapter()->IsDisplayChanged());
}

// The flag is what the window got. Under X with no window manager (the test script's Xvfb)
// the request is taken and never carried out: the flag stays clear, the window keeps its place
// and size, and the pointer maps to the same client point after a switch on and off as before.
TEST(OGLRendererLibraryTest, TheFullScreenFlagFollowsTheWindowAndThePointerKeepsItsMapping)
{
    OpenGLSetup gl;
    // A 160×120 window keeps the point (10, 20) well inside the client area.
    if (!gl.Open(160, 120))
        GTEST_SKIP() << "no display";
    PAL::Window& window = *gl.window;
    window.SetPosition(40, 50);
    window.SetVisible(true);
    PAL::PumpMessages();
    const PAL::Point place = window.GetPosition();
    // In polling mode the cursor changes only when Update reads the queued events.
    Input::MouseImp mouse(Input::PollingMode);
    mouse.SetWindow(window.GetHandle());

    // The client point (10, 20) from the top left, as the window's motion events carry it.
    const auto pointAt = [&](int& x, int& y) {
        ASSERT_TRUE(PAL::Testing::QueuePointerMotion(window.GetHandle(), 10, 20));
        PAL::PumpMessages();
        mouse.Update();
        x = mouse.GetCursorX();
        y = mouse.GetCursorY();
    };
    int x = 0;
    int y = 0;
    pointAt(x, y);
    EXPECT_EQ(x, 10);
    // y counts from the bottom: 120 − 1 − 20 = 99.
    EXPECT_EQ(y, 120 - 1 - 20);

    // A second round shows that a switch cycle leaves nothing behind for the next one.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        gl.renderer->SetFullScreen();
        PAL::PumpMessages();
        // The renderer's flag must match what the window actually became, not what was asked.
        EXPECT_EQ(gl.renderer->GetContextSettings().fullScreen, window.IsFullScreen());
        EXPECT_EQ(Adapter::GetInstance()->IsDisplayChanged(), window.IsFullScreen());
        if (!window.IsFullScreen())
        {
            EXPECT_EQ(window.GetPosition(), place) << "a switch the window did not get changes nothing";
        }
        gl.renderer->SetFullScreen();
        PAL::PumpMessages();
        EXPECT_FALSE(gl.renderer->GetContextSettings().fullScreen);
        EXPECT_FALSE(window.IsFullScreen());
        EXPECT_EQ(window.GetPosition(), place);
        int afterX = 0;
        int afterY = 0;
        pointAt(afterX, afterY);
        EXPECT_EQ(afterX, x);
        EXPECT_EQ(afterY, y);
    }
}

TEST(OGLRendererLibraryTest, FullScreenAskedAtConstructionIsWhatTheWindowGot)
{
    auto window = std::make_unique<PAL::Window>(kWidth, kHeight);
    if (!window->GetHandle())
        GTEST_SKIP() << "no display";
    window->SetPosition(40, 50);
    window->SetVisible(true);
    PAL::PumpMessages();
    RendererInit library;
    RenderingContextSettings settings(kWidth, kHeight);
    settings.window = window.get();
    settings.fullScreen = true;
    RendererHandle renderer = CreateRenderer(settings);
    ASSERT_TRUE(renderer);
    PAL::PumpMessages();
    EXPECT_EQ(renderer->GetContextSettings().fullScreen, window->IsFullScreen());
    // The display counts as changed only if the window really went full screen.
    EXPECT_EQ(library.GetAdapter()->IsDisplayChanged(), window->IsFullScreen());
    if (!window->IsFullScreen())
    {
        PAL::ClientArea area;
        // A window that stayed windowed keeps the size it was asked for.
        ASSERT_TRUE(PAL::GetInputDevice().GetClientArea(window->GetHandle(), area));
        EXPECT_EQ(area.width, kWidth);
        EXPECT_EQ(area.height, kHeight);
    }
}

TEST(OGLRendererLibraryTest, RendererKeepsTheAdapterAlive)
{
    OpenGLSetup gl;
    if (!gl.Open())
        GTEST_SKIP() << "no display";
    // Two references: the setup's RendererInit and the renderer's own.
    EXPECT_EQ(RendererInit::GetReferenceCount(), 2);
    EXPECT_EQ(GetRenderer().Get(), gl.renderer.Get());
    // Releasing the setup's reference leaves only the renderer's.
    gl.library.reset();
    // The renderer's own reference keeps the adapter for its full-screen switch.
    EXPECT_TRUE(Adapter::GetInstance());
    gl.renderer = Core::ObjectHandle<OGLRenderer>();
    EXPECT_FALSE(GetRenderer());
    // Releasing the renderer drops the last reference, and the adapter goes with it.
    EXPECT_FALSE(Adapter::GetInstance());
}

} // namespace
