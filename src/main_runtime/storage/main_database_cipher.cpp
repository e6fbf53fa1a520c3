/*
 * Converts a plain SQLite file into a SQLCipher one and keeps its key in the secure store. The
 * conversion exports into an ".encrypting" copy, verifies it, renames it to ".encrypted" and then
 * puts it in the plain file's place. That first rename is the turning point: an interruption
 * before it discards the copy, one after it completes the swap at the next start.
 * `prepareEncryptedMainFile` ties this together: it finishes an interrupted conversion, looks at
 * the file's header and then reads or creates the key. Opening a file later goes through
 * `mainCipherSetup` with that key.
 */
#include "main_runtime/storage/main_database_cipher.h"

#include "main_runtime/storage/database_key.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <openssl/rand.h>

#include <array>
#include <exception>
#include <map>
#include <thread>

#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/storage_files.h"
#include "platform/secure_store.h"

namespace tovera {

namespace {

constexpr int keyBytes = 32;
constexpr char sqliteHeader[] = "SQLite format 3";  // and its terminating zero byte

// SQLCipher's raw-key form, which skips key derivation. Never logged.
std::string keyLiteral(const std::string& key) { return "x'" + key + "'"; }

// Accepts just what `newDatabaseKey` writes: 64 digits, lower case. An upper-case digit makes the
// text malformed.
bool isKeyText(const std::string& text) {
    if (text.size() != 2 * keyBytes) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

SqliteConnection openRaw(const QString& file) { return SqliteConnection::open(sqlitePath(file), sqliteVfs()); }

std::int64_t userVersion(SqliteConnection& db) {
    auto statement = db.prepare("PRAGMA user_version");
    return statement.step() ? statement.int64(0) : 0;
}

std::map<std::string, std::int64_t> rowCounts(SqliteConnection& db) {
    std::map<std::string, std::int64_t> counts;
    auto tables = db.prepare(
        "SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (tables.step()) {
        const std::string table = tables.text(0);
        // Quotes inside a table name are doubled, so that a"b is read as one identifier, "a""b".
        std::string quoted;
        for (char c : table) {
            quoted.push_back(c);
            if (c == '"') quoted.push_back('"');
        }
        auto count = db.prepare("SELECT count(*) AS n FROM main.\"" + quoted + "\"");
        counts[table] = count.step() ? count.int64(0) : 0;
    }
    return counts;
}

void dropJournals(const QString& file) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) storage_files::removeIfExists(file + suffix);
}

// Proves that the copy opens under the key and holds what the plain file held.
void verifyCopy(const QString& copy, const std::string& key, std::int64_t version,
                const std::map<std::string, std::int64_t>& expected) {
    auto encrypted = openRaw(copy);
    mainCipherSetup(encrypted, key);
    auto integrity = encrypted.prepare("PRAGMA integrity_check");
    const bool firstOk = integrity.step() && integrity.text(0) == "ok";
    // SQLite answers a sound file with the single row "ok", so a second row is a failure as well.
    if (!firstOk || integrity.step()) throw StateError("Encrypted Main copy failed its integrity check");
    if (userVersion(encrypted) != version) throw StateError("Encrypted Main copy has another schema version");
    if (rowCounts(encrypted) != expected) throw StateError("Encrypted Main copy does not hold every row");
}

// Exports the plain file `absolute` into its ".encrypting" copy under the key
// and verifies the copy, with connections of its own.
void exportEncrypted(const QString& absolute, const std::string& key, const MainEncryptionStepHook& afterStep) {
    const QString copy = encryptingFile(absolute);
    // A leftover copy must go first: ATTACH would open it as it stands, and the export would meet
    // its tables.
    storage_files::removeIfExists(copy);
    std::int64_t version = 0;
    std::map<std::string, std::int64_t> counts;
    {
        // This connection closes with its block, before the copy is opened again for the check.
        auto plain = openRaw(absolute);
        requireCipher(plain);
        version = userVersion(plain);
        counts = rowCounts(plain);
        {
            // The block ends the ATTACH statement before the database is detached.
            auto attach = plain.prepare("ATTACH DATABASE ? AS encrypted KEY ?");
            attach.bindText(1, sqlitePath(copy)).bindText(2, keyLiteral(key));
            attach.run();
        }
        plain.exec("SELECT sqlcipher_export('encrypted')");
        // The export does not carry user_version over, so it is set by hand; `verifyCopy` compares
        // it.
        plain.exec("PRAGMA encrypted.user_version = " + std::to_string(version));
        plain.exec("DETACH DATABASE encrypted");
    }
    // Called on the worker thread, unlike the later steps, which are reported from the coroutine.
    if (afterStep) afterStep(MainEncryptionStep::copyWritten);
    verifyCopy(copy, key, version, counts);
}

// Runs `work` on a thread of its own, awaited without blocking the event loop,
// and joins the thread before going on (or when the wait is dropped). SQLCipher
// leaves OpenSSL state on the thread it ran on: a joined thread releases it while
// OpenSSL is alive, where a shared pool thread would outlive OpenSSL's cleanup at exit.
QCoro::Task<void> onOwnThread(std::function<void()> work) {
    QPromise<std::exception_ptr> done;
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    QFuture<std::exception_ptr> finished = done.future();
    done.start();
    std::jthread thread([work = std::move(work), done = std::move(done)]() mutable {
        // The failure comes back as a value, so its type survives.
        std::exception_ptr failure;
        // An exception leaving the thread's function would end the process, so it is caught and
        // handed over.
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.addResult(failure);
        done.finish();
    });
    const std::exception_ptr failure = co_await finished;
    // The result arrives shortly before the thread ends; the join waits for the end itself, on
    // failure too.
    thread.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

std::string newDatabaseKey() {
    std::array<unsigned char, keyBytes> bytes{};
    if (RAND_bytes(bytes.data(), keyBytes) != 1) throw StateError("Secure random source failed");
    static constexpr char digits[] = "0123456789abcdef";
    std::string key;
    key.reserve(2 * keyBytes);
    for (unsigned char byte : bytes) {
        // High half first: byte 0x3f becomes "3f".
        key.push_back(digits[byte >> 4]);
        key.push_back(digits[byte & 0x0f]);
    }
    return key;
}

MainFileState mainFileState(const QString& file) {
    const QFileInfo info(file);
    // An empty file holds no database yet and counts as missing.
    if (!info.exists() || info.size() == 0) return MainFileState::missing;
    QFile handle(file);
    if (!handle.open(QIODevice::ReadOnly)) throw StorageFileError("Cannot read " + file.toStdString());
    const QByteArray head = handle.read(sizeof sqliteHeader);
    // The comparison covers 16 bytes, 15 characters and the zero. Any other non-empty file counts
    // as encrypted, even a damaged one or one shorter than the header.
    return head == QByteArray(sqliteHeader, sizeof sqliteHeader) ? MainFileState::plain : MainFileState::encrypted;
}

std::string_view mainFileStateText(MainFileState state) {
    switch (state) {
    case MainFileState::missing: return "MainFileState.missing";
    case MainFileState::plain: return "MainFileState.plain";
    case MainFileState::encrypted: return "MainFileState.encrypted";
    }
    return {};
}

// A copy not yet verified, which may be thrown away at any time.
QString encryptingFile(const QString& file) { return file + QStringLiteral(".encrypting"); }

// A verified copy waiting for its place; its mere presence makes `finishInterruptedEncryption`
// complete the swap.
QString encryptedFile(const QString& file) { return file + QStringLiteral(".encrypted"); }

QString sqlitePathFor(const QString& path) {
    QString text = path;
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (text.startsWith(QLatin1String("\\\\?\\"))) return text;
    QString prefix = QStringLiteral("\\\\?\\");
    if (text.startsWith(QLatin1String("\\\\"))) {
        text = text.mid(2);
        prefix = QStringLiteral("\\\\?\\UNC\\");
    }
    QStringList kept;
    for (const QString& segment : text.split(QLatin1Char('\\'))) {
        if (segment.isEmpty() || segment == QLatin1String(".")) continue;
        if (segment == QLatin1String("..")) {
            // The drive or server segment always stays.
            if (kept.size() > 1) kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    return prefix + kept.join(QLatin1Char('\\'));
}

std::string sqlitePath(const QString& file) {
    const QString absolute = QFileInfo(file).absoluteFilePath();
#ifdef _WIN32
    return sqlitePathFor(absolute).toStdString();
#else
    return absolute.toStdString();
#endif
}

// On Windows, names the SQLite VFS that accepts the long paths `sqlitePathFor` builds.
std::string sqliteVfs() {
#ifdef _WIN32
    return "win32-longpath";
#else
    return {};
#endif
}

void requireCipher(SqliteConnection& connection) {
    auto version = connection.prepare("PRAGMA cipher_version");
    if (!version.step() || version.isNull(0) || version.text(0).empty()) throw MainDatabaseCipherMissing();
}

void mainCipherSetup(SqliteConnection& connection, const std::string& key) {
    connection.key(keyLiteral(key));
    requireCipher(connection);
    // Setting a key does not test it: a wrong one fails only when a page is read, so this query
    // forces a read. The key must come before it.
    connection.exec("SELECT count(*) FROM sqlite_master");
}

// ---- MainDatabaseKeys ----

namespace {

// The last five path segments of `file`, lower-cased, hashed.
std::string pathHash(const QString& file) {
    // Letter case and slash direction do not change the name: C:\Data\m.db and c:/data/M.db give
    // one hash.
    const QString lowered = QFileInfo(file).absoluteFilePath().toLower();
    const QStringList segments = QString(lowered).replace(QLatin1Char('\\'), QLatin1Char('/')).split(
        QLatin1Char('/'), Qt::SkipEmptyParts);
    // Leading segments beyond five are ignored: /srv/a/b/c/d/m.db and /mnt/a/b/c/d/m.db share one
    // name.
    const QStringList lastFive = segments.mid(std::max<qsizetype>(0, segments.size() - 5));
    const QByteArray hash =
        QCryptographicHash::hash(lastFive.join(QLatin1Char('/')).toUtf8(), QCryptographicHash::Sha256).toHex();
    return hash.toStdString();
}

}  // namespace

std::string MainDatabaseKeys::nameFor(const QString& file) { return "tovera.main.db.v1." + pathHash(file); }

std::string MainDatabaseKeys::savedNameFor(const QString& file) { return "tovera.main.saved.v1." + pathHash(file); }

QCoro::Task<std::optional<std::string>> MainDatabaseKeys::readSaved(QString file) const {
    co_return co_await store_->read(savedNameFor(file));
}

QCoro::Task<void> MainDatabaseKeys::writeSaved(QString file, std::string text) const {
    co_await store_->write(savedNameFor(file), std::move(text));
}

QCoro::Task<std::optional<std::string>> MainDatabaseKeys::read(QString file) const {
    std::optional<std::string> stored = co_await store_->read(nameFor(file));
    // Throws rather than returning nothing, because `obtain` takes nothing as leave to write a new
    // key over the entry.
    if (stored && !isKeyText(*stored)) throw FormatException("Stored Main database key is malformed");
    co_return stored;
}

// Returns the stored key if there is one. A new key is read back before it is returned, so that no
// file gets encrypted under a key the store did not keep.
QCoro::Task<std::string> MainDatabaseKeys::obtain(QString file) const {
    if (std::optional<std::string> stored = co_await read(file)) co_return *stored;
    const std::string key = newDatabaseKey();
    co_await store_->write(nameFor(file), key);
    const std::optional<std::string> kept = co_await store_->read(nameFor(file));
    if (kept != key) throw StateError("Main database key was not kept");
    co_return key;
}

// Entries absent at the source are skipped, leaving what the target already has.
QCoro::Task<void> MainDatabaseKeys::copy(QString from, QString to) const {
    if (std::optional<std::string> key = co_await read(from)) co_await store_->write(nameFor(to), *key);
    if (std::optional<std::string> saved = co_await readSaved(from)) co_await store_->write(savedNameFor(to), *saved);
}

QCoro::Task<void> MainDatabaseKeys::forget(QString file) const {
    co_await store_->remove(nameFor(file));
    co_await store_->remove(savedNameFor(file));
}

// Writes, reads back and removes a random probe entry. The removal comes before the comparison, so
// a mismatch does not skip it.
QCoro::Task<void> MainDatabaseKeys::proveStoreWorks() const {
    const std::string name = "tovera.main.db.probe";
    const std::string value = newDatabaseKey();
    co_await store_->write(name, value);
    const std::optional<std::string> kept = co_await store_->read(name);
    co_await store_->remove(name);
    if (kept != value) throw SecureStoreFailure("Secure storage did not keep an entry");
}

// ---- conversion ----

void finishInterruptedEncryption(const QString& file) {
    // Without this file the plain one was never replaced nor its journals dropped, so only the
    // unfinished copy is removed.
    if (storage_files::exists(encryptedFile(file))) {
        // The journals belong to the plain content and must not lie beside the encrypted file once
        // it takes the name.
        dropJournals(file);
        storage_files::replace(encryptedFile(file), file);
    }
    storage_files::removeIfExists(encryptingFile(file));
    storage_files::removeIfExists(encryptingFile(file) + QStringLiteral("-journal"));
}

QCoro::Task<void> encryptPlainMainFile(QString file, std::string key, MainEncryptionStepHook afterStep) {
    const QString absolute = QFileInfo(file).absoluteFilePath();
    std::function<void()> exportCopy = [absolute, key, afterStep] { exportEncrypted(absolute, key, afterStep); };
    co_await onOwnThread(std::move(exportCopy));
    if (afterStep) afterStep(MainEncryptionStep::copyVerified);
    // Renamed only after verification, since from here on a restart installs the copy instead of
    // discarding it.
    storage_files::replace(encryptingFile(absolute), encryptedFile(file));
    if (afterStep) afterStep(MainEncryptionStep::copyKept);
    // Not earlier: until the verified copy is kept, a write-ahead log may hold commits the plain
    // file lacks.
    dropJournals(file);
    if (afterStep) afterStep(MainEncryptionStep::journalsDropped);
    storage_files::replace(encryptedFile(file), absolute);
}

QCoro::Task<std::string> prepareEncryptedMainFile(QString file, MainDatabaseKeys keys,
                                                  std::function<void()> setAsideUnreadable,
                                                  MainEncryptionStepHook afterStep) {
    // Comes before the state is read, as it may turn a plain file into an encrypted one.
    finishInterruptedEncryption(file);
    switch (mainFileState(file)) {
    case MainFileState::encrypted:
        if (std::optional<std::string> stored = co_await keys.read(file)) co_return *stored;
        // A missing key alone does not condemn the file. If the store fails this proof, the
        // exception leaves the file where it is.
        co_await keys.proveStoreWorks();
        // Read again: the proof's write may have had the user unlock the store.
        if (std::optional<std::string> stored = co_await keys.read(file)) co_return *stored;
        // Known to have no key: unreadable for good, so a new database takes its place.
        setAsideUnreadable();
        co_return co_await keys.obtain(file);
    case MainFileState::plain: {
        // The key is stored before the conversion starts, so an interrupted one never leaves an
        // encrypted file without its key.
        std::string key = co_await keys.obtain(file);
        co_await encryptPlainMainFile(file, key, afterStep);
        co_return key;
    }
    case MainFileState::missing:
        break;
    }
    // Only the key is made here; the file itself is not created.
    co_return co_await keys.obtain(file);
}

}  // namespace tovera
