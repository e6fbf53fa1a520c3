/*
 * Works out what a supplier return takes from stock and costs, and reads and writes saved returns.
 * In a draft line the control runs one way: base() converts the typed text to base units, pieces()
 * spreads them over the batch's lots, and total() prices those pieces. Nothing is cached, so each
 * call repeats the steps before it, and a quantity that cannot be met shows up as no pieces and a
 * zero total. Saved records take their amounts from the JSON and do not recompute them.
 */
#include "protocol/returns/supplier_return.h"

#include <utility>

#include "protocol/core/members.h"
#include "protocol/transfers/transfer_unit.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// Quantities and unit factors are both held in millionths, so a product with one of them carries
// this scale once too often and is divided by it.
const BigInteger kMillion = TransferUnit::kScale;

// Quantities go through their six-decimal text, so a sum too large to be a
// quantity is refused like a received one.
Quantity quantityOfUnits(const BigInteger& units) { return Quantity(TransferUnit::wire(units)); }

// Money goes through the supplier-return money text likewise.
Money moneyOfUnits(const BigInteger& units) { return Money(moneyText(units)); }

Money moneyField(const Json& object, std::string_view key) { return Money(lenientText(object, key)); }

}  // namespace

ReturnableLot::ReturnableLot(std::string inventoryLotId, Quantity available, Quantity quarantine, Money unitCost,
                             std::optional<std::string> expiryDate)
    : inventoryLotId_(std::move(inventoryLotId)),
      available_(std::move(available)),
      quarantine_(std::move(quarantine)),
      unitCost_(std::move(unitCost)),
      expiryDate_(std::move(expiryDate)) {}

// The body tests the member lots_, since the parameter has already been moved from.
ReturnableBatch::ReturnableBatch(std::string stockId, std::string supplierId, std::string supplierName,
                                 std::string productKind, std::string productId, std::string productName,
                                 std::optional<std::string> productNameAr, std::optional<std::string> batchNumber,
                                 std::optional<std::string> expiryDate, std::vector<ReturnableLot> lots)
    : stockId_(std::move(stockId)),
      supplierId_(std::move(supplierId)),
      supplierName_(std::move(supplierName)),
      productKind_(std::move(productKind)),
      productId_(std::move(productId)),
      productName_(std::move(productName)),
      productNameAr_(std::move(productNameAr)),
      batchNumber_(std::move(batchNumber)),
      expiryDate_(std::move(expiryDate)),
      lots_(std::move(lots)) {
    // The batch's base cost is its first lot's.
    if (lots_.empty()) {
        throw ArgumentError("Returnable batch without lots");
    }
}

// The supplier is part of the key because one stock can be returnable to several suppliers.
std::string ReturnableBatch::key() const { return stockId_ + "/" + supplierId_; }

std::string ReturnableBatch::shownName(bool arabic) const {
    return arabic && productNameAr_ && !isBlank(*productNameAr_) ? *productNameAr_ : productName_;
}

Quantity ReturnableBatch::available() const {
    BigInteger sum = 0;
    for (const ReturnableLot& lot : lots_) {
        sum += lot.available().units();
    }
    return quantityOfUnits(sum);
}

Quantity ReturnableBatch::quarantine() const {
    BigInteger sum = 0;
    for (const ReturnableLot& lot : lots_) {
        sum += lot.quarantine().units();
    }
    return quantityOfUnits(sum);
}

Quantity ReturnableBatch::room(bool fromQuarantine) const { return fromQuarantine ? quarantine() : available(); }

// The constructor refuses an empty list, so front() has a lot to read. The reference lives no
// longer than the batch.
const Money& ReturnableBatch::baseCost() const { return lots_.front().unitCost(); }

ReturnUnit::ReturnUnit(std::string id, std::string name, Quantity factor)
    : id_(std::move(id)), name_(std::move(name)), factor_(std::move(factor)) {}

SupplierReturnDraftLine::SupplierReturnDraftLine(ReturnableBatch batch, bool fromQuarantine, ReturnUnit unit,
                                                 std::string quantity)
    : batch_(std::move(batch)), fromQuarantine_(fromQuarantine), unit_(std::move(unit)), quantity_(std::move(quantity)) {}

// Typing 2.5 of a unit with factor 10 gives 2500000 * 10000000 / 1000000 = 25000000, that is 25
// base units.
std::optional<Quantity> SupplierReturnDraftLine::base() const {
    try {
        const BigInteger typed =
            ExactDecimal::parseUnits(trimWhiteSpace(quantity_), Quantity::kScale, Quantity::kDigits);
        if (typed <= 0) {
            return std::nullopt;
        }
        const BigInteger product = typed * unit_.factor().units();
        const BigInteger baseUnits = product / kMillion;
        // Multiplying back reveals a lost remainder: 0.000001 of a unit with factor 0.5 gives a
        // product of 500000, which divides to 0, so there is no exact base quantity.
        if (baseUnits * kMillion != product) {
            return std::nullopt;
        }
        return quantityOfUnits(baseUnits);
    } catch (const FormatException& failure) {
        logFailure("supplier_return", failure);
        return std::nullopt;
    }
}

