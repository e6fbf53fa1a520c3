/*
 * Opens the login's database and attaches a runtime to it, in at most two attempts. Inside an
 * attempt, a store left by a signed-out session with every upload answered is erased and opened
 * afresh. If an earlier session still owns the store, the attempt counts its unsent work and
 * closes it, and the file is moved to a stamped folder. The second attempt follows only when that
 * count was zero; otherwise the sign-in ends with MainStoreSetAside.
 */
#include "main_runtime/runtime/open_main_runtime.h"

#include <QDir>
#include <QFileInfo>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/main_store_faults.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/storage_files.h"
#include "main_runtime/storage/store_set_aside.h"
#include "main_runtime/write/main_session_lease.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

MainStoreScope scopeOf(const MainLoginResponse& login) {
    const MainTerminal& terminal = login.terminal();
    return MainStoreScope(terminal.pharmacyId(), terminal.branchId(), terminal.id());
}

bool earlierSessionOwns(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EarlierMainSessionOwnsDatabase&) {
        return true;
    } catch (...) {
        return false;
    }
}

// What an earlier session's database still had to upload; none where it could not be read.
struct UnsentWork {
    // Empty is not the same as 0. A count of 0 allows the second attempt, while 3 and empty both
    // compare unequal to 0 and end the sign-in.
    std::optional<std::int64_t> steps;
    std::optional<std::int64_t> sales;
};

// The entry of a failed attempt; a database about to be set aside says what it
// still had to upload, into `left`, since nothing uploads from the set-aside copy.
QCoro::Task<void> logAttemptFailure(MainStorage* storage, std::exception_ptr failure, UnsentWork* left) {
    // Other failures do not lead to a set-aside, so they are logged without reading the storage
    // and `left` is untouched.
    if (!earlierSessionOwns(failure)) {
        logFailure("open_main_runtime", failure);
        co_return;
    }
    try {
        auto count = [](StorageTransaction& transaction) {
            return UnsentWork{transaction.unansweredUploads(), unsentSalesOf(transaction.connection())};
        };
        *left = co_await storage->read(std::move(count));
    } catch (...) {
        // A failed count gets its own entry and leaves `left` empty, so the message below says
        // "unknown" and the original failure is still logged.
        logFailure("open_main_runtime", std::current_exception());
    }
    const std::string unanswered = left->steps ? std::to_string(*left->steps) : std::string("unknown");
    logFailure("open_main_runtime", "Set aside with " + unanswered + " unanswered envelopes", failure);
}

// One attempt: open, start afresh after a clean sign-out, encrypt the set-aside copies, attach.
QCoro::Task<std::unique_ptr<MainRuntime>> attachOnce(QString file, MainLoginResponse login, MainCloudClient* client,
                                                     CheckpointSchemas schemas, MainDatabaseKeys keys,
                                                     MainRuntimeEnvironment environment, UnsentWork* left) {
    const MainStoreScope scope = scopeOf(login);
    // Opening sits outside the try: if it fails there is no storage to count from or close, and
    // the exception goes straight to the caller.
    QCoro::Task<std::unique_ptr<MainStorage>> opening = MainStorage::open(file, scope, keys);
    std::shared_ptr<MainStorage> storage = co_await std::move(opening);
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> deciding = signedOutAndSent(*storage, login.session().id());
        if (co_await std::move(deciding)) {
            // The store is closed before its files are erased, and `storage` is then replaced, so
            // the runtime attaches to the new database.
            co_await storage->close();
            QCoro::Task<void> erasing = MainStorage::erase(file, keys);
            co_await std::move(erasing);
            QCoro::Task<std::unique_ptr<MainStorage>> reopening = MainStorage::open(file, scope, keys);
            storage = co_await std::move(reopening);
        }
        QCoro::Task<void> encrypting = encryptReleasedCopies(file, keys);
        co_await std::move(encrypting);
        QCoro::Task<std::unique_ptr<MainRuntime>> attaching =
            MainRuntime::attach(storage, login, *client, schemas, environment);
        co_return co_await std::move(attaching);
    } catch (...) {
        // A handler cannot contain co_await, so the failure is carried out of it and the awaited
        // logging and closing follow below.
        failure = std::current_exception();
    }
    // Logging comes before the close because it may read the storage. The close comes before the
    // rethrow because the caller may move the file next.
    co_await logAttemptFailure(storage.get(), failure, left);
    co_await storage->close();
    std::rethrow_exception(failure);
}

}  // namespace

