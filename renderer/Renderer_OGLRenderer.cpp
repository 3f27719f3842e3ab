/*
 * Implements the renderer on fixed-function OpenGL. The constructor may switch to full screen,
 * then picks a pixel format, creates and binds a context, reads extensions and sets lighting and
 * hint defaults, in that order, since every gl call needs a current context. Each state setter
 * stores a copy in the state block and then writes it to OpenGL, and each getter returns the
 * stored copy, so only the setters keep the two in step. Textures, lights, client arrays, matrices
 * and the viewport are also kept as records, and most getters answer from them. Surface draws are
 * queued and run in screen space at Present, before the optional scaled copy of the picture and
 * the buffer swap.
 */
#include "renderer/Renderer_OGLRenderer.h"

#include "pal/PAL_GLContext.h"
#include "pal/PAL_Win32CallCheck.h"
#include "pal/PAL_Window.h"
#include "renderer/Renderer_GLCodes.h"
#include "renderer/Renderer_GLExtensions.h"
#include "renderer/Renderer_Light.h"
#include "renderer/Renderer_PreparedTextures.h"
#include "renderer/Renderer_PrimitiveType.h"
#include "renderer/Renderer_States.h"
#include "renderer/Renderer_Surface.h"
#include "renderer/Renderer_TextureCache.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>

