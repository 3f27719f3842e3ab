#pragma once
// Where the GUI finds its files: fixed folders under the program's "Resources" folder,
// engine paths with backslashes, built anew at every call (nothing here tests existence).

#include "core/Core_String.h"

namespace GUI
{

// "Resources" alone.
Core::String GetResourcesDirectory();
// <program folder>\Resources\Skins and so on; the overlays folder lies inside the skins folder.
Core::String GetSkinsDirectory();
Core::String GetOverlaysDirectory();
Core::String GetFontsDirectory();
Core::String GetFormsDirectory();
Core::String GetCursorsDirectory();

// <folder>\<name>\<name>, without an extension: the skin image and the font add theirs.
Core::String GetSkinPath(const Core::String& name);
Core::String GetFontPath(const Core::String& name);
// <folder>\<name>, the name as given.
Core::String GetSkinFile(const Core::String& name);
Core::String GetOverlayFile(const Core::String& name);
Core::String GetCursorFile(const Core::String& name);

// A name read from a save: its last path component, or empty when that is "." or "..".
Core::String GetSafeName(const Core::String& name);

} // namespace GUI
