#include "main_runtime/runtime/open_main_runtime.h"

#include <QDir>
#include <QFileInfo>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/storage_files.h"
#include "main_runtime/write/main_session_lease.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

QString releasedFolder(const QString& file) { return QFileInfo(file).absolutePath() + QStringLiteral("/released"); }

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

// The entry of a failed attempt; a database about to be set aside says what it
// still had to upload, since nothing uploads from the set-aside copy.
QCoro::Task<void> logAttemptFailure(MainStorage* storage, std::exception_ptr failure) {
    if (!earlierSessionOwns(failure)) {
        logFailure("open_main_runtime", failure);
        co_return;
    }
    std::string unanswered = "unknown";
    try {
        unanswered = std::to_string(co_await storage->unansweredUploads());
    } catch (...) {
        logFailure("open_main_runtime", std::current_exception());
    }
    logFailure("open_main_runtime", "Set aside with " + unanswered + " unanswered envelopes", failure);
}

// One attempt: open, start afresh after a clean sign-out, encrypt the set-aside copies, attach.
QCoro::Task<std::unique_ptr<MainRuntime>> attachOnce(QString file, MainLoginResponse login, MainCloudClient* client,
                                                     CheckpointSchemas schemas, MainDatabaseKeys keys,
                                                     MainRuntimeEnvironment environment) {
    const MainStoreScope scope = scopeOf(login);
    QCoro::Task<std::unique_ptr<MainStorage>> opening = MainStorage::open(file, scope, keys);
    std::shared_ptr<MainStorage> storage = co_await std::move(opening);
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> deciding = signedOutAndSent(*storage, login.session().id());
        if (co_await std::move(deciding)) {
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
        failure = std::current_exception();
    }
    co_await logAttemptFailure(storage.get(), failure);
    co_await storage->close();
    std::rethrow_exception(failure);
}

}  // namespace

QCoro::Task<std::unique_ptr<MainRuntime>> openMainRuntime(QString file, MainLoginResponse login,
                                                          MainCloudClient& client, CheckpointSchemas schemas,
                                                          MainDatabaseKeys keys, MainRuntimeEnvironment environment) {
    return [](QString file, MainLoginResponse login, MainCloudClient* client, CheckpointSchemas schemas,
              MainDatabaseKeys keys, MainRuntimeEnvironment environment) -> QCoro::Task<std::unique_ptr<MainRuntime>> {
        std::string earlierSession;
        try {
            QCoro::Task<std::unique_ptr<MainRuntime>> first = attachOnce(file, login, client, schemas, keys, environment);
            co_return co_await std::move(first);
        } catch (const EarlierMainSessionOwnsDatabase& earlier) {
            earlierSession = earlier.owner();
        }
        QCoro::Task<void> settingAside = setAsideReleased(file, earlierSession, keys);
        co_await std::move(settingAside);
        QCoro::Task<std::unique_ptr<MainRuntime>> second = attachOnce(file, login, client, schemas, keys, environment);
        co_return co_await std::move(second);
    }(std::move(file), std::move(login), &client, std::move(schemas), keys, std::move(environment));
}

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
        if (!MainSessionLease::verifiedSession(db, raw, *sessionId)) return false;
        return transaction.unansweredUploads() == 0;
    };
    co_return co_await storage.read(std::move(decide));
}

QCoro::Task<void> setAsideReleased(QString file, std::string earlierSession, MainDatabaseKeys keys) {
    const QFileInfo info(file);
    const QString folder = storage_files::makeStampFolder(
        releasedFolder(file), QString::fromStdString(earlierSession) + QLatin1Char('-') + storage_files::utcStamp());
    const QString copy = folder + QLatin1Char('/') + info.fileName();
    QCoro::Task<void> copyingKey = keys.copy(file, copy);
    co_await std::move(copyingKey);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (storage_files::exists(file + suffix)) storage_files::moveTo(file + suffix, copy + suffix);
    }
    QCoro::Task<void> forgetting = keys.forget(file);
    co_await std::move(forgetting);
}

QCoro::Task<void> encryptReleasedCopies(QString file, MainDatabaseKeys keys) {
    const QDir released(releasedFolder(file));
    if (!released.exists()) co_return;
    const QString name = QFileInfo(file).fileName();
    const QStringList folders = released.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& folder : folders) {
        const QString copy = released.filePath(folder) + QLatin1Char('/') + name;
        try {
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
