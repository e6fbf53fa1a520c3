#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/reports/report_amount.h"
#include "protocol/core/exact_values.h"

// The figures of one shift of one business day, as the shift view and the
// closing-shift slip show them. Every derived figure is computed here.
namespace tovera {

// What one payment method moved in the shift.
class ShiftMethod {
public:
    ShiftMethod(std::string name, ReportAmount collected, ReportAmount refunds, ReportAmount customerPayments,
                ReportAmount payouts, ReportAmount supplierCash);

    // The cash row is named exactly "Cash".
    const std::string& name() const noexcept { return name_; }
    // Order payment shares plus customer account payments.
    ReportAmount collected() const noexcept { return collected_; }
    ReportAmount refunds() const noexcept { return refunds_; }
    // The part of collected that customers paid on their accounts.
    ReportAmount customerPayments() const noexcept { return customerPayments_; }
    // Management payouts and supplier cash: the shift's totals on the cash row, zero elsewhere.
    ReportAmount payouts() const noexcept { return payouts_; }
    ReportAmount supplierCash() const noexcept { return supplierCash_; }

    // collected - refunds - payouts - supplierCash; customer payments are inside collected.
    ReportAmount net() const;

private:
    std::string name_;
    ReportAmount collected_;
    ReportAmount refunds_;
    ReportAmount customerPayments_;
    ReportAmount payouts_;
    ReportAmount supplierCash_;
};

// A management payout taken from the drawer.
class ShiftPayout {
public:
    ShiftPayout(std::string user, std::string time, ReportAmount amount, std::optional<std::string> reason);

    // Empty when the cloud service names nobody.
    const std::string& user() const noexcept { return user_; }
    // "HH:MM" in the business day.
    const std::string& time() const noexcept { return time_; }
    ReportAmount amount() const noexcept { return amount_; }
    const std::optional<std::string>& reason() const noexcept { return reason_; }

private:
    std::string user_;
    std::string time_;
    ReportAmount amount_;
    std::optional<std::string> reason_;
};

// One cash payment to a supplier.
struct ShiftSupplierCashEntry {
    ReportAmount amount;
    std::string number;  // the supplier document's number
    std::string time;    // "HH:MM"
};

// The cash paid to one supplier from the drawer, entries in time order.
class ShiftSupplierCash {
public:
    ShiftSupplierCash(std::string supplier, std::vector<ShiftSupplierCashEntry> entries);

    const std::string& supplier() const noexcept { return supplier_; }
    const std::vector<ShiftSupplierCashEntry>& entries() const noexcept { return entries_; }

    // The sum of the entries' amounts.
    ReportAmount total() const;

private:
    std::string supplier_;
    std::vector<ShiftSupplierCashEntry> entries_;
};

// The values read for a shift on the way to a ClosingShift, and a stored shift count.
struct ShiftSupplierPayment {
    ReportAmount amount;
    ProtocolInstant at;
    std::string number;
    std::string supplier;
};

struct ShiftManagementPayout {
    ReportAmount amount;
    ProtocolInstant at;
    std::optional<std::string> reason;
    std::string user;
};

struct ShiftCustomerPayment {
    ReportAmount amount;
    ProtocolInstant at;
    std::string methodName;
};

struct ShiftPaymentShare {
    ReportAmount amount;
    std::optional<ProtocolInstant> at;
    std::string id;
    std::string method;
};

struct ShiftCount {
    ReportAmount counted;
    ReportAmount expected;
    std::int64_t revision;
    std::string shiftId;
};

class ClosingShift {
public:
    // methods: "Cash" first, the others in text order; payouts in time order;
    // supplierCash one row per supplier in the order of their first payment.
    ClosingShift(std::string businessDay, std::string from, std::string to, std::vector<ShiftMethod> methods,
                 std::vector<ShiftPayout> payouts, bool payoutsLive, std::vector<ShiftSupplierCash> supplierCash);

    const std::string& businessDay() const noexcept { return businessDay_; }
    const std::string& from() const noexcept { return from_; }
    const std::string& to() const noexcept { return to_; }
    const std::vector<ShiftMethod>& methods() const noexcept { return methods_; }
    const std::vector<ShiftPayout>& payouts() const noexcept { return payouts_; }
    // True when the payouts were read from the cloud service for this figure,
    // false when they are those last read while online.
    bool payoutsLive() const noexcept { return payoutsLive_; }
    const std::vector<ShiftSupplierCash>& supplierCash() const noexcept { return supplierCash_; }

    // "<businessDay>/<from>-<to>": the identity shift counts are stored under.
    std::string shiftId() const;

    ReportAmount total() const;
    ReportAmount payoutTotal() const;
    ReportAmount supplierCashTotal() const;
    // The "Cash" row's collected - refunds; zero without one. May be negative.
    ReportAmount cashTaken() const;
    // What the drawer should hold beyond its opening float, never below zero.
    ReportAmount expectedCash() const;
    // What had to come out of the opening float, never below zero.
    ReportAmount fromOpeningCash() const;
    ReportAmount cashCustomerPayments() const;

private:
    // The first row named exactly "Cash".
    const ShiftMethod* cashRow() const;
    // cashTaken - payoutTotal - supplierCashTotal.
    ReportAmount drawerBalance() const;

    std::string businessDay_;
    std::string from_;
    std::string to_;
    std::vector<ShiftMethod> methods_;
    std::vector<ShiftPayout> payouts_;
    bool payoutsLive_;
    std::vector<ShiftSupplierCash> supplierCash_;
};

}  // namespace tovera
