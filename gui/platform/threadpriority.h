#pragma once
// The scheduling priority of the program's event thread.

namespace ThreadPriority {
// The nice value the engines ask for when they start (their "high" priority).
constexpr int kEngineNice = -10;
// Asks the system to run the calling thread, and the threads it starts from now on, at
// the engines' raised priority, so that the engines the program starts do not take the
// processor from its event loop. Keeps the current priority when that is not allowed
// (an ordinary user without a nice allowance) or when it is already as high. Returns
// whether the thread now runs at least that high.
bool raiseToEngineLevel();
// The calling thread's nice value.
int currentNice();
}  // namespace ThreadPriority
