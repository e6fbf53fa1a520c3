#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/json.h"

namespace tovera {

// One inventory lot of a returnable batch.
class ReturnableLot {
public:
    ReturnableLot(std::string inventoryLotId, Quantity available, Quantity quarantine, Money unitCost,
                  std::optional<std::string> expiryDate);

    const std::string& inventoryLotId() const noexcept { return inventoryLotId_; }
    const Quantity& available() const noexcept { return available_; }
    const Quantity& quarantine() const noexcept { return quarantine_; }
    // The recorded cost of one base unit.
    const Money& unitCost() const noexcept { return unitCost_; }
    const std::optional<std::string>& expiryDate() const noexcept { return expiryDate_; }

private:
    std::string inventoryLotId_;
    Quantity available_;
    Quantity quarantine_;
    Money unitCost_;
    std::optional<std::string> expiryDate_;
};

// One batch of one product in one branch stock, returnable to one supplier.
class ReturnableBatch {
public:
    // `lots` holds at least one lot, in the order the backend lists them
    // (ArgumentError otherwise).
    ReturnableBatch(std::string stockId, std::string supplierId, std::string supplierName, std::string productKind,
                    std::string productId, std::string productName, std::optional<std::string> productNameAr,
                    std::optional<std::string> batchNumber, std::optional<std::string> expiryDate,
                    std::vector<ReturnableLot> lots);

    const std::string& stockId() const noexcept { return stockId_; }
    const std::string& supplierId() const noexcept { return supplierId_; }
    const std::string& supplierName() const noexcept { return supplierName_; }
    // "CENTRAL", or a pharmacy's own product.
    const std::string& productKind() const noexcept { return productKind_; }
    const std::string& productId() const noexcept { return productId_; }
    const std::string& productName() const noexcept { return productName_; }
    const std::optional<std::string>& productNameAr() const noexcept { return productNameAr_; }
    const std::optional<std::string>& batchNumber() const noexcept { return batchNumber_; }
    const std::optional<std::string>& expiryDate() const noexcept { return expiryDate_; }
    const std::vector<ReturnableLot>& lots() const noexcept { return lots_; }

    // "<stock>/<supplier>".
    std::string key() const;
    std::string shownName(bool arabic) const;
    Quantity available() const;
    Quantity quarantine() const;
    // What the goods can leave: the quarantine or the available stock.
    Quantity room(bool fromQuarantine) const;
    // The unit cost of the first lot.
    const Money& baseCost() const;

private:
    std::string stockId_;
    std::string supplierId_;
    std::string supplierName_;
    std::string productKind_;
    std::string productId_;
    std::string productName_;
    std::optional<std::string> productNameAr_;
    std::optional<std::string> batchNumber_;
    std::optional<std::string> expiryDate_;
    std::vector<ReturnableLot> lots_;
};

// A packaging unit a returned quantity may be typed in.
class ReturnUnit {
public:
    ReturnUnit(std::string id, std::string name, Quantity factor);

    const std::string& id() const noexcept { return id_; }
    const std::string& name() const noexcept { return name_; }
    // Base units in one such unit.
    const Quantity& factor() const noexcept { return factor_; }

private:
    std::string id_;
    std::string name_;
    Quantity factor_;
};

// The part of a returned line taken from one lot, in base units.
struct LotPiece {
    ReturnableLot lot;
    Quantity quantity;
};

// One line of the draft the user fills.
class SupplierReturnDraftLine {
public:
    SupplierReturnDraftLine(ReturnableBatch batch, bool fromQuarantine, ReturnUnit unit, std::string quantity);

    const ReturnableBatch& batch() const noexcept { return batch_; }
    bool fromQuarantine() const noexcept { return fromQuarantine_; }
    const ReturnUnit& unit() const noexcept { return unit_; }
    // As typed, in the unit.
    const std::string& quantity() const noexcept { return quantity_; }

