#include "main_runtime/retention/retention_graph.h"

#include <algorithm>
#include <set>

#include "main_runtime/storage/paged_rows.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

constexpr std::string_view kCreate =
    "CREATE TABLE retention_scratch_nodes(seq INTEGER PRIMARY KEY,node_key TEXT NOT NULL UNIQUE,"
    "keep INTEGER NOT NULL,kept INTEGER NOT NULL DEFAULT 0,doc_kind TEXT,doc_id TEXT,owner_operation_ids TEXT,"
    "order_recovery TEXT,references_json TEXT NOT NULL);"
    "CREATE TABLE retention_scratch_aliases(ident TEXT NOT NULL,seq INTEGER NOT NULL,PRIMARY KEY(ident,seq)) "
    "WITHOUT ROWID;"
    "CREATE TABLE retention_scratch_frontier(seq INTEGER PRIMARY KEY);"
    "CREATE TABLE retention_scratch_reached(seq INTEGER PRIMARY KEY);"
    "CREATE TABLE retention_scratch_owners(owned_id TEXT NOT NULL,filing INTEGER NOT NULL,operation_id TEXT NOT NULL,"
    "actor_key TEXT NOT NULL,request_id TEXT NOT NULL,operation_type TEXT NOT NULL,applied INTEGER NOT NULL,"
    "result_has_receipt INTEGER NOT NULL,payload_latest TEXT,payload_latest_failure TEXT,"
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

std::string RetentionNode::reachOf(const std::set<std::string>& aliases, std::set<std::string> references) {
    references.insert(aliases.begin(), aliases.end());
    return WireJson::javascript(Json(references));
}

RetentionGraph::RetentionGraph(SqliteConnection& main)
    : scratch_(main),
      db_(withGraphTables(scratch_)),
      insertCandidate_(db_.prepare("INSERT INTO retention_scratch_parents(lower_id,position,kind,id) VALUES(?,?,?,?)")),
      firstCandidate_(
          db_.prepare("SELECT kind,id FROM retention_scratch_parents WHERE lower_id=? ORDER BY position LIMIT 1")),
      insertOwner_(db_.prepare(
          "INSERT INTO retention_scratch_owners(owned_id,filing,operation_id,actor_key,request_id,operation_type,"
          "applied,result_has_receipt,payload_latest,payload_latest_failure) VALUES(?,?,?,?,?,?,?,?,?,?)")),
      selectOwners_(db_.prepare(
          "SELECT operation_id,actor_key,request_id,operation_type,applied,result_has_receipt,payload_latest,"
          "payload_latest_failure FROM retention_scratch_owners WHERE owned_id=? ORDER BY filing")),
      writeNode_(db_.prepare(
          "INSERT INTO retention_scratch_nodes(node_key,keep,doc_kind,doc_id,owner_operation_ids,order_recovery,"
          "references_json) VALUES(?,?,?,?,?,?,?) ON CONFLICT(node_key) DO UPDATE SET keep=excluded.keep,"
          "doc_kind=excluded.doc_kind,doc_id=excluded.doc_id,owner_operation_ids=excluded.owner_operation_ids,"
          "order_recovery=excluded.order_recovery,references_json=excluded.references_json RETURNING seq")),
      insertAlias_(db_.prepare("INSERT OR IGNORE INTO retention_scratch_aliases(ident,seq) VALUES(?,?)")),
      insertRoot_(db_.prepare("INSERT OR IGNORE INTO retention_scratch_frontier(seq) VALUES(?)")),
      clearRoot_(db_.prepare("DELETE FROM retention_scratch_frontier WHERE seq=?")) {}

void RetentionGraph::noteParentCandidate(const std::string& lowerId, const std::string& kind, const std::string& id) {
    insertCandidate_.bindText(1, lowerId).bindInt64(2, ++candidates_).bindText(3, kind).bindText(4, id).run();
    insertCandidate_.reset();
}

std::optional<std::pair<std::string, std::string>> RetentionGraph::firstParentCandidate(const std::string& lowerId) {
    firstCandidate_.bindText(1, lowerId);
    std::optional<std::pair<std::string, std::string>> found;
    if (firstCandidate_.step()) found.emplace(firstCandidate_.text(0), firstCandidate_.text(1));
    firstCandidate_.reset();
    return found;
}

