#pragma once
// Strict UTF-8 / UTF-16 conversions at the system boundary. Invalid input raises
// win32::Utf8ConversionException with error code 1113 (no mapping for a character); an input longer
// than INT32_MAX units raises std::overflow_error.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint32_t g_noUnicodeTranslation = 1113;  // ERROR_NO_UNICODE_TRANSLATION

std::u16string gf_utf8ToUtf16(std::string_view utf8);
std::string gf_utf16ToUtf8(std::u16string_view utf16);
