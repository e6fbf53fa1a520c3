/*
 * Turns the service's JSON for commands, source effects and directives into one RemoteRequiredWork
 * type. Each factory parses the text, refuses an item outside this Main's scope, checks the fields
 * its kind needs and keeps the text as received. It also builds an identity text from the fields
 * that define the item, leaving out state and retry count, so progress on an item does not change
 * its identity. scopedCommandObject later reopens a command's raw text for a caller that expects
 * one particular operation.
 */
#include "protocol/sync/required_work.h"

#include <utility>

#include "protocol/core/decode.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

// The item's own scope keys must name this Main, as exact texts.
void requireScope(const Json& item, const MainStoreScope& scope, std::optional<std::string_view> terminalKey) {
    const std::string pharmacyId = uuidField(item, "pharmacy_id");
    const std::string branchId = uuidField(item, "branch_id");
    bool own = pharmacyId == scope.pharmacyId() && branchId == scope.branchId();
    // The terminal is read only once pharmacy and branch match, so an item of another pharmacy is
    // reported as foreign even if its terminal id is malformed. Source effects pass no terminal
    // key and are matched on pharmacy and branch alone.
    if (own && terminalKey) {
        own = uuidField(item, *terminalKey) == scope.terminalId();
    }
    if (!own) {
        throw FormatException("Foreign required-work scope");
    }
}

}  // namespace

Json scopedCommandObject(const RemoteRequiredWork& work, const MainStoreScope& scope, std::string_view operationType,
                         std::string_view aggregateType, const std::string& refusal) {
    Json raw = syncObject(work.rawText());
    // Both pointers lead into raw, which must stay unchanged while they are in use. Either may be
    // null, and the flag below has to be true before they are dereferenced.
    const Json* payload = findMember(raw, "payload");
    const std::string* text = textMember(raw, "payload_text");
    bool scoped = work.kind() == RequiredWorkKind::command && work.operationType() == operationType &&
                  memberIs(raw, "aggregate_type", aggregateType) &&
                  memberIsSameId(raw, "pharmacy_id", scope.pharmacyId()) &&
                  memberIsSameId(raw, "branch_id", scope.branchId()) &&
                  memberIsSameId(raw, "terminal_id", scope.terminalId()) && payload != nullptr &&
                  payload->is_object() && text != nullptr;
    if (scoped) {
        try {
            // The command carries its payload twice, as an object and as text, and the two must
            // agree. Both are compared in canonical form, so spacing in the text does not matter.
            // Text that does not parse counts as a mismatch and gives the caller's refusal instead
            // of a parser error.
            scoped = WireJson::canonical(parseJsonText(*text)) == WireJson::canonical(*payload);
        } catch (const FormatException&) {
            scoped = false;
        }
    }
    if (!scoped) throw FormatException(refusal);
    return raw;
}

// A value outside the three enumerators gives an empty name.
std::string_view requiredWorkKindName(RequiredWorkKind kind) {
    switch (kind) {
    case RequiredWorkKind::command:
        return "command";
    case RequiredWorkKind::sourceEffect:
        return "sourceEffect";
    case RequiredWorkKind::directive:
        return "directive";
    }
    return {};
}

// Searches the names given by requiredWorkKindName, so each spelling lives in one place. A new
// kind must be added to this list as well as to the switch, or its name will be refused here.
RequiredWorkKind requiredWorkKindNamed(std::string_view name) {
    constexpr RequiredWorkKind kinds[] = {RequiredWorkKind::command, RequiredWorkKind::sourceEffect,
                                          RequiredWorkKind::directive};
    for (RequiredWorkKind kind : kinds) {
        if (requiredWorkKindName(kind) == name) return kind;
    }
    throw FormatException("Unsupported required work kind");
}

RemoteRequiredWork RemoteRequiredWork::command(std::string text, const MainStoreScope& scope, bool attempted) {
    const Json object = syncObject(text);
    requireScope(object, scope, "terminal_id");
    RemoteRequiredWork work;
    work.kind_ = RequiredWorkKind::command;
    work.payloadVersion_ = attemptField(object, "payload_version");
    // Versions start at 1, so 0 is refused.
    if (work.payloadVersion_ < 1) {
        throw FormatException("Invalid command version");
    }
    work.payloadHash_ = hashField(object, "payload_hash");
    work.payloadText_ = stringField(object, "payload_text");
    // Checks only that the payload is an object; the identity below uses the payload's text
    // instead.
    objectField(object, "payload");
    // Without attempted, retry_count is not read and may be missing from the item.
    if (attempted) {
        work.retryCount_ = attemptField(object, "retry_count");
    }
    work.id_ = uuidField(object, "id");
    work.operationType_ = stringField(object, "operation_type");
    std::string aggregateType = stringField(object, "aggregate_type");
    std::string aggregateId = uuidField(object, "aggregate_id");
    // The scope's ids can stand in for the item's own because requireScope has found them equal.
    // The payload enters as its exact text, so a change of spacing alone gives a different
    // identity.
    const Json identity{
        {"id", work.id_},
        {"pharmacy_id", scope.pharmacyId()},
        {"branch_id", scope.branchId()},
        {"terminal_id", scope.terminalId()},
        {"operation_type", work.operationType_},
        {"aggregate_type", std::move(aggregateType)},
        {"aggregate_id", std::move(aggregateId)},
        {"payload_version", work.payloadVersion_},
        {"payload_hash", work.payloadHash_},
        {"payload_text", *work.payloadText_},
    };
    work.state_ = stringField(object, "state");
    work.identityText_ = WireJson::javascript(identity);
    work.rawText_ = std::move(text);
    return work;
}

