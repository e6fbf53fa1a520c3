#include <exception>
#include <string_view>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/directives/directive_evidence.h"
#include "main_runtime/directives/recall_owner.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_transaction.h"
#include "main_runtime/write/sync_store.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/core/wire_text.h"
#include "protocol/directives/retail_directive_application.h"
#include "protocol/sync/bundle_receipt.h"

// A directive from its recorded boundary to its acknowledged application.
namespace tovera {
namespace {

bool isSentOrPending(const RetailDirectiveRecovery& recovery) {
    return recovery.state() == "PENDING" || recovery.state() == "SENT";
}

// Errors that say the commit did not land: anything else leaves its outcome in doubt.
bool classified(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const BranchBusinessBlocked&) {
        return true;
    } catch (const RequestIntentConflict&) {
        return true;
    } catch (const MissingEstablishedBoundary&) {
        return true;
    } catch (const FormatException&) {
        return true;
    } catch (const UnsupportedError&) {
        return true;
    } catch (const ArgumentError&) {
        return true;
    } catch (const std::out_of_range&) {
        return true;
    } catch (const std::invalid_argument&) {
        return true;
    } catch (...) {
        return false;
    }
}

// An object's text written member by member after the text before it, each
// value as WireJson writes it, so that a value written already is carried as
// it is and nothing is written apart to be copied in. Its keys are this
// file's own names, plain lower-case words written as they stand, never array
// indexes, which WireJson would write first.
class ObjectText {
public:
    // Writes the object after what `text` holds already.
    explicit ObjectText(std::string& text) : text_(text) {}

    ObjectText& member(std::string_view key, const Json& value) {
        WireJson::appendJavascript(keyed(key), value);
        return *this;
    }
    // The same, answering where in the text the value stands.
    CommitProjection::TextPart placedMember(std::string_view key, const Json& value) {
        const std::size_t offset = keyed(key).size();
        WireJson::appendJavascript(text_, value);
        return {.offset = offset, .length = text_.size() - offset};
    }
    ObjectText& text(std::string_view key, std::string_view value) {
        appendWireText(keyed(key), value);
        return *this;
    }
    // A figure as ExactDecimal writes it: digits, a point and a sign need no escape.
    ObjectText& figure(std::string_view key, const ExactDecimal& value) {
        std::string& text = keyed(key);
        text += '"';
        text += value.toWire();
        text += '"';
        return *this;
    }
    ObjectText& written(std::string_view key, std::string_view valueText) {
        keyed(key) += valueText;
        return *this;
    }
    // The text to append the member's value to.
    std::string& keyed(std::string_view key) {
        text_ += first_ ? "{\"" : ",\"";
        first_ = false;
        text_ += key;
        text_ += "\":";
        return text_;
    }
    void close() { text_ += first_ ? "{}" : "}"; }

private:
    std::string& text_;
    bool first_ = true;
};

// Room for a lot's entry of the stocks before, as the rules' figures and ids write it.
constexpr std::size_t kStockEntryRoom = 256;
// Room for an effect as the kinds write it, a long reason aside.
constexpr std::size_t kEffectRoom = 640;

// Every lot of the acted stocks, in the lot id order the rules give them, written
// straight to text: a thousand lots built as JSON first cost more than the writing itself.
void writeStockBefore(std::string& entries, const std::vector<FefoLot>& lots) {
    entries += '[';
    for (std::size_t index = 0; index < lots.size(); ++index) {
        const FefoLot& lot = lots[index];
        if (index > 0) entries += ',';
        ObjectText entry(entries);
        entry.text("lot_id", lot.lotId())
            .text("stock_id", lot.stockId())
            .figure("physical", lot.physical())
            .figure("hold", lot.onHold())
            .figure("quarantine", lot.quarantine())
            .figure("cost", lot.cost());
        if (lot.expiry()) {
            entry.text("expiry", *lot.expiry());
        } else {
            entry.written("expiry", "null");
        }
        entry.text("received_at", lot.receivedAt().text()).close();
    }
    entries += ']';
}

bool appliedUpload(SqliteConnection& db, const OperationEnvelope& envelope) {
    const std::optional<BundleReceipt> receipt = SyncStore::receiptInTransaction(db, envelope.id());
    if (!receipt || !receipt->isApplied()) return false;
    try {
        receipt->requireMatches(envelope);
    } catch (const FormatException&) {
        return false;
    }
    return true;
}

}  // namespace

