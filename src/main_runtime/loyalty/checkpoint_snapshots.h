#pragma once

#include <string>

namespace tovera {

class CheckpointManifest;
class SqliteConnection;
struct CheckpointContent;

// The checkpoint store's snapshot step: replaces the branch's credit and
// loyalty snapshots with those the manifest carries a block for, each marked
// exact with the operations it already counts; a snapshot without a block
// stays as it is.
void installCheckpointSnapshots(SqliteConnection& db, const std::string& branchId,
                                const CheckpointManifest& manifest, const CheckpointContent& content);

}  // namespace tovera
