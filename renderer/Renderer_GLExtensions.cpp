/*
 * Keeps the process-wide OpenGL entry-point table and the list of extension names hidden for
 * tests. LoadExtensionEntryPoints overwrites the table from the current context. GetGLEntryPoints
 * hands out a reference to that same table, so pointers read through it change after each reload.
 * The hidden list holds copies of the names, without duplicates.
 */
#include "renderer/Renderer_GLExtensions.h"

#include "pal/PAL_GLContext.h"
#include "pal/PAL_Paths.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Renderer
{
namespace
{

GLEntryPoints g_entryPoints;
std::vector<std::string> g_hiddenExtensions;

// The address is cast to the member's own function-pointer type, whatever it is, null included.
template <class Function> void Fetch(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(PAL::GetGLProcAddress(name));
}

} // namespace

const GLEntryPoints& GetGLEntryPoints()
{
    return g_entryPoints;
}

void LoadExtensionEntryPoints()
{
    Fetch(g_entryPoints.activeTextureARB, "glActiveTextureARB");
    Fetch(g_entryPoints.clientActiveTextureARB, "glClientActiveTextureARB");
    Fetch(g_entryPoints.secondaryColorPointer, "glSecondaryColorPointer");
    Fetch(g_entryPoints.fogCoordPointer, "glFogCoordPointer");
    Fetch(g_entryPoints.secondaryColorPointerEXT, "glSecondaryColorPointerEXT");
    Fetch(g_entryPoints.bindBufferARB, "glBindBufferARB");
    Fetch(g_entryPoints.bufferDataARB, "glBufferDataARB");
    Fetch(g_entryPoints.bufferSubDataARB, "glBufferSubDataARB");
    Fetch(g_entryPoints.deleteBuffersARB, "glDeleteBuffersARB");
    Fetch(g_entryPoints.genBuffersARB, "glGenBuffersARB");
    Fetch(g_entryPoints.mapBufferARB, "glMapBufferARB");
    Fetch(g_entryPoints.unmapBufferARB, "glUnmapBufferARB");
}

void SplitExtensionString(const char* text, Core::StringList& names)
{
    if (!text)
        return;
    constexpr std::size_t kMaximumName = 255;
    const std::size_t length = std::strlen(text);
    std::size_t position = 0;
    // Example "A  B ": this gives "A", then an empty name between the two blanks, then "B". The
    // position then equals the length, just past the final blank, so nothing more is added.
    while (position < length)
    {
        const char* blank = static_cast<const char*>(std::memchr(text + position, ' ', length - position));
        const std::size_t end = blank ? static_cast<std::size_t>(blank - text) : length;
        names.push_back(Core::String(text + position, std::min(end - position, kMaximumName)));
        position = end + 1;
    }
}

void SetGLExtensionHidden(const char* name, bool hidden)
{
    if (!name)
        return;
    // Names compare by content, so hiding a name twice or showing an unlisted name changes
    // nothing.
    const auto found = std::find(g_hiddenExtensions.begin(), g_hiddenExtensions.end(), name);
    if (hidden && found == g_hiddenExtensions.end())
        g_hiddenExtensions.emplace_back(name);
    else if (!hidden && found != g_hiddenExtensions.end())
        g_hiddenExtensions.erase(found);
}

bool IsGLExtensionHidden(const char* name)
{
    return name &&
           std::find(g_hiddenExtensions.begin(), g_hiddenExtensions.end(), name) != g_hiddenExtensions.end();
}

std::string GetDiagnosticFilePath(const char* fileName)
{
    std::string path = PAL::GetExecutableDirectory();
    // A backslash joins the parts before ToNativePath converts the whole path.
    path += '\\';
    path += fileName;
    return Core::ToNativePath(path);
}

} // namespace Renderer
