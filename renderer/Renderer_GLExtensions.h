#pragma once
// OpenGL extension entry points, the rule that splits every extension string into names,
// the extension query the textures use and the switch for the diagnostic files.

#include "core/Core_String.h"

#include <cstddef>
#include <string>

namespace Renderer
{

// While false (it stays false in the game) none of the diagnostic text files is written.
inline bool WriteDiagnosticFiles = false;

// Entry points fetched from the current context. Any may be null where the driver lacks the
// function; the renderer checks the extension list before it calls them.
struct GLEntryPoints
{
    void (*activeTextureARB)(unsigned int texture) = nullptr;
    void (*clientActiveTextureARB)(unsigned int texture) = nullptr;
    void (*secondaryColorPointer)(int size, unsigned int type, int stride, const void* pointer) = nullptr;
    void (*fogCoordPointer)(unsigned int type, int stride, const void* pointer) = nullptr;
    void (*secondaryColorPointerEXT)(int size, unsigned int type, int stride, const void* pointer) = nullptr;
    void (*bindBufferARB)(unsigned int target, unsigned int buffer) = nullptr;
    void (*bufferDataARB)(unsigned int target, std::ptrdiff_t size, const void* data,
                          unsigned int usage) = nullptr;
    void (*bufferSubDataARB)(unsigned int target, std::ptrdiff_t offset, std::ptrdiff_t size,
                             const void* data) = nullptr;
    void (*deleteBuffersARB)(int count, const unsigned int* buffers) = nullptr;
    void (*genBuffersARB)(int count, unsigned int* buffers) = nullptr;
    void* (*mapBufferARB)(unsigned int target, unsigned int access) = nullptr;
    unsigned char (*unmapBufferARB)(unsigned int target) = nullptr;
};

// The entry points of the context made current last.
const GLEntryPoints& GetGLEntryPoints();
// Fetches every entry point anew; runs while a context is current.
void LoadExtensionEntryPoints();

// Appends the names of a blank-separated extension string: every run up to the next blank
// (or the end) is one name, cut to 255 characters; two blanks in a row give an empty name,
// a final blank none. A null string appends nothing.
void SplitExtensionString(const char* text, Core::StringList& names);

// Whether the current renderer's OpenGL extension list holds the name. False without an
// OpenGL renderer.
bool HasGLExtension(const char* name);

// Test switch: a hidden extension is left out of the renderer's list and never reported,
// as if the driver lacked it (e.g. "GL_ARB_texture_non_power_of_two").
void SetGLExtensionHidden(const char* name, bool hidden);
bool IsGLExtensionHidden(const char* name);

// The executable's directory followed by the file name, as a native path.
std::string GetDiagnosticFilePath(const char* fileName);

} // namespace Renderer
