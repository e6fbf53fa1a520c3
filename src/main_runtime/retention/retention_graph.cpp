/*
 * Keeps the identifier graph of a sweep in scratch tables, marks what the roots reach and hands
 * out the removable documents that stay unmarked. Added rows wait in buffers until a batch is full
 * or a read needs them. Nodes are written first, because their final seq decides where their
 * aliases and root entries are filed. The order of calls is to add every node, then walk, then
 * forEachRemovable: before the walk even a root's row has kept=0.
 */
#include "main_runtime/retention/retention_graph.h"

#include <algorithm>
#include <set>
#include <utility>

#include "main_runtime/storage/paged_rows.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// The keys carry part of the logic. The unique node_key exposes a node added twice, the
// (ident,seq) pair lets several nodes share an identifier, and the seq keys of frontier and
// reached drop repeats.
constexpr std::string_view kCreate =
    "CREATE TABLE retention_scratch_nodes(seq INTEGER PRIMARY KEY,node_key TEXT NOT NULL UNIQUE,"
    "keep INTEGER NOT NULL,kept INTEGER NOT NULL DEFAULT 0,doc_kind TEXT,doc_id TEXT,owner_operation_ids TEXT,"
    "order_recovery TEXT,closing_pair TEXT,references_json TEXT NOT NULL);"
    "CREATE TABLE retention_scratch_aliases(ident TEXT NOT NULL,seq INTEGER NOT NULL,PRIMARY KEY(ident,seq)) "
    "WITHOUT ROWID;"
    "CREATE TABLE retention_scratch_frontier(seq INTEGER PRIMARY KEY);"
    "CREATE TABLE retention_scratch_reached(seq INTEGER PRIMARY KEY);"
    "CREATE TABLE retention_scratch_owners(owned_id TEXT NOT NULL,filing INTEGER NOT NULL,operation_id TEXT NOT NULL,"
    "actor_key TEXT NOT NULL,request_id TEXT NOT NULL,operation_type TEXT NOT NULL,applied INTEGER NOT NULL,"
    "result_has_receipt INTEGER NOT NULL,payload_latest TEXT,payload_latest_failure TEXT,commercial_text TEXT,"
    "commercial_other INTEGER NOT NULL,closing_pair TEXT,"
    "PRIMARY KEY(owned_id,filing)) WITHOUT ROWID;"
    "CREATE TABLE retention_scratch_parents(lower_id TEXT NOT NULL,position INTEGER NOT NULL,kind TEXT NOT NULL,"
    "id TEXT NOT NULL,PRIMARY KEY(lower_id,position)) WITHOUT ROWID;";

std::vector<std::string> textList(const std::string& text) {
    std::vector<std::string> list;
    for (const Json& element : parseJsonText(text)) list.push_back(element.get<std::string>());
    return list;
}

// Creates the tables before the statements over them are prepared.
SqliteConnection& withGraphTables(RetentionScratch& scratch) {
    scratch.connection().exec(kCreate);
    return scratch.connection();
}

}  // namespace

// Merging into a set lists an identifier once: aliases {a} with references {a,b} give a and b.
// Since its own aliases are in the list, a kept node also keeps other nodes that share one of
// them.
std::string RetentionNode::reachOf(const std::set<std::string>& aliases, std::set<std::string> references) {
    references.insert(aliases.begin(), aliases.end());
    return WireJson::javascript(Json(references));
}

