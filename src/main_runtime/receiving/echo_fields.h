#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class OperationEnvelope;
class SqliteConnection;

// One echoed change of a receipt this Main sent: the change and its row, the
// original envelope with its decoded payload, and whether the installed row
// already covers the echo (by the owner's own version rule).
template <typename Payload>
struct ReceiptEcho {
    SqliteConnection& db;
    const BranchChange& change;
    const Json& row;
    const OperationEnvelope& envelope;
    const Payload& payload;
    bool covered;
};

// The outbox envelope the echo correlates with; UnsupportedFeedOwner `missing` when there is none.
std::shared_ptr<const OperationEnvelope> echoedOriginal(SqliteConnection& db, const std::string& operationId,
                                                        std::string_view missing);
// The envelope names this Main's pharmacy, branch and terminal.
bool sentByMain(const OperationEnvelope& envelope, const MainStoreScope& scope);

// Compares the members of one echoed row with what the Main sent, each
// mismatch failing with the StateError text given for the row. An absent
// member and an absent expected value count as equal.
class EchoFields {
public:
    EchoFields(const Json& echo, std::string refusal) : echo_(echo), refusal_(std::move(refusal)) {}

    // Identifiers, ignoring letter case; an expected none wants absent or null.
    const EchoFields& id(std::string_view key, std::string_view expected) const;
    const EchoFields& nullableId(std::string_view key, const std::optional<std::string>& expected) const;
    // Plain texts, exactly; an expected none wants absent or null.
    const EchoFields& text(std::string_view key, std::string_view expected) const;
    const EchoFields& nullableText(std::string_view key, const std::optional<std::string>& expected) const;
    const EchoFields& null(std::string_view key) const;
    // Exact decimals by their units.
    const EchoFields& quantity(std::string_view key, const Quantity& expected) const;
    const EchoFields& money(std::string_view key, const Money& expected) const;
    // Throws the row's text unless `holds`.
    const EchoFields& require(bool holds) const;

private:
    [[noreturn]] void refuse() const;

    const Json& echo_;
    std::string refusal_;
};

// The echo's member is text naming the same UTC microsecond (the database
// form accepted); else StateError `refusal`.
void requireSameInstant(const Json& echo, std::string_view key, const ProtocolInstant& expected,
                        std::string_view refusal);

// The bucket check of an echoed lot or branch stock: physical, on-hold and
// quarantine texts (a missing one is a format error naming it), none
// negative, physical less the other two not negative and equal to
// `available_quantity` when given; else StateError `refusal`. Then
// `row_version` must be a positive 64-bit text. Gives the physical units.
BigInteger echoedBuckets(const Json& echo, std::string_view refusal);

// The installed row of `kind` with the echo's id, compared by row_version
// with the echo (negative, zero or positive); none when `kind` is empty, the
// echo or the one installed row carries no row_version, or there is no such
// one row.
std::optional<int> installedVersionOrder(SqliteConnection& db, std::string_view kind, const BranchChange& change);

// What the inbound echo checks read of one received line, of a purchase or a transfer receipt.
struct InboundEchoLine {
    std::string lotId;
    std::string inMovementId;
    std::string correlationId;
    std::string batchId;
    Quantity quantity;
    ProtocolInstant movementAt;
    // The recall companion's recall, line and movement ids and the object; none and null without one.
    std::vector<std::string> companionIds;
    Json companion;
};

// One receipt owner's movement type and refusal texts for those checks.
struct InboundEchoTexts {
    std::string_view inMovementType;
    std::string_view movement;
    std::string_view recall;
    std::string_view recallLine;
    std::string_view timestamp;
};

// The STOCK_MOVEMENT echo `id` of the line: its inbound movement from OUTSIDE
// to PHYSICAL_ON_HAND, or its companion's quarantine from AVAILABLE to
// QUARANTINE under the recall, each at its own instant.
void requireInboundMovement(const Json& echo, std::string_view id, const InboundEchoLine& line,
                            std::string_view pharmacyId, std::string_view bundleId, const InboundEchoTexts& texts);
// The SYSTEM recall the line's companion carries over from its origin, triggered by its inbound movement.
void requireRecallRoot(const Json& echo, const InboundEchoLine& line, std::string_view pharmacyId,
                       const InboundEchoTexts& texts);
// The recall line that quarantines the whole new lot.
void requireRecallLine(const Json& echo, const InboundEchoLine& line, std::string_view branchId,
                       const InboundEchoTexts& texts);

// Keeps the echoed row as the projection of its entity unless the stored one
// carries a greater row_version (an equal one is written again).
void putNewerProjection(const BranchChange& change, const FeedTransaction& transaction);

// The one line that matches; else StateError `refusal`.
template <typename Line, typename Match>
const Line& soleLine(const std::vector<Line>& lines, Match match, std::string_view refusal) {
    const Line* found = nullptr;
    for (const Line& line : lines) {
        if (!match(line)) continue;
        if (found != nullptr) throw StateError(std::string(refusal));
        found = &line;
    }
    if (found == nullptr) throw StateError(std::string(refusal));
    return *found;
}

// The one row whose "id" is `id` (ignoring letter case); else StateError `refusal`.
const Json& soleWithId(const std::vector<Json>& rows, std::string_view id, std::string_view refusal);

// The first line that matches; else StateError `refusal`.
template <typename Line, typename Match>
const Line& firstLine(const std::vector<Line>& lines, Match match, std::string_view refusal) {
    const auto found = std::find_if(lines.begin(), lines.end(), match);
    if (found == lines.end()) throw StateError(std::string(refusal));
    return *found;
}

}  // namespace tovera
