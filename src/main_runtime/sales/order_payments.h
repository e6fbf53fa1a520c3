#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sales/payment_line.h"

// An order's payment from the counter's entered lines to its shares of the
// amount due, and from its captures back to the lines a receipt shows.
namespace tovera {

// A payment method as the counter offers it.
class PaymentMethodRef {
public:
    static std::optional<PaymentMethodRef> tryParse(const Json& value);
    // Nothing when the value is not a list; entries that do not parse are left out.
    static std::optional<std::vector<PaymentMethodRef>> listOf(const Json& value);

    const std::string& id() const noexcept { return id_; }
    const std::string& name() const noexcept { return name_; }
    // "DEFERRED_COLLECTION" or "IMMEDIATE_DISBURSEMENT".
    const std::string& kind() const noexcept { return kind_; }
    bool givesChange() const noexcept { return givesChange_; }
    // "ON_ACCOUNT", "INSURANCE" or "POINTS".
    const std::optional<std::string>& systemKey() const noexcept { return systemKey_; }
    bool deferred() const noexcept { return kind_ == "DEFERRED_COLLECTION"; }

    Json toJson() const;

private:
    PaymentMethodRef() = default;

    std::string id_;
    std::string name_;
    std::string kind_;
    bool givesChange_ = false;
    std::optional<std::string> systemKey_;
};

struct PaymentShare {
    PaymentMethodRef method;
    BigInteger amount;
    std::optional<std::string> percentLabel;
    std::optional<BigInteger> received;

    BigInteger change() const;
};

// Why a split cannot be taken; the member name is the reported text.
enum class PaymentSplitProblem {
    unknownMethod,
    methodTwice,
    badAmount,
    badPercent,
    receivedTooLittle,
    changeNotCash,
    noLines,
    leftToAllocate,
    overTotal
};

std::string_view problemName(PaymentSplitProblem problem);

class PaymentSplit {
public:
    // Never fails: a refusal is the split's problem.
    static PaymentSplit of(const BigInteger& total, const std::vector<PaymentLine>& lines,
                           const std::vector<PaymentMethodRef>& methods);

    const std::vector<PaymentShare>& shares() const noexcept { return shares_; }
    const BigInteger& total() const noexcept { return total_; }
    const std::optional<PaymentSplitProblem>& problem() const noexcept { return problem_; }
    BigInteger allocated() const;
    BigInteger remaining() const { return total_ - allocated(); }

private:
    PaymentSplit(std::vector<PaymentShare> shares, BigInteger total, std::optional<PaymentSplitProblem> problem)
        : shares_(std::move(shares)), total_(std::move(total)), problem_(problem) {}

    std::vector<PaymentShare> shares_;
    BigInteger total_;
    std::optional<PaymentSplitProblem> problem_;
};

// One payment line of a receipt or a screen.
struct OrderPaymentLine {
    std::optional<std::string> name;
    std::string amount;
    std::optional<std::string> percent;
    std::optional<std::string> method;
    std::optional<std::string> captureId;
    std::optional<std::string> creditKind;
    std::optional<std::string> insurerName;
    std::optional<std::string> insurerNameAr;
};

// The captures (or a receipt's payment entries) as shown, change taken back
// from the plain payments so that they add up to the grand total.
std::vector<OrderPaymentLine> orderPaymentLines(const std::vector<Json>& payments, const std::string& grandTotal);

}  // namespace tovera