RemoteRequiredWork RemoteRequiredWork::sourceEffect(std::string text, const MainStoreScope& scope) {
    const Json object = syncObject(text);
    requireScope(object, scope, std::nullopt);
    RemoteRequiredWork work;
    work.kind_ = RequiredWorkKind::sourceEffect;
    work.id_ = uuidField(object, "id");
    work.payloadHash_ = hashField(object, "payload_hash");
    const Json& payload = objectField(object, "payload");
    work.state_ = stringField(object, "state");
    work.retryCount_ = attemptField(object, "retry_count");
    // The payload object itself is part of the identity, along with its hash, so a changed payload
    // under an unchanged hash still shows as a difference.
    work.identityText_ = WireJson::canonical(Json{
        {"id", work.id_},
        {"pharmacy_id", scope.pharmacyId()},
        {"branch_id", scope.branchId()},
        {"payload_hash", work.payloadHash_},
        {"payload", payload},
    });
    work.operationType_ = "SOURCE_EFFECT";
    work.rawText_ = std::move(text);
    return work;
}

RemoteRequiredWork RemoteRequiredWork::directive(std::string text, const MainStoreScope& scope, bool nested) {
    const Json object = syncObject(text);
    return directive(std::move(text), object, scope, nested);
}

// For callers that have already parsed the item. Text and object must be the same item: the fields
// are read from the object, while the raw text is kept from the other argument without a
// comparison.
RemoteRequiredWork RemoteRequiredWork::directive(std::string text, const Json& object, const MainStoreScope& scope,
                                                 bool nested) {
    // Nesting moves only the delivery fields. The intent is a member of the outer object in both
    // layouts.
    const Json& delivery = nested ? objectField(object, "delivery") : object;
    requireScope(delivery, scope, "main_terminal_id");
    const Json& intent = objectField(object, "intent");
    RemoteRequiredWork work;
    work.kind_ = RequiredWorkKind::directive;
    work.id_ = uuidField(delivery, "id");
    work.payloadHash_ = hashField(delivery, "payload_hash");
    // The delivery and its intent each carry the id and hash; unless both pairs agree, the state
    // of one directive could be attached to the intent of another.
    if (uuidField(intent, "id") != work.id_ || stringField(intent, "payload_hash") != work.payloadHash_) {
        throw FormatException("Directive identity/hash mismatch");
    }
    work.state_ = stringField(delivery, "state");
    work.retryCount_ = attemptField(delivery, "retry_count");
    work.operationType_ = stringField(intent, "kind");
    work.identityText_ = WireJson::canonical(Json{
        {"id", work.id_},
        {"pharmacy_id", scope.pharmacyId()},
        {"branch_id", scope.branchId()},
        {"main_terminal_id", scope.terminalId()},
        {"payload_hash", work.payloadHash_},
        {"intent", intent},
    });
    work.rawText_ = std::move(text);
    return work;
}

// One item that is not an object refuses the whole list, so a caller never gets part of it. An
// empty array gives an empty vector.
std::vector<Json> RemoteRequiredWork::array(std::string_view text) {
    Json list = parseJsonText(text);
    if (!list.is_array()) {
        throw FormatException("Expected direct required-work array");
    }
    std::vector<Json> items;
    items.reserve(list.size());
    for (Json& item : list) {
        if (!item.is_object()) {
            throw FormatException("Expected required-work object");
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The version is part of the key, so versions 1 and 2 of one command get separate keys ending in
// /1 and /2.
std::string RemoteRequiredWork::key() const { return id_ + "/" + std::to_string(payloadVersion_); }

bool RemoteRequiredWork::remotelyFinal() const { return finalState(kind_, state_); }

// What counts as final depends on the kind: APPLIED ends a source effect but not a command or
// directive, and ACKNOWLEDGED or CANCELLED the reverse. Any other text is not final.
bool RemoteRequiredWork::finalState(RequiredWorkKind kind, std::string_view state) {
    if (kind == RequiredWorkKind::sourceEffect) {
        return state == "APPLIED";
    }
    return state == "ACKNOWLEDGED" || state == "CANCELLED";
}

// The base class is initialized before the members, so the message is built from id and
// operationType before they are moved away.
UnimplementedRequiredWork::UnimplementedRequiredWork(RequiredWorkKind kind, std::string id, std::string operationType)
    : ToveraFailure("Unimplemented " + std::string(requiredWorkKindName(kind)) + " owner " + operationType + " (" +
                    id + ")"),
      kind_(kind),
      id_(std::move(id)),
      operationType_(std::move(operationType)) {}

ExpiryAwaitsWaste::ExpiryAwaitsWaste(const std::string& directiveId)
    : StateError("Expiry directive " + directiveId +
                 " waits for pending Waste on its lot that Main cannot apply in this synchronization") {}

}  // namespace tovera
