/*
 * Saves and loads a Vector4D or a Color as four floats, with one 4-byte Write or Read per
 * component, through two shared helpers. Loading fills a scratch array and copies it out only when
 * the file reports no failure after all four reads.
 */
#include "math/Math_Vector4D.h"

#include "core/Core_File.h"
#include "math/Math_Color.h"

namespace Math
{

static_assert(sizeof(Color) == sizeof(Vector4D), "Color and Vector4D share one layout");

namespace
{
void WriteFour(Core::File& file, const float* values)
{
    for (int i = 0; i < 4; ++i)
        file.Write(&values[i], 4);
}

void ReadFour(Core::File& file, float* values)
{
    float read[4] = {values[0], values[1], values[2], values[3]};
    for (int i = 0; i < 4; ++i)
        file.Read(&read[i], 4);
    // One check after all four reads: a failure on any component discards the whole set, never
    // part of it.
    if (file.HasFailed())
        return;
    for (int i = 0; i < 4; ++i)
        values[i] = read[i];
}
} // namespace

Core::File& WriteVector4D(Core::File& file, const Vector4D& v)
{
    const float values[4] = {v.x, v.y, v.z, v.w};
    WriteFour(file, values);
    return file;
}

Core::File& ReadVector4D(Core::File& file, Vector4D& v)
{
    float values[4] = {v.x, v.y, v.z, v.w};
    ReadFour(file, values);
    // On failure values still holds the old components, so this reassigns the same value.
    v = Vector4D(values[0], values[1], values[2], values[3]);
    return file;
}

Core::File& WriteVector4D(Core::File& file, const Color& color)
{
    const float values[4] = {color.r, color.g, color.b, color.a};
    WriteFour(file, values);
    return file;
}

Core::File& ReadVector4D(Core::File& file, Color& color)
{
    float values[4] = {color.r, color.g, color.b, color.a};
    ReadFour(file, values);
    color = Color(values[0], values[1], values[2], values[3]);
    return file;
}

} // namespace Math
