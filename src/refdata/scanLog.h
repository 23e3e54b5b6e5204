#pragma once
// The airports scan log: what the scan finds worth telling (folders walked, airports read,
// publishers found, link and generated files written), collected from the start-up thread and
// the scan's worker tasks at once, and written to output/info/AirportsScanLog.txt when the scan
// ends. One entry may hold line ends and then gives several lines of the file.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

extern std::vector<std::string> g_scanLog;
extern std::mutex g_scanLogMutex;

// output/info/AirportsScanLog.txt
std::filesystem::path gf_scanLogPath();

// Appends one entry under g_scanLogMutex; callable from any thread. While a ScanLogBatch is alive
// on the calling thread the entry goes into that batch instead.
void gf_addScanLogLine(std::string line);

// Keeps one task's entries together: while it lives, the entries its thread adds are held back,
// and they are appended in one piece, in their order, when it ends (also by an exception), so the
// lines of parallel tasks never interleave. Batches on one thread nest: the inner one hands its
// entries to the outer one.
class ScanLogBatch {
public:
    ScanLogBatch();
    ~ScanLogBatch();
    ScanLogBatch(const ScanLogBatch&) = delete;
    ScanLogBatch& operator=(const ScanLogBatch&) = delete;

private:
    friend void gf_addScanLogLine(std::string line);
    std::vector<std::string> m_lines;
    ScanLogBatch* m_outer;
};
