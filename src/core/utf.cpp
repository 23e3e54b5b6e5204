#include "core/utf.h"

#include <climits>
#include <iterator>
#include <stdexcept>

#include <utf8cpp/utf8.h>

#include "core/exceptions.h"

std::u16string gf_utf8ToUtf16(std::string_view utf8)
{
    if (utf8.empty()) return {};
    if (utf8.size() > static_cast<size_t>(INT_MAX)) throw std::overflow_error(utfTexts::tooLong);
    std::u16string result;
    result.reserve(utf8.size());
    try {
        utf8::utf8to16(utf8.begin(), utf8.end(), std::back_inserter(result));
    } catch (const utf8::exception&) {
        // Every failure of the library is a fault of the input: a bad byte, a cut-off sequence, an
        // overlong form or an encoded surrogate; the system reports all of them as 1113.
        throw win32::Utf8ConversionException(utfTexts::invalidUtf8, g_noUnicodeTranslation, 0);
    }
    return result;
}

std::string gf_utf16ToUtf8(std::u16string_view utf16)
{
    if (utf16.empty()) return {};
    if (utf16.size() > static_cast<size_t>(INT_MAX)) throw std::overflow_error(utfTexts::tooLong);
    std::string result;
    result.reserve(utf16.size() * 3);
    try {
        utf8::utf16to8(utf16.begin(), utf16.end(), std::back_inserter(result));
    } catch (const utf8::exception&) {
        // An unpaired surrogate.
        throw win32::Utf8ConversionException(utfTexts::invalidUtf16, g_noUnicodeTranslation, 1);
    }
    return result;
}
