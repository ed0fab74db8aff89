#pragma once
// Ending several engines at once: each stop may wait for its engine to leave (up to a few
// seconds for one that ignores "quit"), so they run side by side and the wait is the
// longest single one, not the sum.

#include <vector>

class EngineClient;

// Stops every running client among clients (nulls skipped) in parallel; returns when all
// have ended. Call from the GUI thread after hiding the window, so closing looks instant.
void stop_clients_in_parallel(const std::vector<EngineClient *> &clients);
