#pragma once

#include <chrono>

#include "protocol/core/failures.h"

// The write path's failures without a message of their own: callers catch
// them by type and say what they mean in their own words or codes.
namespace tovera {

#define TOVERA_MESSAGELESS_FAILURE(Name)                                  \
    class Name : public ToveraFailure {                                   \
    public:                                                               \
        Name() : ToveraFailure(#Name) {}                                  \
        const char* typeName() const noexcept override { return #Name; } \
    }

// The request id was used before by the same actor for another intent.
TOVERA_MESSAGELESS_FAILURE(RequestIntentConflict);
// The database has no established local sequence boundary yet.
TOVERA_MESSAGELESS_FAILURE(MissingEstablishedBoundary);

#undef TOVERA_MESSAGELESS_FAILURE

// What holds the branch up, where the step that refuses knows it:
// `heldFullSync` is a Full Sync asked for earlier that stopped before it
// finished, which nothing runs until Full Sync is pressed again.
enum class BusinessBlocker { unnamed, count, newDay, fullSync, heldFullSync };

// A business gate, a running Full Sync stage or a reserved directive slot
// does not admit the command.
class BranchBusinessBlocked : public ToveraFailure {
public:
    explicit BranchBusinessBlocked(BusinessBlocker blocker = BusinessBlocker::unnamed)
        : ToveraFailure("BranchBusinessBlocked"), blocker_(blocker) {}
    const char* typeName() const noexcept override { return "BranchBusinessBlocked"; }
    BusinessBlocker blocker() const noexcept { return blocker_; }

private:
    BusinessBlocker blocker_;
};

// The accepted Main token has run out, or this computer's clock reads outside
// the window it was issued for.
class MainTokenOutsideWindow : public StateError {
public:
    static constexpr const char* kMessage = "Main token expired or clock outside accepted window";
    MainTokenOutsideWindow() : StateError(kMessage) {}
};

// The day's verified synchronization is more than a day old.
class DailySyncExpired : public StateError {
public:
    static constexpr const char* kMessage = "Daily verified synchronization expired";
    DailySyncExpired() : StateError(kMessage) {}
};

// A refusal because this computer's clock reads earlier than a time the
// service stamped (the session's start, the token's issue, a verified sync's
// completion): the clock is at least `behind` behind the service's. The
// message is the refusing check's own.
class ClockBehindService : public StateError {
public:
    ClockBehindService(std::string message, std::chrono::microseconds behind)
        : StateError(std::move(message)), behind_(behind) {}
    const char* typeName() const noexcept override { return "ClockBehindService"; }
    std::chrono::microseconds behind() const noexcept { return behind_; }

private:
    std::chrono::microseconds behind_;
};

}  // namespace tovera
