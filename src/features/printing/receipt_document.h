#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "main_runtime/write/main_clock.h"
#include "protocol/core/json.h"
#include "protocol/sales/delivery_fee.h"

namespace tovera {

// The pharmacy and branch a receipt is printed for.
struct ReceiptHeader {
    QString pharmacyName;
    std::optional<QString> branchName;
    std::optional<QString> branchAddress;
    int branchCount = 1;
    // The clock the receipt's time reads on; the computer's while it is not known.
    std::optional<MainPharmacyClock> clock;

    // The trimmed branch name, only for a pharmacy with several branches.
    std::optional<QString> printedBranch() const;
};

struct ReceiptLine {
    // "—" when the order has no name for the line.
    QString name;
    // Trailing fraction zeros removed: 2.000000 shows as 2.
    QString quantity;
    QString unitCode;
    // The line's amount before its discount, on the basis of the amount it
    // comes to (taxes charged on top included), at the printed places.
    QString total;
    // What the discount took off that amount: the two give the line's amount.
    std::optional<QString> discount;
};

struct ReceiptPayment {
    // "ON_ACCOUNT", "INSURANCE" or none.
    std::optional<QString> credit;
    // CASH, CARD, ...
    QString method;
    QString amount;
    // The payment method's own display name.
    std::optional<QString> name;
};

// The loyalty points of a receipt, as texts the receipt carries.
struct ReceiptLoyalty {
    QString earned;
    QString spent;
    QString spentValue;
    QString balance;
};

// What one printed sale receipt shows; the layout reads nothing else, so a
// receipt prints again, previews or prints as a test page without the order
// service. Money texts are decimal texts, never floating point.
class ReceiptDocument {
public:
    struct Fields {
        std::optional<ReceiptLoyalty> loyalty;
        QString orderNumber;
        QString currency;
        // On the pharmacy's clock, with its offset.
        QDateTime closedAt;
        std::optional<QString> pharmacyName;
        std::optional<QString> branchName;
        std::optional<QString> branchAddress;
        std::optional<QString> customerName;
        std::optional<QString> customerPhone;
        // "PICK_UP", "DELIVERY" or "ONLINE".
        QString orderType;
        std::optional<DeliveryFee> deliveryFee;
        std::vector<ReceiptPayment> payments;
        // The cash handed over, on a receipt a cash payment paid part of.
        std::optional<QString> cashReceived;
        std::vector<ReceiptLine> lines;
        QString subtotal;
        // From an order, the sum of the lines' discounts as printed.
        QString discountTotal;
        QString taxTotal;
        QString grandTotal;
    };

    explicit ReceiptDocument(Fields fields) : fields_(std::move(fields)) {}

    // The receipt of a paid order document, in the counter's currency; fails
    // with "Only a paid order has a receipt" for an order without one.
    static ReceiptDocument fromOrder(const Json& order, const QString& currency,
                                     const std::optional<ReceiptHeader>& header);

    const Fields& fields() const noexcept { return fields_; }

    // The payments of the customer: the insurance company's share is none.
    std::vector<ReceiptPayment> clientPayments() const;
    // The grand total less the insurance shares, as money text; a grand total
    // or share that is no money text fails with its FormatException.
    QString clientDue() const;
    // What the printed lines come to before their discounts, as money text;
    // an amount that is no money text counts as nothing. Less the discount
    // total, it gives what they came to.
    QString linesTotal() const;
    // The cash handed back: the cash received less the customer's cash
    // payments, at the printed places; none without a cash received.
    std::optional<QString> change() const;

    // Zero for printing: "-0", "0.000", ".", "" and the like.
    static bool isZero(const QString& text);

private:
    Fields fields_;
};

// The (discount, amount before the discount) of a receipt line object at the
// printed places; no discount when the line has none above zero. Money that
// does not read counts as 0.
std::pair<std::optional<QString>, QString> receiptLineMoney(const Json& line);

// The printed name of a payment method code: "Cash", "Card", "Wallet", ...
QString paymentLabel(const QString& code, bool arabic);

// "..." and the last four digits; none for fewer than four digits.
std::optional<QString> maskedPhone(const std::optional<QString>& phone);

}  // namespace tovera
