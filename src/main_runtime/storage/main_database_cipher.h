#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/failures.h"

namespace tovera {

class SecureStore;
class SqliteConnection;

// The SQLite library in use has no cipher.
class MainDatabaseCipherMissing : public ToveraFailure {
public:
    MainDatabaseCipherMissing() : ToveraFailure("MainDatabaseCipherMissing") {}
    const char* typeName() const noexcept override { return "MainDatabaseCipherMissing"; }
};

// What lies on disk at a database file: nothing (or an empty file), a plain
// SQLite file, or anything else, which is taken to be encrypted.
enum class MainFileState { missing, plain, encrypted };

MainFileState mainFileState(const QString& file);
// "MainFileState." followed by the member name.
std::string_view mainFileStateText(MainFileState state);

// The work files of the plain-to-encrypted conversion: the copy being
// written (never trusted), and the verified copy waiting to replace the file.
QString encryptingFile(const QString& file);
QString encryptedFile(const QString& file);
// Appended to the database file's name: the retention sweep's scratch file
// while a sweep runs (a crash leaves it behind, unreadable without its key).
inline constexpr char kRetentionScratchSuffix[] = "-retention";

// The name SQLite is given for `file`: its absolute path, in the Windows
// extended-length form on Windows.
std::string sqlitePath(const QString& file);
// The extended-length form of an absolute path ("\\?\" or "\\?\UNC\").
QString sqlitePathFor(const QString& path);
// The VFS that opens names of sqlitePath; empty for SQLite's default.
std::string sqliteVfs();

// Fails with MainDatabaseCipherMissing unless the connection has a cipher.
void requireCipher(SqliteConnection& connection);
// The setup of every raw connection of the storage, before anything else:
// keys it with the raw key, checks the cipher and reads the schema, so that a
// wrong key or a damaged file fails here.
void mainCipherSetup(SqliteConnection& connection, const std::string& key);

// The keeper of database keys: one random 256-bit key per file, as 64
// lower-case hexadecimal digits, in secure storage under a name derived from
// the file's last five path segments. A failed secure-storage read is a
// failure, never an absent key. Cheap to copy; the store must outlive it.
class MainDatabaseKeys {
public:
    explicit MainDatabaseKeys(SecureStore& store) : store_(&store) {}

    static std::string nameFor(const QString& file);
    static std::string savedNameFor(const QString& file);

    // The stored key, or nothing when none is stored. A stored value that is
    // not 64 lower-case hexadecimal digits fails and is left in place.
    QCoro::Task<std::optional<std::string>> read(QString file) const;
    // The stored key, or a new one, kept and read back first.
    QCoro::Task<std::string> obtain(QString file) const;
    // The secure store's copy of the record of what was saved in the file
    // (saved_work_record.h), beside its key; none when there is none.
    QCoro::Task<std::optional<std::string>> readSaved(QString file) const;
    QCoro::Task<void> writeSaved(QString file, std::string text) const;
    // Stores the key of `from`, and the copy of its record, under the name of `to` too, when there is one.
    QCoro::Task<void> copy(QString from, QString to) const;
    // Deletes the key and the copy of the record.
    QCoro::Task<void> forget(QString file) const;
    // Shows that secure storage works now by writing a fresh entry, reading it
    // back and deleting it; fails with SecureStoreFailure otherwise. A locked
    // keyring answers "no entry" for a key it holds, so an absent key means
    // something only after this.
    QCoro::Task<void> proveStoreWorks() const;

private:
    SecureStore* store_;
};

// The durable steps of a conversion, after each of which a crash leaves a
// state that the next open recovers.
enum class MainEncryptionStep {
    copyWritten,      // the exported copy is on disk, not yet verified
    copyVerified,     // the copy passed its checks, still under its work name
    copyKept,         // the copy is the trusted ".encrypted" file
    journalsDropped,  // the plain file's journals are gone
};
// Called after each step; tests throw from it to cut a conversion off there.
using MainEncryptionStepHook = std::function<void(MainEncryptionStep)>;

// Puts a verified copy in place, or drops a partial one.
void finishInterruptedEncryption(const QString& file);

// Converts a plain file to one encrypted under `key`. The export runs on a
// thread of its own, joined before this ends; on failure the plain file is left
// as it was.
QCoro::Task<void> encryptPlainMainFile(QString file, std::string key, MainEncryptionStepHook afterStep = {});

// Makes `file` ready to open encrypted and answers its key: finishes an
// interrupted conversion, converts a plain file, or reads the stored key. An
// encrypted file whose key is known to be absent (the store has just proved it
// works, and still has no key) is handed to `setAsideUnreadable` and a new key
// made for the new database in its place.
QCoro::Task<std::string> prepareEncryptedMainFile(QString file, MainDatabaseKeys keys,
                                                  std::function<void()> setAsideUnreadable,
                                                  MainEncryptionStepHook afterStep = {});

}  // namespace tovera
