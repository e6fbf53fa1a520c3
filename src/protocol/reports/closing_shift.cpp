/*
 * Holds the figures of one shift and derives its totals and drawer cash from them on demand. The
 * sums all run through sumOf, so they inherit the overflow check of ReportAmount. The drawer
 * figures build on one another: cashRow feeds cashTaken, drawerBalance subtracts payouts and
 * supplier cash, and expectedCash and fromOpeningCash each show one side of that balance. Nothing
 * is cached, so every call adds up the stored rows again.
 */
#include "protocol/reports/closing_shift.h"

#include <algorithm>

namespace tovera {

namespace {

// Adds from left to right, starting at zero, so an empty list gives zero. An intermediate sum
// beyond the 64-bit range throws, even if later negative amounts would bring it back.
template <typename Row, typename Amount>
ReportAmount sumOf(const std::vector<Row>& rows, Amount amount) {
    ReportAmount sum = ReportAmount::zero();
    for (const Row& row : rows) {
        sum = sum + amount(row);
    }
    return sum;
}

}  // namespace

ShiftMethod::ShiftMethod(std::string name, ReportAmount collected, ReportAmount refunds,
                         ReportAmount customerPayments, ReportAmount payouts, ReportAmount supplierCash)
    : name_(std::move(name)),
      collected_(collected),
      refunds_(refunds),
      customerPayments_(customerPayments),
      payouts_(payouts),
      supplierCash_(supplierCash) {}

ReportAmount ShiftMethod::net() const { return collected_ - refunds_ - payouts_ - supplierCash_; }

ShiftPayout::ShiftPayout(std::string user, std::string time, ReportAmount amount, std::optional<std::string> reason)
    : user_(std::move(user)), time_(std::move(time)), amount_(amount), reason_(std::move(reason)) {}

ShiftSupplierCash::ShiftSupplierCash(std::string supplier, std::vector<ShiftSupplierCashEntry> entries)
    : supplier_(std::move(supplier)), entries_(std::move(entries)) {}

ReportAmount ShiftSupplierCash::total() const {
    return sumOf(entries_, [](const ShiftSupplierCashEntry& entry) { return entry.amount; });
}

ClosingShift::ClosingShift(std::string businessDay, std::string from, std::string to,
                           std::vector<ShiftMethod> methods, std::vector<ShiftPayout> payouts, bool payoutsLive,
                           std::vector<ShiftSupplierCash> supplierCash)
    : businessDay_(std::move(businessDay)),
      from_(std::move(from)),
      to_(std::move(to)),
      methods_(std::move(methods)),
      payouts_(std::move(payouts)),
      payoutsLive_(payoutsLive),
      supplierCash_(std::move(supplierCash)) {}

std::string ClosingShift::shiftId() const { return businessDay_ + "/" + from_ + "-" + to_; }

// Uses the payouts and supplier cash stored in the method rows, while drawerBalance uses the
// separate lists. The constructor does not compare the two, so whoever builds the shift must
// supply matching figures.
ReportAmount ClosingShift::total() const {
    return sumOf(methods_, [](const ShiftMethod& method) { return method.net(); });
}

ReportAmount ClosingShift::payoutTotal() const {
    return sumOf(payouts_, [](const ShiftPayout& payout) { return payout.amount(); });
}

ReportAmount ClosingShift::supplierCashTotal() const {
    return sumOf(supplierCash_, [](const ShiftSupplierCash& supplier) { return supplier.total(); });
}

// The pointer leads into methods_ and is valid only as long as this shift is. Callers must handle
// nullptr, which means that no row has the exact name.
const ShiftMethod* ClosingShift::cashRow() const {
    const auto found =
        std::find_if(methods_.begin(), methods_.end(), [](const ShiftMethod& method) { return method.name() == "Cash"; });
    return found == methods_.end() ? nullptr : &*found;
}

ReportAmount ClosingShift::cashTaken() const {
    const ShiftMethod* cash = cashRow();
    return cash == nullptr ? ReportAmount::zero() : cash->collected() - cash->refunds();
}

ReportAmount ClosingShift::drawerBalance() const { return cashTaken() - payoutTotal() - supplierCashTotal(); }

ReportAmount ClosingShift::expectedCash() const { return std::max(drawerBalance(), ReportAmount::zero()); }

// Mirrors expectedCash, so at most one of the two is above zero. With 90.00 taken, 70.00 in
// payouts and 50.00 to suppliers, the balance is -30.00: expectedCash gives 0.00 and this gives
// 30.00.
ReportAmount ClosingShift::fromOpeningCash() const {
    return std::max(ReportAmount::zero() - drawerBalance(), ReportAmount::zero());
}

ReportAmount ClosingShift::cashCustomerPayments() const {
    const ShiftMethod* cash = cashRow();
    return cash == nullptr ? ReportAmount::zero() : cash->customerPayments();
}

}  // namespace tovera
