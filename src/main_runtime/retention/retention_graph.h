#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main_runtime/retention/retention_scratch.h"
#include "main_runtime/storage/batched_rows.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/json.h"

namespace tovera {

// A document the sweep may remove, with what its proof needs beyond the document itself.
struct RemovableDocument {
    std::string kind;
    std::string id;
    std::vector<std::string> ownerOperationIds;
    std::optional<Json> recovery;
    // With a recovery: the closing pair (see RetentionOwner) of the first owner
    // whose request is the recovery's closure request, which the proof reads.
    std::optional<std::string> closingPair;
};

// One stored local command filed under a document it acts on.
struct RetentionOwner {
    std::string operationId;
    std::string actorKey;
    std::string requestId;
    std::string operationType;
    bool applied = false;
    // The stored result's `receipt` is an object.
    bool resultHasReceipt = false;
    // The latest activity time of the envelope's payload as stored, or why it could not be read.
    std::optional<std::string> payloadLatest;
    std::optional<std::string> payloadLatestFailure;
    // The stored result's `commercial` when it is text; nothing when it is
    // absent or null, or when it is another value (`commercialOther`), which
    // is compared from the stored result itself.
    std::optional<std::string> commercialText;
    bool commercialOther = false;
    // The stored result's `receipt` and `captured_total` as a plain JSON pair
    // (numbers as read), absent ones null; nothing when it holds neither.
    std::optional<std::string> closingPair;
};

// One vertex of the identifier graph.
struct RetentionNode {
    std::string key;
    std::set<std::string> aliases;
    // What the node refers to with its own aliases, as the JSON list the walk reads.
    std::string reach;
    bool keep = false;
    std::optional<RemovableDocument> document;

    // The reach of a node with these aliases and references: one row per node, not per identifier.
    static std::string reachOf(const std::set<std::string>& aliases, std::set<std::string> references);
};

// The identifier graph of one sweep with its owner and parent indexes. It
// lives in tables of the sweep's scratch file, so a branch with years of
// history never has its graph in memory: only the rows of the node being added
// or of one batch are. Rows are written a batch at a time, each read writing
// what it reads first. The tables go with the graph.
class RetentionGraph {
public:
    // The graph beside the Main database of `main`, written at most `batchRows` rows at a time.
    RetentionGraph(SqliteConnection& main, std::size_t batchRows);

    // Files a root or line document under its lower-cased id, in document order.
    void noteParentCandidate(const std::string& lowerId, const std::string& kind, const std::string& id);
    // The first document noted under the lower-cased id, as kind and id.
    std::optional<std::pair<std::string, std::string>> firstParentCandidate(const std::string& lowerId);

    void fileOwner(const std::string& lowerId, const RetentionOwner& owner);
    // The owners filed under the lower-cased id, in filing order.
    std::vector<RetentionOwner> owners(const std::string& lowerId);

    // Adds a node in graph order; a node with the same key replaces the earlier
    // one in its place, while the earlier one's aliases stay filed under the key.
    void add(RetentionNode node);
    // Whether any node added carried a removable document.
    bool holdsRemovable() const { return holdsRemovable_; }
    // Marks every root, and every node whose alias a kept node refers to, as kept.
    void walk();
    // The documents of nodes left unkept, in graph order, at most `pageRows` at a time.
    void forEachRemovable(std::size_t pageRows,
                          const std::function<void(const std::vector<RemovableDocument>&)>& visit);

private:
    // Writes the nodes added since the last batch, with their aliases and roots.
    void writeNodes();
    // Gives the node the row filed under its key, keeping that row's seq; answers the seq.
    std::int64_t replaceFiled(const RetentionNode& node);
    void writeAll();

    RetentionScratch scratch_;
    SqliteConnection& db_;
    std::size_t batchRows_;
    std::int64_t filings_ = 0;
    std::int64_t candidates_ = 0;
    // The highest node seq given so far.
    std::int64_t lastSeq_ = 0;
    bool holdsRemovable_ = false;
    // Nodes added and not yet written, in graph order.
    std::vector<RetentionNode> addedNodes_;
    BatchedRows candidateRows_;
    BatchedRows ownerRows_;
    BatchedRows nodeRows_;
    BatchedRows aliasRows_;
    BatchedRows rootRows_;
    // Prepared once: a sweep reads per stored row.
    SqliteStatement firstCandidate_;
    SqliteStatement selectOwners_;
    SqliteStatement filedSeq_;
    SqliteStatement writtenSeqs_;
    SqliteStatement replaceNode_;
    SqliteStatement clearRoot_;
};

}  // namespace tovera
