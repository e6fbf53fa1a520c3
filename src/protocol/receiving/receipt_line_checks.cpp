/*
 * Carries out the checks that receipt readers share: recall companions, reused identifiers,
 * agreement between a manifest and its source lines, and the order of the two receipt times. Each
 * check throws a FormatException on a mismatch, with wording supplied by the caller. The
 * identifiers returned for a companion are meant to be fed into the payload's single
 * PayloadIdentities set. The manifest check trusts line identifiers to be distinct, so run the
 * identity check first.
 */
#include "protocol/receiving/receipt_line_checks.h"

#include <unordered_map>

#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/receiving/initialization_manifest.h"
#include "protocol/receiving/lot_expiry.h"

namespace tovera {

std::vector<std::string> readRecallCompanion(const Json& line, const Quantity& baseQuantity,
                                             std::string_view quantityMessage) {
    if (findMember(line, "recall_companion") == nullptr) {
        return {};
    }
    const Json& companion = objectField(line, "recall_companion");
    receiptFields(companion, {"recall_id", "line_id", "movement_id", "origin_recall_id", "quantity", "occurred_at"});
    std::vector<std::string> ids{receiptUuid(companion, "recall_id"), receiptUuid(companion, "line_id"),
                           receiptUuid(companion, "movement_id")};
    // Read for its format check alone. It is left out of the returned identifiers, so several
    // lines may name the same origin recall without counting as a reuse.
    receiptUuid(companion, "origin_recall_id");
    if (receiptQuantity(companion, "quantity", true).units() != baseQuantity.units()) {
        throw FormatException(std::string(quantityMessage));
    }
    instantField(companion, "occurred_at");
    return ids;
}

void PayloadIdentities::add(const std::string& id) {
    if (!seen_.insert(id).second) {
        throw FormatException(std::string(reusedMessage_));
    }
}

// An empty list adds nothing, so lines without a companion need no special case. A repeat inside
// the list itself also fails.
void PayloadIdentities::add(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        add(id);
    }
}

namespace {

// Without a kind, as for transfers, scope and product are not compared. With "CENTRAL" the scope
// must match but the product identifier is ignored; with "PHARMACY" both must match.
bool agrees(const InitializationItem& item, const InitializationLot& lot, const InboundLine& line) {
    if (line.kind && (item.catalogScope() != *line.kind ||
                      (*line.kind == "PHARMACY" && item.productId() != line.productId))) {
        return false;
    }
    return lot.stockId() == line.stockId && lot.batchId() == line.batchId && lot.lotId() == line.lotId &&
           lot.movementId() == line.inMovementId && lot.quantity().units() == line.quantity->units() &&
           lot.cost().units() == line.cost->units() && lot.lotExpiry() == *line.expiry;
}

}  // namespace

void requireInitializationFromLines(const InitializationManifest& manifest, const std::vector<InboundLine>& lines,
                                    const InboundMessages& messages) {
    // Keys and pointers refer to the caller's lines and strings, which must stay in place during
    // the call. For a repeated identifier emplace keeps the first line.
    std::unordered_map<std::string_view, const InboundLine*> byId;
    for (const InboundLine& line : lines) {
        byId.emplace(line.id, &line);
    }
    // The check runs from manifest to lines only: a line that no lot names passes unnoticed, and a
    // manifest without lots passes as a whole.
    for (const InitializationItem& item : manifest.items()) {
        for (const InitializationLot& lot : item.lots()) {
            const auto found = byId.find(lot.sourceLineId());
            if (found == byId.end()) {
                throw FormatException(std::string(messages.sourceLineMissing));
            }
            if (!agrees(item, lot, *found->second)) {
                throw FormatException(std::string(messages.differs));
            }
        }
    }
}

ReceiptTimes readReceiptTimes(const Json& receipt, std::string_view message) {
    // Braced initialisation runs left to right, so a bad "received_at" is reported before a bad
    // "confirmed_at". Equal instants pass the test below.
    ReceiptTimes times{instantField(receipt, "received_at"), instantField(receipt, "confirmed_at")};
    if (times.receivedAt.compareTo(times.confirmedAt) > 0) {
        throw FormatException(std::string(message));
    }
    return times;
}

}  // namespace tovera
