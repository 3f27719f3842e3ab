#pragma once
// RGBA colour of four floats from 0 to 1; same layout and file form as Math::Vector4D.

struct Color
{
    constexpr Color() : r(1.0f), g(1.0f), b(1.0f), a(1.0f) {}
    constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    constexpr bool operator==(const Color& other) const
    {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }

    static const Color White;

    float r;
    float g;
    float b;
    float a;
};

inline constexpr Color Color::White{1.0f, 1.0f, 1.0f, 1.0f};
