#pragma once
// One piece of slow work (a download) on a thread of its own, so that the 10 ms main loop never
// waits for it: the owner starts it, looks whether it is done at later steps, and at the end asks it
// to stop and waits a bounded time. The thread counts in g_activeThreads while it runs, so the exit
// path waits for it like for the program's other threads.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

class BackgroundTask {
public:
    BackgroundTask() = default;
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Runs work(abort) on a new thread; work should give up soon once abort is set. False when a task
    // still runs (also one that stop() left to end on its own) or no thread can be started.
    bool start(std::function<void(const std::atomic<bool>& abort)> work);
    // Started and not finished yet, or left by stop() and still working: a second task would touch
    // what that one still touches.
    bool running() const;
    // Started and finished (its results may be read); the next start() forgets it.
    bool finished() const;
    // Asks the work to give up and waits up to `limit` for it; a thread that does not end by then is
    // left to end on its own (it owns what it touches). Nothing runs afterwards.
    void stop(std::chrono::milliseconds limit);

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::atomic<bool> abort{false};
    };
    static bool lf_done(const std::shared_ptr<Shared>& shared);
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<Shared> m_leftBehind;  // the task stop() stopped waiting for
    std::thread m_thread;
};