namespace Renderer
{
namespace
{

void SetEnabled(GLenum capability, bool enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

void SetClientArray(GLenum array, bool enabled)
{
    if (enabled)
        glEnableClientState(array);
    else
        glDisableClientState(array);
}

// OpenGL takes colours as four-float arrays in r, g, b, a order, so Color is copied into one field
// by field.
void CopyColor(const Color& color, float (&target)[4])
{
    target[0] = color.r;
    target[1] = color.g;
    target[2] = color.b;
    target[3] = color.a;
}

void CopyVector(const Math::Vector3D& vector, float (&target)[3])
{
    target[0] = vector.x;
    target[1] = vector.y;
    target[2] = vector.z;
}

// GL_LIGHT0 to GL_LIGHT7; false for other indices.
bool GetLightEnum(int index, GLenum& light)
{
    if (index < 0 || index >= MaxLights)
        return false;
    // The light enums are consecutive, so index 3 gives GL_LIGHT0 + 3, which is GL_LIGHT3.
    light = GL_LIGHT0 + static_cast<GLenum>(index);
    return true;
}

void WriteLine(std::FILE* file, const char* text)
{
    // A null string, such as a missing extension list, is written as an empty line instead of
    // being passed to fprintf.
    std::fprintf(file, "%s\n", text ? text : "");
}

const char* GLString(GLenum name)
{
    // glGetString returns unsigned bytes and can return null, so callers must check the result
    // before printing it.
    return reinterpret_cast<const char*>(glGetString(name));
}

// One axis of a surface draw: cuts the source run to the surface, places it, cuts the
// placed run to the viewport and answers the first source pixel drawn.
struct AxisRun
{
    std::int64_t destination1 = 0; // first destination pixel of the source cut to the surface
    std::int64_t destination2 = 0; // one past the last
    std::int64_t source1 = 0;      // the surface pixel at destination1 (at destination2 - 1 mirrored)
};

// Worked example: surfaceSize 100, destination 10, source -5, size 20, unmirrored. first is 0 and
// last is 15, so destination1 = 10 + 5 = 15, destination2 = 10 + 20 = 30 and source1 = 0, and the
// five columns left of the surface are skipped on screen too. Mirrored, destination1 = 10 + 0 = 10
// and destination2 = 10 + 15 = 25, so the missing part now falls on the right.
bool CutSourceRun(std::int64_t surfaceSize, std::int64_t destination, std::int64_t source, std::int64_t size,
                  bool mirrored, AxisRun& run)
{
    // The sums are done in 64 bits, so source + size and the destination sums cannot overflow for
    // any int32 inputs.
    const std::int64_t first = std::max<std::int64_t>(source, 0);
    const std::int64_t last = std::min<std::int64_t>(source + size, surfaceSize);
    // This also rejects a zero or negative size, because last can then be no greater than source,
    // and source is no greater than first.
    if (last - first < 1)
        return false;
    // Unmirrored, surface pixel s lands on destination + (s - source); mirrored, the run is
    // reversed in place: s lands on destination + size - 1 - (s - source).
    if (!mirrored)
    {
        run.destination1 = destination + (first - source);
        run.destination2 = destination + (last - source);
    }
    else
    {
        run.destination1 = destination + (source + size - last);
        run.destination2 = destination + (source + size - first);
    }
    run.source1 = first;
    return true;
}

std::int32_t ClampToInt32(std::int64_t value)
{
    // Destination ends are 64-bit sums that can pass the int32 range, so they are clamped before
    // being stored in a PixelRectangle.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Raster commands

DrawSurfaceCommand::DrawSurfaceCommand(const Core::ObjectHandle<Surface>& surface_, std::int32_t x_,
                                       std::int32_t y_, std::int32_t sourceX_, std::int32_t sourceY_,
                                       std::int32_t width_, std::int32_t height_, bool flipX_, bool flipY_)
    : surface(surface_), x(x_), y(y_), sourceX(sourceX_), sourceY(sourceY_), width(width_), height(height_),
      flipX(flipX_), flipY(flipY_)
{
}

// The renderer runs queued commands from ExecuteRasterCommands, which sets up the screen-space
// matrices and the depth state this draw relies on.
void DrawSurfaceCommand::Execute(OGLRenderer& renderer)
{
    renderer.DrawSurfaceNow(*this);
}

// Rectangles are half-open: x2 and y2 lie one past the last pixel. The result is written even when
// it is empty, and the answer is true only for at least one pixel on each axis. For example,
// {0,0,10,10} and {8,5,20,20} give {8,5,10,10}, which is 2 by 5 pixels.
bool IntersectRectangles(const PixelRectangle& first, const PixelRectangle& second, PixelRectangle& result)
{
    result.x1 = std::max(first.x1, second.x1);
    result.y1 = std::max(first.y1, second.y1);
    result.x2 = std::min(first.x2, second.x2);
    result.y2 = std::min(first.y2, second.y2);
    return result.x2 - result.x1 >= 1 && result.y2 - result.y1 >= 1;
}

// Example: a 100 by 100 surface, a 640 by 480 viewport, x -10, y 0, source 0,0, width 50, height
// 20. The columns are placed at -10..40, cut to 0..40, and sourceX = 0 + (0 - (-10)) = 10, so the
// first ten source columns are skipped. With flipX set, source column s lands on 39 - s, the cut
// removes the source end instead, and sourceX = 0 + (40 - 40) = 0, so columns 0..39 are read.
bool PlanSurfaceDraw(std::int32_t surfaceWidth, std::int32_t surfaceHeight, std::int32_t viewportWidth,
                     std::int32_t viewportHeight, const DrawSurfaceCommand& command, SurfaceDrawPlan& plan)
{
    // The source rectangle is cut to the surface first, so nothing outside its pixels is read.
    AxisRun columns;
    AxisRun rows;
    if (!CutSourceRun(surfaceWidth, command.x, command.sourceX, command.width, command.flipX, columns) ||
        !CutSourceRun(surfaceHeight, command.y, command.sourceY, command.height, command.flipY, rows))
        return false;

    // The placed rectangle is in viewport pixels with the origin at the lower left, as set up by
    // ExecuteRasterCommands.
    const PixelRectangle placed{ClampToInt32(columns.destination1), ClampToInt32(rows.destination1),
                                ClampToInt32(columns.destination2), ClampToInt32(rows.destination2)};
    // plan.destination receives the visible part; if nothing of it lies in the viewport, nothing
    // is drawn.
    if (!IntersectRectangles(placed, PixelRectangle{0, 0, viewportWidth, viewportHeight}, plan.destination))
        return false;

    // Whatever the viewport cut away on the side where the drawing starts is skipped in the
    // source: the left or bottom side, or the right or top side of a mirrored draw.
    plan.sourceX =
        static_cast<std::int32_t>(columns.source1 + (command.flipX ? placed.x2 - plan.destination.x2
                                                                   : plan.destination.x1 - placed.x1));
    plan.sourceY = static_cast<std::int32_t>(
        rows.source1 + (command.flipY ? placed.y2 - plan.destination.y2 : plan.destination.y1 - placed.y1));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Error log

ErrorLog::ErrorLog()
{
    // The error log file is created, and emptied because of mode "w", only when diagnostic files
    // are turned on.
    if (WriteDiagnosticFiles)
        file = std::fopen(GetDiagnosticFilePath("OpenGLErrors.txt").c_str(), "w");
}

ErrorLog::~ErrorLog()
{
    if (file)
        std::fclose(file);
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction

IRenderer* CreateOGLRenderer(const RenderingContextSettings& settings)
{
    // The constructor fully sets up the renderer, including a current GL context, before this
    // returns.
    return CORE_NEW OGLRenderer(settings);
}

OGLRenderer::OGLRenderer(const RenderingContextSettings& settings_) : settings(settings_)
{
    // The record holds the requested size from the start; SetViewport below writes it to OpenGL
    // once a context exists.
    viewport = ViewportRecord{0, 0, settings.width, settings.height, 0.0f, 1.0f};

    // Full screen is tried before any GL setup, and the rest of the constructor runs whether or
    // not it succeeds.
    if (settings.fullScreen)
    {
        Adapter& adapter = *library.GetAdapter();
        adapter.SetDesiredDisplayMode(
            DisplayMode{settings.width, settings.height, settings.colorBits, settings.refreshRate});
        // SetFullScreenMode(true) is called only for a display mode the adapter accepts; the check
        // below decides whether full screen actually took hold.
        if (adapter.TestDisplayMode())
            adapter.SetFullScreenMode(true, settings.window);
        // The flag follows the window, not the request: with no window manager to carry it out,
        // the window keeps its size and place, and the program runs in it.
        if (!adapter.IsDisplayChanged() || !settings.window || !settings.window->WaitUntilFullScreen())
        {
            // Any failure undoes the switch and clears the flag: the mode did not change, there is
            // no window, or the window never reached full screen. ShowPictureScaled, SetFullScreen
            // and the destructor all read this flag.
            adapter.SetFullScreenMode(false, settings.window);
            settings.fullScreen = false;
        }
        else
        {
            // The picture size is the size drawn; ShowPictureScaled reads the window's placement
            // of that picture back at each Present.
            settings.window->SetPictureSize(settings.width, settings.height);
        }
    }

    // The pixel format comes before the context, and the context before any gl call:
    // ReadExtensions and everything after it need a current context.
    ChooseWindowPixelFormat();
    CreateContext();
    ReadExtensions();
    SetupExtensions();
    SetVSync();

    // Both faces are lit, and the specular colour is added after texturing, so a texture does not
    // dim the highlights.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);

    glHint(GL_FOG_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    // Line and point smoothing stay on for the renderer's lifetime; no setter here turns them off.
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);

    // Each call reloads the model-view matrix from view and world through LoadModelViewMatrix, so
    // after both calls the GL matrix matches the two records.
    SetWorldMatrix(Math::Matrix4x4());
    SetViewMatrix(Math::Matrix4x4());
    projectionMatrix.SetIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projectionMatrix.m);

    const GLEntryPoints& entryPoints = GetGLEntryPoints();
    currentTextureUnit = 0;
    // Unit 0 is made active before its texture matrix is loaded, because glMatrixMode(GL_TEXTURE)
    // acts on the active unit; only textureMatrices[0] is reset here.
    if (multitexture && textureUnitCount > 0 && entryPoints.activeTextureARB)
        entryPoints.activeTextureARB(GL_TEXTURE0_ARB);
    textureMatrices[0].SetIdentity();
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(textureMatrices[0].m);
    if (multitexture && textureUnitCount > 0 && entryPoints.activeTextureARB)
        entryPoints.activeTextureARB(GL_TEXTURE0_ARB);

    // SetViewport also records the viewport; Project, Unproject, surface planning and raster
    // commands use that record.
    SetViewport(ViewportRecord{0, 0, settings.width, settings.height, 0.0f, 1.0f});

    // Raw surface files are refused beyond what a texture can hold.
    GLint maximumTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximumTextureSize);
    // A zero result or a failed query leaves the surface limit unchanged.
    if (maximumTextureSize > 0)
        Surface::SetMaximumSide(maximumTextureSize);

    // The cache is created after the context is current, and the destructor destroys it before the
    // context goes.
    TextureCache::Create();
}

OGLRenderer::~OGLRenderer()
{
    StopBeingCurrent();
    // Order: prepared textures and the cache first, then the per-unit textures, stream and index
    // buffers and queued commands, and the context last.
    DropPreparedTextures();
    TextureCache::Destroy();
    // Textures and buffers go while their context still exists.
    for (TextureHandle& texture : textures)
        texture = TextureHandle();
    for (BufferObjectHandle& buffer : streamBuffers)
        buffer = BufferObjectHandle();
    indexBuffer = BufferObjectHandle();
    rasterCommands.clear();
    // The scaled picture's texture goes with the context.
    context = RenderingContextHandle();
    // A full-screen mode still in force is undone last, after the context is gone.
    if (settings.fullScreen)
        library.GetAdapter()->SetFullScreenMode(false, settings.window);
}

void OGLRenderer::ChooseWindowPixelFormat()
{
    PixelFormatInfo request;
    request.colorBits = settings.colorBits;
    request.depthBits = settings.depthBits;
    request.stencilBits = settings.stencilBits;
    request.sampleCount = settings.sampleCount;
    // Multisampling is requested exactly when a sample count is set; a count of 0 means none.
    request.multisample = settings.sampleCount != 0;
    request.swapMethod = SwapMethodExchange;
    const std::int32_t index = library.GetAdapter()->ChoosePixelFormat(request);
    // Without a window, the chosen index is not applied to anything.
    if (settings.window)
        settings.window->SetPixelFormat(index);
}

void OGLRenderer::CreateContext()
{
    // The new context becomes current at once, so every later gl call in the constructor goes to
    // it.
    context = RenderingContextHandle(CORE_NEW RenderingContext(settings.window));
    context->MakeCurrent();
}

void OGLRenderer::ReadExtensions()
{
    // The lists are cleared first, so a second call does not add the names twice.
    glExtensions.clear();
    gluExtensions.clear();
    wglExtensions.clear();
    SplitExtensionString(GLString(GL_EXTENSIONS), glExtensions);
    // gluGetString likewise returns unsigned bytes.
    SplitExtensionString(reinterpret_cast<const char*>(gluGetString(GLU_EXTENSIONS)), gluExtensions);
    // Hidden names are left out as if the driver lacked them.
    glExtensions.erase(std::remove_if(glExtensions.begin(), glExtensions.end(),
                                      [](const Core::String& name)
                                      { return IsGLExtensionHidden(name.c_str()); }),
                       glExtensions.end());
    // The information file lists the extensions after hidden names have been removed.
    if (WriteDiagnosticFiles)
        WriteInformationFile();
}

void OGLRenderer::WriteInformationFile() const
{
    // Each section is a title, a dashed underline and its values, with null strings written as
    // empty; if the file cannot be opened, nothing is written.
    std::FILE* file = std::fopen(GetDiagnosticFilePath("OpenGL Information.txt").c_str(), "w");
    if (!file)
        return;
    std::fprintf(file, "Vendor\n------\n%s\n\n", GLString(GL_VENDOR) ? GLString(GL_VENDOR) : "");
    std::fprintf(file, "Renderer\n--------\n%s\n\n", GLString(GL_RENDERER) ? GLString(GL_RENDERER) : "");
    std::fprintf(file, "OpenGL Version\n--------------\n%s\n\n",
                 GLString(GL_VERSION) ? GLString(GL_VERSION) : "");
    std::fprintf(file, "GL Extensions\n-------------\n");
    for (const Core::String& name : glExtensions)
        WriteLine(file, name.c_str());
    std::fprintf(file, "\n");
    const char* gluVersion = reinterpret_cast<const char*>(gluGetString(GLU_VERSION));
    std::fprintf(file, "GLU Version\n-----------\n%s\n\n", gluVersion ? gluVersion : "");
    std::fprintf(file, "GLU Extensions\n--------------\n");
    for (const Core::String& name : gluExtensions)
        WriteLine(file, name.c_str());
    std::fprintf(file, "\n");
    std::fprintf(file, "WGL Extensions\n--------------\n");
    for (const Core::String& name : wglExtensions)
        WriteLine(file, name.c_str());
    std::fprintf(file, "\n");
    std::fclose(file);
}

void OGLRenderer::SetupExtensions()
{
    // Multitexturing counts only when the extension is listed and both entry points are loaded,
    // which lets later code call them through GetGLEntryPoints whenever multitexture is true.
    multitexture = HasGLExtension("GL_ARB_multitexture") && GetGLEntryPoints().activeTextureARB &&
                   GetGLEntryPoints().clientActiveTextureARB;
    textureUnitCount = 1;
    if (multitexture)
    {
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        // The driver's count is held to 1..MaxTextureUnits: a reported 0 becomes 1, and more units
        // than MaxTextureUnits are treated as MaxTextureUnits.
        textureUnitCount = std::clamp<GLint>(units, 1, MaxTextureUnits);
    }
    // SetVSync acts only when the swap interval can be set.
    swapControl = PAL::CanSetGLSwapInterval();
}

bool OGLRenderer::HasGLExtension(const char* name) const
{
    // Null and hidden names answer false, whatever the driver lists.
    return name && !IsGLExtensionHidden(name) &&
           std::find(glExtensions.begin(), glExtensions.end(), name) != glExtensions.end();
}

bool HasGLExtension(const char* name)
{
    RendererHandle renderer = GetRenderer();
    // When the current renderer is not an OGLRenderer, the cast gives null and the answer is
    // false.
    const auto* openGL = dynamic_cast<const OGLRenderer*>(renderer.Get());
    return openGL && openGL->HasGLExtension(name);
}

void OGLRenderer::SetVSync()
{
    // A refused swap interval only means presenting does not wait.
    if (swapControl)
        PAL::SetGLSwapInterval(settings.verticalSync ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// States

void OGLRenderer::SetMaterial(const Material& state)
{
    *block.material = state;
    // The material goes to both faces, matching the two-sided light model set in the constructor.
    float color[4];
    CopyColor(state.ambient, color);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
    CopyColor(state.diffuse, color);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, color);
    CopyColor(state.specular, color);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, color);
    CopyColor(state.emission, color);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, color);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, state.shininess);
}

void OGLRenderer::SetNormalizeNormals(const NormalizeNormalsState& state)
{
    *block.normalizeNormals = state;
    SetEnabled(GL_NORMALIZE, state.enabled);
}

void OGLRenderer::SetLighting(const LightingState& state)
{
    *block.lighting = state;
    SetEnabled(GL_LIGHTING, state.enabled);
    // With a local viewer, specular highlights are computed from the eye position rather than
    // along a fixed direction, at some cost per vertex.
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, state.localViewer ? 1.0f : 0.0f);
    float color[4];
    CopyColor(state.ambient, color);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, color);
}

