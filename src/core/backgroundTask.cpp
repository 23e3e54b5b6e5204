/*
 * Runs a callable on a worker thread and tracks it through a small state block that owner and
 * worker hold jointly. The worker sets done under the block's mutex as its last step, and the
 * queries and stop() read it there. When stop() gives up waiting, the block moves to m_leftBehind,
 * which makes start() refuse until that worker ends.
 */
#include "core/backgroundTask.h"
#include "platform/threadName.h"

#include "core/format.h"
#include "core/log.h"
#include "core/runState.h"

BackgroundTask::~BackgroundTask() { stop(std::chrono::milliseconds(3000)); }

bool BackgroundTask::start(std::function<void(const std::atomic<bool>& abort)> work)
{
    if (running())
        return false;
    m_leftBehind.reset();
    // A finished thread stays joinable, and assigning over a joinable std::thread would terminate
    // the program.
    if (m_thread.joinable())
        m_thread.join();
    auto shared = std::make_shared<Shared>();
    try {
        // Counted before the thread starts, so that a waiting exit never misses it.
        auto counted = std::make_shared<ActiveThreadCount>();
        m_thread = std::thread([shared, counted, work = std::move(work)]() mutable {
            platform::gf_setThreadName("task");
            // An exception leaving a thread's function would also terminate it.
            try {
                work(shared->abort);
            } catch (const std::exception& error) {
                gf_logWarning(qel::format("background task failed: {}", error.what()));
            } catch (...) {
                gf_logWarning("background task failed");
            }
            // Destroys what the callable captured before done is set, so finished() implies those
            // objects are released.
            work = nullptr;
            counted.reset();
            std::lock_guard lock(shared->mutex);
            shared->done = true;
            shared->ended.notify_all();
        });
    } catch (const std::system_error& error) {
        gf_logWarning(qel::format("background task not started: {}", error.what()));
        return false;
    }
    m_shared = std::move(shared);
    return true;
}

bool BackgroundTask::lf_done(const std::shared_ptr<Shared>& shared)
{
    std::lock_guard lock(shared->mutex);
    return shared->done;
}

bool BackgroundTask::running() const
{
    return (m_shared && !lf_done(m_shared)) || (m_leftBehind && !lf_done(m_leftBehind));
}

bool BackgroundTask::finished() const
{
    return m_shared && lf_done(m_shared);
}

void BackgroundTask::stop(std::chrono::milliseconds limit)
{
    if (m_shared) {
        m_shared->abort = true;
        std::unique_lock lock(m_shared->mutex);
        // Gives the value of done, so a spurious wake-up does not count and an already finished
        // task returns at once.
        const bool ended = m_shared->ended.wait_for(lock, limit, [this] { return m_shared->done; });
        lock.unlock();
        if (m_thread.joinable()) {
            if (ended) {
                m_thread.join();
            } else {
                gf_logWarning("a background task did not end in time; it is left to end on its own");
                // The detached worker's own shared_ptr keeps the mutex and flags alive, even past
                // this object's destruction.
                m_thread.detach();
                m_leftBehind = m_shared;
            }
        }
        m_shared.reset();
    }
}
