// The commercial retention sweep: the boundary, the identifier graph built
// page by page in a scratch file of its own, the keep walk and the removal with proofs.

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/catalogue/current_rows.h"
#include "main_runtime/data/local_documents.h"
#include "main_runtime/retention/batched_removal.h"
#include "main_runtime/retention/commercial_retention.h"
#include "main_runtime/retention/retention_graph.h"
#include "main_runtime/storage/incorporated_checkpoint.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/paged_rows.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/required_work_store.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/plain_json.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/bundle_receipt.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/sync/restored_envelope.h"

namespace tovera {
namespace {

// What the pool made of one row: its value, or the failure to raise in its place.
template <typename T>
struct Mapped {
    std::optional<T> value;
    std::exception_ptr failure;

    T take() {
        if (failure) std::rethrow_exception(failure);
        return std::move(*value);
    }
};

template <typename T, typename Make>
Mapped<T> attempt(Make make) {
    try {
        return {make(), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

// When a row whose `make` failed fails: in its turn, or before any row of its page is taken.
enum class PageFailures { inTurn, first };

// Pages mapped on the pool one page ahead of the thread that takes them, so
// the connection's work on one page overlaps the decoding of the next. Rows
// are taken in order, each with what `make` made of it.
template <typename T, typename Row>
class PipelinedPages {
public:
    using Make = std::function<T(const Row&)>;
    using Take = std::function<void(const Row&, Mapped<T>&)>;

    PipelinedPages(Make make, Take take, PageFailures failures = PageFailures::inTurn)
        : make_(std::move(make)), take_(std::move(take)), failures_(failures) {}

    // Starts mapping `rows`, then takes the page fed before.
    void feed(std::vector<Row> rows) {
        auto next = std::make_unique<Page>(std::move(rows), make_);
        takePending();
        pending_ = std::move(next);
    }

    // Takes the last page fed.
    void finish() { takePending(); }

private:
    struct Page {
        std::vector<Row> rows;
        std::vector<Mapped<T>> mapped;
        std::vector<std::size_t> order;
        QFuture<void> done;

        Page(std::vector<Row> given, const Make& make) : rows(std::move(given)), mapped(rows.size()), order(rows.size()) {
            std::iota(order.begin(), order.end(), std::size_t{0});
            done = QtConcurrent::map(order, [this, &make](std::size_t at) {
                mapped[at] = attempt<T>([&] { return make(rows[at]); });
            });
        }
        // The pool may still be filling this page when a take before it fails.
        ~Page() { done.waitForFinished(); }
        Page(const Page&) = delete;
        Page& operator=(const Page&) = delete;
    };

    void takePending() {
        if (!pending_) return;
        const std::unique_ptr<Page> page = std::move(pending_);
        page->done.waitForFinished();
        if (failures_ == PageFailures::first) {
            for (const Mapped<T>& made : page->mapped) {
                if (made.failure) std::rethrow_exception(made.failure);
            }
        }
        for (std::size_t at = 0; at < page->rows.size(); ++at) take_(page->rows[at], page->mapped[at]);
    }

    Make make_;
    Take take_;
    PageFailures failures_;
    std::unique_ptr<Page> pending_;
};

const std::string& documentText(const StoredRow& row) { return row.cells[2].text; }

constexpr std::string_view kProofKind = "LOCAL_PRUNED_COMMERCIAL";
constexpr std::string_view kRevisionKind = "LOCAL_PRUNED_COMMERCIAL_REVISION";
constexpr std::string_view kReceiptKind = "LOCAL_RETENTION_RECEIPT";
constexpr std::string_view kSaleKind = "MAIN_LOCAL_ORDER";

// Kinds the sweep never reads as documents: the proofs and receipts of both passes.
constexpr std::string_view kUnreadKinds =
    "'LOCAL_COMPACTED_STOCK_EFFECT','LOCAL_COMPACTION_RECEIPT','LOCAL_PRUNED_COMMERCIAL',"
    "'LOCAL_PRUNED_COMMERCIAL_REVISION','LOCAL_RETENTION_RECEIPT'";

constexpr std::array<std::string_view, 5> kOwnerResultKeys = {"order_id", "receipt_id", "return_id",
                                                              "stock_transfer_id", "transfer_id"};

constexpr std::array<std::string_view, 5> kCommercialRowKinds = {
    "pos.orders", "inventory.purchase_receipts", "inventory.transfer_receipts", "pos.sale_returns",
    "inventory.stock_transfers"};

constexpr std::array<std::string_view, 11> kFinalRowStatuses = {
    "CLOSED",  "RECEIVED",     "CANCELLED",    "CONFIRMED", "COMPLETED",      "APPLIED",
    "INCORPORATED", "ACKNOWLEDGED", "DECLINED", "RETURNED_FULLY", "RETURNED_PARTIALLY"};

using Pair = std::pair<std::string_view, std::string_view>;

constexpr std::array<Pair, 10> kRowParentFields = {{
    {"inventory.transfer_lines", "stock_transfer_id"},
    {"inventory.transfer_allocations", "transfer_line_id"},
    {"inventory.transfer_receipt_lines", "transfer_receipt_id"},
    {"inventory.purchase_receipt_lines", "purchase_receipt_id"},
    {"inventory.stock_count_lines", "stock_count_id"},
    {"inventory.stock_count_allocations", "stock_count_line_id"},
    {"pos.order_lines", "order_id"},
    {"pos.order_allocations", "order_line_id"},
    {"pos.return_lines", "sale_return_id"},
    {"pos.return_allocations", "return_line_id"},
}};

// Evidence kinds that are never removed and never roots: they only pass reachability on.
constexpr std::array<std::string_view, 15> kPassingEvidenceKinds = {
    "STOCK_MOVEMENT",          "BRANCH_BATCH_STOCK",       "MANUFACTURING_BATCH",
    "MAIN_COMMAND_APPLICATION", "MAIN_RECEIPT_EVENT",      "MAIN_PAID_RETURN_EVENT",
    "BRANCH_PAYMENT_CONFIGURATION", "STOCK_COUNT_LINE",    "STOCK_COUNT_ALLOCATION",
    "PURCHASE_ORDER_LINE",     "COUNT_LOCAL_APPLICATION",  "COUNT_ALLOCATION_LOT",
    "COUNT_INITIALIZATION_LOT", "TRANSFER_COMMAND_LOCAL_APPLICATION", "BUSINESS_DAY_OPENING"};

void addLowerText(std::set<std::string>& ids, const std::string* text) {
    if (text != nullptr) ids.insert(lowerAscii(*text));
}

std::vector<std::string> sortedText(std::set<std::string> ids) {
    std::vector<std::string> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end(), Utf16Less{});
    return sorted;
}

// The later of two optional times.
std::optional<ProtocolInstant> later(std::optional<ProtocolInstant> kept, std::optional<ProtocolInstant> other) {
    if (!other) return kept;
    if (!kept || other->compareTo(*kept) > 0) return other;
    return kept;
}

// Read as a quantity, missing counting as 0.
bool positiveQuantity(const Json& object, std::string_view key) {
    const auto text = optionalOf(object, key, stringField);
    return text && ExactDecimal::parseUnits(*text, Quantity::kScale, Quantity::kDigits) > 0;
}

// The installed checkpoint with everything of it the sweep uses.
struct SweepBoundary {
    std::string checkpointId;
    std::string checkpointHash;
    ProtocolInstant cutoff;
    ProtocolInt64 incorporated;
    ProtocolInt64 branchRevision;
};

SweepBoundary boundaryOf(const StorageTransaction& transaction, const MainStoreScope& scope) {
    const IncorporatedCheckpoint installed =
        installedCheckpoint(transaction, scope,
                            {"Verified checkpoint required for commercial retention",
                             "Verified checkpoint installation missing",
                             "Commercial retention checkpoint scope or boundary differs"});
    const CheckpointManifest& manifest = installed.manifest;
    return {manifest.checkpointId(), manifest.hash(), manifest.historyCutoffAt(), installed.incorporated,
            manifest.branchRevision()};
}

// Feed changes applied after the checkpoint: its view of the branch is no longer current.
bool appliedPastCheckpoint(SqliteConnection& db, const SweepBoundary& boundary) {
    auto state = db.prepare("SELECT applied_revision FROM local_sync_state WHERE id=1");
    return state.step() && ProtocolInt64::parse(state.text(0)).compareTo(boundary.branchRevision) > 0;
}

// One sweep over an open write transaction, its graph in a scratch file.
class Sweep {
public:
    Sweep(const StorageTransaction& transaction, const MainStoreScope& scope, SweepBoundary boundary,
          std::size_t pageRows)
        : transaction_(transaction),
          db_(transaction.connection()),
          scope_(scope),
          boundary_(std::move(boundary)),
          pageRows_(pageRows),
          graph_(db_, pageRows) {}

    void run() {
        readDocuments();
        addCommands();
        addProofs();
        addDocuments();
        // What follows can only keep nodes: with nothing removable it is read for its checks alone.
        filing_ = graph_.holdsRemovable();
        addCheckpointRows();
        addInitializationItems();
        addPendingReturns();
        addRequiredWork();
        addReceiptIdentities();
        addPendingSources();
        if (!filing_) return;
        graph_.walk();
        removeUnreached();
    }

private:
    PagedSelect documents() const {
        return {"kind,id,raw_json", "local_documents", "kind NOT IN (" + std::string(kUnreadKinds) + ")",
                {"kind", "id"}};
    }

    // Every document must be an object before anything else is looked at; the
    // root and line documents are noted, in document order, for the parent walk.
    void readDocuments() {
        PipelinedPages<bool, StoredRow> pages(
            [](const StoredRow& row) {
                syncObject(documentText(row));
                return true;
            },
            [&](const StoredRow& row, Mapped<bool>&) {
                const std::string& kind = row.cells[0].text;
                if (MainCommercialRetention::classOf(kind) || MainCommercialRetention::isLineKind(kind)) {
                    graph_.noteParentCandidate(lowerAscii(row.cells[1].text), kind, row.cells[1].text);
                }
            },
            PageFailures::first);
        forEachPage(db_, documents(), pageRows_, [&](const std::vector<StoredRow>& page) { pages.feed(page); });
        pages.finish();
    }

    void addCommands() {
        // The receipt joined by the outbox key, which is the envelope's id but for a damaged row.
        const PagedSelect commands{
            "r.actor_key,r.request_id,r.result_json,o.envelope,o.operation_id,c.http_status,c.raw_json",
            "local_requests r JOIN local_outbox o ON o.operation_id=r.operation_id "
            "LEFT JOIN local_cloud_receipts c ON c.operation_id=o.operation_id",
            "1",
            {"r.rowid"}};
        PipelinedPages<ReadCommand, StoredRow> pages(
            [&](const StoredRow& row) { return readCommand(row); },
            [&](const StoredRow& row, Mapped<ReadCommand>& read) { addCommand(row, read.take()); });
        forEachPage(db_, commands, pageRows_, [&](const std::vector<StoredRow>& page) { pages.feed(page); });
        pages.finish();
    }

    // A stored command as far as it is read without the connection, checked in
    // the order a command is checked: the envelope, the result, the scope, the
    // receipt, then its references; only what the graph takes is kept.
    struct ReadCommand {
        OperationEnvelope envelope;
        // Unset when the joined receipt is not the envelope's, to be looked up by its id.
        std::optional<bool> receiptApplied;
        bool resultHasReceipt = false;
        std::optional<std::string> payloadLatest;
        std::optional<std::string> payloadLatestFailure;
        std::optional<std::string> commercialText;
        bool commercialOther = false;
        std::optional<std::string> closingPair;
        // The lower-cased documents the result names, in owner key order.
        std::vector<std::string> owned;
        // The command's own ids, and what its payload and result reach besides.
        std::set<std::string> aliases;
        Mapped<std::string> reach;
    };

    ReadCommand readCommand(const StoredRow& row) const {
        RestoredEnvelope restored = RestoredEnvelope::restore(row.cells[3].text);
        OperationEnvelope& envelope = restored.envelope;
        const Json result = syncObject(row.cells[2].text);
        const Json& payload = restored.payload;
        if (envelope.pharmacyId() != scope_.pharmacyId() || envelope.branchId() != scope_.branchId() ||
            envelope.terminalId() != scope_.terminalId()) {
            throw StateError("Commercial owner belongs to another Main scope");
        }
        ReadCommand read{std::move(envelope)};
        if (read.envelope.id() == row.cells[4].text) {
            read.receiptApplied = receiptApplied(read.envelope, receiptOf(row));
        }
        const Json* receiptObject = findMember(result, "receipt");
        read.resultHasReceipt = receiptObject != nullptr && receiptObject->is_object();
        const Json& commercial = memberOrNull(result, "commercial");
        if (commercial.is_string()) {
            read.commercialText = commercial.get<std::string>();
        } else {
            read.commercialOther = !commercial.is_null();
        }
        // Kept as read: only a removed sale's proof writes the pair, and refuses what the writer refuses.
        if (findMember(result, "receipt") != nullptr || findMember(result, "captured_total") != nullptr) {
            read.closingPair = "[" + plainJsonText(memberOrNull(result, "receipt")) + "," +
                               plainJsonText(memberOrNull(result, "captured_total")) + "]";
        }
        // Read now, while the payload is at hand; a failure counts only for a document that needs the time.
        try {
            if (const auto latest = MainCommercialRetention::latest(payload)) read.payloadLatest = latest->text();
        } catch (const FormatException& failure) {
            read.payloadLatestFailure = failure.message();
        }
        for (std::string_view key : kOwnerResultKeys) {
            if (const std::string* owned = textMember(result, key)) read.owned.push_back(lowerAscii(*owned));
        }
        read.aliases = {lowerAscii(read.envelope.id()), lowerAscii(row.cells[1].text)};
        read.reach = attempt<std::string>([&] {
            // What the list [payload, result] refers to, without copying either into one.
            std::set<std::string> references = MainCommercialRetention::references(payload);
            references.merge(MainCommercialRetention::references(result));
            return RetentionNode::reachOf(read.aliases, std::move(references));
        });
        return read;
    }

    static std::optional<BundleReceipt> receiptOf(const StoredRow& row) {
        const StoredCell& httpStatus = row.cells[5];
        if (httpStatus.type == SqliteColumnType::null) return std::nullopt;
        return BundleReceipt::fromHttp(static_cast<int>(httpStatus.integer), row.cells[6].text);
    }

    // Whether the stored receipt, when there is one, says applied; it must answer this envelope.
    static bool receiptApplied(const OperationEnvelope& envelope, const std::optional<BundleReceipt>& receipt) {
        if (receipt) receipt->requireMatches(envelope);
        return receipt && receipt->isApplied();
    }

    void addCommand(const StoredRow& row, ReadCommand read) {
        const std::string& requestId = row.cells[1].text;
        const OperationEnvelope& envelope = read.envelope;
        if (!read.receiptApplied) {
            read.receiptApplied = receiptApplied(envelope, SyncStore::receiptInTransaction(db_, envelope.id()));
        }
        const bool applied = *read.receiptApplied && envelope.localSequence().compareTo(boundary_.incorporated) <= 0;
        const RetentionOwner owner{envelope.id(),
                                   row.cells[0].text,
                                   requestId,
                                   envelope.operation().operationType(),
                                   applied,
                                   read.resultHasReceipt,
                                   std::move(read.payloadLatest),
                                   std::move(read.payloadLatestFailure),
                                   std::move(read.commercialText),
                                   read.commercialOther,
                                   std::move(read.closingPair)};
        for (const std::string& owned : read.owned) graph_.fileOwner(owned, owner);
        graph_.add({"operation/" + envelope.id(), std::move(read.aliases), read.reach.take(), !applied, std::nullopt});
    }

    void addProofs() {
        const PagedSelect proofs{"kind,id,raw_json", "local_documents",
                                 "kind IN ('LOCAL_PRUNED_COMMERCIAL','LOCAL_PRUNED_COMMERCIAL_REVISION',"
                                 "'LOCAL_COMPACTED_STOCK_EFFECT')",
                                 {"kind", "id"}};
        forEachPage(db_, proofs, pageRows_, [&](const std::vector<StoredRow>& page) {
            for (const StoredRow& row : page) {
                const Json proof = syncObject(row.cells[2].text);
                std::set<std::string> aliases;
                addLowerText(aliases, textMember(proof, isAbsentOrNull(proof, "id") ? "effect_id" : "id"));
                if (const Json* ids = findMember(proof, "alias_ids"); ids != nullptr && ids->is_array()) {
                    for (const Json& id : *ids) {
                        if (id.is_string()) aliases.insert(id.get<std::string>());
                    }
                }
                graph_.add(nodeReaching("proof/" + row.cells[0].text + "/" + row.cells[1].text, std::move(aliases), proof,
                                        false));
            }
        });
    }

    std::optional<CommercialDocument> storedDocument(const std::string& kind, const std::string& id) const {
        const auto text = LocalDocuments(db_).one(kind, id);
        if (!text) return std::nullopt;
        return CommercialDocument{kind, id, syncObject(*text), std::nullopt, {}};
    }

    std::optional<CommercialDocument> parentOf(const CommercialDocument& document) {
        if (!MainCommercialRetention::isLineKind(document.kind)) return std::nullopt;
        return MainCommercialRetention::parent(document, [&](const std::string& lowerId) {
            const auto candidate = graph_.firstParentCandidate(lowerId);
            return candidate ? storedDocument(candidate->first, candidate->second) : std::nullopt;
        });
    }

    // The owner's payload time; a text that did not parse fails here, where the time is needed.
    static std::optional<ProtocolInstant> payloadLatest(const RetentionOwner& owner) {
        if (owner.payloadLatestFailure) throw FormatException(*owner.payloadLatestFailure);
        if (!owner.payloadLatest) return std::nullopt;
        return ProtocolInstant::parseResponse(*owner.payloadLatest);
    }

    Json storedResult(const RetentionOwner& owner) const {
        auto row = db_.prepare("SELECT result_json FROM local_requests WHERE actor_key=? AND request_id=?");
        row.bindText(1, owner.actorKey).bindText(2, owner.requestId);
        row.step();
        return syncObject(row.text(0));
    }

    // The closing pair of the first owner whose request is the recovery's
    // closure request: what the proof reads of that owner's stored result.
    static std::optional<std::string> closingPairOf(const std::optional<Json>& recovery,
                                                    const std::vector<RetentionOwner>& owners) {
        if (!recovery) return std::nullopt;
        const std::string& closureRequest = recovery->at("closure_request").get_ref<const std::string&>();
        for (const RetentionOwner& owner : owners) {
            if (owner.requestId == closureRequest) return owner.closingPair.value_or("[null,null]");
        }
        return std::nullopt;
    }

    static bool sameMember(const Json& left, const Json& right, std::string_view key) {
        const Json& a = memberOrNull(left, key);
        const Json& b = memberOrNull(right, key);
        return a.type() == b.type() && a == b;
    }

    // Whether the owner's stored result holds the sale's `commercial`; the
    // result is read again only when its `commercial` is neither text nor null.
    bool sameCommercial(const RetentionOwner& owner, const Json& sale) const {
        if (owner.commercialOther) return sameMember(storedResult(owner), sale, "commercial");
        const Json& commercial = memberOrNull(sale, "commercial");
        if (!owner.commercialText) return commercial.is_null();
        return commercial.is_string() && commercial.get_ref<const std::string&>() == *owner.commercialText;
    }

    // The sale's recovery object, or nothing when its results cannot rebuild it.
    std::optional<Json> recoveryOf(const CommercialDocument& sale, const std::vector<RetentionOwner>& owners) const {
        const RetentionOwner* commercial = nullptr;
        for (const RetentionOwner& owner : owners) {
            if (sameCommercial(owner, sale.raw)) {
                commercial = &owner;
                break;
            }
        }
        const RetentionOwner* closing = nullptr;
        for (const RetentionOwner& owner : owners) {
            if (owner.operationType == "ORDER_CLOSURE" && owner.resultHasReceipt) closing = &owner;
        }
        const std::string* approvalActor = textMember(sale.raw, "approval_actor");
        const std::string* approvalRequest = textMember(sale.raw, "approval_request_id");
        if (commercial == nullptr || closing == nullptr || approvalActor == nullptr || approvalRequest == nullptr) {
            return std::nullopt;
        }
        return Json{{"commercial_actor", commercial->actorKey},  {"commercial_request", commercial->requestId},
                    {"closure_actor", closing->actorKey},        {"closure_request", closing->requestId},
                    {"approval_actor", *approvalActor},          {"approval_request_id", *approvalRequest},
                    {"status", memberOrNull(sale.raw, "status")}, {"version", memberOrNull(sale.raw, "version")}};
    }

    // For an evidence kind, whether it is a root by its own rule; nothing for other kinds.
    std::optional<bool> evidenceRootOf(const CommercialDocument& document) const {
        const std::string& kind = document.kind;
        const Json& raw = document.raw;
        const auto statusNot = [&](std::string_view key, std::initializer_list<std::string_view> finals) {
            return !isOneOf(findMember(raw, key), finals);
        };
        if (kind == "INVENTORY_LOT") {
            return transaction_.workingQuantity(document.id).units() > 0 ||
                   positiveQuantity(raw, "on_hold_projection") || positiveQuantity(raw, "quarantine_projection");
        }
        if (kind == "BRANCH_DAY_CONTROL") return true;
        if (kind == "TERMINAL_APPLY_OPERATION") return statusNot("state", {"ACKNOWLEDGED", "CANCELLED"});
        if (kind == "STOCK_COUNT") return statusNot("status", {"CONFIRMED", "CANCELLED"});
        if (kind == "PURCHASE_ORDER") return statusNot("status", {"RECEIVED", "CLOSED", "CANCELLED"});
        if (kind == "BATCH_RECALL" || kind == "BATCH_RECALL_LINE" || kind == "MAIN_LOCAL_RECEIPT_RECALL") {
            return statusNot("status", {"INACTIVE", "CANCELLED"});
        }
        if (isOneOf(kind, kPassingEvidenceKinds)) return false;
        return std::nullopt;
    }

    // A document decoded on the pool with the identifiers its node takes, which
    // fail, when they do, where the node is made.
    struct ReadDocument {
        CommercialDocument document;
        Mapped<std::set<std::string>> aliases;
        Mapped<std::string> reach;
    };

    static ReadDocument readDocument(const StoredRow& row) {
        ReadDocument read{{row.cells[0].text, row.cells[1].text, syncObject(documentText(row)), std::nullopt, {}}};
        read.aliases = attempt<std::set<std::string>>([&] { return MainCommercialRetention::aliases(read.document); });
        // Without aliases the node fails on them first, so the reach never counts.
        read.reach = attempt<std::string>([&] {
            return RetentionNode::reachOf(read.aliases.value.value_or(std::set<std::string>{}),
                                          MainCommercialRetention::references(read.document.raw));
        });
        return read;
    }

    void addDocuments() {
        PipelinedPages<ReadDocument, StoredRow> pages(
            readDocument, [&](const StoredRow&, Mapped<ReadDocument>& read) { addDocument(read.take()); });
        forEachPage(db_, documents(), pageRows_, [&](const std::vector<StoredRow>& page) { pages.feed(page); });
        pages.finish();
    }

    void addDocument(ReadDocument read) {
        CommercialDocument& document = read.document;
        const auto commercialClass = MainCommercialRetention::classOf(document.kind);
        const std::optional<CommercialDocument> parent = parentOf(document);
        const CommercialDocument& governing = parent ? *parent : document;
        const std::vector<RetentionOwner> owners = graph_.owners(lowerAscii(governing.id));
        for (const RetentionOwner& owner : owners) document.ownerOperationIds.push_back(owner.operationId);

        const auto governingClass = parent ? MainCommercialRetention::classOf(parent->kind) : commercialClass;
        const std::optional<std::string> status = textOrNone(governing.raw, "status");
        const bool final = governingClass && status && MainCommercialRetention::final(*governingClass, *status);
        bool removable = false;
        if (final) {
            std::optional<ProtocolInstant> latest = MainCommercialRetention::latest(governing.raw);
            if (parent) latest = later(latest, MainCommercialRetention::latest(document.raw));
            for (const RetentionOwner& owner : owners) latest = later(latest, payloadLatest(owner));
            removable = latest && latest->compareTo(boundary_.cutoff) < 0 &&
                        std::all_of(owners.begin(), owners.end(), [](const RetentionOwner& o) { return o.applied; }) &&
                        (!document.kind.starts_with("MAIN_LOCAL_") || !owners.empty());
        }
        if (const Json* pharmacy = findMember(document.raw, "pharmacy_id");
            pharmacy != nullptr && !pharmacy->is_null() &&
            !(pharmacy->is_string() && pharmacy->get_ref<const std::string&>() == scope_.pharmacyId())) {
            removable = false;
        }
        if (removable && document.kind == kSaleKind && !memberIs(document.raw, "status", "DECLINED")) {
            document.recovery = recoveryOf(document, owners);
            removable = document.recovery.has_value();
        }
        const std::optional<bool> evidenceRoot = evidenceRootOf(document);
        const bool keep = evidenceRoot ? *evidenceRoot : !removable;

        RetentionNode node{document.key(), read.aliases.take(), read.reach.take(), keep, std::nullopt};
        if (removable) {
            node.document = RemovableDocument{document.kind, document.id, document.ownerOperationIds,
                                              document.recovery, closingPairOf(document.recovery, owners)};
        }
        graph_.add(std::move(node));
    }

    // A node past the documents: a root or a row that passes reachability on.
    void addKeeping(RetentionNode node) {
        if (filing_) graph_.add(std::move(node));
    }

    // A checkpoint row as far as it is read without the connection; the lot's
    // stock is left to the connection, and what may fail fails when taken, in
    // the order the row is checked.
    struct ReadCheckpointRow {
        // Set for a lot with an id, which stays while it holds stock.
        std::optional<std::string> lotId;
        // For a lot: whether stock is on hold or in quarantine.
        Mapped<bool> heldProjection;
        // What the row's kind and status keep, for any other row.
        bool keep = false;
        // For a commercial row: whether it lacks an activity time or has one at or after the cutoff.
        std::optional<Mapped<bool>> recent;
        std::set<std::string> aliases;
        Mapped<std::string> reach;
    };

    ReadCheckpointRow readCheckpointRow(const ReplicaRow& row) const {
        const Json object = syncObject(row.rawJson);
        const std::string* id = textMember(object, "id");
        const std::string& kind = row.kind;
        ReadCheckpointRow read;
        if (kind == "inventory.inventory_lots" && id != nullptr) {
            read.lotId = *id;
            read.heldProjection = attempt<bool>([&] {
                return positiveQuantity(object, "on_hold_projection") ||
                       positiveQuantity(object, "quarantine_projection");
            });
        } else {
            read.keep = kind.find("initialization") != std::string::npos || kind == "inventory.branch_day_controls";
            if ((kind.starts_with("inventory.") || kind.starts_with("pos.") || kind.starts_with("sync.")) &&
                (textMember(object, "status") != nullptr || textMember(object, "state") != nullptr)) {
                const Json* status = isAbsentOrNull(object, "status") ? findMember(object, "state")
                                                                       : findMember(object, "status");
                const bool finalStatus = status != nullptr && status->is_string() &&
                                         isOneOf(status->get_ref<const std::string&>(), kFinalRowStatuses);
                read.keep = read.keep || !finalStatus;
            }
        }
        if (isOneOf(kind, kCommercialRowKinds)) {
            read.recent = attempt<bool>([&] {
                const auto latest = MainCommercialRetention::latest(object);
                return !latest || latest->compareTo(boundary_.cutoff) >= 0;
            });
        }
        addLowerText(read.aliases, id);
        for (const auto& [rowKind, field] : kRowParentFields) {
            if (rowKind == kind) addLowerText(read.aliases, textMember(object, field));
        }
        read.reach = attempt<std::string>(
            [&] { return RetentionNode::reachOf(read.aliases, MainCommercialRetention::references(object)); });
        return read;
    }

    // Every row of a page is an object before any row of it is looked at.
    void addCheckpointRows() {
        PipelinedPages<ReadCheckpointRow, ReplicaRow> pages(
            [&](const ReplicaRow& row) { return readCheckpointRow(row); },
            [&](const ReplicaRow& row, Mapped<ReadCheckpointRow>& read) { addCheckpointRow(row, read.take()); },
            PageFailures::first);
        forEachCurrentRowPage(db_, pageRows_, [&](const std::vector<ReplicaRow>& page) { pages.feed(page); });
        pages.finish();
    }

    void addCheckpointRow(const ReplicaRow& row, ReadCheckpointRow read) {
        bool keep = read.keep;
        if (read.lotId) keep = transaction_.workingQuantity(*read.lotId).units() > 0 || read.heldProjection.take();
        if (read.recent) keep = read.recent->take() || keep;
        addKeeping({"checkpoint/" + row.kind + "/" + row.recordKey, std::move(read.aliases), read.reach.take(), keep,
                    std::nullopt});
    }

    static Json cellValue(const StoredCell& cell) {
        switch (cell.type) {
        case SqliteColumnType::null: return Json();
        case SqliteColumnType::integer: return Json(cell.integer);
        default: return Json(cell.text);
        }
    }

    static Json columnsObject(const StoredRow& row) {
        Json object = Json::object();
        for (std::size_t n = 0; n < row.cells.size(); ++n) object[(*row.names)[n]] = cellValue(row.cells[n]);
        return object;
    }

    // A node with no document, reaching what `object` refers to.
    static RetentionNode nodeReaching(std::string key, std::set<std::string> aliases, const Json& object, bool keep) {
        std::string reach = RetentionNode::reachOf(aliases, MainCommercialRetention::references(object));
        return {std::move(key), std::move(aliases), std::move(reach), keep, std::nullopt};
    }

    void addRoots(const PagedSelect& select, const std::function<RetentionNode(const StoredRow&)>& nodeOf) {
        forEachPage(db_, select, pageRows_, [&](const std::vector<StoredRow>& page) {
            for (const StoredRow& row : page) addKeeping(nodeOf(row));
        });
    }

    void addInitializationItems() {
        addRoots({"*", "local_initialization_items", "1", {"pharmacy_product_id"}}, [](const StoredRow& row) {
            Json object = columnsObject(row);
            object["raw_payload"] = object.at("raw_json");
            return nodeReaching("initialization/" + object.at("pharmacy_product_id").get<std::string>(), {}, object,
                                true);
        });
    }

    void addPendingReturns() {
        addRoots({"i.id,i.order_id,i.raw_intent,s.stage",
                  "local_paid_return_intents i JOIN local_paid_return_state s ON s.id=i.id",
                  "s.stage NOT IN ('APPLIED','CANCELLED','PREPARE_REJECTED')",
                  {"i.id"}},
                 [](const StoredRow& row) {
                     return nodeReaching("pending-return/" + row.cells[0].text, {}, columnsObject(row), true);
                 });
    }

    void addRequiredWork() {
        for (const RemoteRequiredWork& item : RequiredWorkStore::unresolvedInTransaction(db_, scope_)) {
            addKeeping(nodeReaching("required/" + std::string(requiredWorkKindName(item.kind())) + "/" + item.key(), {},
                                    Json{{"raw_latest", item.rawText()}}, true));
        }
    }

    void addReceiptIdentities() {
        addRoots({"kind,id,raw_json,operation_id", "local_receipt_metadata", "1", {"kind", "id"}},
                 [&](const StoredRow& row) {
                     const std::string& kind = row.cells[0].text;
                     const std::string& id = row.cells[1].text;
                     Json object = syncObject(row.cells[2].text);
                     object["operation_id"] = row.cells[3].text;
                     const bool keep =
                         kind == "inventory.inventory_lots" && transaction_.workingQuantity(id).units() > 0;
                     return nodeReaching("receipt-metadata/" + kind + "/" + id, {lowerAscii(id)}, object, keep);
                 });
    }

    void addPendingSources() {
        addRoots({"a.effect_id,a.raw_payload",
                  "local_source_effect_applications a",
                  "NOT EXISTS (SELECT 1 FROM local_source_applied_reports r WHERE r.effect_id=a.effect_id AND "
                  "r.raw_response IS NOT NULL) OR NOT EXISTS (SELECT 1 FROM local_replica_rows r WHERE "
                  "r.checkpoint_id=? AND r.kind='sync.incorporated_source_effects' AND "
                  "json_extract(r.raw_json,'$.id')=a.effect_id AND "
                  "json_extract(r.raw_json,'$.payload_hash')=a.payload_hash)",
                  {"a.effect_id"},
                  {boundary_.checkpointId}},
                 [](const StoredRow& row) {
                     return nodeReaching("pending-source/" + row.cells[0].text, {}, columnsObject(row), true);
                 });
    }

    // What a removal reads from the connection: the document's text.
    struct StoredRemoval {
        RemovableDocument removable;
        std::string text;
    };

    StoredRemoval storedRemoval(const RemovableDocument& removable) {
        return {removable, *LocalDocuments(db_).one(removable.kind, removable.id)};
    }

    // A removed document's proof, made without the connection.
    struct Proof {
        std::string documentKey;
        std::string originalHash;
        std::string text;
    };

    Proof proofOf(const StoredRemoval& stored) const {
        const RemovableDocument& removable = stored.removable;
        const CommercialDocument document{removable.kind, removable.id, syncObject(stored.text), std::nullopt, {}};
        std::set<std::string> aliases = MainCommercialRetention::aliases(document);
        std::set<std::string> references = MainCommercialRetention::references(document.raw);
        references.insert(aliases.begin(), aliases.end());
        const std::string originalHash = WireJson::canonicalHash(document.raw);
        Json proof{{"kind", document.kind},
                   {"id", document.id},
                   {"original_hash", originalHash},
                   {"checkpoint_id", boundary_.checkpointId},
                   {"checkpoint_hash", boundary_.checkpointHash},
                   {"history_cutoff_at", boundary_.cutoff.text()},
                   {"owner_operation_ids", removable.ownerOperationIds},
                   {"alias_ids", sortedText(std::move(aliases))},
                   {"reference_ids", sortedText(std::move(references))}};
        if (removable.recovery) {
            // The recovery named an owner filed under the sale, so it is there.
            if (!removable.closingPair) throw std::logic_error("Sale recovery without its closing owner");
            const Json closing = parseJsonText(*removable.closingPair);
            const Json& raw = document.raw;
            const Json essentials = RetainedCommercialEvidence::saleEssentials(
                document.id, memberOrNull(raw, "status"), memberOrNull(raw, "version"),
                memberOrNull(raw, "approval_actor"), memberOrNull(raw, "approval_request_id"),
                memberOrNull(raw, "commercial"), closing.at(0), closing.at(1));
            proof["order_recovery"] = *removable.recovery;
            proof["recovery_hash"] = WireJson::canonicalHash(essentials);
        }
        return {document.key(), originalHash, WireJson::javascript(proof)};
    }

    // Writes the document's proof unless the same one is there; returns its key.
    std::string prove(const Proof& proof) const {
        const LocalDocuments documents(db_);
        const auto sameContent = [&](const std::string& text) {
            return memberIs(syncObject(text), "original_hash", proof.originalHash);
        };
        const auto earlier = documents.one(kProofKind, proof.documentKey);
        if (!earlier) {
            documents.add(kProofKind, proof.documentKey, proof.text);
            return std::string(kProofKind) + "/" + proof.documentKey;
        }
        if (sameContent(*earlier)) return std::string(kProofKind) + "/" + proof.documentKey;
        const std::string revisionId = proof.documentKey + "/" + proof.originalHash;
        if (const auto existing = documents.one(kRevisionKind, revisionId)) {
            if (!sameContent(*existing)) throw StateError("Retained commercial proof conflicts");
        } else {
            documents.add(kRevisionKind, revisionId, proof.text);
        }
        return std::string(kRevisionKind) + "/" + revisionId;
    }

    static void sortText(Json& list) {
        std::sort(list.begin(), list.end(), [](const Json& left, const Json& right) {
            return Utf16Less{}(left.get_ref<const std::string&>(), right.get_ref<const std::string&>());
        });
    }

    void removeUnreached() {
        // Built straight into the receipt's lists: they hold a key per removed document.
        Json pruned = Json::array();
        Json proofKeys = Json::array();
        BatchedRemoval removal(db_, pageRows_);
        // Read on the connection, proved on the pool while the page before is written:
        // the writes touch none of what is read.
        PipelinedPages<Proof, StoredRemoval> pages(
            [&](const StoredRemoval& stored) { return proofOf(stored); },
            [&](const StoredRemoval& stored, Mapped<Proof>& made) {
                const Proof proof = made.take();
                proofKeys.push_back(prove(proof));
                removal.add(stored.removable.kind, stored.removable.id);
                pruned.push_back(proof.documentKey);
            });
        graph_.forEachRemovable(pageRows_, [&](const std::vector<RemovableDocument>& page) {
            std::vector<StoredRemoval> stored;
            stored.reserve(page.size());
            for (const RemovableDocument& removable : page) stored.push_back(storedRemoval(removable));
            pages.feed(std::move(stored));
        });
        pages.finish();
        removal.flush();
        if (pruned.empty()) return;
        sortText(pruned);
        sortText(proofKeys);
        const Json receipt{{"checkpoint_id", boundary_.checkpointId},
                           {"checkpoint_hash", boundary_.checkpointHash},
                           {"history_cutoff_at", boundary_.cutoff.text()},
                           {"pruned", std::move(pruned)},
                           {"proof_keys", std::move(proofKeys)}};
        LocalDocuments(db_).addIfMissing(kReceiptKind, WireJson::canonicalHash(receipt), WireJson::javascript(receipt));
    }

    const StorageTransaction& transaction_;
    SqliteConnection& db_;
    const MainStoreScope& scope_;
    SweepBoundary boundary_;
    std::size_t pageRows_;
    RetentionGraph graph_;
    // Whether the nodes past the documents go into the graph.
    bool filing_ = true;
};

}  // namespace

CommercialRetentionReport MainCommercialRetention::sweepInTransaction(const StorageTransaction& transaction,
                                                                      const MainStoreScope& scope,
                                                                      std::size_t pageRows) {
    SweepBoundary boundary = boundaryOf(transaction, scope);
    if (appliedPastCheckpoint(transaction.connection(), boundary)) return {};
    Sweep(transaction, scope, std::move(boundary), pageRows).run();
    return {};
}

QCoro::Task<CommercialRetentionReport> MainCommercialRetention::sweep() const {
    auto job = [scope = storage_.scope()](StorageTransaction& transaction) {
        return sweepInTransaction(transaction, scope);
    };
    co_return co_await storage_.serialized(std::move(job));
}

}  // namespace tovera