void OGLRenderer::SetTextureUnit7State(const TextureUnit7State& state)
{
    *block.textureUnit7 = state;
    // The record is stored before the unit is applied, because ApplyTextureUnitState reads the
    // record back from the block, not from the argument.
    SetTextureUnitState(7, state);
}

void OGLRenderer::SetTextureUnit6State(const TextureUnit6State& state)
{
    *block.textureUnit6 = state;
    SetTextureUnitState(6, state);
}

void OGLRenderer::SetTextureUnit5State(const TextureUnit5State& state)
{
    *block.textureUnit5 = state;
    SetTextureUnitState(5, state);
}

void OGLRenderer::SetTextureUnit4State(const TextureUnit4State& state)
{
    *block.textureUnit4 = state;
    SetTextureUnitState(4, state);
}

void OGLRenderer::SetTextureUnit3State(const TextureUnit3State& state)
{
    *block.textureUnit3 = state;
    SetTextureUnitState(3, state);
}

void OGLRenderer::SetTextureUnit2State(const TextureUnit2State& state)
{
    *block.textureUnit2 = state;
    SetTextureUnitState(2, state);
}

void OGLRenderer::SetTextureUnit1State(const TextureUnit1State& state)
{
    *block.textureUnit1 = state;
    SetTextureUnitState(1, state);
}

void OGLRenderer::SetTextureUnit0State(const TextureUnit0State& state)
{
    *block.textureUnit0 = state;
    SetTextureUnitState(0, state);
}

void OGLRenderer::SetTextureUnitState(int unit, const TexturingState&)
{
    // This applies the block's record for whichever unit SelectTextureUnit leaves current.
    SelectTextureUnit(unit);
    ApplyTextureUnitState();
}

void OGLRenderer::SelectTextureUnit(int unit)
{
    // Without multitexturing, or for a unit OpenGL lacks, the record falls back to unit 0 and
    // OpenGL's active unit is left alone; with textureUnitCount 4, for example,
    // SelectTextureUnit(5) sets currentTextureUnit to 0.
    if (multitexture && unit >= 0 && unit < textureUnitCount && unit < MaxTextureUnits)
    {
        currentTextureUnit = unit;
        GetGLEntryPoints().activeTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
    }
    else
    {
        currentTextureUnit = 0;
    }
}