    // The typed quantity in base units; none unless it reads, is above zero
    // and is a whole number of millionths of a base unit.
    std::optional<Quantity> base() const;
    // The lots that make up base(), first lots first; none when they hold too little.
    std::optional<std::vector<LotPiece>> pieces() const;
    // The cost of the pieces; zero without pieces.
    Money total() const;
    // The cost of one unit of the chosen packaging.
    Money unitCost() const;

private:
    ReturnableBatch batch_;
    bool fromQuarantine_;
    ReturnUnit unit_;
    std::string quantity_;
};

class SupplierReturnDraft {
public:
    SupplierReturnDraft(std::string supplierId, std::string supplierName, std::vector<SupplierReturnDraftLine> lines,
                        std::string notes);

    const std::string& supplierId() const noexcept { return supplierId_; }
    const std::string& supplierName() const noexcept { return supplierName_; }
    const std::vector<SupplierReturnDraftLine>& lines() const noexcept { return lines_; }
    const std::string& notes() const noexcept { return notes_; }

private:
    std::string supplierId_;
    std::string supplierName_;
    std::vector<SupplierReturnDraftLine> lines_;
    std::string notes_;
};

// One line of a saved supplier return.
class SupplierReturnRecordLine {
public:
    static SupplierReturnRecordLine fromJson(const Json& line);

    const std::string& productName() const noexcept { return productName_; }
    const std::string& quantity() const noexcept { return quantity_; }
    const std::string& unitName() const noexcept { return unitName_; }
    const std::optional<std::string>& batchNumber() const noexcept { return batchNumber_; }
    bool fromQuarantine() const noexcept { return fromQuarantine_; }
    const Money& unitCost() const noexcept { return unitCost_; }
    const Money& total() const noexcept { return total_; }

    // "product_name", "batch_number", "from", "quantity", "unit_name", "unit_cost", "total".
    Json toJson() const;

private:
    SupplierReturnRecordLine() = default;

    std::string productName_;
    std::string quantity_;
    std::string unitName_;
    std::optional<std::string> batchNumber_;
    bool fromQuarantine_ = false;
    Money unitCost_ = Money::fromUnits(0);
    Money total_ = Money::fromUnits(0);
};

// A saved supplier return, read leniently: a member of the wrong type is a TypeError.
class SupplierReturnRecord {
public:
    // `syncState` is the upload's state on the Main ("applied", "refused", "pending").
    static SupplierReturnRecord fromJson(const Json& record, std::optional<std::string> syncState = std::nullopt);

    const std::string& id() const noexcept { return id_; }
    const std::string& number() const noexcept { return number_; }
    const std::string& supplierName() const noexcept { return supplierName_; }
    const std::string& at() const noexcept { return at_; }
    const std::optional<std::string>& branchName() const noexcept { return branchName_; }
    const std::optional<std::string>& notes() const noexcept { return notes_; }
    const std::vector<SupplierReturnRecordLine>& lines() const noexcept { return lines_; }
    const Money& totalCost() const noexcept { return totalCost_; }
    const std::optional<std::string>& syncState() const noexcept { return syncState_; }

    // The record's members in their order; the sync state is not written.
    Json toJson() const;

private:
    SupplierReturnRecord() = default;

    std::string id_;
    std::string number_;
    std::string supplierName_;
    std::string at_;
    std::optional<std::string> branchName_;
    std::optional<std::string> notes_;
    std::vector<SupplierReturnRecordLine> lines_;
    Money totalCost_ = Money::fromUnits(0);
    std::optional<std::string> syncState_;
};

// A supplier return the Main refuses: "NO_LINES", "NOT_ENOUGH_STOCK" or "STOCK_CHANGED".
class SupplierReturnRefused final : public ToveraFailure {
public:
    SupplierReturnRefused(std::string message, std::string code)
        : ToveraFailure(std::move(message)), code_(std::move(code)) {}

    const std::string& code() const noexcept { return code_; }
    const char* typeName() const noexcept override { return "SupplierReturnRefused"; }

private:
    std::string code_;
};

}  // namespace tovera
