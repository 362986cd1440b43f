#pragma once

#include <csignal>
#include <pthread.h>
#include <thread>
#include <utility>

// Starts a thread that never takes SIGINT, SIGTERM or SIGHUP: stop signals
// go to the thread that draws, which checks for them between frames, so a
// worker's file calls are never cut short by one. The name (at most 15
// bytes) is what top -H and profilers show for the thread.
template <class Function, class... Arguments>
std::thread StartWorkerThread(const char* name, Function&& function, Arguments&&... arguments)
{
    sigset_t stops, previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    std::thread worker(std::forward<Function>(function), std::forward<Arguments>(arguments)...);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_setname_np(worker.native_handle(), name);
    return worker;
}
