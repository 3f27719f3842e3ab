#pragma once
// The game's classes that saved files and scripts name: each one's registered name and create
// function.

#include "core/Core_ClassRegistry.h"

#include <span>

struct GameClassEntry
{
    const char* name;
    Core::CreateFunction create;
};

// Every game class made by name, in name order.
std::span<const GameClassEntry> GetGameClasses();

// Each class registers itself at static initialisation, but a static library leaves out the
// object files nothing refers to, and their registrations with them. The program calls this at
// start-up: the table refers to every class, and a class not yet registered is entered here.
void RegisterGameClasses();