void OGLRenderer::ApplyTextureUnitState()
{
    // Nothing is applied until a texture is bound on the unit, because the parameters below go to
    // the bound texture object and the minification filter depends on its mipmaps. SetTexture does
    // not reapply, so state set before a texture stays unapplied until the unit's state is set
    // again.
    ITexture* texture = textures[static_cast<std::size_t>(currentTextureUnit)].Get();
    if (!texture)
        return;
    // The recorded values of the unit OpenGL now works on; units beyond the block's eight
    // are never selected by a texture-unit setter.
    const TexturingState* state = block.GetTextureUnit(currentTextureUnit);
    if (!state)
        return;

    // The target follows the state's oneDimensional flag, not the bound texture's type.
    const GLenum target = ToGLTextureTarget(state->oneDimensional);
    const bool mipmaps = texture->HasMipmaps();
    SetEnabled(target, state->enabled);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER,
                    static_cast<GLint>(ToGLMagnificationFilter(state->filter)));
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                    static_cast<GLint>(ToGLMinificationFilter(state->filter, mipmaps)));
    // The environment mode belongs to the unit, while filters and wrap modes belong to the bound
    // texture object.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE,
              static_cast<GLint>(ToGLTextureEnvironmentMode(state->environmentMode)));
    glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(ToGLTextureWrap(state->wrapS)));
    if (!state->oneDimensional)
        glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(ToGLTextureWrap(state->wrapT)));

    // Turning generation off always clears S; a one-dimensional state leaves T, R and Q generation
    // as they were.
    if (!state->textureGeneration)
    {
        glDisable(GL_TEXTURE_GEN_S);
        if (!state->oneDimensional)
        {
            glDisable(GL_TEXTURE_GEN_T);
            glDisable(GL_TEXTURE_GEN_R);
            glDisable(GL_TEXTURE_GEN_Q);
        }
    }
    else if (state->oneDimensional)
    {
        glEnable(GL_TEXTURE_GEN_S);
        // S becomes a linear function of object coordinates using the plane from SetTexGenPlane.
        // The plane is read only here, so after SetTexGenPlane the state must be set again to take
        // effect.
        glTexGenfv(GL_S, GL_OBJECT_PLANE, texGenPlane.data());
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    }
    else
    {
        // Each coordinate takes the matching eye-space component, x, y, z, w to s, t, r, q. OpenGL
        // transforms eye planes by the inverse of the model-view matrix in force at this call, so
        // the result depends on the matrices set when the state is applied.
        static const float planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        static const GLenum coordinates[4] = {GL_S, GL_T, GL_R, GL_Q};
        static const GLenum generation[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                             GL_TEXTURE_GEN_Q};
        for (int i = 0; i < 4; ++i)
        {
            glEnable(generation[i]);
            glTexGenfv(coordinates[i], GL_EYE_PLANE, planes[i]);
            glTexGeni(coordinates[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        }
    }
}

void OGLRenderer::SetLine(const LineState& state)
{
    *block.line = state;
    glLineWidth(state.width);
}

void OGLRenderer::SetPoint(const PointState& state)
{
    *block.point = state;
    glPointSize(state.size);
}

void OGLRenderer::SetDithering(const DitheringState& state)
{
    *block.dithering = state;
    SetEnabled(GL_DITHER, state.enabled);
}

void OGLRenderer::SetTriangleOffset(const TriangleOffsetState& state)
{
    *block.triangleOffset = state;
    SetEnabled(GL_POLYGON_OFFSET_FILL, state.enabled);
    // Factor and units are sent even while the offset is off, so a later enable needs nothing
    // more.
    glPolygonOffset(state.factor, state.units);
}

void OGLRenderer::SetStencilBuffer(const StencilBufferState& state)
{
    *block.stencilBuffer = state;
    SetEnabled(GL_STENCIL_TEST, state.enabled);
    glStencilMask(static_cast<GLuint>(state.writeMask));
    // The reference and both masks go to OpenGL together with the compare function.
    glStencilFunc(ToGLCompareFunction(state.compare), state.reference,
                  static_cast<GLuint>(state.compareMask));
    glStencilOp(ToGLStencilOperation(state.failOperation), ToGLStencilOperation(state.depthFailOperation),
                ToGLStencilOperation(state.passOperation));
}

void OGLRenderer::SetDepthBuffer(const DepthBufferState& state)
{
    *block.depthBuffer = state;
    SetEnabled(GL_DEPTH_TEST, state.enabled);
    glDepthMask(state.write ? GL_TRUE : GL_FALSE);
    glDepthFunc(ToGLCompareFunction(state.compare));
}

void OGLRenderer::SetShading(const ShadingState& state)
{
    *block.shading = state;
    glShadeModel(ToGLShadeModel(state.mode));
}

void OGLRenderer::SetFilling(const FillingState& state)
{
    *block.filling = state;
    glPolygonMode(GL_FRONT_AND_BACK, ToGLPolygonMode(state.mode));
}

void OGLRenderer::SetFog(const FogState& state)
{
    *block.fog = state;
    SetEnabled(GL_FOG, state.enabled);
    glFogi(GL_FOG_MODE, static_cast<GLint>(ToGLFogMode(state.mode)));
    float color[4];
    CopyColor(state.color, color);
    glFogfv(GL_FOG_COLOR, color);
    glFogf(GL_FOG_DENSITY, state.density);
    glFogf(GL_FOG_START, state.start);
    glFogf(GL_FOG_END, state.end);
}

void OGLRenderer::SetCulling(const CullingState& state)
{
    *block.culling = state;
    SetEnabled(GL_CULL_FACE, state.enabled);
    glCullFace(ToGLCullFace(state.face));
}

void OGLRenderer::SetAlphaTesting(const AlphaTestingState& state)
{
    *block.alphaTesting = state;
    SetEnabled(GL_ALPHA_TEST, state.enabled);
    glAlphaFunc(ToGLCompareFunction(state.compare), state.reference);
}

void OGLRenderer::SetAlphaBlending(const AlphaBlendingState& state)
{
    *block.alphaBlending = state;
    SetEnabled(GL_BLEND, state.enabled);
    glBlendFunc(ToGLBlendFactor(state.sourceFactor), ToGLBlendFactor(state.destinationFactor));
}

void OGLRenderer::SetScissor(const ScissorState& state)
{
    *block.scissor = state;
    SetEnabled(GL_SCISSOR_TEST, state.enabled);
    // The box is in window pixels from the lower left and is sent even while the test is off.
    glScissor(state.x, state.y, state.width, state.height);
}

void OGLRenderer::SetColorMask(const ColorMaskState& state)
{
    *block.colorMask = state;
    glColorMask(state.red ? GL_TRUE : GL_FALSE, state.green ? GL_TRUE : GL_FALSE,
                state.blue ? GL_TRUE : GL_FALSE, state.alpha ? GL_TRUE : GL_FALSE);
}

// Getters copy the block's record, not OpenGL's state, so a change made by direct gl calls
// elsewhere is not seen here.
void OGLRenderer::GetMaterial(Material& state)
{
    state = *block.material;
}

void OGLRenderer::GetNormalizeNormals(NormalizeNormalsState& state)
{
    state = *block.normalizeNormals;
}

void OGLRenderer::GetLighting(LightingState& state)
{
    state = *block.lighting;
}

void OGLRenderer::GetTextureUnit7State(TextureUnit7State& state)
{
    state = *block.textureUnit7;
}

void OGLRenderer::GetTextureUnit6State(TextureUnit6State& state)
{
    state = *block.textureUnit6;
}

void OGLRenderer::GetTextureUnit5State(TextureUnit5State& state)
{
    state = *block.textureUnit5;
}

void OGLRenderer::GetTextureUnit4State(TextureUnit4State& state)
{
    state = *block.textureUnit4;
}

void OGLRenderer::GetTextureUnit3State(TextureUnit3State& state)
{
    state = *block.textureUnit3;
}

void OGLRenderer::GetTextureUnit2State(TextureUnit2State& state)
{
    state = *block.textureUnit2;
}

void OGLRenderer::GetTextureUnit1State(TextureUnit1State& state)
{
    state = *block.textureUnit1;
}

void OGLRenderer::GetTextureUnit0State(TextureUnit0State& state)
{
    state = *block.textureUnit0;
}

void OGLRenderer::GetLine(LineState& state)
{
    state = *block.line;
}

void OGLRenderer::GetPoint(PointState& state)
{
    state = *block.point;
}

void OGLRenderer::GetDithering(DitheringState& state)
{
    state = *block.dithering;
}

void OGLRenderer::GetTriangleOffset(TriangleOffsetState& state)
{
    state = *block.triangleOffset;
}

void OGLRenderer::GetStencilBuffer(StencilBufferState& state)
{
    state = *block.stencilBuffer;
}

void OGLRenderer::GetDepthBuffer(DepthBufferState& state)
{
    state = *block.depthBuffer;
}

void OGLRenderer::GetShading(ShadingState& state)
{
    state = *block.shading;
}

void OGLRenderer::GetFilling(FillingState& state)
{
    state = *block.filling;
}

void OGLRenderer::GetFog(FogState& state)
{
    state = *block.fog;
}

void OGLRenderer::GetCulling(CullingState& state)
{
    state = *block.culling;
}

void OGLRenderer::GetAlphaTesting(AlphaTestingState& state)
{
    state = *block.alphaTesting;
}

void OGLRenderer::GetAlphaBlending(AlphaBlendingState& state)
{
    state = *block.alphaBlending;
}

void OGLRenderer::GetScissor(ScissorState& state)
{
    state = *block.scissor;
}

void OGLRenderer::GetColorMask(ColorMaskState& state)
{
    state = *block.colorMask;
}

// ---------------------------------------------------------------------------------------------
// Textures, lights and the current colour

void OGLRenderer::SetTexture(int unit, const TextureHandle& texture)
{
    if (unit < 0 || unit >= MaxTextureUnits)
        return;
    // The unit is made active before binding, because glBindTexture binds on the active unit.
    SelectTextureUnit(unit);
    textures[static_cast<std::size_t>(unit)] = texture;
    if (texture)
    {
        // Type 1 binds as two-dimensional and any other type as one-dimensional, as
        // ITexture::GetType documents.
        glBindTexture(texture->GetType() == 1 ? GL_TEXTURE_2D : GL_TEXTURE_1D, texture->GetTextureName());
    }
    else
    {
        // A null texture unbinds both targets, since the record of which target the previous
        // texture used is already overwritten.
        glBindTexture(GL_TEXTURE_1D, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

TextureHandle OGLRenderer::GetTexture(int unit)
{
    if (unit < 0 || unit >= MaxTextureUnits)
        return TextureHandle();
    return textures[static_cast<std::size_t>(unit)];
}

void OGLRenderer::SetLight(int index, const LightHandle& light)
{
    if (index < 0 || index >= MaxLights)
        return;
    // The handle is stored before its kind is checked, so GetLight returns it even when its kind
    // is never applied.
    lights[static_cast<std::size_t>(index)] = light;

    if (!light)
    {
        static const LightRecord switchedOff;
        // A cleared slot is applied with a default-constructed record.
        ApplyLight(index, switchedOff);
        return;
    }

    LightRecord record;
    CopyColor(light->ambient, record.ambient);
    CopyColor(light->diffuse, record.diffuse);
    CopyColor(light->specular, record.specular);
    record.enabled = light->enabled;
    // DirectionalLight, PointLight and SpotLight each derive directly from Light, so the order of
    // these casts does not change which branch is taken.
    if (const auto* directional = dynamic_cast<const DirectionalLight*>(light.Get()))
    {
        record.kind = LightRecord::Directional;
        CopyVector(directional->direction, record.direction);
    }
    else if (const auto* point = dynamic_cast<const PointLight*>(light.Get()))
    {
        record.kind = LightRecord::Point;
        CopyVector(point->position, record.position);
        record.constantAttenuation = point->constantAttenuation;
        record.linearAttenuation = point->linearAttenuation;
        record.quadraticAttenuation = point->quadraticAttenuation;
    }
    else if (const auto* spot = dynamic_cast<const SpotLight*>(light.Get()))
    {
        record.kind = LightRecord::Spot;
        CopyVector(spot->position, record.position);
        CopyVector(spot->direction, record.direction);
        record.spotExponent = spot->exponent;
        record.spotCutOff = spot->cutOff;
        record.constantAttenuation = spot->constantAttenuation;
        record.linearAttenuation = spot->linearAttenuation;
        record.quadraticAttenuation = spot->quadraticAttenuation;
    }
    else
    {
        return; // a kind of light the renderer does not know
    }
    ApplyLight(index, record);
}

void OGLRenderer::ApplyLight(int index, const LightRecord& record)
{
    GLenum light;
    if (!GetLightEnum(index, light))
        return;
    SetEnabled(light, record.enabled);
    glLightfv(light, GL_AMBIENT, record.ambient);
    glLightfv(light, GL_DIFFUSE, record.diffuse);
    glLightfv(light, GL_SPECULAR, record.specular);
    if (record.kind == LightRecord::Directional)
    {
        // A position with w = 0 is a direction toward the light, so the light's travel direction
        // is negated: the default (0, 0, -1) becomes (0, 0, 1, 0), light shining down -z.
        // Attenuation does not apply to it and is skipped.
        const float position[4] = {-record.direction[0], -record.direction[1], -record.direction[2], 0.0f};
        glLightfv(light, GL_POSITION, position);
        return;
    }
    const float position[4] = {record.position[0], record.position[1], record.position[2], 1.0f};
    // OpenGL transforms the position by the model-view matrix current at this call, so a light is
    // placed in the space of whatever world and view matrices are set when SetLight runs.
    glLightfv(light, GL_POSITION, position);
    if (record.kind == LightRecord::Spot)
    {
        glLightf(light, GL_SPOT_CUTOFF, record.spotCutOff);
        glLightfv(light, GL_SPOT_DIRECTION, record.direction);
        glLightf(light, GL_SPOT_EXPONENT, record.spotExponent);
    }
    else
    {
        // A point light is a spot with a 180-degree cutoff; the cutoff is reset here in case a
        // spot light used this slot before.
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    }
    glLightf(light, GL_CONSTANT_ATTENUATION, record.constantAttenuation);
    glLightf(light, GL_LINEAR_ATTENUATION, record.linearAttenuation);
    glLightf(light, GL_QUADRATIC_ATTENUATION, record.quadraticAttenuation);
}

LightHandle OGLRenderer::GetLight(int index)
{
    if (index < 0 || index >= MaxLights)
        return LightHandle();
    return lights[static_cast<std::size_t>(index)];
}

void OGLRenderer::SetTexGenPlane(float a, float b, float c, float d)
{
    // The plane is only stored; it reaches OpenGL the next time a one-dimensional state with
    // generation is applied.
    texGenPlane = {a, b, c, d};
}

void OGLRenderer::SetCurrentColor(const Color& color)
{
    currentColor = color;
    glColor4f(color.r, color.g, color.b, color.a);
}

Color OGLRenderer::GetCurrentColor()
{
    return currentColor;
}

// ---------------------------------------------------------------------------------------------
// Client arrays and draws

void OGLRenderer::SetVertexArray(const float* vertices)
{
    // Vertices are three tightly packed floats each; null disables the array, and Draw and
    // DrawRange draw nothing until an array is set.
    vertexArray = vertices;
    SetClientArray(GL_VERTEX_ARRAY, vertices != nullptr);
    if (vertices)
        glVertexPointer(3, GL_FLOAT, 0, vertices);
}

void OGLRenderer::SetNormalArray(const float* normals)
{
    // Normals are three tightly packed floats each.
    normalArray = normals;
    SetClientArray(GL_NORMAL_ARRAY, normals != nullptr);
    if (normals)
        glNormalPointer(GL_FLOAT, 0, normals);
}

void OGLRenderer::SetColorArray(const float* colors)
{
    // Colours are four tightly packed floats each.
    colorArray = colors;
    SetClientArray(GL_COLOR_ARRAY, colors != nullptr);
    if (colors)
        glColorPointer(4, GL_FLOAT, 0, colors);
}

void OGLRenderer::SetSecondaryColorArray(const float* colors)
{
    secondaryColorArray = colors;
    SetClientArray(GL_SECONDARY_COLOR_ARRAY_EXT, colors != nullptr);
    if (colors && GetGLEntryPoints().secondaryColorPointerEXT)
        // Meshes hand four-float colours: read their first three, one colour every 16 bytes.
        GetGLEntryPoints().secondaryColorPointerEXT(3, GL_FLOAT, 4 * sizeof(float), colors);
}

void OGLRenderer::SetTexCoordArray(int unit, const float* texCoords)
{
    // Texture coordinates are two floats per vertex.
    if (unit < 0 || unit >= MaxTextureUnits)
        return;
    texCoordArrays[static_cast<std::size_t>(unit)] = texCoords;
    if (multitexture)
    {
        // A unit OpenGL lacks keeps the record only, rather than landing on another unit.
        if (unit >= textureUnitCount)
            return;
        // Client-array calls act on the client-active unit, which is separate from the unit
        // glActiveTextureARB selects.
        GetGLEntryPoints().clientActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
    }
    SetClientArray(GL_TEXTURE_COORD_ARRAY, texCoords != nullptr);
    if (texCoords)
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
}

void OGLRenderer::SetIndexArray32(const std::uint32_t* indices)
{
    indexArray = indices;
    // The index type is kept with the pointer; DrawElements steps the pointer by this type, so
    // first counts indices, not bytes.
    indices16 = false;
}

void OGLRenderer::SetIndexArray16(const std::uint16_t* indices)
{
    indexArray = indices;
    indices16 = true;
}

void OGLRenderer::SetPrimitiveType(std::int32_t type)
{
    primitiveType = type;
}

std::int32_t OGLRenderer::GetPrimitiveType()
{
    return primitiveType;
}

void OGLRenderer::DrawElements(std::int32_t type, std::int32_t first, std::int32_t count)
{
    GLenum mode;
    // Unknown primitive types, a count of zero or less and a negative first draw nothing.
    if (!ToGLPrimitiveMode(type, mode) || count <= 0 || first < 0)
        return;
    // With no index array, first and count address vertices directly; with one, first skips that
    // many indices, so 16-bit indices with first 6 start reading 12 bytes in.
    if (!indexArray)
    {
        glDrawArrays(mode, first, count);
        return;
    }
    if (indices16)
        glDrawElements(mode, count, GL_UNSIGNED_SHORT, static_cast<const std::uint16_t*>(indexArray) + first);
    else
        glDrawElements(mode, count, GL_UNSIGNED_INT, static_cast<const std::uint32_t*>(indexArray) + first);
}

void OGLRenderer::Draw(std::int32_t count)
{
    // Draws count elements from the start with the current primitive type; the element fields
    // serve only during the draw and are reset to 0 afterwards.
    elementCount = count;
    firstElement = 0;
    if (vertexArray && elementCount != 0)
        DrawElements(primitiveType, 0, elementCount);
    elementCount = 0;
    firstElement = 0;
    lastElement = 0;
}

void OGLRenderer::DrawRange(std::int32_t first, std::int32_t last)
{
    firstElement = first;
    lastElement = last;
    // The range is inclusive, so first 4 and last 9 draw 6 elements. When last is one below first
    // the count is 0 and nothing is drawn; when it is lower, the negative count is refused by
    // DrawElements.
    elementCount = static_cast<std::int32_t>(static_cast<std::int64_t>(last) - first + 1);
    if (vertexArray && elementCount != 0)
        DrawElements(primitiveType, first, elementCount);
    elementCount = 0;
    firstElement = 0;
    lastElement = 0;
}

void OGLRenderer::DrawArrays(std::int32_t type, std::int32_t first, std::int32_t primitiveCount)
{
    GLenum mode;
    // primitiveCount counts primitives, and GetPrimitiveVertexCount turns it into vertices in 64
    // bits, so a total past INT32_MAX is refused rather than wrapped.
    const std::int64_t vertices = GetPrimitiveVertexCount(type, primitiveCount);
    if (!ToGLPrimitiveMode(type, mode) || primitiveCount <= 0 || first < 0 || vertices > INT32_MAX)
        return;
    glDrawArrays(mode, first, static_cast<GLsizei>(vertices));
}

void OGLRenderer::DrawIndexBuffer(std::int32_t type, std::int32_t firstIndex, std::int32_t primitiveCount)
{
    GLenum mode;
    const std::int64_t vertices = GetPrimitiveVertexCount(type, primitiveCount);
    // Without a bound index buffer there is nothing to draw from.
    if (!indexBuffer || !ToGLPrimitiveMode(type, mode) || primitiveCount <= 0 || firstIndex < 0 ||
        vertices > INT32_MAX)
        return;
    // firstIndex counts indices: the byte offset is firstIndex times 4 for 32-bit indices or times
    // 2 for 16-bit ones, so firstIndex 10 in a 16-bit buffer starts 20 bytes past the data
    // address.
    const auto* base = static_cast<const std::uint8_t*>(indexBuffer->GetDataAddress());
    if (indexBuffer->HasIndices32())
        glDrawElements(mode, static_cast<GLsizei>(vertices), GL_UNSIGNED_INT,
                       base + static_cast<std::size_t>(firstIndex) * sizeof(std::uint32_t));
    else
        glDrawElements(mode, static_cast<GLsizei>(vertices), GL_UNSIGNED_SHORT,
                       base + static_cast<std::size_t>(firstIndex) * sizeof(std::uint16_t));
}

void OGLRenderer::SetStreamBuffer(int stream, const BufferObjectHandle& buffer)
{
    if (stream < 0 || stream >= MaxStreamBuffers)
        return;
    // The buffer held on a stream is unbound before it is replaced and the new one is bound; an
    // empty handle only unbinds, and setting the same buffer again unbinds and rebinds it.
    BufferObjectHandle& held = streamBuffers[static_cast<std::size_t>(stream)];
    if (held)
        held->Unbind();
    held = buffer;
    if (held)
        held->Bind();
}

void OGLRenderer::SetIndexBuffer(const BufferObjectHandle& buffer)
{
    if (indexBuffer)
        indexBuffer->Unbind();
    indexBuffer = buffer;
    if (indexBuffer)
        indexBuffer->Bind();
}

// ---------------------------------------------------------------------------------------------
// Surfaces, rectangles and line stipple

void OGLRenderer::DrawSurface(const Core::ObjectHandle<Surface>& surface, std::int32_t x, std::int32_t y,
                              std::int32_t sourceX, std::int32_t sourceY, std::int32_t width,
                              std::int32_t height, bool flipX, bool flipY)
{
    // The draw is only queued: it happens at Present, after all 3D drawing, in screen pixels with
    // depth testing off.
    rasterCommands.emplace_back(
        CORE_NEW DrawSurfaceCommand(surface, x, y, sourceX, sourceY, width, height, flipX, flipY));
}

void OGLRenderer::DrawSurfaceNow(const DrawSurfaceCommand& command)
{
    const Surface* surface = command.surface.Get();
    if (!surface)
        return;
    // Surfaces hold four bytes per pixel, RGBA; a pixel list shorter than width times height times
    // 4 is not drawn, so glDrawPixels never reads past it. A 64 by 32 surface needs 8192 bytes.
    const std::size_t needed =
        static_cast<std::size_t>(surface->GetWidth()) * static_cast<std::size_t>(surface->GetHeight()) * 4;
    if (surface->GetPixelVector().size() < needed)
        return;
    SurfaceDrawPlan plan;
    if (!PlanSurfaceDraw(surface->GetWidth(), surface->GetHeight(), viewport.width, viewport.height, command,
                         plan))
        return;
    const GLsizei visibleWidth = plan.destination.x2 - plan.destination.x1;
    const GLsizei visibleHeight = plan.destination.y2 - plan.destination.y1;

    // The unpack settings and the zoom are saved and restored around the draw, so other pixel
    // transfers keep their own.
    GLint alignment, rowLength, skipPixels, skipRows;
    GLfloat zoomX, zoomY;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    glGetFloatv(GL_ZOOM_X, &zoomX);
    glGetFloatv(GL_ZOOM_Y, &zoomY);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The row length is the whole surface width, so the skip values pick the plan's source corner
    // out of the full surface: sourceX 10 and sourceY 4 on a 100-wide surface start at byte (4 ×
    // 100 + 10) × 4 = 1640.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, surface->GetWidth());
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, plan.sourceX);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, plan.sourceY);
    // A negative zoom draws leftward or downward from the raster position.
    glPixelZoom(command.flipX ? -1.0f : 1.0f, command.flipY ? -1.0f : 1.0f);
    // The lower-left corner is always inside the viewport, so the raster position is valid;
    // a mirrored draw then moves it to the far edge, which may lie on the viewport's border.
    glRasterPos2i(plan.destination.x1, plan.destination.y1);
    // glBitmap with no image only moves the raster position, by the visible width or height, so a
    // mirrored draw starts at the far edge of its destination and runs back to x1 or y1.
    if (command.flipX || command.flipY)
        glBitmap(0, 0, 0.0f, 0.0f, command.flipX ? static_cast<float>(visibleWidth) : 0.0f,
                 command.flipY ? static_cast<float>(visibleHeight) : 0.0f, nullptr);
    glDrawPixels(visibleWidth, visibleHeight, GL_RGBA, GL_UNSIGNED_BYTE, surface->GetPixels());

    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glPixelZoom(zoomX, zoomY);
    glRasterPos2i(0, 0);
}

void OGLRenderer::DrawRectangle(float x1, float y1, float x2, float y2)
{
    // This draws at once with the current matrices and states, unlike DrawSurface.
    glRectf(x1, y1, x2, y2);
}

void OGLRenderer::EnableLineStipple(bool enable)
{
    lineStippleEnabled = enable;
    SetEnabled(GL_LINE_STIPPLE, enable);
}

bool OGLRenderer::IsLineStippleEnabled()
{
    return lineStippleEnabled;
}

void OGLRenderer::SetLineStipplePattern(std::uint16_t pattern)
{
    lineStipplePattern = pattern;
    // The pattern and the factor are always sent together, so each setter resends the other's
    // recorded value.
    glLineStipple(lineStippleFactor, lineStipplePattern);
}

std::uint16_t OGLRenderer::GetLineStipplePattern()
{
    return lineStipplePattern;
}

void OGLRenderer::SetLineStippleFactor(std::int32_t factor)
{
    lineStippleFactor = factor;
    glLineStipple(lineStippleFactor, lineStipplePattern);
}

std::int32_t OGLRenderer::GetLineStippleFactor()
{
    return lineStippleFactor;
}

// ---------------------------------------------------------------------------------------------
// Presenting

void OGLRenderer::ExecuteRasterCommands()
{
    // With nothing queued, the matrices and depth state are left untouched.
    if (rasterCommands.empty())
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Screen space: one unit per pixel with the origin at the viewport's lower left, matching
    // PlanSurfaceDraw's destination rectangle.
    gluOrtho2D(0.0, viewport.width, 0.0, viewport.height);

    // The depth state is switched through the state setters so the block stays in step, and it is
    // restored after the commands run.
    DepthBufferState saved;
    GetDepthBuffer(saved);
    DepthBufferState off;
    off.enabled = false;
    off.write = false;
    off.compare = 1;
    SetDepthBuffer(off);

    // A command may queue more; those wait for the next Present.
    std::vector<Core::ObjectHandle<RasterCommand>> commands;
    commands.swap(rasterCommands);
    for (const Core::ObjectHandle<RasterCommand>& command : commands)
        command->Execute(*this);

    SetDepthBuffer(saved);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Queued surface draws go into the back buffer first, then the scaled copy for full screen, then
// the swap; without a window, only the queued draws run.
void OGLRenderer::Present()
{
    ExecuteRasterCommands();
    if (settings.window)
    {
        ShowPictureScaled();
        PAL::SwapGLBuffers(settings.window->GetHandle());
    }
}

namespace
{

// Returns the smallest power of two not below value, capped at 2^30: 600 gives 1024, and 1 or less
// gives 1.
std::int32_t PowerOfTwoAtLeast(std::int32_t value)
{
    std::int32_t size = 1;
    while (size < value && size < (1 << 30))
        size <<= 1;
    return size;
}

} // namespace

void OGLRenderer::ShowPictureScaled()
{
    PAL::PicturePlacement placement;
    // Runs only in full screen, when the window places the picture other than as drawn. The drawn
    // frame is copied from the back buffer into a texture and drawn again as a quad in the client
    // area, with black around it.
    if (!settings.fullScreen || !settings.window || !settings.window->GetPicturePlacement(placement) ||
        placement.IsAsDrawn())
        return;
    // What was drawn lies at the lower-left corner; no more of it than the window holds.
    const std::int32_t copyWidth = std::min(placement.pictureWidth, placement.clientWidth);
    const std::int32_t copyHeight = std::min(placement.pictureHeight, placement.clientHeight);
    if (copyWidth <= 0 || copyHeight <= 0)
        return;

    // Every attribute group is pushed, so the values the state setters gave OpenGL come back
    // afterwards.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // Only unit 0 textures the copy: every other unit is switched off for it.
    const GLEntryPoints& entryPoints = GetGLEntryPoints();
    const bool units = multitexture && textureUnitCount > 1 && entryPoints.activeTextureARB;
    // Units go from the highest down to 0, which leaves unit 0 active for the copy's texture.
    for (std::int32_t unit = units ? textureUnitCount - 1 : 0; unit >= 0; --unit)
    {
        if (units)
            entryPoints.activeTextureARB(GL_TEXTURE0_ARB + static_cast<unsigned int>(unit));
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
    }
    for (GLenum capability : {GL_LIGHTING, GL_FOG, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_BLEND,
                              GL_SCISSOR_TEST, GL_CULL_FACE, GL_COLOR_LOGIC_OP, GL_COLOR_MATERIAL,
                              GL_POLYGON_STIPPLE, GL_POLYGON_SMOOTH, GL_DITHER})
        glDisable(capability);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Reading and drawing both use the back buffer: the frame is copied and redrawn in place
    // before the swap shows it.
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_BACK);

    // A power-of-two texture, which every OpenGL takes; only its lower-left part is used.
    glEnable(GL_TEXTURE_2D);
    const std::int32_t textureWidth = PowerOfTwoAtLeast(copyWidth);
    const std::int32_t textureHeight = PowerOfTwoAtLeast(copyHeight);
    // The texture is made once and kept across frames; it is reallocated only when the
    // power-of-two size changes, so copy widths of 800 and then 900 both use a 1024-wide texture.
    if (pictureTexture == 0)
        glGenTextures(1, &pictureTexture);
    glBindTexture(GL_TEXTURE_2D, pictureTexture);
    if (textureWidth != pictureTextureWidth || textureHeight != pictureTextureHeight)
    {
        // It is allocated without data; the copies below fill the part that is used.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, textureWidth, textureHeight, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        pictureTextureWidth = textureWidth;
        pictureTextureHeight = textureHeight;
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, copyWidth, copyHeight);
    // The last column and row once more beside the copy, so the filter at the picture's right and
    // top edges blends them with themselves, as it does at the left and bottom (clamped).
    if (copyWidth < textureWidth)
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, copyWidth, 0, copyWidth - 1, 0, 1, copyHeight);
    if (copyHeight < textureHeight)
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, copyHeight, 0, copyHeight - 1, copyWidth, 1);
    // The corner texel beyond both the extra column and the extra row takes the picture's
    // top-right pixel.
    if (copyWidth < textureWidth && copyHeight < textureHeight)
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, copyWidth, copyHeight, copyWidth - 1, copyHeight - 1, 1, 1);
    // Only moved, the picture is copied pixel for pixel; scaled, neighbours are blended.
    const GLint filter = placement.IsScaled() ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Replace mode ignores the current colour, so the texels come out unchanged.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    // The viewport covers the whole client area rather than the drawn size, so the quad can be
    // placed anywhere in the window.
    glViewport(0, 0, placement.clientWidth, placement.clientHeight);
    glDepthRange(0.0, 1.0);
    // The texture, projection and model-view matrices are pushed separately, because glPushAttrib
    // does not save matrices.
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit per window pixel, with y rising from the bottom.
    glOrtho(0.0, placement.clientWidth, 0.0, placement.clientHeight, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The copied part of the picture (all of it, unless the client area is smaller) where the
    // placement's mapping puts it, its edges on the picture's edges: the pixel centre GL samples
    // then lies in the picture pixel the pointer reads there (PictureSpan::PicturePixel). Rows
    // count from the top here, the copy keeps the picture's bottom rows.
    const PAL::PictureSpan across = placement.Horizontal();
    const PAL::PictureSpan down = placement.Vertical();
    const double shownTop = placement.y + down.ToScreen(placement.pictureHeight - copyHeight);
    const double shownBottom = placement.y + down.ToScreen(placement.pictureHeight);
    const float left = static_cast<float>(placement.x);
    const float right = static_cast<float>(placement.x + across.ToScreen(copyWidth));
    // Screen rows count from the top and OpenGL's from the bottom, so each edge is turned over as
    // clientHeight minus that edge.
    const float bottom = static_cast<float>(placement.clientHeight - shownBottom);
    const float top = static_cast<float>(placement.clientHeight - shownTop);
    const float s0 = 0.0f;
    // The texture coordinates stop at the copied part: copyWidth 800 in a 1024-wide texture gives
    // s1 = 800 / 1024 = 0.78125.
    const float s1 = static_cast<float>(copyWidth) / static_cast<float>(textureWidth);
    const float t0 = 0.0f;
    const float t1 = static_cast<float>(copyHeight) / static_cast<float>(textureHeight);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(left, bottom);
    glTexCoord2f(s1, t0);
    glVertex2f(right, bottom);
    glTexCoord2f(s1, t1);
    glVertex2f(right, top);
    glTexCoord2f(s0, t1);
    glVertex2f(left, top);
    glEnd();

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopAttrib();
    // The unit the renderer's record says is active, whatever the attribute stack keeps.
    if (units)
        entryPoints.activeTextureARB(GL_TEXTURE0_ARB + static_cast<unsigned int>(currentTextureUnit));
}

