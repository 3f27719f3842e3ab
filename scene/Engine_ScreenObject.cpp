/*
 * Resets a text record by assigning a freshly constructed one.
 */
#include "scene/Engine_ScreenObject.h"

namespace Engine
{

void TextRenderContext::Reset()
{
    *this = TextRenderContext();
}

} // namespace Engine
