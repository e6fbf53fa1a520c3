/*
 * Builds and finds the supplier, bill and credit note rows that a test and the supplier routes
 * share. The rows are plain Json in public vectors: the add functions append one and hand back a
 * reference to it, and the lookups scan for an id. addBill reads the supplier's row for its name
 * and payment days, so the supplier has to be added first for the bill to carry them. A reference
 * or pointer to a row holds until the next append to the same vector, which may move the rows.
 */
#include "support/fake_supplier_books.h"

#include <QDate>

#include <algorithm>
#include <cstdio>

#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"

namespace tovera::test {
namespace {

// Answers the first row with this id, or nullptr when there is none, so callers test the result
// before they read through it.
Json* withId(std::vector<Json>& rows, std::string_view id) {
    const auto found = std::find_if(rows.begin(), rows.end(), [id](const Json& row) { return row.value("id", "") == id; });
    return found == rows.end() ? nullptr : &*found;
}

Json orNull(const auto& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

Json* FakeSupplierBooks::supplier(std::string_view id) { return withId(suppliers, id); }
// Borrows the other overload by casting const away; that lookup writes nothing, and the result is
// const again.
const Json* FakeSupplierBooks::supplier(std::string_view id) const { return const_cast<FakeSupplierBooks*>(this)->supplier(id); }
Json* FakeSupplierBooks::bill(std::string_view id) { return withId(bills, id); }
Json* FakeSupplierBooks::payment(std::string_view id) { return withId(payments, id); }
Json* FakeSupplierBooks::creditNote(std::string_view id) { return withId(creditNotes, id); }

// One counter serves all prefixes: after "bill-1" the next credit note is "note-2".
std::string FakeSupplierBooks::nextId(std::string_view prefix) {
    return std::string(prefix) + "-" + std::to_string(++ids_);
}

// Unlike nextId, each prefix counts for itself and starts at 0 on its first use, so the first bill
// is "BILL-0001" however many notes exist. Four digits are a minimum width: 12 gives "0012" and
// 10000 stays "10000".
std::string FakeSupplierBooks::nextNumber(std::string_view prefix) {
    auto found = std::find_if(numbers_.begin(), numbers_.end(), [prefix](const auto& kind) { return kind.first == prefix; });
    if (found == numbers_.end()) found = numbers_.insert(numbers_.end(), {std::string(prefix), 0});
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04lld", static_cast<long long>(++found->second));
    return std::string(prefix) + "-" + digits;
}

Json& FakeSupplierBooks::addSupplier(const SupplierSeed& seed) {
    suppliers.push_back({{"id", seed.id},
                         {"display_name", seed.name},
                         {"legal_name", seed.name},
                         {"payment_days", orNull(seed.paymentDays)},
                         {"withholding_type", orNull(seed.withholdingType)},
                         {"active", true}});
    return suppliers.back();
}

// An unknown supplier is no error: the reference keeps the id and gets an empty name.
Json FakeSupplierBooks::supplierRef(std::string_view id) {
    const Json* row = supplier(id);
    const std::string name = row == nullptr ? std::string() : row->value("display_name", "");
    return {{"id", std::string(id)}, {"name", name}};
}

Json& FakeSupplierBooks::addBill(const BillSeed& seed) {
    const Json* supplierRow = supplier(seed.supplierId);
    // The days are copied as they stand now; a later change to the supplier's row leaves this
    // bill's due date alone.
    const Json days = supplierRow == nullptr ? Json(nullptr) : supplierRow->value("payment_days", Json(nullptr));
    const std::string total = moneyText(amountUnits(seed.net) + amountUnits(seed.vat));
    // Taken before the row is built because the line's id derives from it, as in "bill-3-line-1".
    const std::string id = nextId("bill");
    // With 30 payment days a bill of "2026-06-15" falls due on "2026-07-15"; without whole-number
    // days the due date is null. The outstanding amount starts as the total.
    bills.push_back({{"id", id},
                     {"number", nextNumber("BILL")},
                     {"supplier", supplierRef(seed.supplierId)},
                     {"branchId", orNull(seed.branchId)},
                     {"source", seed.source},
                     {"invoiceNumber", orNull(seed.invoiceNumber)},
                     {"invoiceDate", seed.billDate},
                     {"billDate", seed.billDate},
                     {"dueDate", days.is_number_integer() ? Json(dayPlus(seed.billDate, days.get<std::int64_t>())) : Json()},
                     {"netTotal", seed.net},
                     {"vatTotal", seed.vat},
                     {"total", total},
                     {"status", seed.status},
                     {"onHold", false},
                     {"paid", "0.0000"},
                     {"outstanding", total},
                     {"statusBasis", {{"due", {{"paymentDays", days}}}}},
                     {"lines", Json::array({{{"id", id + "-line-1"},
                                             {"lineNo", 1},
                                             {"account", {{"id", seed.accountId}}},
                                             {"net", seed.net},
                                             {"vat", seed.vat}}})},
                     {"payments", Json::array()}});
    return bills.back();
}

Json& FakeSupplierBooks::addCreditNote(const std::string& supplierId, const std::string& amount) {
    creditNotes.push_back({{"id", nextId("note")},
                           {"number", nextNumber("CN")},
                           {"supplier", supplierRef(supplierId)},
                           {"source", "RETURN"},
                           {"amount", amount},
                           {"left", amount},
                           {"status", "OPEN"},
                           {"refunds", Json::array()}});
    return creditNotes.back();
}

// Counts calendar days across month ends, so "2026-06-30" plus 1 is "2026-07-01". A text that is
// no ISO date gives an empty string.
std::string dayPlus(const std::string& day, std::int64_t days) {
    return QDate::fromString(QString::fromStdString(day), Qt::ISODate).addDays(days).toString(Qt::ISODate).toStdString();
}

}  // namespace tovera::test
