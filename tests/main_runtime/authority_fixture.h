#pragma once

#include <memory>
#include <string>

#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/main_lan_sessions.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/full_sync/full_sync_reports.h"
#include "protocol/sync/main_login.h"

namespace tovera::test {

// A clock the test sets.
class SetMainClock final : public MainClock {
public:
    explicit SetMainClock(std::string now) : now_(ProtocolInstant::parse(now)) {}
    ProtocolInstant now() const override { return now_; }
    void set(const std::string& now) { now_ = ProtocolInstant::parse(now); }

private:
    ProtocolInstant now_;
};

// A Main whose login, lease, bootstrap proof, verified Full Sync, installed
// checkpoint and recorded day all hold at 2025-03-01T10:00:00Z, so every check
// of the execution authority passes until a test takes one piece away.
class AuthorityTest : public WritePathTest {
protected:
    static const std::string kSession;
    static const std::string kDevice;
    static const std::string kRun;
    static const std::string kCheckpoint;
    static const std::string kOpening;
    static const std::string kChild;

    void SetUp() override;

    // The sign-in answer with a token issued at `iat` and expiring at `exp` (JSON numbers).
    MainLoginResponse login(const Json& iat, const Json& exp, const std::string& bootstrapState = "READY",
                            const std::string& sessionId = kSession) const;
    MainExecutionAuthority authority() const;
    MainExecutionAuthority authorityWith(MainLoginResponse answer) const;

    // The verifyLease refusal of this session's lease, or "verified".
    std::string leaseRefusal(const MainExecutionAuthority& checked);
    std::string leaseRefusal() { return leaseRefusal(authority()); }
    // The record of a consumed run of this session, its completion at `completedAt`.
    Json consumedRun(const std::string& completedAt, const std::string& reason = "BOOTSTRAP",
                     const std::string& runId = kRun) const;
    // Stores that run at attempt 1, with the completion when given, and its CONSUME action answered by `response`.
    void storeConsumedRun(const std::string& runId, const std::string& reason, const std::string& consumeRequestId,
                          const Json& response, bool withCompletion);
    Json manifest() const;
    FullSyncCompletion completion() const;
    Json terminalRow(const std::string& id, const std::string& role, const Json& mainTerminal) const;
    // Installs a central product this pharmacy adopted: its manufacturing batch, the
    // pharmacy product and the initialization that opened 40 of it here.
    void addAdoptedProduct(const std::string& batchId, const std::string& productId, const std::string& adoptedId,
                           const std::string& applicationId);

    std::shared_ptr<SetMainClock> clock_ = std::make_shared<SetMainClock>("2025-03-01T10:00:00Z");
    std::shared_ptr<PublishedLanSessions> lan_ = std::make_shared<PublishedLanSessions>();
};

}  // namespace tovera::test
