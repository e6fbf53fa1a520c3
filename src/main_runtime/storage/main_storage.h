#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "main_runtime/storage/main_database_cipher.h"
#include "main_runtime/storage/main_store_faults.h"
#include "main_runtime/storage/owner_lock.h"
#include "main_runtime/storage/saved_work_record.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class MainStorageWorker;
class OperationEnvelope;
class SavedWorkCopy;
class SavedWorkRecord;
class ProtocolInt64;
class Quantity;
class SqliteConnection;
class StoredLocalResult;

// The storage's connection inside one job on its worker: a write transaction
// under `serialized`, a read transaction under `read`. It is a capability:
// copies share one validity, which ends with the job, and it is refused on
// any other thread. The shared reads below see the transaction's own writes.
class StorageTransaction {
public:
    // Valid on the calling thread until expire().
    explicit StorageTransaction(SqliteConnection& connection);

    // "Transaction capability expired" once the job has ended or on another thread.
    SqliteConnection& connection() const;
    // Ends the capability for every copy; used by whoever ran the job.
    void expire() const noexcept;

    // The stored result of an earlier command of this actor; a result row
    // without its outbox row is not found.
    std::optional<StoredLocalResult> recover(const std::string& actorKey, const std::string& requestId) const;
    // Nothing while the sequence boundary is not established.
    std::optional<ProtocolInt64> lastSequence() const;
    // Every outbox envelope in local-sequence order.
    std::vector<OperationEnvelope> outbox() const;
    // The lot's baseline plus the local and source effects the installed
    // checkpoint does not hold yet.
    Quantity workingQuantity(const std::string& lotId) const;
    // Outbox operations without a final (APPLIED or REJECTED) cloud receipt.
    std::int64_t unansweredUploads() const;
    // Establishes the sequence boundary of a database that never held anything
    // at the sequence the server already holds; false, changing nothing, otherwise.
    bool startFreshAtZero(const std::optional<ProtocolInt64>& serverSequence) const;
    // Set up afresh after an earlier session and no checkpoint installed yet: the
    // branch's feed holds that session's work, which only the checkpoint brings.
    bool freshAfterEarlierSession() const;

private:
    struct Validity;
    std::shared_ptr<Validity> validity_;
};

// The one owner of one Main database file in this process: an OS lock on the
// companion ".owner" file keeps other processes out, a process-wide set of
// open files a second storage of this process. The connection lives on a
// worker thread of its own; jobs are synchronous functions run there, one at a
// time in the order they were given, and the application thread awaits them.
// All calls come from the application thread.
class MainStorage : public QObject {
    Q_OBJECT

public:
    // Opens and owns `file`: owner lock, key and encryption, check, schema,
    // stored scope. A store that cannot be trusted with what was saved is
    // refused with MainStoreSetAside or MainStoreDamaged.
    static QCoro::Task<std::unique_ptr<MainStorage>> open(QString file, MainStoreScope scope, MainDatabaseKeys keys);
    // Deletes `file` with its companions and key; it must not be open in this process.
    static QCoro::Task<void> erase(QString file, MainDatabaseKeys keys);

    ~MainStorage() override;

    // Runs `job` in one write transaction after every earlier job: committed
    // when it returns, rolled back when it throws. Its failure reaches only
    // this caller, unchanged, and never holds up the next job. Fails at once
    // with "Storage is closed" once closed.
    template <typename Job>
    auto serialized(Job job) -> QCoro::Task<std::invoke_result_t<Job&, StorageTransaction&>>;
    // Runs a reading `job` in one read transaction, in the same queue, so it
    // sees only committed data and waits for a running transaction.
    template <typename Job>
    auto read(Job job) -> QCoro::Task<std::invoke_result_t<Job&, StorageTransaction&>>;
    // Runs `reading` in a read transaction and then, in the same turn of the
    // worker with no job between them, `writing` over what it gave in a write
    // transaction of its own: two commits and one wait. `writing` does not run
    // after a failed `reading`; either failure reaches the caller unchanged.
    template <typename Reading, typename Writing>
    auto readThenWrite(Reading reading, Writing writing)
        -> QCoro::Task<std::invoke_result_t<Reading&, StorageTransaction&>>;

    // Emits `committed` unless closed. Called on the application thread after
    // a job that wrote a new command has committed.
    void publishCommitted();

    QCoro::Task<std::optional<StoredLocalResult>> recover(std::string actorKey, std::string requestId);
    QCoro::Task<std::optional<ProtocolInt64>> lastSequence();
    QCoro::Task<std::vector<OperationEnvelope>> outbox();
    QCoro::Task<Quantity> workingQuantity(std::string lotId);
    QCoro::Task<std::int64_t> unansweredUploads();

    // Stops new jobs, lets the accepted ones finish, closes the connection and
    // releases the lock. Idempotent.
    QCoro::Task<void> close();

    const QString& file() const { return file_; }
    const MainStoreScope& scope() const { return scope_; }
    // For a store that has not set its sequence boundary yet: the highest last
    // sequence recorded by a store set aside beside it, after which it starts.
    const std::optional<std::int64_t>& keptSequence() const { return keptSequence_; }

signals:
    // One per committed local command, on the application thread.
    void committed();

private:
    enum class Transaction { write, read };
    class OwnerClaim;

    MainStorage(QString file, MainStoreScope scope, std::unique_ptr<OwnerClaim> claim);

