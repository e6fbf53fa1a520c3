/*
 * Value types for the branch feed and for the cursor that records how far a terminal has applied
 * it. A page owns its changes along with the body they came from, and each change owns its payload
 * and text, so none of them depends on the caller's buffers. Private constructors leave the static
 * decoders as the way to build these from JSON, which is how the checks in them come to hold for
 * the objects. There are no setters; the accessors return references that end with their object.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

// One change of the branch feed. Unknown keys are allowed and kept in the raw text.
class BranchChange {
public:
    // Checks the change by itself; whether it fits the asked branch and order is settled in
    // BranchFeedPage::decode.
    static BranchChange fromJson(const Json& change);

    const std::string& id() const noexcept { return id_; }
    const std::string& branchId() const noexcept { return branchId_; }
    const std::string& entityType() const noexcept { return entityType_; }
    const std::string& entityId() const noexcept { return entityId_; }
    // "UPSERT" or "TOMBSTONE"; fromJson refuses anything else.
    const std::string& operation() const noexcept { return operation_; }
    const std::string& schemaVersion() const noexcept { return schemaVersion_; }
    const std::string& correlationId() const noexcept { return correlationId_; }
    const std::string& rawText() const noexcept { return rawText_; }
    const ProtocolInt64& branchRevision() const noexcept { return branchRevision_; }
    const Json& payload() const noexcept { return payload_; }

    // The key the feed owners are registered under: "POS_ORDER/2".
    std::string ownerKey() const { return entityType_ + "/" + schemaVersion_; }

private:
    // Does no checking of its own, so new callers inside the class must pass values that are
    // already checked. Seven of the leading arguments are plain strings in a row, and the compiler
    // won't notice two that are swapped.
    BranchChange(std::string id, std::string branchId, std::string entityType, std::string entityId,
                 std::string operation, std::string schemaVersion, std::string correlationId,
                 std::string rawText, ProtocolInt64 branchRevision, Json payload);

    std::string id_;
    std::string branchId_;
    std::string entityType_;
    std::string entityId_;
    std::string operation_;
    std::string schemaVersion_;
    std::string correlationId_;
    // The whole change re-encoded as JSON, including members that have no field here.
    std::string rawText_;
    ProtocolInt64 branchRevision_;
    // Taken from an object member, and kept uninterpreted.
    Json payload_;
};

// One page of the branch feed, accepted only whole: every change belongs to the
// asked branch and the revisions rise strictly from the asked since-revision.
class BranchFeedPage {
public:
    // Throws FormatException for a body that isn't an array, for an element that isn't an object,
    // and for a change out of place.
    static BranchFeedPage decode(std::string_view body, const std::string& branchId,
                                 const ProtocolInt64& sinceRevision);

    const std::string& rawBody() const noexcept { return rawBody_; }
    const std::string& branchId() const noexcept { return branchId_; }
    const ProtocolInt64& sinceRevision() const noexcept { return sinceRevision_; }
    const std::vector<BranchChange>& changes() const noexcept { return changes_; }

private:
    BranchFeedPage(std::string rawBody, std::string branchId, ProtocolInt64 sinceRevision,
                   std::vector<BranchChange> changes);

    // The body exactly as passed to decode, unlike the re-encoded text held by each change.
    std::string rawBody_;
    std::string branchId_;
    // The revision that was asked for, not the last one in the page; for that, look at the last
    // change, if there is one.
    ProtocolInt64 sinceRevision_;
    std::vector<BranchChange> changes_;
};

// The service's answer to a cursor acknowledgement.
class TerminalCursor {
public:
    // Needs more members than it keeps: the row version and the timestamps are checked as well.
    static TerminalCursor fromJson(const Json& cursor);

    const std::string& terminalId() const noexcept { return terminalId_; }
    const std::string& branchId() const noexcept { return branchId_; }
    const std::string& clientSchemaVersion() const noexcept { return clientSchemaVersion_; }
    const ProtocolInt64& lastAppliedRevision() const noexcept { return lastAppliedRevision_; }

private:
    TerminalCursor(std::string terminalId, std::string branchId, std::string clientSchemaVersion,
                   ProtocolInt64 lastAppliedRevision);

    std::string terminalId_;
    std::string branchId_;
    std::string clientSchemaVersion_;
    // The revision the answer reports; nothing here compares it with the one that was
    // acknowledged.
    ProtocolInt64 lastAppliedRevision_;
};

}  // namespace tovera
