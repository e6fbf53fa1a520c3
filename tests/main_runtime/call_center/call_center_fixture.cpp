/*
 * Builds a call-centre order worker over the seeded Main's storage and drives it from the
 * fixture's own members. The worker's ports read pending_, context_ and report_ when they are
 * called, so a test steers the next pass by assigning to them beforehand. SetUp first replaces the
 * order service and then calls workerOf, which needs that service, moves the lease to the session
 * and builds the worker. The other helpers settle the outbox, read journal documents and turn
 * failures into comparable text.
 */
#include "main_runtime/call_center/call_center_fixture.h"

#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "support/bundle_receipts.h"

namespace tovera::test {

void CallCenterWorkerTest::SetUp() {
    OrderServiceTest::SetUp();
    // The worker holds the lease, so the order service's commits pass the writer's gate through its lease check.
    service_ = std::make_unique<MainOrderService>(
        *storage_, [this] { return countedId(0x5, ++issuedIds_); }, catalogueVerifier(*storage_),
        [this](StorageTransaction&, const std::string& owner) {
            // sessionId_ is read at each check, so once workerOf has switched sessions this same
            // service accepts the new owner and throws for the previous one.
            if (owner != sessionId_) throw StateError("Foreign Main lease");
        });
    report_.upload.state = UploadState::empty;
    worker_ = workerOf(testUuid(60));
}

void CallCenterWorkerTest::holdLease(const std::string& sessionId) {
    inJob([&](StorageTransaction& transaction) { test::holdLease(transaction.connection(), sessionId); });
}

std::unique_ptr<MainCallCenterOrderWorker> CallCenterWorkerTest::workerOf(const std::string& sessionId) {
    sessionId_ = sessionId;
    holdLease(sessionId);
    const MainLoginResponse login = loginOf(sessionId);
    MainCallCenterOrderWorker::Ports ports{
        .fetch = [this]() -> QCoro::Task<std::vector<CallCenterOrderView>> { co_return pending_; },
        .context = [this](SqliteConnection&) { return context_; },
        .synchronize = [this]() -> QCoro::Task<RoutineReport> { co_return report_; },
        .wake = [this] { ++wakes_; }};
    // The attempt counter belongs to the fixture, so workers built for different sessions do not
    // draw the same attempt id.
    return std::make_unique<MainCallCenterOrderWorker>(*storage_, login, *service_, std::move(ports),
                                                       [this] { return countedId(0xa, ++attempts_); });
}

MainLoginResponse CallCenterWorkerTest::loginOf(const std::string& sessionId) const {
    return callCenterLogin(storage_->scope(), sessionId);
}

void CallCenterWorkerTest::settleUploads() {
    for (const OperationEnvelope& envelope : runTask(storage_->outbox())) {
        // Receipt and outbox state change in the same job. OR IGNORE lets a repeated call pass
        // over a receipt that is already stored.
        inJob([&](StorageTransaction& transaction) {
            transaction.connection()
                .prepare("INSERT OR IGNORE INTO local_cloud_receipts(operation_id,http_status,status,raw_json) "
                         "VALUES(?,201,'APPLIED',?)")
                .bindText(1, envelope.id())
                .bindText(2, WireJson::javascript(receiptEchoing(envelope, "APPLIED")))
                .run();
            transaction.connection()
                .prepare("UPDATE local_outbox SET cloud_state='APPLIED' WHERE operation_id=?")
                .bindText(1, envelope.id())
                .run();
        });
    }
}

std::optional<Json> CallCenterWorkerTest::journal(const std::string& kind, const std::string& id) {
    const std::optional<std::string> text = runTask(LocalDocuments::read(*storage_, kind, id));
    return text ? std::optional(syncObject(*text)) : std::nullopt;
}

std::vector<std::string> CallCenterWorkerTest::ids(const std::map<std::string, std::exception_ptr>& failures) {
    std::vector<std::string> keys;
    // The map iterates in key order, so the resulting list is sorted by key and can be compared
    // directly.
    for (const auto& [key, failure] : failures) keys.push_back(key + ": " + messageOf(failure));
    return keys;
}

// The pointer must hold an exception, since rethrowing a null one is undefined. ToveraFailure is
// tried first because it also gives a type name.
std::string CallCenterWorkerTest::messageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ToveraFailure& error) {
        return std::string(error.typeName()) + ": " + error.message();
    } catch (const std::exception& error) {
        return error.what();
    }
}

}  // namespace tovera::test
