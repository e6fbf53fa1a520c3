/*
 * Accepts the service's answers about a paid return only after matching them against the local
 * intent. A preparation keeps its text, then parses it back and compares scope, intent hash and
 * quote hash. Authorizations recorded inside it are completed with the preparation's own values
 * and put through the same checks as one that arrives alone. A mismatch throws from the
 * constructor, so no half-checked object can be used. The stored return and the screen view at the
 * end only carry values.
 */
#include "protocol/returns/paid_return_approval.h"

#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// Sixty seconds; the gap between issue and expiry must equal this exactly, not merely stay below
// it.
constexpr std::int64_t kStartWindowMicroseconds = 60'000'000;

// The intent and scope the answer must name, and the session that asked.
bool sameScope(const Json& answer, const std::string& id, const Json& intent, const MainStoreScope& scope,
               std::string_view sessionId, const std::string& state) {
    // The preparation shares the intent's id instead of having one of its own. The intent's
    // members are read without a test because its constructor has already checked them.
    return id == intent.at("id").get_ref<const std::string&>() &&
           memberIs(answer, "original_order_id", intent.at("original_order_id").get_ref<const std::string&>()) &&
           memberIs(answer, "return_id", intent.at("return_id").get_ref<const std::string&>()) &&
           memberIs(answer, "event_id", intent.at("event_id").get_ref<const std::string&>()) &&
           memberIs(answer, "pharmacy_id", scope.pharmacyId()) && memberIs(answer, "branch_id", scope.branchId()) &&
           memberIs(answer, "main_terminal_id", scope.terminalId()) && memberIs(answer, "session_id", sessionId) &&
           isOneOf(state, {"PREPARED", "AUTHORIZED", "APPLIED", "CANCELLED"});
}

}  // namespace

PaidReturnPreparation::PaidReturnPreparation(std::string answer, const PaidReturnIntent& intent,
                                             const MainStoreScope& scope, std::string_view sessionId)
    : rawJson_(std::move(answer)) {
    // Runs after the text is stored, because the check parses rawJson_. It also fills id_, state_
    // and quote_, which the accessors rely on.
    check(intent, scope, sessionId);
}

PaidReturnPreparation::PaidReturnPreparation(const Json& answer, const PaidReturnIntent& intent,
                                             const MainStoreScope& scope, std::string_view sessionId)
    : rawJson_(WireJson::javascript(answer)) {
    // The object is turned into text first and the check reads that text back, so what is verified
    // is exactly what is kept.
    check(intent, scope, sessionId);
}

// Parses the kept text anew on each call, so hold on to the result when reading several members.
Json PaidReturnPreparation::toJson() const { return syncObject(rawJson_); }

void PaidReturnPreparation::check(const PaidReturnIntent& intent, const MainStoreScope& scope,
                                  std::string_view sessionId) {
    const Json answer = toJson();
    id_ = receiptUuid(answer, "id");
    state_ = stringField(answer, "state");
    const std::string intentHash = intent.hash();
    // Both the stated hash and a hash computed from the embedded intent must match. Comparing only
    // the stated one would let an answer quote the right hash beside a different intent.
    if (!sameScope(answer, id_, intent.toJson(), scope, sessionId, state_) ||
        paidHashField(answer, "intent_hash") != intentHash ||
        WireJson::canonicalHash(objectField(answer, "intent")) != intentHash) {
        throw FormatException("Paid-return preparation scope/intent differs");
    }
    const Json& quote = objectField(answer, "quote");
    // The quote is built against the intent first, since the hash compared next comes from the
    // built quote and not from the raw object.
    quote_.emplace(quote, intent);
    const std::string quoteHash = quote_->hash();
    if (paidHashField(answer, "quote_hash") != quoteHash) {
        throw FormatException("Preparation quote hash differs");
    }

    // Authorizations are optional, but once the member is present rejected_uploads must be there
    // too, and both must be arrays. Empty arrays pass.
    const Json* authorizations = findMember(answer, "authorizations");
    if (authorizations == nullptr) {
        return;
    }
    const Json* rejectedUploads = findMember(answer, "rejected_uploads");
    if (!authorizations->is_array() || rejectedUploads == nullptr || !rejectedUploads->is_array()) {
        throw FormatException("Return recovery arrays required");
    }
    // A recorded authorization stands for this preparation and its quote.
    for (const Json& recorded : *authorizations) {
        if (!recorded.is_object()) {
            throw TypeError("Recorded return authorization must be an object");
        }
        // The entry gets the preparation's id, quote and quote hash, replacing any it had, so that
        // it has the full shape the constructor reads. The object is built only for its checks and
        // then dropped; what can still fail is the entry's own id, intent hash, instants and
        // window.
        Json copy = recorded;
        copy["preparation_id"] = id_;
        copy["quote"] = quote;
        copy["quote_hash"] = quoteHash;
        PaidReturnAuthorization(copy, intent);
    }
}