// Fills from the lots in their listed order. For 25 wanted from lots with room for 10, 0 and 20,
// it takes 10, passes over the empty lot and takes 15. Each piece holds its own copy of the lot.
std::optional<std::vector<LotPiece>> SupplierReturnDraftLine::pieces() const {
    const std::optional<Quantity> wanted = base();
    if (!wanted) {
        return std::nullopt;
    }
    BigInteger remaining = wanted->units();
    std::vector<LotPiece> pieces;
    for (const ReturnableLot& lot : batch_.lots()) {
        if (remaining == 0) {
            break;
        }
        const BigInteger& room = fromQuarantine_ ? lot.quarantine().units() : lot.available().units();
        const BigInteger take = room < remaining ? room : remaining;
        if (take > 0) {
            pieces.push_back({lot, quantityOfUnits(take)});
            remaining -= take;
        }
    }
    // All or nothing: if 40 were wanted from those lots, 10 would remain, and the partial pieces
    // are dropped.
    if (remaining != 0) {
        return std::nullopt;
    }
    return pieces;
}

// Each piece is priced at its own lot's cost and cut to a ten-thousandth before adding. Two pieces
// of 0.5 at 0.0003 give 1 + 1 = 2 ten-thousandths, where one piece of 1 would give 3.
Money SupplierReturnDraftLine::total() const {
    BigInteger sum = 0;
    if (const std::optional<std::vector<LotPiece>> taken = pieces()) {
        for (const LotPiece& piece : *taken) {
            sum += piece.quantity.units() * piece.lot.unitCost().units() / kMillion;
        }
    }
    return moneyOfUnits(sum);
}

// Uses the first lot's cost only: 1.2500 with factor 10 gives 12.5000. Where lots differ in cost,
// this times the quantity need not equal total().
Money SupplierReturnDraftLine::unitCost() const {
    return moneyOfUnits(batch_.baseCost().units() * unit_.factor().units() / kMillion);
}

SupplierReturnDraft::SupplierReturnDraft(std::string supplierId, std::string supplierName,
                                         std::vector<SupplierReturnDraftLine> lines, std::string notes)
    : supplierId_(std::move(supplierId)),
      supplierName_(std::move(supplierName)),
      lines_(std::move(lines)),
      notes_(std::move(notes)) {}

SupplierReturnRecordLine SupplierReturnRecordLine::fromJson(const Json& line) {
    SupplierReturnRecordLine read;
    read.productName_ = lenientText(line, "product_name");
    read.batchNumber_ = lenientNullableText(line, "batch_number");
    const Json* from = findMember(line, "from");
    // Only the exact text "QUARANTINE" counts; a missing or different value reads as available
    // stock, and toJson then writes "AVAILABLE".
    read.fromQuarantine_ = from != nullptr && *from == "QUARANTINE";
    read.quantity_ = lenientText(line, "quantity");
    read.unitName_ = lenientText(line, "unit_name");
    read.unitCost_ = moneyField(line, "unit_cost");
    read.total_ = moneyField(line, "total");
    return read;
}

Json SupplierReturnRecordLine::toJson() const {
    return Json{{"product_name", productName_},
                {"batch_number", textOrNull(batchNumber_)},
                {"from", fromQuarantine_ ? "QUARANTINE" : "AVAILABLE"},
                {"quantity", quantity_},
                {"unit_name", unitName_},
                {"unit_cost", unitCost_.toWire()},
                {"total", total_.toWire()}};
}

SupplierReturnRecord SupplierReturnRecord::fromJson(const Json& record, std::optional<std::string> syncState) {
    SupplierReturnRecord read;
    read.id_ = lenientText(record, "id");
    read.number_ = lenientText(record, "number");
    read.supplierName_ = lenientText(record, "supplier_name");
    read.at_ = lenientText(record, "at");
    read.branchName_ = lenientNullableText(record, "branch_name");
    read.notes_ = lenientNullableText(record, "notes");
    const Json* lines = findMember(record, "lines");
    // The list itself is required, but it may be empty.
    if (lines == nullptr || !lines->is_array()) {
        throw TypeError("Expected list lines");
    }
    for (const Json& line : *lines) {
        if (!line.is_object()) {
            throw TypeError("Expected a supplier return line object");
        }
        read.lines_.push_back(SupplierReturnRecordLine::fromJson(line));
    }
    // Taken as recorded, without comparing it with the sum of the lines.
    read.totalCost_ = moneyField(record, "total_cost");
    read.syncState_ = std::move(syncState);
    return read;
}

// As the sync state is left out, a caller reading this JSON back must hand it to fromJson
// separately.
Json SupplierReturnRecord::toJson() const {
    Json lines = Json::array();
    for (const SupplierReturnRecordLine& line : lines_) {
        lines.push_back(line.toJson());
    }
    return Json{{"id", id_},
                {"number", number_},
                {"supplier_name", supplierName_},
                {"at", at_},
                {"branch_name", textOrNull(branchName_)},
                {"notes", textOrNull(notes_)},
                {"lines", std::move(lines)},
                {"total_cost", totalCost_.toWire()}};
}

}  // namespace tovera
