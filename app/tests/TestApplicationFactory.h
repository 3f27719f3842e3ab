#pragma once
// The test program's application factory: each test installs what CreateApplication makes.

#include "app/Engine_Main.h"

#include <functional>
#include <string>

namespace AppTesting
{

using Factory = std::function<Engine::ApplicationHandle(const char* commandLine)>;

// Installs `factory` for as long as the object lives.
class ScopedFactory
{
public:
    explicit ScopedFactory(Factory factory);
    ~ScopedFactory();
    ScopedFactory(const ScopedFactory&) = delete;
    ScopedFactory& operator=(const ScopedFactory&) = delete;
};

// Empties the event queue, so that no quit left by an earlier test ends a loop early.
void DrainEvents();

} // namespace AppTesting
