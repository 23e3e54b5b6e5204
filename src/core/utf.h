#pragma once
// Strict UTF-8 / UTF-16 conversions at the system boundary. Invalid input raises
// win32::Utf8ConversionException with error code 1113 (no mapping for a character); an input longer
// than INT32_MAX units raises std::overflow_error.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint32_t g_noUnicodeTranslation = 1113;  // ERROR_NO_UNICODE_TRANSLATION

// The texts of a failed conversion. The library here converts in one step and fails only on invalid
// input, so the invalid-sequence texts are the ones raised; the others name the two system steps.
namespace utfTexts {
inline constexpr const char* utf8LengthFailed =
    "Cannot get result string length when converting from UTF-8 to UTF-16 (MultiByteToWideChar failed).";
inline constexpr const char* utf8ConversionFailed = "Cannot convert from UTF-8 to UTF-16 (MultiByteToWideChar failed).";
inline constexpr const char* invalidUtf8 = "Invalid UTF-8 sequence found in input string.";
inline constexpr const char* utf16LengthFailed =
    "Cannot get result string length when converting from UTF-16 to UTF-8 (WideCharToMultiByte failed).";
inline constexpr const char* utf16ConversionFailed = "Cannot convert from UTF-16 to UTF-8 (WideCharToMultiByte failed).";
inline constexpr const char* invalidUtf16 = "Invalid UTF-16 sequence found in input string.";
inline constexpr const char* tooLong = "Input string too long: size_t-length doesn't fit into int.";
}  // namespace utfTexts

std::u16string gf_utf8ToUtf16(std::string_view utf8);
std::string gf_utf16ToUtf8(std::u16string_view utf16);
