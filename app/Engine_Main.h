#pragma once
// The engine's main function and the program entry's share of the work.

#include "app/Engine_Application.h"

// Made by the game (each test program has its own): the application Engine::Main runs,
// with a reference count of 1 in the answered handle.
Engine::ApplicationHandle CreateApplication(const char* commandLine);

namespace Engine
{

// Starts Core, makes the application, runs the main loop until the quit message, shuts the
// application down and tears everything down again; answers 0. An exception leaving the
// application's creation or its frames goes on to the caller after the same tear-down.
int Main(const char* commandLine);

// The program entry: runs Main with the arguments after the program name joined by
// spaces. An exception from Main is printed to stderr and answers 1.
int RunProgram(int argc, char** argv);

} // namespace Engine
