#pragma once
// Exceptions carry the message the user sees; nothing below the windows
// formats or translates them again.

#include <stdexcept>
#include <string>

namespace kelvix {

// The general exception class: every error of the program derives from it.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Wrong block id or item tag, version too high.
class EFileParserException : public Exception {
public:
    using Exception::Exception;
};

// Reading past the end of a stream, or a count that the stream cannot hold.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// Writing to a stream failed (disk full, closed file).
class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// A number typed by the user or kept as text could not be read.
class EStrToFloatError : public Exception {
public:
    using Exception::Exception;
};

// A contract between caller and callee was broken (index out of range, ...).
class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
};

// An index outside the bounds of an array.
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] void ThrowAssertion(const char* condition, const char* text);

}  // namespace kelvix

// Checks a contract; the text names the broken condition.
#define KX_ASSERT(cond, text)                                   \
    do {                                                        \
        if (!(cond)) ::kelvix::ThrowAssertion(#cond, (text));   \
    } while (false)
