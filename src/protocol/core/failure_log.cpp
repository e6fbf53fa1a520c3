/*
 * Turns notes and failures into one-line entries and hands each to the sink installed at that
 * moment. Every logging function goes through one template, which builds the entry, lets its
 * caller fill in the wording, then writes it, swallowing whatever is thrown on the way. The sink
 * sits in one process-wide slot behind a mutex, and that slot never holds null. A capture swaps
 * itself into the slot for its lifetime and puts the former sink back at its end.
 */
#include "protocol/core/failure_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <typeinfo>
#include <utility>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#include "protocol/core/failures.h"
#include "protocol/core/problem_details.h"

namespace tovera {

namespace {

class StandardErrorSink final : public FailureLogSink {
public:
    // Building the line allocates and may throw; an exception leaving a noexcept function would
    // end the program, hence the catch.
    void write(const FailureLogEntry& entry) noexcept override {
        try {
            std::fprintf(stderr, "%s\n", entry.line().c_str());
        } catch (...) {
            // Logging never changes the caller's flow.
        }
    }
};

// The mutex guards only the pointer. Writes run outside it, so a sink called from several threads
// needs its own protection.
struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<FailureLogSink> sink = std::make_shared<StandardErrorSink>();
};

// A function-local static is built on first use, once even when threads race, so logging also
// works during static initialisation elsewhere.
SinkSlot& sinkSlot() {
    static SinkSlot slot;
    return slot;
}

// Returns a copy of the pointer, which keeps the sink alive through the caller's write even if
// another thread replaces it meanwhile.
std::shared_ptr<FailureLogSink> currentSink() {
    SinkSlot& slot = sinkSlot();
    const std::lock_guard lock(slot.mutex);
    return slot.sink;
}

// The dynamic type's readable name: the same text for the same type in every run.
std::string typeNameOf(const std::exception& error) {
    const char* name = typeid(error).name();
#if defined(__GNUG__)
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && demangled != nullptr) {
        std::string readable(demangled);
        std::free(demangled);
        return readable;
    }
#endif
    // Reached when there is no demangler or it reports failure; the implementation's raw type name
    // is used instead.
    return name;
}

std::string summaryOf(const std::exception& error) {
    // Tested before the general case, which would reduce a problem to its type name. Status 409
    // with code "stale" gives "ProblemDetails 409 stale"; without a code it is "ProblemDetails
    // 409".
    if (const auto* problem = dynamic_cast<const ProblemFailure*>(&error)) {
        const ProblemDetails& details = problem->problem();
        std::string summary = "ProblemDetails " + std::to_string(details.status());
        if (details.code()) {
            summary += " " + *details.code();
        }
        return summary;
    }
    if (const auto* failure = dynamic_cast<const ToveraFailure*>(&error)) {
        return failure->typeName();
    }
    return typeNameOf(error);
}

// What the log says when even the summary cannot be made (memory exhausted),
// and for what is not a std::exception.
constexpr const char* kUnsummarised = "unknown failure";

// The words of the system's own failures, written in this program; a problem's
// words come from the service and another failure's from a library or the
// system, so neither is logged.
std::string ownWordsOf(const std::exception& error) {
    const auto* failure = dynamic_cast<const ToveraFailure*>(&error);
    if (failure == nullptr || dynamic_cast<const ProblemFailure*>(&error) != nullptr) return {};
    return failure->message();
}

// An exception_ptr can't be inspected directly, so it is rethrown and caught here. Null and
// anything that is not a std::exception give no words.
std::string ownWordsOf(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return ownWordsOf(failure);
    } catch (...) {
        return {};
    }
}

std::string placeOf(const char* file, int line) {
    const std::string_view path(file == nullptr ? "" : file);
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return std::string(name) + ":" + std::to_string(line);
}

// Every part is made inside: a failure to make it leaves the log as it was.
template <typename Make>
void writeEntry(std::string_view tag, const char* file, int line, Make make) noexcept {
    try {
        FailureLogEntry entry{"tovera." + std::string(tag), {}, {}, placeOf(file, line)};
        make(entry);
        currentSink()->write(entry);
    } catch (...) {
        // Logging never changes the caller's flow.
    }
}

}  // namespace

std::shared_ptr<FailureLogSink> installFailureLogSink(std::shared_ptr<FailureLogSink> sink) {
    if (!sink) {
        // Replaces null before the slot is touched, so writers can use the pointer unchecked, and
        // a failed allocation leaves the old sink in place.
        sink = std::make_shared<StandardErrorSink>();
    }
    SinkSlot& slot = sinkSlot();
    const std::lock_guard lock(slot.mutex);
    // The old sink is handed to the caller, so its destructor does not run under the mutex here.
    return std::exchange(slot.sink, std::move(sink));
}

std::string failureSummary(const std::exception& error) noexcept {
    try {
        return summaryOf(error);
    } catch (...) {
        return kUnsummarised;
    }
}

std::string failureSummary(const std::exception_ptr& error) noexcept {
    if (!error) {
        return kUnsummarised;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failureSummary(failure);
    } catch (...) {
        return kUnsummarised;
    }
}

std::string FailureLogEntry::line() const {
    // For example "tovera.sync: StateError: Already closed (sync.cpp:42)"; with an empty message
    // the middle part and its colon are dropped.
    std::string text = channel + ": " + summary;
    if (!message.empty()) text += ": " + message;
    return text + " (" + place + ")";
}

void logNote(std::string_view tag, std::string_view note, const char* file, int line) noexcept {
    writeEntry(tag, file, line, [&](FailureLogEntry& entry) { entry.summary = note; });
}

void logFailure(std::string_view tag, const std::exception& error, const char* file, int line) noexcept {
    // The lambda runs before writeEntry returns, so capturing by reference is sound.
    writeEntry(tag, file, line, [&](FailureLogEntry& entry) {
        entry.summary = failureSummary(error);
        entry.message = ownWordsOf(error);
    });
}

// A null pointer is still logged, as "unknown failure" without a message.
void logFailure(std::string_view tag, const std::exception_ptr& error, const char* file, int line) noexcept {
    writeEntry(tag, file, line, [&](FailureLogEntry& entry) {
        entry.summary = failureSummary(error);
        entry.message = ownWordsOf(error);
    });
}

void logFailure(std::string_view tag, std::string_view sentence, const std::exception_ptr& error, const char* file,
                int line) noexcept {
    writeEntry(tag, file, line, [&](FailureLogEntry& entry) {
        entry.summary = std::string(sentence) + ": " + failureSummary(error);
        entry.message = ownWordsOf(error);
    });
}

// Locks its own mutex because entries may arrive from several threads while a test reads them.
class FailureLogCapture::Sink final : public FailureLogSink {
public:
    void write(const FailureLogEntry& entry) noexcept override {
        try {
            const std::lock_guard lock(mutex_);
            entries_.push_back(entry);
        } catch (...) {
            // A test that runs out of memory fails on its own.
        }
    }

    std::vector<FailureLogEntry> entries() const {
        const std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<FailureLogEntry> entries_;
};

// Relies on sink_ being declared before previous_: members are initialised in that order, and the
// new sink must exist before it is installed.
FailureLogCapture::FailureLogCapture()
    : sink_(std::make_shared<Sink>()), previous_(installFailureLogSink(sink_)) {}

// Nested captures must end in reverse order of creation, or an already finished capture's sink
// would be put back.
FailureLogCapture::~FailureLogCapture() { installFailureLogSink(std::move(previous_)); }

std::vector<FailureLogEntry> FailureLogCapture::entries() const { return sink_->entries(); }

}  // namespace tovera
