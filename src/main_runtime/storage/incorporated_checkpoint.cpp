/*
 * Reads the installed checkpoint and returns it only after cross-checking its records. The
 * metadata row gives the id and sequence, and the id leads to the installation and its staged
 * manifest. Each stage that fails throws a StateError with the caller's message, so no caller goes
 * on with a partial result.
 */
#include "main_runtime/storage/incorporated_checkpoint.h"

#include <string>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"

namespace tovera {

IncorporatedCheckpoint installedCheckpoint(const StorageTransaction& transaction, const MainStoreScope& scope,
                                        const InstalledCheckpointMessages& messages) {
    SqliteConnection& db = transaction.connection();
    auto metadata = db.prepare("SELECT checkpoint_id,incorporated_sequence FROM main_metadata WHERE id=1");
    // A null id is treated like a missing row: nothing is installed.
    if (!metadata.step() || metadata.isNull(0)) throw StateError(std::string(messages.noCheckpoint));
    const std::string checkpointId = metadata.text(0);
    auto installation = db.prepare(
        "SELECT s.raw_manifest,i.installed_at FROM local_checkpoint_installations i "
        "JOIN local_checkpoint_stage s ON s.id=i.checkpoint_id WHERE i.checkpoint_id=?");
    installation.bindText(1, checkpointId);
    if (!installation.step()) throw StateError(std::string(messages.noInstallation));
    CheckpointManifest manifest = CheckpointManifest::decode(installation.text(0));
    const ProtocolInt64 incorporated = ProtocolInt64::parse(metadata.text(1));
    const auto last = transaction.lastSequence();
    const ProtocolInstant installedAt = ProtocolInstant::parseResponse(installation.text(1));
    // The incorporated sequence may equal the last local one but not pass it: with a last of 40,
    // 40 holds and 41 fails. Without a last sequence the check fails too.
    if (manifest.checkpointId() != checkpointId || manifest.pharmacyId() != scope.pharmacyId() ||
        manifest.branchId() != scope.branchId() || manifest.mainTerminalId() != scope.terminalId() ||
        manifest.incorporatedThroughSequence() != incorporated || !last || incorporated.compareTo(*last) > 0 ||
        installedAt.compareTo(manifest.capturedAt()) < 0) {
        throw StateError(std::string(messages.boundaryDiffers));
    }
    return {std::move(manifest), incorporated};
}

}  // namespace tovera
