/*
 * Accepts branch changes that echo a retail directive and projects one after it agrees with what
 * is recorded locally about that directive. `apply` first gets an authority: the outbox envelope
 * named by the change's correlation id with its stored result, or, for the two recall roots, a
 * matching required work item. Each entity type is then compared with its part of that authority,
 * and stock rows with balances recomputed from it. The last authority built from an envelope stays
 * in `last_`, so a run of changes from one directive is parsed once. A contradiction raises
 * StateError; a change with no usable authority raises UnsupportedFeedOwner.
 */
#include "main_runtime/directives/recall_feed_owner.h"

#include <utility>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/directives/directive_kind_rules.h"
#include "main_runtime/directives/recall_owner.h"
#include "main_runtime/directives/recall_recovery_actions.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/feed_transaction.h"
#include "main_runtime/write/installed_rows.h"
#include "main_runtime/write/required_work_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/directives/directive_fields.h"
#include "protocol/directives/directive_recovery.h"
#include "protocol/directives/retail_directive_application.h"
#include "protocol/sync/branch_change.h"

namespace tovera {
namespace {

// Entity types by the directive kinds whose applications they may echo.
bool belongsTo(const std::string& entity, const std::string& kind) {
    if (isOneOf(entity, {"BATCH_RECALL", "BATCH_RECALL_REQUEST", "BATCH_RECALL_LINE"})) return kind == "RECALL";
    if (isOneOf(entity, {"RETAIL_EXPIRY_EPISODE", "EXPIRY_WRITE_OFF"})) {
        return kind == "EXPIRY_SWEEP" || kind == "EXPIRY_MANUAL";
    }
    if (isOneOf(entity, {"SUPPLIER_RETURN", "SUPPLIER_RETURN_LINE", "SUPPLIER_RETURN_REQUEST_RESULT"})) {
        return kind == "SUPPLIER_RETURN";
    }
    // Movements, lots and stocks can come from any directive kind, so the kind is not looked at
    // for them.
    return isOneOf(entity, {"STOCK_MOVEMENT", "INVENTORY_LOT", "BRANCH_BATCH_STOCK"});
}

// Holds the same eleven types as `belongsTo`, and the two lists have to change together. A type
// missing here is refused at once; one missing there is refused as another owner's when its
// envelope is found.
bool handled(const std::string& entity) {
    return isOneOf(entity, {"BATCH_RECALL", "BATCH_RECALL_REQUEST", "BATCH_RECALL_LINE", "RETAIL_EXPIRY_EPISODE",
                            "EXPIRY_WRITE_OFF", "SUPPLIER_RETURN", "SUPPLIER_RETURN_LINE",
                            "SUPPLIER_RETURN_REQUEST_RESULT", "STOCK_MOVEMENT", "INVENTORY_LOT",
                            "BRANCH_BATCH_STOCK"});
}

// These two describe the recall as a whole and can be checked against the intent alone, so they
// are the types accepted without a local application.
bool isRoot(const std::string& entity) { return entity == "BATCH_RECALL" || entity == "BATCH_RECALL_REQUEST"; }

// Returns the stored bytes unparsed, which lets `authority` compare them with the kept ones before
// it spends time on restoring an envelope.
std::optional<std::string> envelopeBytesOf(SqliteConnection& db, const std::string& operationId) {
    auto row = db.prepare("SELECT envelope FROM local_outbox WHERE operation_id=?");
    row.bindText(1, operationId);
    if (!row.step()) return std::nullopt;
    return row.blob(0);
}

// The stored result of the directive and its envelope as `recover` reads them, unparsed, to tell
// whether a checked application still stands.
std::optional<std::pair<std::string, std::string>> storedTextsOf(SqliteConnection& db,
                                                                 const std::string& directiveId) {
    // The inner join gives a row only while the result still has its outbox envelope. Without one
    // the caller treats the kept authority as changed and checks everything again.
    auto row = db.prepare(
        "SELECT r.result_json,o.envelope FROM local_requests r "
        "JOIN local_outbox o ON o.operation_id=r.operation_id WHERE actor_key=? AND request_id=?");
    row.bindText(1, MainRecallDirectiveOwner::kActor).bindText(2, directiveId);
    if (!row.step()) return std::nullopt;
    return std::pair{row.text(0), row.blob(1)};
}

// The type test is needed because JSON equality lets numbers of different kinds match, such as 1
// and 1.0. An absent member reads as null, so it matches an expected null.
bool same(const Json& object, std::string_view key, const Json& expected) {
    const Json& value = memberOrNull(object, key);
    return value.type() == expected.type() && value == expected;
}

// Compares points in time, so two spellings of the same moment match. A value that is not text on
// either side gives false, even when both are null.
bool sameInstant(const Json& object, std::string_view key, const Json& expected) {
    const Json& value = memberOrNull(object, key);
    if (!value.is_string() || !expected.is_string()) return false;
    return ProtocolInstant::parse(value.get<std::string>()).microseconds() ==
           ProtocolInstant::parse(expected.get<std::string>()).microseconds();
}

// Used for whole nested objects: both sides are put in canonical form first, so differences in how
// they were written down do not count.
bool sameCanonical(const Json& object, std::string_view key, const Json& expected) {
    return WireJson::canonical(memberOrNull(object, key)) == WireJson::canonical(expected);
}

void require(bool holds, const char* message) {
    if (!holds) throw StateError(message);
}

// The one element of the list whose member is the text.
const Json& oneWhere(const Json& list, std::string_view key, const std::string& text, const char* message) {
    // The scan runs to the end in order to notice a second match, as none and several both fail.
    // The result refers into `list`, which has to outlive it.
    const Json* found = nullptr;
    int count = 0;
    for (const Json& element : list) {
        if (memberIs(element, key, text)) {
            found = &element;
            ++count;
        }
    }
    if (count != 1) throw StateError(message);
    return *found;
}

// The physical and quarantine change of one effect, in base units.
std::pair<BigInteger, BigInteger> delta(const Json& effect) {
    const BigInteger quantity = Quantity(stringField(effect, "base_unit_quantity")).units();
    const std::string type = stringField(effect, "movement_type");
    // For 5 units, a recall gives (0, +5), because the goods stay on hand and are only set apart.
    // Expiry gives (-5, 0). A supplier return gives (-5, -5), since it takes goods out of
    // quarantine and quarantined goods are also counted as physical.
    if (type == "RECALL_QUARANTINE") return {0, quantity};
    if (type == "EXPIRY_OUT") return {-quantity, 0};
    if (type == "SUPPLIER_RETURN_OUT") return {-quantity, -quantity};
    throw StateError("Unknown directive movement");
}

// The service's movement type and correlation of an effect.
std::pair<std::string, Json> movementOf(const std::string& kind, const Json& effect, const Json& manifest) {
    // A recall's movements share the recall id as correlation, a supplier return's use the one
    // recorded on the effect, and both expiry kinds use the effect's line id. For a recall the
    // service's type also differs from the local RECALL_QUARANTINE that `delta` reads.
    if (kind == "RECALL") return {"RECALL_TO_QUARANTINE", memberOrNull(manifest, "recall_id")};
    if (kind == "SUPPLIER_RETURN") return {"SUPPLIER_RETURN_OUT", memberOrNull(effect, "movement_correlation_id")};
    return {"EXPIRY_OUT", memberOrNull(effect, "line_id")};
}

// The balances a lot or stock echo has to show. No directive movement changes `hold`, so it is
// expected as it was recorded beforehand.
struct Buckets {
    BigInteger physical;
    BigInteger hold;
    BigInteger quarantine;
};

}  // namespace

// The projection is written as the last step, so a check that throws leaves the change
// unprojected.
void MainRecallFeedOwner::apply(const BranchChange& change, const FeedTransaction& transaction) const {
    const MainStoreScope& scope = storage_.scope();
    const std::string& entity = change.entityType();
    // Refused before the authority lookup, so a change of another shape or branch costs no
    // database read.
    if (!handled(entity) || change.schemaVersion() != "1" || change.operation() != "UPSERT" ||
        change.branchId() != scope.branchId()) {
        throw UnsupportedFeedOwner("Recall feed scope/schema unsupported");
    }
    // This pointer keeps the authority alive for the references taken from it below, whatever
    // later happens to `last_`.
    const std::shared_ptr<Authority> found = authority(change, transaction);
    const Json& authority = found->object;
    const Json& manifest = objectField(authority, "manifest");
    const Json& p = change.payload();
    const Json id = change.entityId();

    if (isRoot(entity)) {
        root(change, authority, transaction);
        const bool isRecall = entity == "BATCH_RECALL";
        const std::string otherKind = isRecall ? "BATCH_RECALL_REQUEST" : "BATCH_RECALL";
        const std::string otherId = stringField(manifest, isRecall ? "human_request_id" : "recall_id");
        // The recall and its request may arrive in either order. The first finds no counterpart
        // and passes; the second finds the first among the local documents and must carry the same
        // request hash.
        const std::optional<std::string> other = LocalDocuments(transaction.connection()).one(otherKind, otherId);
        if (other && !same(syncObject(*other), "request_hash", memberOrNull(p, "request_hash"))) {
            throw StateError("Recall root/request hashes contradict");
        }
    } else {
        // Everything in this branch is compared with a local application, which an authority taken
        // from a required work item does not have.
        if (!found->operationId) throw UnsupportedFeedOwner("Stock Recall needs original local application");
        const std::string& operationId = *found->operationId;
        const std::string kind = stringField(authority, "kind");
        const Json& applicationObject = objectField(authority, "application");
        // Parsed at the first change that needs it and stored in the shared authority, so further
        // changes of the same directive reuse it.
        if (!found->application) found->application.emplace(applicationObject, kind);
        const RetailDirectiveApplication& application = *found->application;
        const Json& document = objectField(applicationObject, "document");
        const Json& effects = listField(applicationObject, "effects");
        const Json& directiveId = memberOrNull(authority, "directive_id");
        const Json& requester = memberOrNull(authority, "requested_by_user_id");
        const char* effectMissing = "Directive echo names no single original effect";
        // The change's own id picks the effect; the key says whether that id is a line id or a
        // movement id. The written return type matters, because a plain lambda would return a copy
        // of the effect.
        const auto effectBy = [&](std::string_view key) -> const Json& {
            return oneWhere(effects, key, change.entityId(), effectMissing);
        };

        if (entity == "RETAIL_EXPIRY_EPISODE") {
            // An episode is identified by the directive itself and is echoed for whatever outcome
            // the application had, so it is compared with the document and the manifest and not
            // with an effect.
            require(same(p, "id", id) && id == directiveId && memberIs(p, "kind", kind) &&
                        memberIs(p, "pharmacy_id", scope.pharmacyId()) && memberIs(p, "branch_id", scope.branchId()) &&
                        memberIs(p, "application_id", operationId) && memberIs(p, "outcome", application.outcome()) &&
                        same(p, "expiry_key", memberOrNull(document, "expiry_key")) &&
                        same(p, "execution_eligibility_date", memberOrNull(document, "execution_eligibility_date")) &&
                        sameCanonical(p, "payload", manifest) &&
                        sameInstant(p, "applied_at", applicationObject.at("applied_at")),
                    "Expiry episode differs from original application");
        } else if (entity == "EXPIRY_WRITE_OFF") {
            // The write-off's id is the line id of the effect, and its `stock_movement_id` is the
            // movement id. The same effect's STOCK_MOVEMENT echo arrives as a change of its own,
            // found by that second id.
            const Json& effect = effectBy("line_id");
            require(same(p, "id", id) && same(p, "inventory_lot_id", effect.at("inventory_lot_id")) &&
                        same(p, "expiry_key", memberOrNull(document, "expiry_key")) &&
                        same(p, "stock_movement_id", effect.at("movement_id")) &&
                        same(p, "effective_business_date", memberOrNull(document, "execution_eligibility_date")) &&
                        sameQuantityMember(p, "base_unit_quantity", effect.at("base_unit_quantity")),
                    "Expiry write-off differs from original effect");
        } else if (entity == "SUPPLIER_RETURN") {
            // A return record can exist only for an applied directive; a decline is echoed as
            // SUPPLIER_RETURN_REQUEST_RESULT. The one requesting user is expected both as creator
            // and as confirmer.
            require(application.outcome() == "APPLIED" && same(p, "id", id) &&
                        id == memberOrNull(document, "supplier_return_id") &&
                        memberIs(p, "pharmacy_id", scope.pharmacyId()) && memberIs(p, "branch_id", scope.branchId()) &&
                        same(p, "supplier_id", memberOrNull(manifest, "supplier_id")) &&
                        same(p, "return_number", memberOrNull(manifest, "return_number")) &&
                        same(p, "notes", memberOrNull(manifest, "notes")) && memberIs(p, "status", "CONFIRMED") &&
                        same(p, "created_by_user_id", requester) && same(p, "confirmed_by_user_id", requester),
                    "Supplier return differs from original application");
        } else if (entity == "SUPPLIER_RETURN_LINE") {
            const Json& effect = effectBy("line_id");
            // Quantity and cost are compared by value, not by spelling, while the ids and the
            // reason must match exactly.
            require(same(p, "id", id) && same(p, "supplier_return_id", memberOrNull(document, "supplier_return_id")) &&
                        same(p, "inventory_lot_id", effect.at("inventory_lot_id")) &&
                        same(p, "stock_movement_id", effect.at("movement_id")) &&
                        same(p, "reason", memberOrNull(effect, "reason")) &&
                        sameQuantityMember(p, "base_unit_quantity", effect.at("base_unit_quantity")) &&
                        sameMoneyMember(p, "unit_cost_snapshot", memberOrNull(effect, "unit_cost_snapshot")),
                    "Supplier return line differs from original effect");
        } else if (entity == "SUPPLIER_RETURN_REQUEST_RESULT") {
            // The counterpart of the return record: it is accepted for a decline alone, and the
            // service's decision must equal the whole local document, including the grounds for
            // declining.
            require(application.outcome() == "DECLINED_BEFORE_COMMIT" && same(p, "id", id) && id == directiveId &&
                        memberIs(p, "kind", kind) && memberIs(p, "application_id", operationId) &&
                        memberIs(p, "outcome", application.outcome()) && sameCanonical(p, "payload", manifest) &&
                        sameCanonical(p, "decision", document) &&
                        sameInstant(p, "applied_at", applicationObject.at("applied_at")),
                    "Supplier return decision differs from original");
        } else if (entity == "BATCH_RECALL_LINE") {
            // The recall id comes from the manifest, while lot, movement and quantity come from
            // the effect that carries this line id.
            const Json& effect = effectBy("line_id");
            require(same(p, "id", id) && same(p, "batch_recall_id", memberOrNull(manifest, "recall_id")) &&
                        memberIs(p, "branch_id", scope.branchId()) &&
                        same(p, "inventory_lot_id", effect.at("inventory_lot_id")) &&
                        same(p, "quarantine_movement_id", effect.at("movement_id")) &&
                        memberIs(p, "terminal_apply_status", "APPLIED") &&
                        sameQuantityMember(p, "quarantined_quantity", effect.at("base_unit_quantity")),
                    "Recall line differs from original effect");
        } else if (entity == "STOCK_MOVEMENT") {
            const Json& effect = effectBy("movement_id");
            const auto [type, correlation] = movementOf(kind, effect, manifest);
            // Type and correlation are those the service uses, taken from `movementOf`; the
            // buckets are the effect's own. `sync_bundle_id` must be the id of the outbox
            // operation that carried the application.
            require(same(p, "id", id) && memberIs(p, "pharmacy_id", scope.pharmacyId()) &&
                        same(p, "inventory_lot_id", effect.at("inventory_lot_id")) && memberIs(p, "movement_type", type) &&
                        same(p, "from_bucket", effect.at("from_bucket")) && same(p, "to_bucket", effect.at("to_bucket")) &&
                        same(p, "correlation_id", correlation) && memberIs(p, "sync_bundle_id", operationId) &&
                        sameQuantityMember(p, "base_unit_quantity", effect.at("base_unit_quantity")) &&
                        sameInstant(p, "occurred_at", effect.at("occurred_at")),
                    "Directive movement differs from original effect");
        } else if (!stock(change, authority, operationId, transaction)) {
            // A newer row is already held, so the change counts as handled but must not overwrite
            // it.
            return;
        }
    }
    transaction.putProjection(change.entityId(), entity, WireJson::javascript(p));
}

// Looks for the authority in the outbox first, as a local application says more than an intent: it
// also records the effects and the stock before them.
std::shared_ptr<MainRecallFeedOwner::Authority> MainRecallFeedOwner::authority(
    const BranchChange& change, const FeedTransaction& transaction) const {
    SqliteConnection& db = transaction.connection();
    std::optional<std::string> envelope = envelopeBytesOf(db, change.correlationId());
    if (!envelope) {
        // Only the two roots have this second source. The authority built from it has no operation
        // id or application and is not kept in `last_`, so the next root searches the work items
        // again.
        std::optional<Json> known = isRoot(change.entityType()) ? knownRoot(change, transaction) : std::nullopt;
        if (!known) throw UnsupportedFeedOwner("Known original Recall authority unavailable");
        return std::make_shared<Authority>(Authority{std::move(*known), std::nullopt, {}, {}, std::nullopt});
    }
    std::shared_ptr<Authority> found = last_;
    // The kept authority stands while three texts are byte for byte the same: the envelope named
    // by the change, the stored result and that result's envelope. The first test fails for
    // another directive's change, which saves the second query.
    const bool unchanged = [&] {
        if (!found || found->texts.envelope != *envelope) return false;
        const auto stored = storedTextsOf(db, found->directiveId);
        return stored && stored->first == found->texts.result && stored->second == found->texts.resultEnvelope;
    }();
    if (!unchanged) {
        // Cleared before the rebuild, so that a failure in `checkedAuthority` does not leave the
        // outdated entry behind.
        last_.reset();
        found = checkedAuthority(std::move(*envelope), transaction);
        last_ = found;
    }
    // Tested for a kept authority too, because the entity type differs from change to change while
    // the directive stays the same.
    if (!belongsTo(change.entityType(), stringField(found->object, "kind"))) {
        throw UnsupportedFeedOwner("Directive echo belongs to another owner");
    }
    return found;
}

// Builds an authority in three steps. The envelope must be a directive application of this
// pharmacy, branch and terminal; the directive's stored result must belong to that same envelope;
// and the application inside the result must equal the envelope's payload.
std::shared_ptr<MainRecallFeedOwner::Authority> MainRecallFeedOwner::checkedAuthority(
    std::string envelopeBytes, const FeedTransaction& transaction) const {
    const MainStoreScope& scope = storage_.scope();
    const OperationEnvelope envelope = OperationEnvelope::restore(envelopeBytes);
    if (envelope.operation().operationType() != "RETAIL_DIRECTIVE_APPLICATION" ||
        envelope.operation().schemaVersion() != "1" || envelope.pharmacyId() != scope.pharmacyId() ||
        envelope.branchId() != scope.branchId() || envelope.terminalId() != scope.terminalId()) {
        throw UnsupportedFeedOwner("Original Recall envelope owner differs");
    }
    const Json payload = envelope.payload();
    const std::string directiveId = directiveUuid(payload, "directive_id");
    const std::optional<StoredLocalResult> stored =
        transaction.storage().recover(MainRecallDirectiveOwner::kActor, directiveId);
    // The result is looked up by directive id and not by operation id, so the envelope ids are
    // compared to make sure both speak of the same operation.
    if (!stored || stored->envelope().id() != envelope.id()) {
        throw UnsupportedFeedOwner("Original Recall result unavailable");
    }
    Json object = syncObject(stored->resultJson());
    const Json& kind = memberOrNull(object, "kind");
    // `apply` reads the effects from the stored result and not from the envelope, so the two have
    // to be shown equal here before any echo is measured against them.
    if (!isOneOf(&kind, {"RECALL", "SUPPLIER_RETURN", "EXPIRY_SWEEP", "EXPIRY_MANUAL"}) ||
        !sameCanonical(object, "application", payload)) {
        throw StateError("Original directive application differs");
    }
    // These are the texts `authority` compares on the next change. `envelopeBytes` may be moved
    // away here because the envelope has already been restored from it.
    StoredTexts texts{std::move(envelopeBytes), stored->resultJson(), stored->envelope().wireBytes()};
    return std::make_shared<Authority>(
        Authority{std::move(object), envelope.id(), directiveId, std::move(texts), std::nullopt});
}

// Searches the required work for a recall whose payload names the changed root. The object
// returned has just the manifest and the requesting user, which is all that the checks of a root
// read.
std::optional<Json> MainRecallFeedOwner::knownRoot(const BranchChange& change,
                                                   const FeedTransaction& transaction) const {
    const MainStoreScope& scope = storage_.scope();
    const std::string key = change.entityType() == "BATCH_RECALL" ? "recall_id" : "human_request_id";
    for (const RemoteRequiredWork& work : RequiredWorkStore::allInTransaction(transaction.connection(), scope)) {
        // Other work is skipped before its raw text is parsed.
        if (work.kind() != RequiredWorkKind::directive || work.operationType() != "RECALL") continue;
        const RetailDirectiveRecovery recovery(nestedDirectiveText(work.rawText()), scope);
        const Json intent = recovery.intent();
        const Json& payload = objectField(intent, "payload");
        if (memberIs(payload, key, change.entityId())) {
            return Json{{"manifest", payload}, {"requested_by_user_id", memberOrNull(intent, "requested_by_user_id")}};
        }
    }
    return std::nullopt;
}

// Compares a root with the directive's manifest. The issuer must be the user who requested the
// directive, for the recall and for its request alike.
void MainRecallFeedOwner::root(const BranchChange& change, const Json& authority, const FeedTransaction&) const {
    const Json& p = change.payload();
    const Json& manifest = objectField(authority, "manifest");
    const Json id = change.entityId();
    require(memberIs(p, "pharmacy_id", storage_.scope().pharmacyId()) &&
                same(p, "issued_by_user_id", memberOrNull(authority, "requested_by_user_id")),
            "Recall metadata pharmacy/issuer differs");
    if (change.entityType() == "BATCH_RECALL") {
        require(same(p, "id", id) && id == memberOrNull(manifest, "recall_id") &&
                    same(p, "manufacturing_batch_id", memberOrNull(manifest, "manufacturing_batch_id")) &&
                    same(p, "reason", memberOrNull(manifest, "reason")) &&
                    same(p, "source_reference", memberOrNull(manifest, "source_reference")) &&
                    memberIs(p, "status", "ACTIVE") && same(p, "request_id", memberOrNull(manifest, "human_request_id")),
                "Recall root differs from authorized intent");
        // The manifest is not consulted for the hash or the three times: the calls are made for
        // their checks and the results are dropped. The hash is compared with the other root's in
        // `apply`.
        hashField(p, "request_hash");
        for (const char* key : {"effective_at", "created_at", "updated_at"}) instantField(p, key);
        return;
    }
    // The request is identified by `request_id`, not by `id` as the recall is, and it points back
    // to the recall through `batch_recall_id`.
    require(same(p, "request_id", id) && id == memberOrNull(manifest, "human_request_id") &&
                same(p, "batch_recall_id", memberOrNull(manifest, "recall_id")),
            "Recall request root differs");
    hashField(p, "request_hash");
    instantField(p, "created_at");
}

// Recomputes the balances the directive should leave, from those recorded before it plus its
// effects, and requires the echoed row to show exactly these. Returns false when a newer row is
// already held. That test comes last, so an outdated row still has to agree with the directive.
bool MainRecallFeedOwner::stock(const BranchChange& change, const Json& authority, const std::string&,
                                const FeedTransaction& transaction) const {
    const MainStoreScope& scope = storage_.scope();
    const Json& p = change.payload();
    const Json id = change.entityId();
    const Json& effects = listField(objectField(authority, "application"), "effects");
    const Json& before = listField(authority, "stock_before");
    const bool lot = change.entityType() == "INVENTORY_LOT";
    const std::string member = lot ? "inventory_lot_id" : "branch_batch_stock_id";
    // Pointers into the authority's effects, valid as long as the caller holds that authority. A
    // stock may be touched by effects on several of its lots.
    std::vector<const Json*> touching;
    for (const Json& effect : effects) {
        if (memberIs(effect, member, change.entityId())) touching.push_back(&effect);
    }

    Buckets expected;
    if (lot) {
        // The lot must be recorded exactly once and be touched by an effect. Apart from the
        // balances, its cost, expiry date and receipt time must still be those recorded before the
        // directive.
        const Json& entry = oneWhere(before, "lot_id", change.entityId(), "Directive stock before names no single lot");
        require(!touching.empty() && same(p, "id", id) && same(p, "branch_batch_stock_id", entry.at("stock_id")) &&
                    sameMoneyMember(p, "unit_acquisition_cost", entry.at("cost")) &&
                    same(p, "effective_expiry_date", entry.at("expiry")) &&
                    sameInstant(p, "received_at", entry.at("received_at")),
                "Recall lot metadata differs");
        expected = {Quantity(stringField(entry, "physical")).units(), Quantity(stringField(entry, "hold")).units(),
                    Quantity(stringField(entry, "quarantine")).units()};
    } else {
        // Starts from "not empty" because the loop below would otherwise leave it true for a stock
        // that no effect touches.
        bool batchesAgree = !touching.empty();
        for (const Json* effect : touching) {
            if (!same(*effect, "manufacturing_batch_id", memberOrNull(p, "manufacturing_batch_id"))) batchesAgree = false;
        }
        require(same(p, "id", id) && memberIs(p, "pharmacy_id", scope.pharmacyId()) &&
                    memberIs(p, "branch_id", scope.branchId()) && batchesAgree,
                "Directive stock scope differs");
        // A stock's balance is the sum over all its recorded lots, touched or not. Lots with 10
        // and 4 physical units add up to 14, and an expiry of 3 on the first then leaves 11
        // expected.
        for (const Json& entry : before) {
            if (!memberIs(entry, "stock_id", change.entityId())) continue;
            expected.physical += Quantity(stringField(entry, "physical")).units();
            expected.hold += Quantity(stringField(entry, "hold")).units();
            expected.quarantine += Quantity(stringField(entry, "quarantine")).units();
        }
    }
    // For a lot with physical 10, hold 2 and quarantine 0, a recall of 8 gives 10, 2 and 8, while
    // an expiry of 3 gives 7, 2 and 0.
    for (const Json* effect : touching) {
        const auto [physical, quarantine] = delta(*effect);
        expected.physical += physical;
        expected.quarantine += quarantine;
    }
    const auto projected = [&p](const char* key, const BigInteger& units) {
        // Compared in units, so a projection written with trailing zeros still matches.
        return Quantity(stringField(p, key)).units() == units;
    };
    require(projected("physical_on_hand_projection", expected.physical) &&
                projected("on_hold_projection", expected.hold) &&
                projected("quarantine_projection", expected.quarantine),
            "Recall stock projection differs from original complete effect");

    const ProtocolInt64 version = ProtocolInt64::parse(stringField(p, "row_version"), true);
    SqliteConnection& db = transaction.connection();
    std::vector<Json> known;
    // Installed rows are keyed by their id, so the row of that key is the only one that can be this one.
    std::optional<Json> installed =
        installedRow(db, lot ? "inventory.inventory_lots" : "inventory.branch_batch_stocks", change.entityId());
    if (installed && same(*installed, "id", id)) known.push_back(std::move(*installed));
    // A kept projection and the installed row can both exist for one id, and either may be the
    // newer, so both versions are looked at.
    if (const auto kept = LocalDocuments(db).one(change.entityType(), change.entityId())) {
        known.push_back(syncObject(*kept));
    }
    for (const Json& row : known) {
        // Only a strictly higher version holds the change back: with 7 held, an incoming 6 is
        // skipped, while another 7 is written again, so a repeated delivery goes through. With no
        // row known the change is taken.
        if (ProtocolInt64::parse(stringField(row, "row_version")).value() > version.value()) return false;
    }
    return true;
}

}  // namespace tovera
