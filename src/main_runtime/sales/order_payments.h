#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sales/payment_line.h"
#include "protocol/sales/payment_method_ref.h"

// An order's payment from the counter's entered lines to its shares of the
// amount due, and from its captures back to the lines a receipt shows.
namespace tovera {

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