// The base is initialised before fields_, so toJson() already works here and the fields are read
// from the frozen record.
PaidReturnAuthorization::PaidReturnAuthorization(const Json& object, const PaidReturnIntent& intent)
    : FrozenRecord(object), fields_(read(toJson(), intent)) {}

PaidReturnAuthorization::Fields PaidReturnAuthorization::read(const Json& authorization,
                                                              const PaidReturnIntent& intent) {
    // The three optionals start empty and are all filled before the return; the accessors
    // dereference them without a test.
    Fields fields;
    receiptFields(authorization,
                  {"id", "preparation_id", "intent_hash", "issued_at", "execute_before", "quote", "quote_hash"});
    fields.id = receiptUuid(authorization, "id");
    fields.preparationId = receiptUuid(authorization, "preparation_id");
    if (fields.preparationId != intent.toJson().at("id").get_ref<const std::string&>() ||
        paidHashField(authorization, "intent_hash") != intent.hash()) {
        throw FormatException("Return authorization intent differs");
    }
    fields.issuedAt.emplace(responseInstantField(authorization, "issued_at"));
    fields.executeBefore.emplace(responseInstantField(authorization, "execute_before"));
    // Issued at 10:00:00, the limit must be 10:01:00; both 10:00:59 and 10:01:01 are refused.
    if (fields.executeBefore->microseconds() - fields.issuedAt->microseconds() != kStartWindowMicroseconds) {
        throw FormatException("Return authorization window differs");
    }
    fields.quote.emplace(objectField(authorization, "quote"), intent);
    if (paidHashField(authorization, "quote_hash") != fields.quote->hash()) {
        throw FormatException("Return authorization quote hash differs");
    }
    return fields;
}

bool PaidReturnAuthorization::canStart(std::string_view now) const {
    const ProtocolInstant at = ProtocolInstant::parse(now);
    // With a window from 10:00:00 to 10:01:00, 10:00:00 itself may start, 10:00:59.999999 still
    // may, and 10:01:00 may not.
    return fields_.issuedAt->compareTo(at) <= 0 && at.compareTo(*fields_.executeBefore) < 0;
}

PaidReturnApproval PaidReturnApproval::fromJson(const Json& setting) {
    const Json* needApproval = findMember(setting, "paid_returns_need_approval");
    // A missing, null or non-boolean value throws instead of counting as "no approval needed".
    if (needApproval == nullptr || !needApproval->is_boolean()) {
        throw FormatException("Expected the setting");
    }
    const std::optional<std::int64_t> version = jsonInt64Member(setting, "row_version");
    if (!version) {
        throw FormatException("Expected row version");
    }
    return PaidReturnApproval(needApproval->get<bool>(), *version);
}

// Stores the parts as given and checks nothing here; the intent and preparation were checked when
// they were built.
StoredPaidReturn::StoredPaidReturn(PaidReturnIntent intent, std::string stage,
                                   std::optional<PaidReturnPreparation> preparation,
                                   std::optional<std::string> authorizationId,
                                   std::optional<std::string> executionStartedAt,
                                   std::optional<std::string> claimPayload)
    : intent_(std::move(intent)),
      stage_(std::move(stage)),
      preparation_(std::move(preparation)),
      authorizationId_(std::move(authorizationId)),
      executionStartedAt_(std::move(executionStartedAt)),
      claimPayload_(std::move(claimPayload)) {}

PaidReturnView::PaidReturnView(std::vector<Json> sales, std::vector<Json> returns,
                               std::optional<std::string> problemCode, bool needsApproval,
                               std::optional<std::string> ownerUserId, std::optional<Json> pendingApproval)
    : sales_(std::move(sales)),
      returns_(std::move(returns)),
      problemCode_(std::move(problemCode)),
      needsApproval_(needsApproval),
      ownerUserId_(std::move(ownerUserId)),
      pendingApproval_(std::move(pendingApproval)) {}

}  // namespace tovera
