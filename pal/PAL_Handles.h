#pragma once
// Opaque handles the platform layer hands out; only pal/ knows what is behind them.

namespace PAL
{

struct NativeWindow;
using WindowHandle = NativeWindow*;

struct Point
{
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

} // namespace PAL
