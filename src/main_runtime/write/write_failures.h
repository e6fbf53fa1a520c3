#pragma once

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
// A business gate, a running Full Sync stage or a reserved directive slot
// does not admit the command.
TOVERA_MESSAGELESS_FAILURE(BranchBusinessBlocked);
// The database has no established local sequence boundary yet.
TOVERA_MESSAGELESS_FAILURE(MissingEstablishedBoundary);

#undef TOVERA_MESSAGELESS_FAILURE

}  // namespace tovera