// ---------------------------------------------------------------------------------------------
// Viewport and matrices

void OGLRenderer::SetViewport(const ViewportRecord& record)
{
    // Project, Unproject and the raster commands use this record; GetViewport queries OpenGL
    // instead.
    viewport = record;
    glViewport(record.x, record.y, record.width, record.height);
    glDepthRange(record.nearDepth, record.farDepth);
}

ViewportRecord OGLRenderer::GetViewport()
{
    // The arrays start at zero and at a 0..1 range, in case a query leaves them unwritten.
    GLint box[4] = {0, 0, 0, 0};
    GLfloat range[2] = {0.0f, 1.0f};
    glGetIntegerv(GL_VIEWPORT, box);
    glGetFloatv(GL_DEPTH_RANGE, range);
    return ViewportRecord{box[0], box[1], box[2], box[3], range[0], range[1]};
}

void OGLRenderer::LoadModelViewMatrix()
{
    // Combines view with world into modelViewMatrix, which Project and Unproject also read; this
    // runs whenever either matrix changes and leaves the matrix mode at model-view.
    viewMatrix.Multiply(worldMatrix, modelViewMatrix);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelViewMatrix.m);
}

void OGLRenderer::SetWorldMatrix(const Math::Matrix4x4& matrix)
{
    worldMatrix = matrix;
    LoadModelViewMatrix();
}

