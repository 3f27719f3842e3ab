#pragma once
// A whole frame of a Game as the program's main loop runs it, with a fixed time step: the
// window's messages, the frame's work and drawing, and the presenting that ends it. A frame drawn
// and never presented is not a game's frame, and the driver keeps every one of them (its memory
// grows by about 0.6 MiB a frame).

#include "framework/Marrowbeck_Game.h"
#include "pal/PAL_Window.h"

namespace Benchmarks
{

inline void RunGameFrame(Marrowbeck::Game& game, float dt)
{
    PAL::PumpMessages();
    game.BeginFrame();
    game.UpdateFrame(dt);
    game.EndFrame();
}

} // namespace Benchmarks
