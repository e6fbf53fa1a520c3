#pragma once

#include <exception>
#include <string>

namespace tovera {

// Base of every failure the system throws on purpose. The message is the fixed
// English text callers and tests compare; typeName() is what the failure log may
// show (never the message, which can hold customer data).
class ToveraFailure : public std::exception {
public:
    explicit ToveraFailure(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    virtual const char* typeName() const noexcept = 0;

private:
    std::string message_;
};

#define TOVERA_FAILURE_TYPE(Name, Base)                                        \
    class Name : public Base {                                                 \
    public:                                                                    \
        using Base::Base;                                                      \
        const char* typeName() const noexcept override { return #Name; }       \
    }

// Refused input: a text or document that does not hold what its reader allows.
TOVERA_FAILURE_TYPE(FormatException, ToveraFailure);
// A value of the wrong JSON type in a lenient view; deliberately not a FormatException.
TOVERA_FAILURE_TYPE(TypeError, ToveraFailure);
// An operation that the object's current state does not allow.
TOVERA_FAILURE_TYPE(StateError, ToveraFailure);
// An argument outside what the operation accepts.
TOVERA_FAILURE_TYPE(ArgumentError, ToveraFailure);
// An operation, version or form the system does not support.
TOVERA_FAILURE_TYPE(UnsupportedError, ToveraFailure);

}  // namespace tovera