Math::Matrix4x4 OGLRenderer::GetWorldMatrix()
{
    return worldMatrix;
}

void OGLRenderer::SetViewMatrix(const Math::Matrix4x4& matrix)
{
    viewMatrix = matrix;
    LoadModelViewMatrix();
}

Math::Matrix4x4 OGLRenderer::GetViewMatrix()
{
    return viewMatrix;
}

void OGLRenderer::SetProjectionMatrix(const Math::Matrix4x4& matrix)
{
    projectionMatrix = matrix;
    // This leaves the matrix mode at projection.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projectionMatrix.m);
}

Math::Matrix4x4 OGLRenderer::GetProjectionMatrix()
{
    return projectionMatrix;
}

void OGLRenderer::SetTextureMatrix(int unit, const Math::Matrix4x4& matrix)
{
    if (unit < 0 || unit >= MaxTextureMatrices)
        return;
    // The unit is selected first because a GL_TEXTURE load goes into the active unit's matrix.
    SelectTextureUnit(unit);
    textureMatrices[static_cast<std::size_t>(unit)] = matrix;
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(matrix.m);
}

Math::Matrix4x4 OGLRenderer::GetTextureMatrix(int unit)
{
    if (unit < 0 || unit >= MaxTextureMatrices)
        return Math::Matrix4x4();
    return textureMatrices[static_cast<std::size_t>(unit)];
}

