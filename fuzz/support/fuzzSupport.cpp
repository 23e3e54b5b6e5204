/*
 * Gives the fuzz targets their working folder, input files and failure exit. The first
 * scratchFolder call creates the folder, moves the process into it and registers its removal;
 * later calls just return the stored path. Relative paths given to writeInput land there only
 * after that call. A broken invariant prints its report, removes the folder and aborts.
 */
#include "fuzzSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fuzz {

namespace {

std::filesystem::path g_scratch;

void lf_removeScratch()
{
    // Empty means no folder was ever made, so there is nothing to leave or delete.
    if (g_scratch.empty()) return;
    std::error_code ignored;
    // Steps out first, because some systems refuse to delete the current folder.
    std::filesystem::current_path(g_scratch.parent_path(), ignored);
    std::filesystem::remove_all(g_scratch, ignored);
}

}  // namespace

const std::filesystem::path& scratchFolder()
{
    if (g_scratch.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
        // afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        g_scratch = pattern;
        std::filesystem::current_path(g_scratch);
        std::atexit(lf_removeScratch);
    }
    return g_scratch;
}

void writeInput(const std::filesystem::path& path, std::string_view bytes)
{
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

void writeInput(const std::filesystem::path& path, const uint8_t* data, size_t size)
{
    writeInput(path, std::string_view(reinterpret_cast<const char*>(data), size));
}

std::string readWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void invariantBroken(const char* file, int line, const char* rule, const std::string& detail)
{
    std::fprintf(stderr, "\n%s:%d: invariant broken: %s\n", file, line, rule);
    if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
    std::fflush(stderr);
    lf_removeScratch();  // abort skips the exit handlers
    std::abort();
}

void note(const std::string& text)
{
    // The environment is looked up once, at the first call; later changes have no effect.
    static const bool verbose = std::getenv("CORVANE_FUZZ_VERBOSE") != nullptr;
    if (verbose) std::fprintf(stderr, "  %s\n", text.c_str());
}

bool sameValue(double a, double b)
{
    // NaN never equals itself, hence the second test; 0.0 and -0.0 count as the same.
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace fuzz
