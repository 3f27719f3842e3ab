/*
 * Builds the GUI's resource paths by joining the executable's folder, a fixed "Resources" segment
 * and a subfolder per kind with backslashes. Each call rebuilds the string. GetSafeName cuts a
 * saved name down to its last component before it is joined onto these folders.
 */
#include "gui/Gui_Folders.h"

#include "pal/PAL_Paths.h"

namespace GUI
{
namespace
{

// The folder argument carries its own leading backslash, so "\Skins" gives <program
// folder>\Resources\Skins.
Core::String Under(const char* folder)
{
    return Core::String(PAL::GetExecutableDirectory()) + "\\" + GetResourcesDirectory() + folder;
}

} // namespace

Core::String GetResourcesDirectory()
{
    return Core::String("Resources");
}

Core::String GetSkinsDirectory()
{
    return Under("\\Skins");
}

Core::String GetOverlaysDirectory()
{
    return GetSkinsDirectory() + "\\Overlays";
}

Core::String GetFontsDirectory()
{
    return Under("\\Fonts");
}

Core::String GetFormsDirectory()
{
    return Under("\\Forms");
}

Core::String GetCursorsDirectory()
{
    return Under("\\Cursors");
}

Core::String GetSkinPath(const Core::String& name)
{
    return GetSkinsDirectory() + "\\" + name + "\\" + name;
}

Core::String GetFontPath(const Core::String& name)
{
    return GetFontsDirectory() + "\\" + name + "\\" + name;
}

Core::String GetSkinFile(const Core::String& name)
{
    return GetSkinsDirectory() + "\\" + name;
}

Core::String GetOverlayFile(const Core::String& name)
{
    return GetOverlaysDirectory() + "\\" + name;
}

Core::String GetCursorFile(const Core::String& name)
{
    return GetCursorsDirectory() + "\\" + name;
}

// For "..\fonts\Arial" only "Arial" is kept; a name whose last part is "." or ".." comes back
// empty, and Graphics::Load then clears its font.
Core::String GetSafeName(const Core::String& name)
{
    Core::String last = Core::GetFileName(name);
    if (last == Core::String("..") || last == Core::String("."))
        return Core::String();
    return last;
}

} // namespace GUI
