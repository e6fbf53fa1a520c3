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
    void write(const std::string& channel, const std::string& summary) noexcept override {
        std::fprintf(stderr, "%s: %s\n", channel.c_str(), summary.c_str());
    }
};

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<FailureLogSink> sink = std::make_shared<StandardErrorSink>();
};

SinkSlot& sinkSlot() {
    static SinkSlot slot;
    return slot;
}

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
    return name;
}

std::string summaryOf(const std::exception& error) {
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

void writeEntry(std::string_view tag, const std::string& summary) noexcept {
    try {
        currentSink()->write("tovera." + std::string(tag), summary);
    } catch (...) {
        // Logging never changes the caller's flow.
    }
}

}  // namespace

std::shared_ptr<FailureLogSink> installFailureLogSink(std::shared_ptr<FailureLogSink> sink) {
    if (!sink) {
        sink = std::make_shared<StandardErrorSink>();
    }
    SinkSlot& slot = sinkSlot();
    const std::lock_guard lock(slot.mutex);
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

void logNote(std::string_view tag, std::string_view note) noexcept {
    try {
        writeEntry(tag, std::string(note));
    } catch (...) {
    }
}

void logFailure(std::string_view tag, const std::exception& error) noexcept {
    writeEntry(tag, failureSummary(error));
}

void logFailure(std::string_view tag, const std::exception_ptr& error) noexcept {
    writeEntry(tag, failureSummary(error));
}

void logFailure(std::string_view tag, std::string_view sentence, const std::exception_ptr& error) noexcept {
    try {
        writeEntry(tag, std::string(sentence) + ": " + failureSummary(error));
    } catch (...) {
        // Logging never changes the caller's flow.
    }
}

class FailureLogCapture::Sink final : public FailureLogSink {
public:
    void write(const std::string& channel, const std::string& summary) noexcept override {
        try {
            const std::lock_guard lock(mutex_);
            entries_.push_back({channel, summary});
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

FailureLogCapture::FailureLogCapture()
    : sink_(std::make_shared<Sink>()), previous_(installFailureLogSink(sink_)) {}

FailureLogCapture::~FailureLogCapture() { installFailureLogSink(std::move(previous_)); }

std::vector<FailureLogEntry> FailureLogCapture::entries() const { return sink_->entries(); }

}  // namespace tovera
