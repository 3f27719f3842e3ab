/*
 * Wraps an engine viewport whose rectangle each setter rewrites as a whole through SetRect, so
 * negative sizes are clamped to 0 on every path, and float positions first pass through a
 * saturating truncation. Each frame, rendering hands the camera and the engine viewport to the
 * Game's scene graph. Save writes the name, the camera reference, the rectangle, the clear colour,
 * the current level's name and the background's file name. Load reads them back in that order and
 * rebuilds the background path from the two names below the program folder.
 */
#include "framework/Marrowbeck_Viewport.h"

#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Level.h"
#include "scene/Engine_Sprite.h"

#include <cmath>

namespace Marrowbeck
{

CORE_IMPLEMENT_CLASS(Viewport, "Marrowbeck::Viewport")

namespace
{
std::int32_t NotNegative(std::int32_t value)
{
    return value < 0 ? 0 : value;
}

// Toward zero; values beyond the integer range (and not-a-number) are held at its ends (0).
std::int32_t Truncate(float value)
{
    // NaN is handled first because none of the comparisons below would catch it.
    if (std::isnan(value))
        return 0;
    // 2147483520 is the largest float below 2^31, so it and anything larger saturate; 3e9 gives
    // 2147483647.
    if (value >= 2147483520.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    // The cast truncates toward zero: 2.5 gives 2 and -1.5 gives -1.
    return static_cast<std::int32_t>(value);
}

Core::String FileNameOf(const Core::String& path)
{
    const std::size_t cut = path.find_last_of('\\');
    return cut == Core::String::npos ? path : path.SubstringFrom(static_cast<std::uint32_t>(cut + 1));
}
} // namespace

Viewport::Viewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : engineViewport(CORE_NEW Engine::Viewport(x, y, NotNegative(width), NotNegative(height), 0))
{
}

void Viewport::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "Viewport");
}

void Viewport::SetRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    engineViewport->SetRect(x, y, NotNegative(width), NotNegative(height));
}

void Viewport::GetRect(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) const
{
    x = engineViewport->GetX();
    y = engineViewport->GetY();
    width = engineViewport->GetWidth();
    height = engineViewport->GetHeight();
}

void Viewport::SetWidthValue(std::int32_t width)
{
    // The current x, y and height are read back from the engine viewport, and the call goes
    // through SetRect so the same clamp applies; a width of -10 becomes 0.
    SetRect(engineViewport->GetX(), engineViewport->GetY(), width, engineViewport->GetHeight());
}

void Viewport::SetHeightValue(std::int32_t height)
{
    SetRect(engineViewport->GetX(), engineViewport->GetY(), engineViewport->GetWidth(), height);
}

void Viewport::SetPositionXY(float x, float y)
{
    // Truncation happens before SetRect, so a position of (-1.5, 2.5) lands at (-1, 2) with the
    // size unchanged.
    SetRect(Truncate(x), Truncate(y), engineViewport->GetWidth(), engineViewport->GetHeight());
}

void Viewport::SetPositionXValue(float x)
{
    SetRect(Truncate(x), engineViewport->GetY(), engineViewport->GetWidth(), engineViewport->GetHeight());
}

void Viewport::SetPositionYValue(float y)
{
    SetRect(engineViewport->GetX(), Truncate(y), engineViewport->GetWidth(), engineViewport->GetHeight());
}

Math::Vector2D Viewport::GetPositionValue() const
{
    return Math::Vector2D(GetPositionXValue(), GetPositionYValue());
}

void Viewport::GetPositionXY(float& x, float& y) const
{
    x = GetPositionXValue();
    y = GetPositionYValue();
}

void Viewport::SetBackgroundValue(const Core::String& path)
{
    background = path;
    engineViewport->SetBackground(path);
}

void Viewport::PrepareRender(float)
{
    Game* game = Game::GetInstance();
    // Returns without drawing when the camera is missing or released, or when there is no Game or
    // scene graph.
    if (!camera || camera->IsCameraReleased() || !game || !game->GetSceneGraph())
        return;
    game->GetSceneGraph()->RenderView(camera->GetEngineCamera(), engineViewport);
}

void Viewport::Save(Core::File& file)
{
    file << name;
    Core::WriteObjectReference(file, camera.Get());
    std::int32_t x, y, width, height;
    GetRect(x, y, width, height);
    for (std::int32_t value : {x, y, width, height})
        Core::WriteInt32(file, value);
    const Color& color = GetClearColorValue();
    for (float value : {color.r, color.g, color.b, color.a})
        Core::WriteFloat(file, value);
    Game* game = Game::GetInstance();
    // The folder name comes from the level that is current at save time, not from anything stored
    // on the viewport; with no Game or no level, an empty name is written.
    Level* level = game ? game->GetCurrentLevelPtr() : nullptr;
    file << (level ? level->GetNameValue() : Core::String());
    // Only the file name is written; Load rebuilds the folder part.
    file << FileNameOf(background);
}

void Viewport::Load(Core::File& file)
{
    file >> name;
    camera = file.ReadObjectAs<Camera>();
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    Core::ReadInt32(file, x);
    Core::ReadInt32(file, y);
    Core::ReadInt32(file, width);
    Core::ReadInt32(file, height);
    // Going through SetRect clamps a stored negative width or height to 0.
    SetRect(x, y, width, height);
    Color color(0.0f, 0.0f, 0.0f, 1.0f);
    Core::ReadFloat(file, color.r);
    Core::ReadFloat(file, color.g);
    Core::ReadFloat(file, color.b);
    Core::ReadFloat(file, color.a);
    SetClearColorValue(color);
    Core::String levelName;
    Core::String fileName;
    file >> levelName;
    file >> fileName;
    // A file that ran short keeps the rectangle and colour already applied but gets no background.
    if (file.HasFailed())
        return;
    // Both names stay inside the backgrounds folder: only their last component counts and ".."
    // is refused.
    const Core::String safeFile = Engine::SafeResourceName(fileName);
    // An empty or refused file name leaves the current background as it was.
    if (safeFile.empty())
        return;
    const Core::String safeLevel = Engine::SafeResourceName(levelName);
    // A level named Cave and a file sky.png give <program>\Resources\Viewports
    // Backgrounds\Cave\sky.png.
    SetBackgroundValue(Game::GetProgramDirectory() + "\\Resources\\Viewports Backgrounds\\" + safeLevel + "\\" +
                       safeFile);
}

} // namespace Marrowbeck
