#pragma once
// Counted start-up and shut-down of Core.

namespace Core
{

// Only the first call acts; later calls count.
void Initialize();
// Only the call that matches the first Initialize acts.
void Shutdown();
int GetInitializeCount();

} // namespace Core