// Members are initialized in the order the class declares them, so scratch_, db_ and batchRows_
// must stay declared ahead of the row writers and statements that use them. In reverse, the
// statements are destroyed before the scratch file is closed. A batch size of 0 is raised to 1, as
// add() compares the size after a push and would never meet 0.
RetentionGraph::RetentionGraph(SqliteConnection& main, std::size_t batchRows)
    : scratch_(main),
      db_(withGraphTables(scratch_)),
      batchRows_(std::max<std::size_t>(batchRows, 1)),
      candidateRows_(db_, "INSERT INTO retention_scratch_parents(lower_id,position,kind,id)", 4, batchRows_),
      ownerRows_(db_,
                 "INSERT INTO retention_scratch_owners(owned_id,filing,operation_id,actor_key,request_id,"
                 "operation_type,applied,result_has_receipt,payload_latest,payload_latest_failure,commercial_text,"
                 "commercial_other,closing_pair)",
                 13, batchRows_),
      // A key filed before is left out and its fresh seq left free; the node then replaces the filed one.
      nodeRows_(db_,
                "INSERT INTO retention_scratch_nodes(seq,node_key,keep,doc_kind,doc_id,owner_operation_ids,"
                "order_recovery,closing_pair,references_json)",
                9, batchRows_, "ON CONFLICT DO NOTHING"),
      aliasRows_(db_, "INSERT OR IGNORE INTO retention_scratch_aliases(ident,seq)", 2, batchRows_),
      rootRows_(db_, "INSERT OR IGNORE INTO retention_scratch_frontier(seq)", 1, batchRows_),
      firstCandidate_(
          db_.prepare("SELECT kind,id FROM retention_scratch_parents WHERE lower_id=? ORDER BY position LIMIT 1")),
      selectOwners_(db_.prepare(
          "SELECT operation_id,actor_key,request_id,operation_type,applied,result_has_receipt,payload_latest,"
          "payload_latest_failure,commercial_text,commercial_other,closing_pair FROM retention_scratch_owners "
          "WHERE owned_id=? "
          "ORDER BY filing")),
      filedSeq_(db_.prepare("SELECT seq FROM retention_scratch_nodes WHERE node_key=?")),
      writtenSeqs_(db_.prepare("SELECT seq FROM retention_scratch_nodes WHERE seq BETWEEN ? AND ?")),
      replaceNode_(db_.prepare(
          "UPDATE retention_scratch_nodes SET keep=?,doc_kind=?,doc_id=?,owner_operation_ids=?,order_recovery=?,"
          "closing_pair=?,references_json=? WHERE seq=?")),
      clearRoot_(db_.prepare("DELETE FROM retention_scratch_frontier WHERE seq=?")) {
    addedNodes_.reserve(batchRows_);
}

void RetentionGraph::noteParentCandidate(const std::string& lowerId, const std::string& kind, const std::string& id) {
    // One counter runs over all ids, so the positions under one id may be 3 and 7; only their
    // order matters.
    candidateRows_.add({lowerId, ++candidates_, kind, id});
}

std::optional<std::pair<std::string, std::string>> RetentionGraph::firstParentCandidate(const std::string& lowerId) {
    candidateRows_.flush();
    firstCandidate_.bindText(1, lowerId);
    std::optional<std::pair<std::string, std::string>> found;
    if (firstCandidate_.step()) found.emplace(firstCandidate_.text(0), firstCandidate_.text(1));
    firstCandidate_.reset();
    return found;
}

void RetentionGraph::fileOwner(const std::string& lowerId, const RetentionOwner& owner) {
    // The thirteen values must follow the column list given to ownerRows_ in the constructor.
    ownerRows_.add({lowerId, ++filings_, owner.operationId, owner.actorKey, owner.requestId, owner.operationType,
                    std::int64_t{owner.applied ? 1 : 0}, std::int64_t{owner.resultHasReceipt ? 1 : 0},
                    BatchedRows::optional(owner.payloadLatest), BatchedRows::optional(owner.payloadLatestFailure),
                    BatchedRows::optional(owner.commercialText), std::int64_t{owner.commercialOther ? 1 : 0},
                    BatchedRows::optional(owner.closingPair)});
}

// Callers depend on the filing order: the sweep takes the first owner with the sale's commercial
// value but the last closure that has a receipt. An id without owners gives an empty list.
std::vector<RetentionOwner> RetentionGraph::owners(const std::string& lowerId) {
    ownerRows_.flush();
    selectOwners_.bindText(1, lowerId);
    std::vector<RetentionOwner> found;
    while (selectOwners_.step()) {
        SqliteStatement& row = selectOwners_;
        // Filled by position: columns 0 to 10 of selectOwners_ must match the field order of
        // RetentionOwner. Swapping two fields of the same type would still compile.
        found.push_back({row.text(0), row.text(1), row.text(2), row.text(3), row.int64(4) != 0, row.int64(5) != 0,
                         row.optionalText(6), row.optionalText(7), row.optionalText(8), row.int64(9) != 0,
                         row.optionalText(10)});
    }
    selectOwners_.reset();
    return found;
}

