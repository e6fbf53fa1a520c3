#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The developer log of unexpected failures. An entry names the kind of
// failure only, never its message, which may hold customer data.
namespace tovera {

// Where entries go. The default writes to standard error; the app installs one
// over the platform's categorized developer log.
class FailureLogSink {
public:
    virtual ~FailureLogSink() = default;
    // Called from any thread; must not throw.
    virtual void write(const std::string& channel, const std::string& summary) noexcept = 0;
};

// Installs the sink for every later entry and returns the one it replaces.
// nullptr puts the standard-error sink back.
std::shared_ptr<FailureLogSink> installFailureLogSink(std::shared_ptr<FailureLogSink> sink);

// "ProblemDetails <status>[ <code>]" for a thrown problem, else the failure's type name.
std::string failureSummary(const std::exception& error) noexcept;
std::string failureSummary(const std::exception_ptr& error) noexcept;

// One entry on the channel "tovera.<tag>"; the tag is by convention the caller's
// source file name ("counter_controller"). Never throws.
void logFailure(std::string_view tag, const std::exception& error) noexcept;
void logFailure(std::string_view tag, const std::exception_ptr& error) noexcept;
// The same entry led by a fixed sentence of the caller's: "<sentence>: <kind>".
void logFailure(std::string_view tag, std::string_view sentence, const std::exception_ptr& error) noexcept;

// One entry of the caller's own fixed wording on "tovera.<tag>", for what is
// worth a line but is no failure; it must hold no customer data. Never throws.
void logNote(std::string_view tag, std::string_view note) noexcept;

struct FailureLogEntry {
    std::string channel;
    std::string summary;
};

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
