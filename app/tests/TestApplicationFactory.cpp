/*
 * Lets each test choose what CreateApplication returns: ScopedFactory fills one file-wide slot and
 * empties it on destruction, and CreateApplication throws while the slot is empty.
 */
#include "TestApplicationFactory.h"

#include "pal/PAL_Window.h"

#include <SDL.h>

#include <stdexcept>

namespace
{
AppTesting::Factory g_factory;
}

Engine::ApplicationHandle CreateApplication(const char* commandLine)
{
    if (!g_factory)
        throw std::logic_error("no test factory installed");
    return g_factory(commandLine);
}

namespace AppTesting
{

ScopedFactory::ScopedFactory(Factory factory)
{
    g_factory = std::move(factory);
}

ScopedFactory::~ScopedFactory()
{
    g_factory = nullptr;
}

void DrainEvents()
{
    PAL::PumpMessages(); // makes sure the event queue exists
    // Pumping first moves pending system events into the queue, so the flush below also drops
    // those.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

} // namespace AppTesting