namespace
{

void ToDoubles(const Math::Matrix4x4& matrix, GLdouble (&target)[16])
{
    // GLU wants double matrices; m is already in the order glLoadMatrixf takes, so the elements
    // copy one to one.
    for (int i = 0; i < 16; ++i)
        target[i] = matrix.m[i];
}

} // namespace

bool OGLRenderer::Project(Math::Vector3D& output, const Math::Vector3D& input)
{
    GLdouble modelView[16];
    GLdouble projection[16];
    ToDoubles(modelViewMatrix, modelView);
    ToDoubles(projectionMatrix, projection);
    const GLint box[4] = {viewport.x, viewport.y, viewport.width, viewport.height};
    GLdouble x, y, z;
    // Uses the recorded matrices and viewport, not OpenGL's. Window x and y come out from the
    // lower left, with z on GLU's 0..1 depth scale; if GLU fails, for example on a clip w of 0,
    // the answer is false and output is unchanged.
    if (gluProject(input.x, input.y, input.z, modelView, projection, box, &x, &y, &z) != GL_TRUE)
        return false;
    output = Math::Vector3D(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return true;
}

bool OGLRenderer::Unproject(Math::Vector3D& output, const Math::Vector3D& input)
{
    GLdouble modelView[16];
    GLdouble projection[16];
    ToDoubles(modelViewMatrix, modelView);
    ToDoubles(projectionMatrix, projection);
    const GLint box[4] = {viewport.x, viewport.y, viewport.width, viewport.height};
    GLdouble x, y, z;
    // Fails, leaving output unchanged, when GLU cannot invert the combined matrix.
    if (gluUnProject(input.x, input.y, input.z, modelView, projection, box, &x, &y, &z) != GL_TRUE)
        return false;
    output = Math::Vector3D(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Clears and read-back

void OGLRenderer::ClearColorBuffer(const Color& color)
{
    glClearColor(color.r, color.g, color.b, color.a);
    // Clears obey the scissor test and the colour, depth and stencil write masks set through the
    // state setters.
    glClear(GL_COLOR_BUFFER_BIT);
}

void OGLRenderer::ClearDepthBuffer(float depth)
{
    glClearDepth(depth);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void OGLRenderer::ClearStencilBuffer(std::int32_t value)
{
    glClearStencil(value);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void OGLRenderer::ClearAll(const Color& color, float depth, std::int32_t stencil)
{
    glClearColor(color.r, color.g, color.b, color.a);
    glClearDepth(depth);
    glClearStencil(stencil);
    // One glClear covers all three buffers, and the clear values stay set in OpenGL afterwards.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void OGLRenderer::ReadPixels(std::vector<std::uint8_t>& pixels)
{
    // The size comes from the settings, not from the viewport, and negative sizes count as 0,
    // which gives an empty list. Pixels are read from the back buffer from the lower left, rows
    // bottom to top, three bytes each, so 640 by 480 gives 921600 bytes.
    const std::int32_t width = std::max(settings.width, 0);
    const std::int32_t height = std::max(settings.height, 0);
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    if (pixels.empty())
        return;

    // Tightly packed rows, whatever the pack settings were, so the list fits exactly.
    GLint alignment, rowLength, skipPixels, skipRows;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);

    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());

    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
}

// ---------------------------------------------------------------------------------------------
// Settings, full screen and vertical sync

void OGLRenderer::SetContextSettings(const RenderingContextSettings& newSettings)
{
    // This only records the settings; nothing is reapplied to the window, the context or the
    // display mode.
    settings = newSettings;
}

RenderingContextSettings OGLRenderer::GetContextSettings()
{
    return settings;
}

void OGLRenderer::GetInfo(std::int32_t& first, std::int32_t& second, std::int32_t& third)
{
    // Fixed values, whatever the driver.
    first = 0;
    second = 1;
    third = 0;
}

void OGLRenderer::SetFullScreen()
{
    PAL::Window* window = settings.window;
    Adapter& adapter = *library.GetAdapter();
    // Toggles: a window goes to full screen at the settings' size, and full screen returns to the
    // window.
    if (!settings.fullScreen)
    {
        adapter.SetDesiredDisplayMode(
            DisplayMode{settings.width, settings.height, settings.colorBits, settings.refreshRate});
        // A mode the adapter refuses, or a missing window, leaves everything as it is apart from
        // vertical sync.
        if (!window || !adapter.TestDisplayMode())
        {
            SetVSync();
            return;
        }
        // glFinish lets pending drawing complete before the window and the display mode change.
        glFinish();
        // The position is saved so ReturnToWindow can put the window back where it was.
        savedWindowPosition = window->GetPosition();
        window->SetVisible(false);
        adapter.SetFullScreenMode(true, window);
        window->SetBorder(false);
        window->SetPosition(0, 0);
        window->SetClientSize(settings.width, settings.height);
        window->SetVisible(true);
        window->SetTopMost(true);
        settings.fullScreen = true;
        // A request taken is not a full screen had: when the window did not get it, it goes
        // back as it was and the flag stays clear.
        if (!adapter.IsDisplayChanged() || !window->WaitUntilFullScreen())
            ReturnToWindow();
        else
            window->SetPictureSize(settings.width, settings.height);
    }
    else
    {
        glFinish();
        ReturnToWindow();
    }
    // The swap interval is set again after every switch.
    SetVSync();
}

void OGLRenderer::ReturnToWindow()
{
    PAL::Window* window = settings.window;
    // Restores the windowed state whether or not full screen was ever reached: picture size 0, the
    // border, the client size from the settings, and the saved position.
    library.GetAdapter()->SetFullScreenMode(false, window);
    if (window)
    {
        window->SetPictureSize(0, 0);
        window->SetBorder(true);
        window->SetClientSize(settings.width, settings.height);
        window->SetPosition(savedWindowPosition.x, savedWindowPosition.y);
        window->SetVisible(true);
        window->SetTopMost(false);
    }
    settings.fullScreen = false;
}

void OGLRenderer::EnableVSync(bool enable)
{
    // The setting takes effect only when the swap interval can be set; IsVSyncEnabled reports the
    // request either way.
    settings.verticalSync = enable;
    SetVSync();
}

bool OGLRenderer::IsVSyncEnabled()
{
    return settings.verticalSync;
}

} // namespace Renderer