QCoro::Task<StoredLocalResult> MainRecallDirectiveOwner::applyNow(RemoteRequiredWork work,
                                                                  FullSyncTechnicalPermit permit) {
    if (std::optional<StoredLocalResult> local = co_await preparedNow(work)) {
        co_await settle(work, *local, permit);
        co_return std::move(*local);
    }
    co_await prepare(work, permit);
    RetailDirectiveRecovery recovery = co_await current(work);
    auto readIntent = [id = work.id()](StorageTransaction& transaction) {
        return boundaryIntent(transaction.connection(), id);
    };
    const Json intent = co_await storage_.read(std::move(readIntent));
    const DirectiveBoundaryRequest request(syncObject(stringField(intent, "raw_request")));
    if (!isSentOrPending(recovery)) throw StateError("Original pending Recall delivery required");
    co_await lineage(recovery, request);
    co_await calls_.drainOutbox();
    auto proveDrain = [request](StorageTransaction& transaction) { drained(transaction, request); };
    co_await storage_.read(std::move(proveDrain));
    const Json dayFields = co_await day(work, permit);
    // Read once here, not inside the serialised commit.
    const Json directiveIntent = recovery.intent();
    const Json payload = objectField(directiveIntent, "payload");
    co_await seedIds(work, payload, permit);

    MainCommitIntent commitIntent{
        .requestId = work.id(),
        .actorKey = kActor,
        .operationId = stringField(intent, "operation_id"),
        .operation = SupportedOperation::parse("RETAIL_DIRECTIVE_APPLICATION", "1"),
        .intent = Json{{"directive_identity", work.identityText()}, {"boundary_request", request.toJson()}}};
    auto admitted = std::make_shared<bool>(false);
    // The body runs once and takes the intent over: its payload becomes the plan's document.
    CommitBody body = [this, work, permit, directiveIntent, intent, dayFields,
                       admitted](const MainTransaction& transaction) mutable {
        return commitBody(transaction, work, permit, std::move(directiveIntent), intent, dayFields, *admitted);
    };
    std::exception_ptr failure;
    std::optional<StoredLocalResult> committed;
    try {
        committed = co_await BranchWriter(storage_).commit(std::move(commitIntent), std::move(body), permit);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::optional<StoredLocalResult> local = co_await preparedNow(work);
        if (local) {
            co_await settle(work, *local, permit);
            co_return std::move(*local);
        }
        MainRecallRecoveryActions* actions = recoveryOf(work);
        if (*admitted && actions != nullptr && !classified(failure)) {
            const bool reported = co_await actions->reportUnknown(work);
            if (reported) throw RecallRecoveryPending();
        }
        std::rethrow_exception(failure);
    }
    co_await settle(work, *committed, permit);
    co_return std::move(*committed);
}

CommitProjection MainRecallDirectiveOwner::commitBody(const MainTransaction& transaction,
                                                      const RemoteRequiredWork& work,
                                                      const FullSyncTechnicalPermit& permit, Json directiveIntent,
                                                      const Json& boundaryIntent,
                                                      const Json& dayFields,
                                                      bool& admitted) const {
    const StorageTransaction& storage = transaction.storage();
    const ProtocolInstant now = clock_->now();
    admit(storage, permit, now);
    admitted = true;
    if (work.operationType() == "RECALL" && recovery_.isFenced(storage, work)) throw RecallRecoveryPending();
    const DirectiveBoundaryRequest request(syncObject(stringField(boundaryIntent, "raw_request")));
    drained(storage, request);
    const std::optional<ProtocolInt64> last = storage.lastSequence();
    if (!last || last->value() != request.sequence().value()) {
        throw StateError("Recall application must be exactly B+1");
    }
    if (now.compareTo(request.capturedAt()) < 0) throw StateError("Recall application precedes boundary");

    const DirectiveKindRules& rules = rulesFor(work.operationType());
    // Refused as before unless an object; the plan below takes it over.
    objectField(directiveIntent, "payload");
    Json& payload = directiveIntent.at("payload");
    const DirectiveStore store{storage_, storage};
    const DirectiveLots lots = rules.lots(store, payload);

    SqliteConnection& db = storage.connection();
    const std::string directiveId = work.id();
    const std::map<std::string, std::string> retained = retainedEffectIds(db, directiveId);
    const DirectiveEffectIds effectIds = [&retained](const std::string& key) {
        const auto stored = retained.find(key);
        if (stored == retained.end()) throw StateError("New directive lot needs retained effect identity before execution");
        return retainedEffectIdentity(stored->second);
    };
    // Written once, into one text: the application's part of the text that is
    // both the document and the stored result is the envelope's payload.
    // Writing refuses an unsafe value before the application is read, and
    // the manifest is written before the plan takes it over.
    std::string localText;
    ObjectText local(localText);
    local.text("kind", rules.kind())
        .text("directive_id", directiveId)
        .text("directive_identity", work.identityText())
        .member("manifest", payload)
        .member("requested_by_user_id", memberOrNull(directiveIntent, "requested_by_user_id"))
        .member("boundary_request", request.toJson());
    DirectivePlan plan = rules.plan(store, now, directiveId, effectIds, lots.acted, std::move(payload));

    Json application{{"directive_id", directiveId},
                     {"intent_id", directiveId},
                     {"payload_hash", work.payloadHash()},
                     {"boundary_id", request.id()},
                     {"expected_retry_count", request.expectedRetryCount()}};
    for (const auto& [key, value] : dayFields.items()) application[key] = value;
    application["applied_at"] = now.text();
    application["outcome"] = std::move(plan.outcome);
    application["document"] = std::move(plan.document);
    application["effects"] = Json(std::move(plan.effects));
    // Room up front, so that the long text is not grown step by step: the document takes about the
    // manifest's, written already, and the application's other members little.
    constexpr std::size_t kMembersRoom = 1024;
    localText.reserve(2 * localText.size() + kMembersRoom + application.at("effects").size() * kEffectRoom +
                      lots.ofTheirStocks.size() * kStockEntryRoom);
    const CommitProjection::TextPart applicationPart = local.placedMember("application", application);
    writeStockBefore(local.keyed("stock_before"), lots.ofTheirStocks);
    local.text("local_state", "APPLIED_PENDING_UPLOAD").close();
    RetailDirectiveApplication::check(application, rules.kind());

    // Each member is read in place: the application holds it until the commit ends.
    const auto text = [](const Json& effect, std::string_view key) -> const std::string& {
        return stringValue(findMember(effect, key), key);
    };
    for (const Json& effect : application.at("effects")) {
        const Quantity quantity(text(effect, "base_unit_quantity"));
        transaction.addDirectiveEffect(text(effect, "movement_id"), text(effect, "inventory_lot_id"),
                                       text(effect, "movement_type"), quantity);
    }
    transaction.putDocument(localApplicationKind(rules.kind()), directiveId, localText);
    return CommitProjection{.application = std::move(application),
                            .result = {},
                            .resultText = std::move(localText),
                            .applicationInResult = applicationPart};
}

