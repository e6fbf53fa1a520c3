#pragma once

namespace tovera {

class SqliteConnection;

// The replica table holds the rows of one checkpoint generation. An
// installation drops the table with the previous generation whole, which
// costs a fraction of removing that generation row by row, and makes it again
// empty from the file's own definitions of it, its indexes and its triggers.
// Inside the installation's transaction, before its first row is written.
void replaceReplicaGeneration(SqliteConnection& db);

}  // namespace tovera
