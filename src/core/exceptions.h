#pragma once
// The program's coded exceptions. The code is part of the text the user sees; it is not kept.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qel {

// An error the user must act on (a wrong folder, a missing file, a wrong simulator).
// Text: the bare message for code 99, else "<code>: <message>".
class UserErrorException : public std::runtime_error {
public:
    UserErrorException(int32_t code, const std::string& message);
};

// An internal, socket or file failure. Text: "sys error <code>: <message>".
class SysErrorException : public std::runtime_error {
public:
    SysErrorException(int32_t code, const std::string& message);
};

}  // namespace qel

namespace win32 {

// A failed UTF-8/UTF-16 conversion; direction 0 is UTF-8 to UTF-16, 1 the reverse.
class Utf8ConversionException : public std::runtime_error {
public:
    Utf8ConversionException(const char* message, uint32_t errorCode, int32_t direction);

    uint32_t errorCode;
    int32_t direction;
};

}  // namespace win32