namespace {

// What a node's row holds beside its seq, key and references.
struct NodeDocument {
    std::optional<std::string> kind;
    std::optional<std::string> id;
    std::optional<std::string> ownerIds;
    std::optional<std::string> recovery;
    std::optional<std::string> closingPair;
};

NodeDocument documentOf(const RetentionNode& node) {
    // With no document all five columns are stored as NULL, and the NULL doc_kind is what keeps
    // the node out of forEachRemovable.
    if (!node.document) return {};
    const RemovableDocument& document = *node.document;
    return {document.kind, document.id, WireJson::javascript(Json(document.ownerOperationIds)),
            document.recovery ? std::optional(WireJson::javascript(*document.recovery)) : std::nullopt,
            document.closingPair};
}

}  // namespace

void RetentionGraph::add(RetentionNode node) {
    // Stays true even if a later node with the same key replaces this one and has no document.
    if (node.document) holdsRemovable_ = true;
    addedNodes_.push_back(std::move(node));
    if (addedNodes_.size() == batchRows_) writeNodes();
}

void RetentionGraph::writeNodes() {
    if (addedNodes_.empty()) return;
    const std::vector<RetentionNode> nodes = std::exchange(addedNodes_, {});
    // The exchange took the reserved storage along with the nodes.
    addedNodes_.reserve(batchRows_);
    // Each node takes the next seq; a new row at it means its key was new.
    const std::int64_t first = lastSeq_ + 1;
    lastSeq_ += static_cast<std::int64_t>(nodes.size());
    const std::int64_t before = nodeRows_.changed();
    for (std::size_t at = 0; at < nodes.size(); ++at) {
        const RetentionNode& node = nodes[at];
        NodeDocument document = documentOf(node);
        nodeRows_.add({first + static_cast<std::int64_t>(at), node.key, std::int64_t{node.keep ? 1 : 0},
                       BatchedRows::optional(document.kind), BatchedRows::optional(document.id),
                       BatchedRows::optional(document.ownerIds), BatchedRows::optional(document.recovery),
                       BatchedRows::optional(document.closingPair), node.reach});
    }
    nodeRows_.flush();
    // Nearly every batch meets no key twice.
    std::vector<bool> written(nodes.size(), true);
    // With lastSeq_ at 10, three nodes are given 11, 12 and 13. If the second one's key is already
    // filed, only two rows are added, the query finds 11 and 13, and the second node is marked for
    // replacement. Seq 12 stays unused.
    if (nodeRows_.changed() - before != static_cast<std::int64_t>(nodes.size())) {
        written.assign(nodes.size(), false);
        writtenSeqs_.bindInt64(1, first).bindInt64(2, lastSeq_);
        while (writtenSeqs_.step()) written[static_cast<std::size_t>(writtenSeqs_.int64(0) - first)] = true;
        writtenSeqs_.reset();
    }
    // This pass needs the rows flushed above, because a key repeated within one batch is looked up
    // in the table too. Going in batch order lets the last node with a key win.
    for (std::size_t at = 0; at < nodes.size(); ++at) {
        const RetentionNode& node = nodes[at];
        const bool replacing = !written[at];
        const std::int64_t seq = replacing ? replaceFiled(node) : first + static_cast<std::int64_t>(at);
        // The roots are the walk's first frontier, kept as they come so the walk never scans every node.
        if (node.keep) {
            rootRows_.add({seq});
        } else if (replacing) {
            // The replaced node's root entry may still be waiting in the buffer. Written after the
            // delete, it would make this node a root again.
            rootRows_.flush();
            clearRoot_.bindInt64(1, seq).run();
            clearRoot_.reset();
        }
        // Filed under the seq actually used: a replaced node's fresh seq has no row, so the walk's
        // join would drop aliases filed there.
        for (const std::string& id : node.aliases) aliasRows_.add({id, seq});
    }
}

