#pragma once
// The one place that names the formatting library. g++ 12 has no std::format, so the
// "{}" format strings of the program go through {fmt}; moving to std::format later means
// changing only this header.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <fmt/std.h>

namespace qel {
using fmt::format;
using fmt::format_to;
using fmt::runtime;
}  // namespace qel
