/*
 * Collects log entries from several threads in one shared list guarded by a mutex. A thread-local
 * pointer names the innermost open batch of the calling thread; while it is set, entries go there
 * without locking, as no other thread reaches that batch. Ending a batch moves its entries to the
 * enclosing batch or, for the outermost, to the shared list.
 */
#include "refdata/scanLog.h"

#include <iterator>
#include <utility>

#include "core/folders.h"

std::vector<std::string> g_scanLog;
std::mutex g_scanLogMutex;

namespace {

thread_local ScanLogBatch* t_batch = nullptr;

}  // namespace

std::filesystem::path gf_scanLogPath()
{
    return g_infoFolder / "AirportsScanLog.txt";
}

void gf_addScanLogLine(std::string line)
{
    if (t_batch != nullptr) {
        t_batch->m_lines.push_back(std::move(line));
        return;
    }
    const std::lock_guard<std::mutex> lock(g_scanLogMutex);
    g_scanLog.push_back(std::move(line));
}

// Batches form a stack through m_outer, so they must end on the thread that made them and in
// reverse order; local variables do both.
ScanLogBatch::ScanLogBatch() : m_outer(t_batch)
{
    t_batch = this;
}

ScanLogBatch::~ScanLogBatch()
{
    t_batch = m_outer;
    if (m_lines.empty())
        return;
    if (m_outer != nullptr) {
        m_outer->m_lines.insert(m_outer->m_lines.end(), std::make_move_iterator(m_lines.begin()),
                                std::make_move_iterator(m_lines.end()));
        return;
    }
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
        const std::lock_guard<std::mutex> lock(g_scanLogMutex);
        g_scanLog.insert(g_scanLog.end(), std::make_move_iterator(m_lines.begin()),
                         std::make_move_iterator(m_lines.end()));
    } catch (...) {
        // Out of memory while unwinding: the task's lines are lost, the scan goes on.
    }
}
