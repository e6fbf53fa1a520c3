#include "main_runtime/storage/main_storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

#include "main_runtime/storage/main_store_faults.h"
#include "main_runtime/storage/saved_work_record.h"
#include "main_runtime/storage/store_set_aside.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/storage_database.h"
#include "main_runtime/storage/storage_files.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/storage/working_quantities.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/json.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/core/wire_json.h"

namespace tovera {

// One thread that runs posted jobs one at a time, first in first out. On
// destruction it finishes the jobs already posted, then ends.
class MainStorageWorker {
public:
    MainStorageWorker() : thread_([this] { loop(); }) {}

    ~MainStorageWorker() {
        {
            std::lock_guard guard(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void post(std::function<void()> job) {
        {
            std::lock_guard guard(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock guard(mutex_);
                wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;  // last, so it starts after the members it uses
};

// The storage's entry in the process-wide set of open database files.
class MainStorage::OwnerClaim {
public:
    explicit OwnerClaim(QString key) : key_(std::move(key)) {
        std::lock_guard guard(mutex());
        if (!owners().insert(key_).second) throw StateError("Main database already has a host owner");
    }
    OwnerClaim(const OwnerClaim&) = delete;
    OwnerClaim& operator=(const OwnerClaim&) = delete;
    ~OwnerClaim() {
        std::lock_guard guard(mutex());
        owners().erase(key_);
    }

    static bool isClaimed(const QString& key) {
        std::lock_guard guard(mutex());
        return owners().count(key) != 0;
    }

    // Two spellings of one path that differ only in letter case are one owner.
    static QString keyOf(const QString& file) { return QDir::cleanPath(QFileInfo(file).absoluteFilePath()).toLower(); }

private:
    static std::set<QString>& owners() {
        static std::set<QString> open;
        return open;
    }
    static std::mutex& mutex() {
        static std::mutex guard;
        return guard;
    }

    QString key_;
};

namespace {

// Handed from the worker to the application thread. `failure` is written on
// the worker before the completion is posted; the rest only on the
// application thread.
struct WorkerOutcome {
    std::exception_ptr failure;
    bool finished = false;
    std::coroutine_handle<> waiter;
};

class WorkerOutcomeAwaiter {
public:
    explicit WorkerOutcomeAwaiter(std::shared_ptr<WorkerOutcome> outcome) : outcome_(std::move(outcome)) {}
    bool await_ready() const noexcept { return outcome_->finished; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { outcome_->waiter = waiter; }
    void await_resume() const {
        if (outcome_->failure) std::rethrow_exception(outcome_->failure);
    }

private:
    std::shared_ptr<WorkerOutcome> outcome_;
};

void rollBack(SqliteConnection& db) noexcept {
    // A failed COMMIT (a deferred foreign key, say) leaves the transaction open.
    try {
        if (db.inTransaction()) db.exec("ROLLBACK");
    } catch (...) {
        // The job's own failure is the one its caller sees.
    }
}

void checkpointOnClose(SqliteConnection& connection, bool on) {
    sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, on ? 0 : 1, nullptr);
}

std::optional<std::int64_t> unsentIn(const std::optional<SavedRecord>& record) {
    return record ? std::optional<std::int64_t>(record->work.unsent) : std::nullopt;
}

// A store file that is gone while its record says steps were saved in it.
void requireStoreNotGone(const std::optional<SavedRecord>& record) {
    const std::int64_t saved = record ? record->work.lastSequence.value_or(0) : 0;
    if (saved > 0) throw MainStoreDamaged(StoreDamage::gone, saved, std::nullopt, record->work.unsent);
}

bool logEmpty(const QString& file) {
    const QFileInfo log(file + QStringLiteral("-wal"));
    return !log.exists() || log.size() == 0;
}

void requireScope(StorageTransaction& transaction, const std::string& scopeKey) {
    auto row = transaction.connection().prepare("SELECT scope_key,last_sequence FROM main_metadata WHERE id=1");
    if (!row.step()) {
        auto insert = transaction.connection().prepare(
            "INSERT INTO main_metadata(id,scope_key,last_sequence) VALUES(1,?,?)");
        insert.bindText(1, scopeKey).bindNull(2);
        insert.run();
        return;
    }
    if (row.text(0) != scopeKey) throw StateError("Persisted Main scope does not match");
}

}  // namespace

// ---- StorageTransaction ----

struct StorageTransaction::Validity {
    SqliteConnection* connection;
    std::thread::id thread;
    std::atomic<bool> live{true};
};

StorageTransaction::StorageTransaction(SqliteConnection& connection)
    : validity_(std::make_shared<Validity>(&connection, std::this_thread::get_id())) {}

SqliteConnection& StorageTransaction::connection() const {
    if (!validity_->live.load() || validity_->thread != std::this_thread::get_id()) {
        throw StateError("Transaction capability expired");
    }
    return *validity_->connection;
}

void StorageTransaction::expire() const noexcept { validity_->live.store(false); }

std::optional<StoredLocalResult> StorageTransaction::recover(const std::string& actorKey,
                                                            const std::string& requestId) const {
    auto row = connection().prepare(
        "SELECT r.intent_hash,r.result_json,o.envelope FROM local_requests r "
        "JOIN local_outbox o ON o.operation_id=r.operation_id WHERE actor_key=? AND request_id=?");
    row.bindText(1, actorKey).bindText(2, requestId);
    if (!row.step()) return std::nullopt;
    return StoredLocalResult(requestId, row.text(0), row.text(1), OperationEnvelope::restore(row.blob(2)));
}

std::optional<ProtocolInt64> StorageTransaction::lastSequence() const {
    auto row = connection().prepare("SELECT last_sequence FROM main_metadata WHERE id=1");
    if (!row.step() || row.isNull(0)) return std::nullopt;
    return ProtocolInt64::parse(row.text(0));
}

std::vector<OperationEnvelope> StorageTransaction::outbox() const {
    // Canonical decimal text without leading zeros: by length, then text, is numeric order.
    auto rows = connection().prepare("SELECT envelope FROM local_outbox ORDER BY length(local_sequence),local_sequence");
    std::vector<OperationEnvelope> envelopes;
    while (rows.step()) envelopes.push_back(OperationEnvelope::restore(rows.blob(0)));
    return envelopes;
}

Quantity StorageTransaction::workingQuantity(const std::string& lotId) const {
    return WorkingQuantities(*this, {lotId}).of(lotId);
}

std::int64_t StorageTransaction::unansweredUploads() const { return unsentStepsOf(connection()); }

bool StorageTransaction::startFreshAtZero(const std::optional<ProtocolInt64>& serverSequence) const {
    auto metadata =
        connection().prepare("SELECT last_sequence,incorporated_sequence,checkpoint_id FROM main_metadata WHERE id=1");
    if (!metadata.step()) return false;
    if (!metadata.isNull(0) || metadata.optionalText(1) != "0" || !metadata.isNull(2)) return false;
    for (const char* table : {"local_outbox", "local_effects", "local_documents", "local_full_sync_runs"}) {
        auto any = connection().prepare(std::string("SELECT 1 FROM ") + table + " LIMIT 1");
        if (any.step()) return false;
    }

    const std::string sequence = serverSequence ? serverSequence->toWire() : std::string("0");
    auto establish = connection().prepare("UPDATE main_metadata SET last_sequence=? WHERE id=1 AND last_sequence IS NULL");
    establish.bindText(1, sequence);
    establish.run();

    if (serverSequence && serverSequence->value() > 0) {
        Json state = Json::object();
        state["committed_local_sequence"] = sequence;
        auto record = connection().prepare(
            "INSERT INTO local_runtime_state(state_key,raw_json) VALUES('FRESH_AFTER_EARLIER_SESSION',?) "
            "ON CONFLICT(state_key) DO UPDATE SET raw_json=excluded.raw_json");
        record.bindText(1, WireJson::javascript(state));
        record.run();
    }
    return true;
}

bool StorageTransaction::freshAfterEarlierSession() const {
    auto marker = connection().prepare("SELECT 1 FROM local_runtime_state WHERE state_key='FRESH_AFTER_EARLIER_SESSION'");
    if (!marker.step()) return false;
    auto checkpoint = connection().prepare("SELECT checkpoint_id FROM main_metadata WHERE id=1");
    return !checkpoint.step() || checkpoint.isNull(0);
}

// ---- MainStorage ----

MainStorage::MainStorage(QString file, MainStoreScope scope, std::unique_ptr<OwnerClaim> claim)
    : file_(std::move(file)),
      scope_(std::move(scope)),
      claim_(std::move(claim)),
      worker_(std::make_unique<MainStorageWorker>()) {}

MainStorage::~MainStorage() {
    // The worker finishes what it was given before the connection goes.
    worker_.reset();
    connection_.reset();
    lock_.release();
}

QCoro::Task<std::unique_ptr<MainStorage>> MainStorage::open(QString file, MainStoreScope scope,
                                                            MainDatabaseKeys keys) {
    scope.validate();
    storage_files::makeFolders(QFileInfo(file).absolutePath());
    auto claim = std::make_unique<OwnerClaim>(OwnerClaim::keyOf(file));
    std::unique_ptr<MainStorage> storage(new MainStorage(file, scope, std::move(claim)));

    std::exception_ptr failure;
    try {
        storage->lock_ = OwnerLock::acquire(file + QStringLiteral(".owner"));
        co_await storage->prepareAndConnect(keys);
        std::function<void(StorageTransaction&)> checkScope = [scopeKey = scope.key()](StorageTransaction& transaction) {
            requireScope(transaction, scopeKey);
        };
        co_await storage->run(Transaction::write, std::move(checkScope));
        co_await storage->followSaved(keys);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure("main_storage", failure);
        storage.reset();  // connection, lock and owner entry go with it
        std::rethrow_exception(failure);
    }
    co_return storage;
}

QCoro::Task<void> MainStorage::prepareAndConnect(MainDatabaseKeys keys) {
    const std::optional<StoreDamage> refusedBefore = readDamagedMarker(file_);
    co_await refuseEmptyFile(keys);
    bool setAside = false;
    try {
        co_await connectOnce(keys, refusedBefore);
    } catch (const MainStoreDamaged& damaged) {
        // Refused once already, with words that said this comes next; any other
        // damage is refused first, the files left as they are.
        if (refusedBefore != damaged.damage()) {
            writeDamagedMarker(file_, damaged.damage());
            throw;
        }
        setAside = true;
    }
    if (setAside) {
        co_await setAsideWithKey(keys);
        co_await connectOnce(keys, std::nullopt);
    }
    storage_files::removeIfExists(damagedMarkerFile(file_));
}

QCoro::Task<void> MainStorage::refuseEmptyFile(MainDatabaseKeys keys) {
    if (!storage_files::exists(file_) || QFileInfo(file_).size() != 0) co_return;
    const std::optional<SavedRecord> saved = readSavedRecord(file_);
    const QString folder = co_await setAsideWithKey(keys);
    throw MainStoreSetAside(SetAsideCause::emptyFile, folder, unsentIn(saved));
}

QCoro::Task<QString> MainStorage::setAsideWithKey(MainDatabaseKeys keys) {
    const QString folder = storage_files::makeStampFolder(unreadableFolder(file_), storage_files::utcStamp());
    co_await moveStoreAside(file_, folder + QLatin1Char('/') + QFileInfo(file_).fileName(), keys);
    co_return folder;
}

QCoro::Task<void> MainStorage::connectOnce(MainDatabaseKeys keys, std::optional<StoreDamage> accepted) {
    const bool existing = storage_files::exists(file_);
    const std::optional<SavedRecord> record = readSavedRecord(file_);
    if (!existing) requireStoreNotGone(record);
    std::optional<QString> setAside;
    std::function<void()> setAsideHook = [this, &setAside] {
        const QString folder = storage_files::makeStampFolder(unreadableFolder(file_), storage_files::utcStamp());
        moveStoreFiles(file_, folder + QLatin1Char('/') + QFileInfo(file_).fileName());
        setAside = folder;
    };
    const std::string key = co_await prepareEncryptedMainFile(file_, keys, std::move(setAsideHook));
    // Without its key nothing of it can be read; only the record can tell that nothing was lost.
    if (setAside && (!record || record->work.unsent != 0)) {
        throw MainStoreSetAside(SetAsideCause::keyMissing, *setAside, unsentIn(record));
    }
    // A file set aside here is gone: the connection makes a new one.
    std::optional<SavedEvidence> evidence;
    if (existing && !setAside) {
        QCoro::Task<std::optional<std::string>> readingCopy = keys.readSaved(file_);
        const std::optional<std::string> copy = co_await std::move(readingCopy);
        std::optional<ClosedStamp> stamp = closedStampOf(file_);
        // The stamp counts only for a store that left no log behind: a log means it did not close.
        if (!logEmpty(file_)) stamp.reset();
        evidence = SavedEvidence{record, savedRecordFileExists(file_), readSavedCopy(copy), stamp, accepted};
    }
    std::function<void()> connect = [this, key, evidence] { openConnection(key, evidence); };
    co_await onWorker(std::move(connect));
}

void MainStorage::openConnection(const std::string& key, const std::optional<SavedEvidence>& evidence) {
    const bool existing = evidence.has_value();
    auto connection = std::make_unique<SqliteConnection>(SqliteConnection::open(sqlitePath(file_), sqliteVfs()));
    // Until the checks pass, closing must not fold the log's readable part into
    // the file and drop the rest: a refused store keeps its files as they are.
    if (existing) checkpointOnClose(*connection, false);
    std::optional<std::int64_t> lostThrough;
    try {
        mainCipherSetup(*connection, key);
        if (existing) lostThrough = checkExisting(*connection, *evidence);
        // A commit syncs the log once, where the rollback journal syncs the journal and
        // the file; with FULL every returned commit survives a power cut all the same.
        connection->exec("PRAGMA journal_mode=WAL");
        connection->exec("PRAGMA synchronous=FULL");
        // Room for 16 MiB of decrypted pages: a lookup over a large catalogue touches more pages than
        // the default 2 MiB holds, and every page read again is decrypted and checked again.
        connection->exec("PRAGMA cache_size=-16384");
        StorageDatabase::migrate(*connection);
    } catch (const SqliteError& failure) {
        // A page that does not decrypt, a file shorter than its pages or a failed read of one.
        if (existing && unreadableStore(failure)) {
            throw MainStoreDamaged(StoreDamage::unreadable, std::nullopt, std::nullopt, unsentIn(evidence->record));
        }
        throw;
    }
    connection->exec("BEGIN IMMEDIATE");
    const std::string storeId = ensureStoreId(*connection);
    // Steps this computer saved past what the store kept are lost; their
    // sequences are never handed out again.
    if (lostThrough) {
        connection->prepare("UPDATE main_metadata SET last_sequence=? WHERE id=1")
            .bindText(1, std::to_string(*lostThrough))
            .run();
    }
    connection->exec("COMMIT");
    const SavedWork work = savedWorkOf(*connection);
    saved_ = std::make_unique<SavedWorkRecord>(file_, storeId);
    saved_->opened(work);
    storeId_ = storeId;
    latestSequence_.store(work.lastSequence.value_or(-1));
    connection_ = std::move(connection);
}

std::optional<std::int64_t> MainStorage::checkExisting(SqliteConnection& connection, const SavedEvidence& evidence) {
    // Only what every schema since the first holds: the rest may be older until the migration.
    const std::optional<std::string> storeId = storeIdOf(connection);
    auto metadata = connection.prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name='main_metadata'");
    const std::optional<std::int64_t> held = metadata.step() ? lastSequenceOf(connection) : std::nullopt;
    const auto ours = [&storeId](const std::string& id) { return storeId && id == *storeId; };
    const std::optional<SavedRecord>& record = evidence.record;
    const bool recordOurs = record && ours(record->storeId);
    const bool copyOurs = evidence.copy && ours(evidence.copy->storeId);
    std::optional<std::int64_t> saved;
    if (recordOurs && record->work.lastSequence) saved = record->work.lastSequence;
    if (copyOurs) saved = std::max(saved.value_or(0), evidence.copy->lastSequence);
    const bool lost = saved && *saved > held.value_or(0);
    const std::optional<std::int64_t> unsent = recordOurs ? unsentIn(record) : std::nullopt;

    // The whole check reads every page: it runs where damage may have come, a store
    // that did not close cleanly or whose file changed since it did, or that lost steps.
    const bool closedAsLeft = recordOurs && record->closed && record->closed == evidence.stamp;
    if (!closedAsLeft || lost) {
        try {
            requireIntactStore(connection);
        } catch (const MainStoreDamaged&) {
            throw MainStoreDamaged(StoreDamage::unreadable, std::nullopt, std::nullopt, unsentIn(record));
        }
    }
    std::optional<std::int64_t> lostThrough;
    if (lost) {
        if (evidence.accepted != StoreDamage::stepsLost) {
            throw MainStoreDamaged(StoreDamage::stepsLost, *saved - held.value_or(0), held.value_or(0), unsent);
        }
        lostThrough = saved;
    } else if (held && !evidence.recordFile && !copyOurs && evidence.accepted != StoreDamage::recordMissing) {
        // Nothing outside the store says what was saved in it: whether steps were lost cannot be told.
        throw MainStoreDamaged(StoreDamage::recordMissing, std::nullopt, held, std::nullopt);
    }
    checkpointOnClose(connection, true);
    return lostThrough;
}

void MainStorage::noteSaved() noexcept {
    try {
        const SavedWork work = savedWorkOf(*connection_);
        saved_->note(work);
        latestSequence_.store(work.lastSequence.value_or(-1));
    } catch (const std::exception& failure) {
        logFailure("saved_work_record", failure);
    }
}

QCoro::Task<void> MainStorage::followSaved(MainDatabaseKeys keys) {
    copy_ = std::make_unique<SavedWorkCopy>(file_, keys, storeId_);
    copySaved();
    if (latestSequence_.load() < 0) {
        QCoro::Task<std::optional<std::int64_t>> reading = keptStoresSequence(file_, keys);
        keptSequence_ = co_await std::move(reading);
    }
}

void MainStorage::copySaved() {
    const std::int64_t latest = latestSequence_.load();
    if (copy_ && latest >= 0) copy_->note(latest);
}

QCoro::Task<void> MainStorage::erase(QString file, MainDatabaseKeys keys) {
    if (OwnerClaim::isClaimed(OwnerClaim::keyOf(file))) throw StateError("Main database is still open");
    const QString folder = QFileInfo(file).absolutePath();
    const bool folderExists = QFileInfo(folder).isDir();
    if (folderExists) {
        OwnerLock lock = OwnerLock::acquire(file + QStringLiteral(".owner"));
        storage_files::removeIfExists(file);
        for (const QString& suffix : storeCompanionSuffixes()) storage_files::removeIfExists(file + suffix);
        for (const QString& work : {encryptingFile(file), encryptingFile(file) + QStringLiteral("-journal"),
                                    encryptedFile(file), file + QLatin1String(kRetentionScratchSuffix)}) {
            storage_files::removeIfExists(work);
        }
        lock.release();
        storage_files::removeIfExists(file + QStringLiteral(".owner"));
    }
    co_await keys.forget(file);
    if (folderExists && storage_files::isEmptyFolder(folder)) storage_files::removeEmptyFolder(folder);
}

QCoro::Task<void> MainStorage::onWorker(std::function<void()> work) {
    auto outcome = std::make_shared<WorkerOutcome>();
    worker_->post([this, work = std::move(work), outcome] {
        try {
            work();
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this,
            [outcome] {
                outcome->finished = true;
                if (auto waiter = std::exchange(outcome->waiter, nullptr)) waiter.resume();
            },
            Qt::QueuedConnection);
    });
    co_await WorkerOutcomeAwaiter(outcome);
}

void MainStorage::transact(Transaction kind, const std::function<void(StorageTransaction&)>& job) {
    SqliteConnection& db = *connection_;
    StorageTransaction transaction(db);
    // Through the connection's statement cache: every job opens and ends the same way,
    // and parsing the two statements again each time is a cost of every job.
    db.prepare(kind == Transaction::write ? "BEGIN IMMEDIATE" : "BEGIN").run();
    try {
        job(transaction);
        transaction.expire();
        db.prepare("COMMIT").run();
    } catch (...) {
        transaction.expire();
        rollBack(db);
        throw;
    }
    if (kind == Transaction::write) noteSaved();
}
QCoro::Task<void> MainStorage::run(Transaction kind, std::function<void(StorageTransaction&)> job) {
    if (closed_) throw StateError("Storage is closed");
    std::function<void()> work = [this, kind, job = std::move(job)] { transact(kind, job); };
    co_await onWorker(std::move(work));
    if (kind == Transaction::write) copySaved();
}

QCoro::Task<void> MainStorage::runReadThenWrite(std::function<void(StorageTransaction&)> reading,
                                                std::function<void(StorageTransaction&)> writing) {
    if (closed_) throw StateError("Storage is closed");
    std::function<void()> work = [this, reading = std::move(reading), writing = std::move(writing)] {
        transact(Transaction::read, reading);
        transact(Transaction::write, writing);
    };
    co_await onWorker(std::move(work));
    copySaved();
}

void MainStorage::publishCommitted() {
    if (!closed_) emit committed();
}

QCoro::Task<std::optional<StoredLocalResult>> MainStorage::recover(std::string actorKey, std::string requestId) {
    auto job = [actorKey, requestId](StorageTransaction& transaction) {
        return transaction.recover(actorKey, requestId);
    };
    co_return co_await read(std::move(job));
}

QCoro::Task<std::optional<ProtocolInt64>> MainStorage::lastSequence() {
    auto job = [](StorageTransaction& transaction) { return transaction.lastSequence(); };
    co_return co_await read(std::move(job));
}

QCoro::Task<std::vector<OperationEnvelope>> MainStorage::outbox() {
    auto job = [](StorageTransaction& transaction) { return transaction.outbox(); };
    co_return co_await read(std::move(job));
}

QCoro::Task<Quantity> MainStorage::workingQuantity(std::string lotId) {
    auto job = [lotId](StorageTransaction& transaction) { return transaction.workingQuantity(lotId); };
    co_return co_await read(std::move(job));
}

QCoro::Task<std::int64_t> MainStorage::unansweredUploads() {
    auto job = [](StorageTransaction& transaction) { return transaction.unansweredUploads(); };
    co_return co_await read(std::move(job));
}

QCoro::Task<void> MainStorage::close() {
    if (closed_) co_return;
    closed_ = true;
    // Queued behind every accepted job, so each of them finishes first.
    std::function<void()> closeConnection = [this] {
        const bool open = connection_ != nullptr;
        connection_.reset();
        // Only a connection that closed here left the file as the record's stamp says.
        if (open && saved_) saved_->closed();
        saved_.reset();
    };
    co_await onWorker(std::move(closeConnection));
    if (copy_) co_await copy_->settle();
    worker_.reset();
    lock_.release();
    claim_.reset();
}

}  // namespace tovera
