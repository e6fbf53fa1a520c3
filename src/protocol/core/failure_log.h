#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The developer log of unexpected failures. An entry names the kind of
// failure, the words of the system's own failures (fixed texts of this
// program, never a problem's or a library's words, which may hold customer
// data) and the source line that logged it.
namespace tovera {

struct FailureLogEntry {
    std::string channel;
    // The kind: what `failureSummary` says, or the caller's note.
    std::string summary;
    // The failure's own words when it is one of the system's own failures; else empty.
    std::string message;
    // "<file name>:<line>" of the call that logged it.
    std::string place;

    // "<channel>: <summary>[: <message>] (<place>)", as the console shows it.
    std::string line() const;
};

// Where entries go. The default writes each entry's line to standard error.
class FailureLogSink {
public:
    virtual ~FailureLogSink() = default;
    // Called from any thread; must not throw.
    virtual void write(const FailureLogEntry& entry) noexcept = 0;
};

// Installs the sink for every later entry and returns the one it replaces.
// nullptr puts the standard-error sink back.
std::shared_ptr<FailureLogSink> installFailureLogSink(std::shared_ptr<FailureLogSink> sink);

// "ProblemDetails <status>[ <code>]" for a thrown problem, else the failure's type name.
std::string failureSummary(const std::exception& error) noexcept;
std::string failureSummary(const std::exception_ptr& error) noexcept;

// One entry on the channel "tovera.<tag>"; the tag is by convention the caller's
// source file name ("counter_controller"). The place is the caller's, filled
// in by the compiler. Never throws.
void logFailure(std::string_view tag, const std::exception& error, const char* file = __builtin_FILE(),
                int line = __builtin_LINE()) noexcept;
void logFailure(std::string_view tag, const std::exception_ptr& error, const char* file = __builtin_FILE(),
                int line = __builtin_LINE()) noexcept;
// The same entry led by a fixed sentence of the caller's: "<sentence>: <kind>".
void logFailure(std::string_view tag, std::string_view sentence, const std::exception_ptr& error,
                const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept;

// One entry of the caller's own fixed wording on "tovera.<tag>", for what is
// worth a line but is no failure; it must hold no customer data. Never throws.
void logNote(std::string_view tag, std::string_view note, const char* file = __builtin_FILE(),
             int line = __builtin_LINE()) noexcept;

// Collects the entries written while it lives, in place of the sink before it,
// which comes back when it goes. For tests.
class FailureLogCapture {
public:
    FailureLogCapture();
    ~FailureLogCapture();
    FailureLogCapture(const FailureLogCapture&) = delete;
    FailureLogCapture& operator=(const FailureLogCapture&) = delete;

    std::vector<FailureLogEntry> entries() const;

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
    std::shared_ptr<FailureLogSink> previous_;
};

}  // namespace tovera
