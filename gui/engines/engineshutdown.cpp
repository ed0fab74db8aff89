/*
 * Gives every running client its own thread to call stop(), then joins all the threads before
 * returning.
 */
#include "engineshutdown.h"

#include "engineclient.h"

#include <thread>

void stop_clients_in_parallel(const std::vector<EngineClient *> &clients)
{
    std::vector<std::thread> stoppers;
    for (EngineClient *c : clients)
        if (c && c->isRunning())
            stoppers.emplace_back([c] { c->stop(); });
    for (std::thread &t : stoppers)
        t.join();
}
