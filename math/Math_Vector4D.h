#pragma once
// Four-component float vector: homogeneous points; shares its layout and file form with Color.

namespace Core
{
class File;
}

struct Color;

namespace Math
{

class Vector4D
{
public:
    constexpr Vector4D() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vector4D(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4D(const Vector4D&) = default;
    constexpr Vector4D& operator=(const Vector4D&) = default;

    constexpr void SetPoint()
    {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
        w = 1.0f;
    }

    float x;
    float y;
    float z;
    float w;
};

// Four 4-byte floats in order (red, green, blue, alpha for a colour). Reads keep the old
// value when the file runs short.
Core::File& WriteVector4D(Core::File& file, const Vector4D& v);
Core::File& ReadVector4D(Core::File& file, Vector4D& v);
Core::File& WriteVector4D(Core::File& file, const Color& color);
Core::File& ReadVector4D(Core::File& file, Color& color);

} // namespace Math
