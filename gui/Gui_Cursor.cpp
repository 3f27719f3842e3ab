/*
 * Draws the GUI's own pointer picture so that its hot spot sits on the mouse, and saves and loads
 * the hot spot and picture name. One manager at a time is reachable process-wide through a shared
 * pointer, set when a manager is built, and draws its current cursor each frame.
 */
#include "gui/Gui_Cursor.h"

#include "core/Core_File.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_Graphics.h"
#include "gui/Gui_Rectangle.h"
#include "renderer/Renderer_TextureOGL.h"

#include <limits>

namespace GUI
{

CORE_IMPLEMENT_CLASS(Cursor, "GUI::Cursor")
CORE_IMPLEMENT_CLASS(CursorManager, "GUI::CursorManager")

namespace
{

CursorManager* g_cursorManager = nullptr;

} // namespace

Cursor::Cursor() : context(CORE_NEW Engine::TextRenderContext()) {}

Cursor::Cursor(const Core::String& imagePath)
    : imageName(imagePath), texture(Renderer::CreateTexture(imagePath, true)),
      context(CORE_NEW Engine::TextRenderContext())
{
}

Cursor::~Cursor() = default;

void Cursor::Draw(const Math::Vector2D& mouse)
{
    Graphics* graphics = Graphics::GetInstance();
    // An empty cursor, or no graphics instance, draws nothing.
    if (!graphics || !texture)
        return;
    graphics->Reset();
    // The largest order places the pointer after every other record.
    graphics->SetOrder(std::numeric_limits<float>::max());
    // The hot spot is subtracted: mouse (100, 50) with hot spot (4, 2) gives a 32 x 32 rectangle
    // at (96, 48).
    const TRectangle rectangle(mouse.x - hotSpot.x, mouse.y - hotSpot.y, CursorSize, CursorSize);
    graphics->SetupImage(*context, rectangle, texture);
    graphics->SubmitImage(*context);
}

void Cursor::Save(Core::File& file)
{
    Core::WriteFloat(file, hotSpot.x);
    Core::WriteFloat(file, hotSpot.y);
    file << imageName;
}

void Cursor::Load(Core::File& file)
{
    // Read into locals, so a failed read leaves the cursor as it was.
    Math::Vector2D readHotSpot = hotSpot;
    Core::String readName;
    Core::ReadFloat(file, readHotSpot.x);
    Core::ReadFloat(file, readHotSpot.y);
    file >> readName;
    if (file.HasFailed())
        return;
    hotSpot = readHotSpot;
    Core::String picture = GetSafeName(readName);
    if (picture.empty())
        picture = "Arrow.png";
    imageName = GetCursorFile(picture);
    texture = Renderer::CreateTexture(imageName, true);
    context = CORE_NEW Engine::TextRenderContext();
}

CursorManager::CursorManager()
{
    g_cursorManager = this;
}

CursorManager::~CursorManager()
{
    // Only the registered manager clears the pointer, so destroying an older manager keeps a newer
    // one reachable.
    if (g_cursorManager == this)
        g_cursorManager = nullptr;
}

CursorManager* CursorManager::GetInstance()
{
    return g_cursorManager;
}

void CursorManager::Draw(float)
{
    if (currentCursor)
        currentCursor->Draw(GetMousePosition());
}

void CursorManager::Save(Core::File& file)
{
    file.WriteObject(currentCursor.Get());
}

void CursorManager::Load(Core::File& file)
{
    Core::ReadHandle(file, currentCursor);
}

} // namespace GUI
