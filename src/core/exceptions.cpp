/*
 * Composes the what() text of the coded exceptions while their std::runtime_error base is being
 * built; the conversion exception passes its message on unchanged.
 */
#include "core/exceptions.h"

#include "core/format.h"

namespace qel {

namespace {
std::string lf_userErrorText(int32_t code, const std::string& message)
{
    if (code == 99) return message;
    // Appended rather than formatted, so braces in the message survive: 5 and "a{b}" give "5:
    // a{b}".
    return qel::format("{}: ", code) + message;
}
}  // namespace

UserErrorException::UserErrorException(int32_t code, const std::string& message)
    : std::runtime_error(lf_userErrorText(code, message))
{
}

SysErrorException::SysErrorException(int32_t code, const std::string& message)
    : std::runtime_error(qel::format("sys error {}: ", code) + message)
{
}

}  // namespace qel

namespace win32 {

Utf8ConversionException::Utf8ConversionException(const char* message, uint32_t errorCode_, int32_t direction_)
    : std::runtime_error(message), errorCode(errorCode_), direction(direction_)
{
}

}  // namespace win32
