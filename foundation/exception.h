#pragma once
// Exceptions of the program. Every failure is an Exception with a UTF-8
// message; EAbort ends a step silently (no message box), and readers catch it
// to report their own message.

#include <exception>
#include <string>
#include <string_view>

namespace vlx {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }

    std::string Message;
};

// The silent abort: stream shortfalls, invalid pictures and similar failures.
class EAbort final : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

class EOutOfMemory final : public Exception {
public:
    EOutOfMemory() : Exception("Out of memory") {}
};

// Bad data met while converting or parsing text or bytes.
class EConvertError final : public Exception {
public:
    using Exception::Exception;
};

// A file or stream operation that failed (file too large, cannot be written).
class EFileError final : public Exception {
public:
    using Exception::Exception;
};

// A message with the reason the program knows for it (the system's reason
// for a file error, a reader's reason for a bad file) on a line of its own;
// the message alone when there is no reason.
std::string WithReason(std::string message, std::string_view reason);

[[noreturn]] void Abort();
[[noreturn]] void OutOfMemoryError();

}  // namespace vlx
