#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <string>

#include "protocol/core/failures.h"
#include "protocol/core/new_id.h"
#include "protocol/sync/main_login.h"

namespace tovera {

class MainStorage;
class SqliteConnection;

// The proof handed to the sign-in after a release: the request id the next
// acquisition of a Main on this device must use.
struct VerifiedMainRelease {
    std::string deviceId;
    std::string previousRequestId;
    std::string nextRequestId;
};

// An earlier session still owns the database and was not released with proof.
class EarlierMainSessionOwnsDatabase : public StateError {
public:
    explicit EarlierMainSessionOwnsDatabase(std::string owner)
        : StateError("Unreleased local Main session owns the lease"), owner_(std::move(owner)) {}
    const char* typeName() const noexcept override { return "EarlierMainSessionOwnsDatabase"; }
    const std::string& owner() const noexcept { return owner_; }

private:
    std::string owner_;
};

// Makes the database's ownership by one Main device session explicit: the
// LEASE gate, the BOOTSTRAP gate of a session not yet set up, and the
// successor request id of a released session.
class MainSessionLease {
public:
    MainSessionLease(MainStorage& storage, MainLoginResponse login, IdMaker newId);

    // Holds the lease for this session, over an earlier one only when it was released with proof.
    QCoro::Task<void> claim() const;
    // Whether the stored session transition text is a verified release of that session.
    static bool verifiedSession(SqliteConnection& db, const std::string& rawSession, const std::string& sessionId);
    // The same successor for every call of one released session.
    QCoro::Task<VerifiedMainRelease> releasedAcquisition() const;

private:
    MainStorage& storage_;
    MainLoginResponse login_;
    IdMaker newId_;
};

}  // namespace tovera