void RetentionGraph::fileOwner(const std::string& lowerId, const RetentionOwner& owner) {
    insertOwner_.bindText(1, lowerId).bindInt64(2, ++filings_).bindText(3, owner.operationId);
    insertOwner_.bindText(4, owner.actorKey).bindText(5, owner.requestId).bindText(6, owner.operationType);
    insertOwner_.bindInt64(7, owner.applied ? 1 : 0).bindInt64(8, owner.resultHasReceipt ? 1 : 0);
    insertOwner_.bindOptionalText(9, owner.payloadLatest).bindOptionalText(10, owner.payloadLatestFailure).run();
    insertOwner_.reset();
}

std::vector<RetentionOwner> RetentionGraph::owners(const std::string& lowerId) {
    selectOwners_.bindText(1, lowerId);
    std::vector<RetentionOwner> found;
    while (selectOwners_.step()) {
        SqliteStatement& row = selectOwners_;
        found.push_back({row.text(0), row.text(1), row.text(2), row.text(3), row.int64(4) != 0, row.int64(5) != 0,
                         row.optionalText(6), row.optionalText(7)});
    }
    selectOwners_.reset();
    return found;
}

void RetentionGraph::add(const RetentionNode& node) {
    std::optional<std::string> ownerIds;
    std::optional<std::string> recovery;
    if (node.document) {
        holdsRemovable_ = true;
        ownerIds = WireJson::javascript(Json(node.document->ownerOperationIds));
        if (node.document->recovery) recovery = WireJson::javascript(*node.document->recovery);
    }
    writeNode_.bindText(1, node.key).bindInt64(2, node.keep ? 1 : 0);
    writeNode_.bindOptionalText(3, node.document ? std::optional(node.document->kind) : std::nullopt);
    writeNode_.bindOptionalText(4, node.document ? std::optional(node.document->id) : std::nullopt);
    writeNode_.bindOptionalText(5, ownerIds).bindOptionalText(6, recovery).bindText(7, node.reach);
    writeNode_.step();
    const std::int64_t seq = writeNode_.int64(0);
    writeNode_.reset();
    // A new row takes the next seq; a replaced one keeps its earlier, lower seq.
    const bool replacing = seq <= lastSeq_;
    lastSeq_ = std::max(lastSeq_, seq);
    // The roots are the walk's first frontier, kept as they come so the walk never scans every node.
    if (node.keep || replacing) {
        SqliteStatement& root = node.keep ? insertRoot_ : clearRoot_;
        root.bindInt64(1, seq).run();
        root.reset();
    }
    for (const std::string& id : node.aliases) {
        insertAlias_.bindText(1, id).bindInt64(2, seq).run();
        insertAlias_.reset();
    }
}

void RetentionGraph::walk() {
    // Breadth first over the whole frontier at once: the kept set is everything
    // reachable from a root, whatever order the nodes are visited in.
    db_.exec("UPDATE retention_scratch_nodes SET kept=1 WHERE seq IN (SELECT seq FROM retention_scratch_frontier)");
    auto reach = db_.prepare(
        "INSERT OR IGNORE INTO retention_scratch_reached(seq) SELECT a.seq FROM retention_scratch_frontier f "
        "CROSS JOIN retention_scratch_nodes m ON m.seq=f.seq CROSS JOIN json_each(m.references_json) r "
        "CROSS JOIN retention_scratch_aliases a ON a.ident=r.value CROSS JOIN retention_scratch_nodes n ON n.seq=a.seq "
        "WHERE n.kept=0");
    for (;;) {
        reach.run();
        reach.reset();
        if (db_.changes() == 0) break;
        db_.exec(
            "UPDATE retention_scratch_nodes SET kept=1 WHERE seq IN (SELECT seq FROM retention_scratch_reached);"
            "DELETE FROM retention_scratch_frontier;"
            "INSERT INTO retention_scratch_frontier(seq) SELECT seq FROM retention_scratch_reached;"
            "DELETE FROM retention_scratch_reached;");
    }
}

void RetentionGraph::forEachRemovable(std::size_t pageRows,
                                      const std::function<void(const std::vector<RemovableDocument>&)>& visit) {
    const PagedSelect removable{"doc_kind,doc_id,owner_operation_ids,order_recovery", "retention_scratch_nodes",
                                "doc_kind IS NOT NULL AND kept=0", {"seq"}};
    forEachPage(db_, removable, pageRows, [&](const std::vector<StoredRow>& page) {
        std::vector<RemovableDocument> documents;
        for (const StoredRow& row : page) {
            RemovableDocument document{row.cells[0].text, row.cells[1].text, textList(row.cells[2].text), {}};
            if (const auto recovery = row.cells[3].optionalText()) document.recovery = parseJsonText(*recovery);
            documents.push_back(std::move(document));
        }
        visit(documents);
    });
}

}  // namespace tovera
