#pragma once
// What the game's program sets up before it builds its Game: the game's classes made by name,
// the GUI manager and the multiplayer layer as the Game's creation hooks, and the script tables
// of every module scripts reach (the Game starts the script host when it is built).

void PrepareGameProgram();