    // What outside the store says was saved in it, taken before it opens.
    struct SavedEvidence {
        std::optional<SavedRecord> record;
        bool recordFile = false;  // a file is there, whole or not
        std::optional<SavedCopy> copy;
        std::optional<ClosedStamp> stamp;  // of the file as it lies, when it left no log
        // The damage an earlier open refused it for, which this open may act on.
        std::optional<StoreDamage> accepted;
    };

    // Key, encryption and connection, refusing what cannot be trusted; a
    // damaged store refused before is set aside and a new one made.
    QCoro::Task<void> prepareAndConnect(MainDatabaseKeys keys);
    QCoro::Task<void> connectOnce(MainDatabaseKeys keys, std::optional<StoreDamage> accepted);
    // A file cut to nothing is set aside with its journals: SQLite would drop its log.
    QCoro::Task<void> refuseEmptyFile(MainDatabaseKeys keys);
    // Sets the file aside in a new stamp folder of "unreadable" beside it, with
    // its key kept under the copy's name, and answers that folder.
    QCoro::Task<QString> setAsideWithKey(MainDatabaseKeys keys);
    // The checks of a file that held a database before this open, against what
    // outside it says was saved in it. Answers the last sequence saved in it
    // that it lost, when an earlier open refused it for that.
    std::optional<std::int64_t> checkExisting(SqliteConnection& connection, const SavedEvidence& evidence);
    // After each write commit, on the worker.
    void noteSaved() noexcept;
    // After the open: the secure store's copy of the record, and the kept stores' sequence.
    QCoro::Task<void> followSaved(MainDatabaseKeys keys);
    // On the application thread after a write job: the copy follows the record.
    void copySaved();

    // Queues `job` in a transaction of the given kind and waits for it.
    QCoro::Task<void> run(Transaction kind, std::function<void(StorageTransaction&)> job);
    // Queues a read transaction and a write transaction as one job and waits for both.
    QCoro::Task<void> runReadThenWrite(std::function<void(StorageTransaction&)> reading,
                                       std::function<void(StorageTransaction&)> writing);
    // On the worker: `job` in one transaction of the given kind, rolled back when it throws.
    void transact(Transaction kind, const std::function<void(StorageTransaction&)>& job);
    // Runs `work` on the worker after every earlier job and waits for it.
    QCoro::Task<void> onWorker(std::function<void()> work);
    // `evidence` is given for a file that held a database before.
    void openConnection(const std::string& key, const std::optional<SavedEvidence>& evidence);

    template <typename Job>
    auto queue(Transaction kind, Job job) -> QCoro::Task<std::invoke_result_t<Job&, StorageTransaction&>>;

    QString file_;
    MainStoreScope scope_;
    std::unique_ptr<OwnerClaim> claim_;
    OwnerLock lock_;
    // Touched only on the worker.
    std::unique_ptr<SqliteConnection> connection_;
    std::unique_ptr<SavedWorkRecord> saved_;
    // The last sequence the latest commit left, -1 for none; written on the worker.
    std::atomic<std::int64_t> latestSequence_ = -1;
    std::string storeId_;
    std::unique_ptr<SavedWorkCopy> copy_;
    std::optional<std::int64_t> keptSequence_;
    std::unique_ptr<MainStorageWorker> worker_;
    bool closed_ = false;
};

template <typename Job>
auto MainStorage::queue(Transaction kind, Job job) -> QCoro::Task<std::invoke_result_t<Job&, StorageTransaction&>> {
    using Result = std::invoke_result_t<Job&, StorageTransaction&>;
    // Shared so that move-only jobs fit into std::function.
    auto shared = std::make_shared<Job>(std::move(job));
    // Jobs are named locals: GCC 12 destroys temporaries of a co_await expression twice.
    if constexpr (std::is_void_v<Result>) {
        std::function<void(StorageTransaction&)> erased = [shared](StorageTransaction& transaction) {
            (*shared)(transaction);
        };
        co_await run(kind, std::move(erased));
    } else {
        auto result = std::make_shared<std::optional<Result>>();
        std::function<void(StorageTransaction&)> erased = [shared, result](StorageTransaction& transaction) {
            result->emplace((*shared)(transaction));
        };
        co_await run(kind, std::move(erased));
        co_return std::move(**result);
    }
}

template <typename Job>
auto MainStorage::serialized(Job job) -> QCoro::Task<std::invoke_result_t<Job&, StorageTransaction&>> {
    return queue(Transaction::write, std::move(job));
}

template <typename Job>
auto MainStorage::read(Job job) -> QCoro::Task<std::invoke_result_t<Job&, StorageTransaction&>> {
    return queue(Transaction::read, std::move(job));
}

template <typename Reading, typename Writing>
auto MainStorage::readThenWrite(Reading reading, Writing writing)
    -> QCoro::Task<std::invoke_result_t<Reading&, StorageTransaction&>> {
    using Result = std::invoke_result_t<Reading&, StorageTransaction&>;
    auto sharedReading = std::make_shared<Reading>(std::move(reading));
    auto sharedWriting = std::make_shared<Writing>(std::move(writing));
    auto result = std::make_shared<std::optional<Result>>();
    std::function<void(StorageTransaction&)> read = [sharedReading, result](StorageTransaction& transaction) {
        result->emplace((*sharedReading)(transaction));
    };
    std::function<void(StorageTransaction&)> write = [sharedWriting, result](StorageTransaction& transaction) {
        (*sharedWriting)(transaction, **result);
    };
    co_await runReadThenWrite(std::move(read), std::move(write));
    co_return std::move(**result);
}

}  // namespace tovera