// Expects the key to be in the table. That holds because the fresh seq cannot conflict, so a row
// left out was left out for its key. Columns the new node lacks become NULL, which also drops the
// earlier node's document.
std::int64_t RetentionGraph::replaceFiled(const RetentionNode& node) {
    filedSeq_.bindText(1, node.key);
    filedSeq_.step();
    const std::int64_t seq = filedSeq_.int64(0);
    filedSeq_.reset();
    const NodeDocument document = documentOf(node);
    replaceNode_.bindInt64(1, node.keep ? 1 : 0).bindOptionalText(2, document.kind).bindOptionalText(3, document.id);
    replaceNode_.bindOptionalText(4, document.ownerIds).bindOptionalText(5, document.recovery);
    replaceNode_.bindOptionalText(6, document.closingPair).bindText(7, node.reach).bindInt64(8, seq).run();
    replaceNode_.reset();
    return seq;
}

void RetentionGraph::writeAll() {
    // Must come first, since it puts rows into the two buffers flushed next.
    writeNodes();
    aliasRows_.flush();
    rootRows_.flush();
}

void RetentionGraph::walk() {
    writeAll();
    // Breadth first over the whole frontier at once: the kept set is everything
    // reachable from a root, whatever order the nodes are visited in.
    db_.exec("UPDATE retention_scratch_nodes SET kept=1 WHERE seq IN (SELECT seq FROM retention_scratch_frontier)");
    // Goes from the frontier's nodes through their references to the aliases that match and on to
    // the nodes behind them. In SQLite, CROSS JOIN fixes that order, so each round starts from the
    // frontier and not from the whole node table. The kept=0 test lets a node in only once, so
    // cycles end.
    auto reach = db_.prepare(
        "INSERT OR IGNORE INTO retention_scratch_reached(seq) SELECT a.seq FROM retention_scratch_frontier f "
        "CROSS JOIN retention_scratch_nodes m ON m.seq=f.seq CROSS JOIN json_each(m.references_json) r "
        "CROSS JOIN retention_scratch_aliases a ON a.ident=r.value CROSS JOIN retention_scratch_nodes n ON n.seq=a.seq "
        "WHERE n.kept=0");
    // If root A refers to b, node B has alias b and refers to c, and node C has alias c, the
    // rounds reach B, then C, then nothing, and the loop stops. Without roots it stops after the
    // first round.
    for (;;) {
        reach.run();
        reach.reset();
        // Rows skipped by OR IGNORE are not counted, so 0 means nothing new was reached. The count
        // has to be read before another statement writes.
        if (db_.changes() == 0) break;
        // The new nodes are marked before the next round so that it passes them over. Rows left in
        // the reached table would come back in every later frontier.
        db_.exec(
            "UPDATE retention_scratch_nodes SET kept=1 WHERE seq IN (SELECT seq FROM retention_scratch_reached);"
            "DELETE FROM retention_scratch_frontier;"
            "INSERT INTO retention_scratch_frontier(seq) SELECT seq FROM retention_scratch_reached;"
            "DELETE FROM retention_scratch_reached;");
    }
}

void RetentionGraph::forEachRemovable(std::size_t pageRows,
                                      const std::function<void(const std::vector<RemovableDocument>&)>& visit) {
    writeAll();
    // Paging by seq gives graph order, and a replaced node appears at its first place because it
    // kept its seq.
    const PagedSelect removable{"doc_kind,doc_id,owner_operation_ids,order_recovery,closing_pair",
                                "retention_scratch_nodes",
                                "doc_kind IS NOT NULL AND kept=0", {"seq"}};
    forEachPage(db_, removable, pageRows, [&](const std::vector<StoredRow>& page) {
        std::vector<RemovableDocument> documents;
        for (const StoredRow& row : page) {
            RemovableDocument document{row.cells[0].text, row.cells[1].text, textList(row.cells[2].text), {}};
            // NULL cells leave the recovery and the closing pair unset, as they were when the node
            // was added.
            if (const auto recovery = row.cells[3].optionalText()) document.recovery = parseJsonText(*recovery);
            document.closingPair = row.cells[4].optionalText();
            documents.push_back(std::move(document));
        }
        // The list lives only for this call, so the visitor has to copy what it wants to keep.
        visit(documents);
    });
}

}  // namespace tovera