void MainRecallDirectiveOwner::requireResult(const DirectiveKindRules& rules, const std::string& answer,
                                             const Json& result, const Json& application) const {
    rules.requireResult(syncObject(answer), result, application);
}

QCoro::Task<void> MainRecallDirectiveOwner::settle(RemoteRequiredWork work, StoredLocalResult result,
                                                   FullSyncTechnicalPermit permit) {
    const Json stored = syncObject(result.resultJson());
    const DirectiveKindRules& rules = rulesFor(stringField(stored, "kind"));
    const Json& application = objectField(stored, "application");
    const RetailDirectiveApplication checked(application, rules.kind());
    const OperationEnvelope& envelope = result.envelope();

    const std::optional<std::string> acknowledged =
        co_await LocalDocuments::read(storage_, std::string(kAckResultKind), work.id());
    if (acknowledged) {
        DirectiveOwnerResult(*acknowledged, envelope.id(), work.id(), checked.outcome());
        requireResult(rules, *acknowledged, stored, application);
    } else {
        const ProtocolInstant now = clock_->now();
        auto admission = [this, permit, now](StorageTransaction& transaction) { admit(transaction, permit, now); };
        co_await storage_.serialized(std::move(admission));
        co_await calls_.drainOutbox();
        auto uploaded = [envelope](StorageTransaction& transaction) {
            return appliedUpload(transaction.connection(), envelope);
        };
        const bool applied = co_await storage_.read(std::move(uploaded));
        if (!applied) throw StateError("Recall application upload is not APPLIED");
        const RetailDirectiveRecovery recovery = co_await current(work);
        const std::optional<Json> held = recovery.application();
        if (recovery.state() != "ACKNOWLEDGED" || !held || !memberIs(*held, "id", envelope.id()) ||
            !memberIs(*held, "application_hash", envelope.payloadHash()) ||
            WireJson::canonical(memberOrNull(*held, "payload")) != WireJson::canonical(application)) {
            throw StateError("Server application differs from original Recall wire");
        }
        requireResult(rules, WireJson::javascript(objectField(*held, "result")), stored, application);
        const DirectiveAckRequest ack(Json{{"application_id", envelope.id()},
                                           {"application_hash", envelope.payloadHash()},
                                           {"payload_hash", work.payloadHash()}});
        const DirectiveOwnerResult answer = co_await calls_.acknowledge(work.id(), ack, checked.outcome());
        DirectiveOwnerResult(answer.storedText(), envelope.id(), work.id(), checked.outcome());
        requireResult(rules, answer.storedText(), stored, application);
        auto keep = [id = work.id(), text = answer.storedText()](StorageTransaction& transaction) {
            put(transaction.connection(), kAckResultKind, id, text);
        };
        co_await storage_.serialized(std::move(keep));
    }

    auto release = [envelope, directiveId = work.id(), terminalId = storage_.scope().terminalId()](
                       StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        if (!appliedUpload(db, envelope)) throw StateError("Retained Recall upload proof unavailable");
        const std::optional<std::string> slot = LocalDocuments(db).one(kSequenceSlotKind, terminalId);
        if (!slot) return;
        if (!memberIs(syncObject(*slot), "directive_id", directiveId)) throw RequestIntentConflict();
        db.prepare("DELETE FROM local_documents WHERE kind=? AND id=?")
            .bindText(1, kSequenceSlotKind)
            .bindText(2, terminalId)
            .run();
    };
    co_await storage_.serialized(std::move(release));
}

}  // namespace tovera
