#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_database_cipher.h"

namespace tovera {

class MainCloudClient;

// The road from a Main sign-in to its attached runtime on `file`: a database
// signed out by another session with every upload answered starts afresh, one
// still owned by an earlier unreleased session is set aside under "released"
// and a fresh one attached, and every set-aside copy is encrypted. A set-aside
// database that still held unsent work fails the sign-in with
// MainStoreSetAside instead, so the next one starts afresh. A failed attempt
// leaves the file closed and unlocked.
QCoro::Task<std::unique_ptr<MainRuntime>> openMainRuntime(
    QString file, MainLoginResponse login, MainCloudClient& client, CheckpointSchemas schemas,
    MainDatabaseKeys keys, MainRuntimeEnvironment environment = MainRuntimeEnvironment::system());

// Whether the stored Main session is another session's proven release and
// nothing of it is left to upload.
QCoro::Task<bool> signedOutAndSent(MainStorage& storage, std::string currentSession);

// Moves the file with its journals, records and key to a new folder of
// "released" beside it named by the earlier session and the time, and answers
// that folder; no storage may hold it.
QCoro::Task<QString> setAsideReleased(QString file, std::string earlierSession, MainDatabaseKeys keys);

// Encrypts every plain copy lying in a folder of "released" beside `file`; a
// copy that fails is logged and skipped.
QCoro::Task<void> encryptReleasedCopies(QString file, MainDatabaseKeys keys);

}  // namespace tovera