QCoro::Task<std::unique_ptr<MainRuntime>> openMainRuntime(QString file, MainLoginResponse login,
                                                          MainCloudClient& client, CheckpointSchemas schemas,
                                                          MainDatabaseKeys keys, MainRuntimeEnvironment environment) {
    // The inner coroutine takes its arguments by value, so its frame owns them after this function
    // has returned. The client is the exception: only its address is kept, and it must outlive the
    // task.
    return [](QString file, MainLoginResponse login, MainCloudClient* client, CheckpointSchemas schemas,
              MainDatabaseKeys keys, MainRuntimeEnvironment environment) -> QCoro::Task<std::unique_ptr<MainRuntime>> {
        std::string earlierSession;
        UnsentWork left;
        try {
            QCoro::Task<std::unique_ptr<MainRuntime>> first =
                attachOnce(file, login, client, schemas, keys, environment, &left);
            co_return co_await std::move(first);
        } catch (const EarlierMainSessionOwnsDatabase& earlier) {
            // Only the owner's id is kept, since moving the file has to be awaited outside the
            // handler.
            earlierSession = earlier.owner();
        }
        QCoro::Task<QString> settingAside = setAsideReleased(file, earlierSession, keys);
        const QString folder = co_await std::move(settingAside);
        // Work that was never sent is not left behind in silence: this sign-in
        // says where it is, and the next one starts afresh.
        if (left.steps != 0) throw MainStoreSetAside(SetAsideCause::earlierSession, folder, left.steps, left.sales);
        // No handler surrounds this attempt: if an earlier session is reported again, the failure
        // goes to the caller and nothing more is set aside.
        QCoro::Task<std::unique_ptr<MainRuntime>> second =
            attachOnce(file, login, client, schemas, keys, environment, &left);
        co_return co_await std::move(second);
    }(std::move(file), std::move(login), &client, std::move(schemas), keys, std::move(environment));
}

// True allows the store to be erased, so every doubt answers false: no stored session, not
// released, no id, the current session's own id, a record that does not verify, or an upload still
// unanswered.
QCoro::Task<bool> signedOutAndSent(MainStorage& storage, std::string currentSession) {
    auto decide = [currentSession](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        auto row = db.prepare("SELECT raw_json FROM local_runtime_state WHERE state_key='MAIN_SESSION'");
        if (!row.step()) return false;
        const std::string raw = row.text(0);
        const Json parsed = parseJsonText(raw);
        const Json& session = requireObject(parsed, "Main session");
        const std::optional<std::string> sessionId = textOrNone(session, "session_id");
        if (!memberIs(session, "state", "RELEASED") || !sessionId || sameIdText(*sessionId, currentSession)) {
            return false;
        }
        // Verified against the id the record itself names, because the current session has just
        // been ruled out.
        if (!MainSessionLease::verifiedSession(db, raw, *sessionId)) return false;
        return transaction.unansweredUploads() == 0;
    };
    co_return co_await storage.read(std::move(decide));
}

QCoro::Task<QString> setAsideReleased(QString file, std::string earlierSession, MainDatabaseKeys keys) {
    const QFileInfo info(file);
    // Session "s1" gives a folder named "s1-" plus the UTC stamp. The file keeps its own name
    // inside, which is how encryptReleasedCopies finds it later.
    const QString folder = storage_files::makeStampFolder(
        releasedFolder(file), QString::fromStdString(earlierSession) + QLatin1Char('-') + storage_files::utcStamp());
    // The record of what was saved goes with the file it describes.
    QCoro::Task<void> moving = moveStoreAside(file, folder + QLatin1Char('/') + info.fileName(), keys);
    co_await std::move(moving);
    co_return folder;
}

QCoro::Task<void> encryptReleasedCopies(QString file, MainDatabaseKeys keys) {
    const QDir released(releasedFolder(file));
    // Without the folder there are no set-aside copies to encrypt.
    if (!released.exists()) co_return;
    const QString name = QFileInfo(file).fileName();
    const QStringList folders = released.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& folder : folders) {
        const QString copy = released.filePath(folder) + QLatin1Char('/') + name;
        // The try is inside the loop, so a copy that fails is logged and neither the remaining
        // copies nor the sign-in stop for it.
        try {
            // Comes before the state check, so the check sees the file as this step leaves it.
            // Copies not in the plain state are then skipped, which lets every attempt repeat this
            // pass.
            finishInterruptedEncryption(copy);
            if (mainFileState(copy) == MainFileState::plain) {
                QCoro::Task<std::string> obtaining = keys.obtain(copy);
                std::string key = co_await std::move(obtaining);
                QCoro::Task<void> encrypting = encryptPlainMainFile(copy, std::move(key));
                co_await std::move(encrypting);
            }
        } catch (...) {
            logFailure("encrypt_released_copy", std::current_exception());
        }
    }
}

}  // namespace tovera
