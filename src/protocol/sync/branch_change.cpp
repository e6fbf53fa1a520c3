/*
 * Decodes the branch feed and the cursor answer from JSON into immutable values.
 * BranchFeedPage::decode parses the body and passes each array element to BranchChange::fromJson,
 * then checks that change against the asked branch and the revision before it. One bad element
 * throws and discards the whole page, so a caller never gets part of one. TerminalCursor::fromJson
 * stands apart and also checks members that it doesn't keep.
 */
#include "protocol/sync/branch_change.h"

#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

BranchChange::BranchChange(std::string id, std::string branchId, std::string entityType, std::string entityId,
                           std::string operation, std::string schemaVersion, std::string correlationId,
                           std::string rawText, ProtocolInt64 branchRevision, Json payload)
    : id_(std::move(id)),
      branchId_(std::move(branchId)),
      entityType_(std::move(entityType)),
      entityId_(std::move(entityId)),
      operation_(std::move(operation)),
      schemaVersion_(std::move(schemaVersion)),
      correlationId_(std::move(correlationId)),
      rawText_(std::move(rawText)),
      branchRevision_(branchRevision),
      payload_(std::move(payload)) {}

BranchChange BranchChange::fromJson(const Json& change) {
    std::string id = uuidField(change, "id");
    std::string branchId = uuidField(change, "branch_id");
    const ProtocolInt64 revision = int64Field(change, "branch_revision", true);
    std::string entityType = stringField(change, "entity_type");
    std::string entityId = uuidField(change, "entity_id");
    std::string operation = stringField(change, "operation");
    std::string schemaVersion = stringField(change, "schema_version");
    std::string correlationId = uuidField(change, "correlation_id");
    // Called for its check alone; the value gets no field of its own and stays reachable through
    // the raw text.
    responseInstantField(change, "created_at");
    Json payload = objectField(change, "payload");
    // The text is written anew from the parsed change, so it need not match the received bytes in
    // spacing; the page's raw body holds those.
    std::string rawText = WireJson::javascript(change);
    // The operation is a closed set, whereas the entity type and schema version are taken as any
    // text here.
    if (operation != "UPSERT" && operation != "TOMBSTONE") {
        throw FormatException("Unknown feed operation");
    }
    return BranchChange(std::move(id), std::move(branchId), std::move(entityType), std::move(entityId),
                        std::move(operation), std::move(schemaVersion), std::move(correlationId),
                        std::move(rawText), revision, std::move(payload));
}

BranchFeedPage::BranchFeedPage(std::string rawBody, std::string branchId, ProtocolInt64 sinceRevision,
                               std::vector<BranchChange> changes)
    : rawBody_(std::move(rawBody)),
      branchId_(std::move(branchId)),
      sinceRevision_(sinceRevision),
      changes_(std::move(changes)) {}

BranchFeedPage BranchFeedPage::decode(std::string_view body, const std::string& branchId,
                                      const ProtocolInt64& sinceRevision) {
    // The caller's own branch id is checked before the body is parsed, so a bad argument fails
    // even when the page is empty.
    requireUuidId(branchId);
    const Json page = parseJsonText(body);
    if (!page.is_array()) {
        throw FormatException("Expected direct branch feed array");
    }
    std::vector<BranchChange> changes;
    changes.reserve(page.size());
    // Seeding with the asked revision makes the first change obey the same rule as the later ones.
    ProtocolInt64 previous = sinceRevision;
    for (const Json& element : page) {
        if (!element.is_object()) {
            throw FormatException("Expected branch change object");
        }
        BranchChange change = BranchChange::fromJson(element);
        // Revisions must rise but may skip. With sinceRevision 7, the run 8, 10 is accepted, while
        // a first revision of 7 or a second 10 is refused. The branch ids are compared as plain
        // text, so letter case counts.
        if (change.branchId() != branchId || change.branchRevision().compareTo(previous) <= 0) {
            throw FormatException("Foreign branch or unordered feed revision");
        }
        // Read the revision before the next line moves the change away.
        previous = change.branchRevision();
        changes.push_back(std::move(change));
    }
    // The body is copied because the view belongs to the caller. An empty array is a valid page
    // with no changes.
    return BranchFeedPage(std::string(body), branchId, sinceRevision, std::move(changes));
}

TerminalCursor::TerminalCursor(std::string terminalId, std::string branchId, std::string clientSchemaVersion,
                               ProtocolInt64 lastAppliedRevision)
    : terminalId_(std::move(terminalId)),
      branchId_(std::move(branchId)),
      clientSchemaVersion_(std::move(clientSchemaVersion)),
      lastAppliedRevision_(lastAppliedRevision) {}

TerminalCursor TerminalCursor::fromJson(const Json& cursor) {
    std::string terminalId = uuidField(cursor, "terminal_id");
    std::string branchId = uuidField(cursor, "branch_id");
    const ProtocolInt64 lastApplied = int64Field(cursor, "last_applied_revision");
    std::string clientSchemaVersion = stringField(cursor, "client_schema_version");
    // The result is dropped on purpose: a malformed row version refuses the answer, but the value
    // isn't kept.
    int64Field(cursor, "row_version");
    // This time may be null, and is parsed only when there is one; the two instants below have no
    // such allowance.
    if (const auto acknowledgedAt = nullableString(cursor, "last_acknowledged_at")) {
        ProtocolInstant::parseResponse(*acknowledgedAt);
    }
    responseInstantField(cursor, "created_at");
    responseInstantField(cursor, "updated_at");
    return TerminalCursor(std::move(terminalId), std::move(branchId), std::move(clientSchemaVersion), lastApplied);
}

}  // namespace tovera
