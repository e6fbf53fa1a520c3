/*
 * Builds a receipt's data from an order's JSON and works out the sums its page shows. fromOrder
 * insists on the receipt member, takes the totals from the order copy inside it, and finds line
 * names and the customer in the order itself. Each line's money passes through receiptLineMoney,
 * which settles the discount shown, and discountOf adds those same figures up, so the rows and
 * their total agree. Amounts are added as whole units and become text again at the end.
 */
#include "features/printing/receipt_document.h"

#include <QRegularExpression>

#include <map>

#include "frames/pharmacy_time.h"
#include "main_runtime/sales/order_payments.h"
#include "main_runtime/sales/tax_snapshot.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/plain_json.h"
#include "protocol/core/text.h"
#include "protocol/sales/counter_order_view.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

const QString kInsurance = QStringLiteral("INSURANCE");

// The strict reading: a text that does not parse throws FormatException, where unitsOrZero gives
// 0.
BigInteger moneyUnits(const QString& text) {
    return ExactDecimal::parseUnits(text.toStdString(), Money::kScale, Money::kDigits);
}

// Money of a receipt line that does not read counts as nothing.
BigInteger unitsOrZero(const std::optional<std::string>& text) {
    if (!text) return 0;
    try {
        return ExactDecimal::parseUnits(*text, Money::kScale, Money::kDigits);
    } catch (const FormatException&) {
        return 0;
    }
}

// A member as text: a text as it is, any other value as JSON writes it.
std::optional<std::string> writtenAsText(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    // Ids and amounts may arrive as numbers: the id 7 and the id "7" both become the text 7 and so
    // match as map keys.
    return value->is_string() ? value->get<std::string>() : plainJsonText(*value);
}

QString qText(const std::string& text) { return QString::fromStdString(text); }

// Money at the places a receipt prints.
BigInteger shownUnits(const BigInteger& units) { return moneyUnits(roundedMoney(qText(moneyText(units)))); }

// What the line would come to without its discount, on the basis of its total:
// taxes charged on top of the price are worked out again on the undiscounted
// price. A line whose tax evidence is legacy or does not read gets back its
// discount as it is.
BigInteger undiscountedTotal(const Json& line, const std::string& total, const BigInteger& discount) {
    // Example: a price of 100 with a discount of 10 and a 10% tax on top comes to 99. Worked out
    // without the discount the line is 110, while adding the discount back to the total would give
    // only 109.
    if (const Json* taxes = findMember(line, "tax_snapshot"); taxes && taxes->is_array()) {
        try {
            const std::optional<TaxSnapshot> snapshot =
                TaxSnapshot::decode(*taxes, total, writtenAsText(line, "sale_quantity").value_or(""),
                                    writtenAsText(line, "unit_price_snapshot").value_or(""));
            if (snapshot) return moneyUnits(qText(snapshot->withoutDiscount().toJson().at("line_total").get<std::string>()));
        } catch (const FormatException&) {
        }
    }
    // Reached when there is no tax list, when decoding gives no snapshot and when it throws
    // FormatException.
    return unitsOrZero(total) + discount;
}

// The member when it is a text that is not empty, else the fallback.
QString textAt(const Json& object, std::string_view key, const char* fallback) {
    const std::optional<std::string> text = textOrNone(object, key);
    return text && !text->empty() ? qText(*text) : QString::fromUtf8(fallback);
}

// The text trimmed, none when it is blank.
std::optional<QString> trimmedNonBlank(const std::string& text) {
    const std::string_view trimmed = trimWhiteSpace(text);
    if (trimmed.empty()) return std::nullopt;
    return qText(std::string(trimmed));
}

// The member trimmed, none when it is no text or blank.
std::optional<QString> trimmedTextAt(const Json& object, std::string_view key) {
    const std::optional<std::string> text = textOrNone(object, key);
    return text ? trimmedNonBlank(*text) : std::nullopt;
}

// The object elements of a list member; elements of another kind are skipped.
std::vector<const Json*> objectsIn(const Json& object, std::string_view key) {
    // The pointers lead into the object passed in, so it must outlive them and stay unchanged
    // while they are used.
    std::vector<const Json*> objects;
    if (const Json* list = lenientNullableList(object, key)) {
        for (const Json& element : *list) {
            if (element.is_object()) objects.push_back(&element);
        }
    }
    return objects;
}

// Line names by id, for the receipt's lines to look up. Of two lines with the same id the later
// name stays, and a line without a name is entered with an empty text.
std::map<std::string, QString> lineNames(const Json& order) {
    std::map<std::string, QString> names;
    for (const Json* line : objectsIn(order, "lines")) {
        if (const std::optional<std::string> id = writtenAsText(*line, "id")) {
            names[*id] = textAt(*line, "name", "");
        }
    }
    return names;
}

// On the pharmacy's clock; a time that does not read is the present one.
QDateTime closedAtOf(const Json& receipt, const std::optional<MainPharmacyClock>& clock) {
    try {
        return pharmacyDateTime(clock, ProtocolInstant::parse(textAt(receipt, "closed_at", "").toStdString()));
    } catch (const FormatException&) {
        return pharmacyDateTime(clock, SystemMainClock().now());
    }
}

// The number in the receipt's copy of the order goes first; the order's own is used only when that
// one is absent or null. A number that is not a text gives an empty result and does not fall back.
QString orderNumberOf(const Json& order, const Json& snapshot) {
    const Json& number = isAbsentOrNull(snapshot, "order_number") ? memberOrNull(order, "order_number")
                                                                  : memberOrNull(snapshot, "order_number");
    return number.is_string() ? qText(number.get<std::string>()) : QString();
}

std::vector<ReceiptPayment> paymentsOf(const Json& receipt, const Json& snapshot) {
    std::vector<Json> captures;
    for (const Json* capture : objectsIn(receipt, "payments")) captures.push_back(*capture);
    std::vector<ReceiptPayment> payments;
    for (const OrderPaymentLine& line :
         orderPaymentLines(captures, textAt(snapshot, "grand_total", "0").toStdString())) {
        const auto optionalText = [](const std::optional<std::string>& text) -> std::optional<QString> {
            if (!text) return std::nullopt;
            return qText(*text);
        };
        payments.push_back({optionalText(line.creditKind), qText(line.method.value_or("CASH")), qText(line.amount),
                            optionalText(line.name)});
    }
    return payments;
}

// What the cash captures took, the change handed back included; none when no
// cash was taken.
std::optional<QString> cashTakenOf(const Json& receipt) {
    // Starts as none, not zero, so that no cash at all differs from cash of 0. A cash capture
    // whose amount does not read adds 0 but still makes the result present.
    std::optional<BigInteger> taken;
    for (const Json* capture : objectsIn(receipt, "payments")) {
        if (!memberIs(*capture, "method", "CASH")) continue;
        taken = taken.value_or(0) + unitsOrZero(writtenAsText(*capture, "amount"));
    }
    if (!taken) return std::nullopt;
    return qText(moneyText(*taken));
}

std::vector<ReceiptLine> linesOf(const Json& order, const Json& receipt) {
    const std::map<std::string, QString> names = lineNames(order);
    std::vector<ReceiptLine> lines;
    for (const Json* line : objectsIn(receipt, "lines")) {
        const std::optional<std::string> id = writtenAsText(*line, "id");
        // A receipt line without an id, or with one the order does not have, prints a dash as its
        // name; a known line with no name prints an empty one.
        const auto named = id ? names.find(*id) : names.end();
        // With a discount the total is the figure before it, so a row's total less its discount is
        // what the line costs.
        auto [discount, total] = receiptLineMoney(*line);
        lines.push_back({named == names.end() ? QStringLiteral("—") : named->second,
                         displayDecimal(textAt(*line, "sale_quantity", "0"), 0),
                         textAt(*line, "sale_unit_code_snapshot", ""), std::move(total), std::move(discount)});
    }
    return lines;
}

// What the printed discount rows take off, on the lines' basis; the order's own
// discount total is taken before included taxes, which no line shows.
QString discountOf(const std::vector<ReceiptLine>& lines) {
    BigInteger total = 0;
    for (const ReceiptLine& line : lines) {
        if (line.discount) total += unitsOrZero(line.discount->toStdString());
    }
    return qText(moneyText(total));
}

std::optional<ReceiptLoyalty> loyaltyOf(const Json& receipt) {
    const Json* loyalty = findMember(receipt, "loyalty");
    if (loyalty == nullptr || !loyalty->is_object()) return std::nullopt;
    return ReceiptLoyalty{textAt(*loyalty, "earned", "0"), textAt(*loyalty, "spent", "0"),
                          textAt(*loyalty, "spent_value", "0"), textAt(*loyalty, "balance", "0")};
}

}  // namespace

// Gathers the fields from three places: the receipt, the order copy inside it, and the order
// itself. An order without a receipt object throws FormatException; without a header the pharmacy
// and branch fields keep their defaults.
ReceiptDocument ReceiptDocument::fromOrder(const Json& order, const QString& currency,
                                           const std::optional<ReceiptHeader>& header) {
    const Json* receipt = findMember(order, "receipt");
    if (receipt == nullptr || !receipt->is_object()) {
        throw FormatException("Only a paid order has a receipt");
    }
    const Json* snapshotMember = lenientNullableObject(*receipt, "order");
    // A receipt without an order copy is read as if the copy were empty, so subtotal, tax and
    // grand total become "0".
    const Json snapshot = snapshotMember ? *snapshotMember : Json::object();
    // The order's own type is used when the member is there; the copy is asked only when it is
    // missing.
    const std::string orderType = findMember(order, "order_type") ? orderTypeOf(order) : orderTypeOf(snapshot);

    Fields fields;
    fields.loyalty = loyaltyOf(*receipt);
    fields.orderNumber = orderNumberOf(order, snapshot);
    fields.currency = currency;
    fields.closedAt = closedAtOf(*receipt, header ? header->clock : std::nullopt);
    if (header) {
        fields.pharmacyName = header->pharmacyName;
        fields.branchName = header->printedBranch();
        if (header->branchAddress) fields.branchAddress = trimmedNonBlank(header->branchAddress->toStdString());
    }
    fields.customerName = trimmedTextAt(order, "customer_name");
    fields.customerPhone = trimmedTextAt(order, "customer_phone");
    fields.orderType = qText(orderType);
    fields.deliveryFee = DeliveryFee::of(snapshot);
    // The fee in the receipt's copy wins, and the order is asked only when the copy gives none.
    if (!fields.deliveryFee) fields.deliveryFee = DeliveryFee::of(order);
    fields.payments = paymentsOf(*receipt, snapshot);
    fields.cashReceived = cashTakenOf(*receipt);
    fields.lines = linesOf(order, *receipt);
    fields.subtotal = textAt(snapshot, "subtotal", "0");
    // Reads the lines just built, so it has to come after them.
    fields.discountTotal = discountOf(fields.lines);
    fields.taxTotal = textAt(snapshot, "tax_total", "0");
    fields.grandTotal = textAt(snapshot, "grand_total", "0");
    return ReceiptDocument(std::move(fields));
}

// The branch is named only when the pharmacy has more than one; a missing or blank name prints
// nothing.
std::optional<QString> ReceiptHeader::printedBranch() const {
    if (branchCount <= 1 || !branchName) return std::nullopt;
    return trimmedNonBlank(branchName->toStdString());
}

// The payments other than the insurer's share, in their order. One without a credit differs from
// every credit kind and is therefore kept.
std::vector<ReceiptPayment> ReceiptDocument::clientPayments() const {
    std::vector<ReceiptPayment> payments;
    for (const ReceiptPayment& payment : fields_.payments) {
        if (payment.credit != kInsurance) payments.push_back(payment);
    }
    return payments;
}

// The grand total less what insurance covers: 200 with an insurance payment of 150 leaves 50. Both
// amounts are read strictly, so one that does not parse throws FormatException.
QString ReceiptDocument::clientDue() const {
    BigInteger due = moneyUnits(fields_.grandTotal);
    for (const ReceiptPayment& payment : fields_.payments) {
        if (payment.credit == kInsurance) due -= moneyUnits(payment.amount);
    }
    return qText(moneyText(due));
}

// Sums the figures before discount. A line of 100 with 10 off and a line of 50 give 150; less the
// discount total of 10 that is 140, the sum of what the lines cost.
QString ReceiptDocument::linesTotal() const {
    BigInteger total = 0;
    for (const ReceiptLine& line : fields_.lines) total += unitsOrZero(line.total.toStdString());
    return qText(moneyText(total));
}

std::optional<QString> ReceiptDocument::change() const {
    if (!fields_.cashReceived) return std::nullopt;
    // On the printed amounts, so the change and the two rows above it agree on paper.
    BigInteger change = shownUnits(unitsOrZero(fields_.cashReceived->toStdString()));
    for (const ReceiptPayment& payment : clientPayments()) {
        if (payment.method == u"CASH" && !payment.credit) change -= shownUnits(unitsOrZero(payment.amount.toStdString()));
    }
    return qText(moneyText(change));
}

bool ReceiptDocument::isZero(const QString& text) {
    // Anchored, so the whole text must fit: "0.0000" and "-0.00" match, "0.05" does not. Each part
    // is optional, so an empty text matches as well.
    static const QRegularExpression zero(QRegularExpression::anchoredPattern(QStringLiteral("-?0*(\\.0*)?")));
    return zero.match(text).hasMatch();
}

// The discount and total a receipt prints for one line. Without a discount the total is the line's
// own; with one it is the price before the discount, so a total of 90 with 10 off gives 10 and 100
// when no tax evidence changes the basis.
std::pair<std::optional<QString>, QString> receiptLineMoney(const Json& line) {
    const std::string total = writtenAsText(line, "line_total").value_or("0");
    const BigInteger shownTotal = shownUnits(unitsOrZero(total));
    BigInteger discount = 0;
    if (const Json* snapshot = findMember(line, "discount_snapshot"); snapshot && snapshot->is_object()) {
        discount = unitsOrZero(writtenAsText(*snapshot, "amount"));
    }
    // A missing, unreadable, zero or negative discount leaves the line as a plain one.
    if (discount <= 0) return {std::nullopt, qText(moneyText(shownTotal))};
    // Both printed figures are rounded before the discount is taken as their
    // difference, so the two printed give the line's printed amount.
    const BigInteger before = shownUnits(undiscountedTotal(line, total, discount));
    // Example with two printed places: a total of 10.004 and a discount of 1.004 print as 10.00
    // and, before the discount, 11.01. The discount becomes 1.01, where rounding it alone would
    // give 1.00 and the row would not add up.
    const BigInteger taken = before - shownTotal;
    // A discount too small to show after rounding is dropped, so no row prints a discount of zero.
    if (taken <= 0) return {std::nullopt, qText(moneyText(shownTotal))};
    return {qText(moneyText(taken)), qText(moneyText(before))};
}

// WALLET and MOBILE_WALLET share one label, and a code not listed here reads as a plain payment
// instead of printing the raw code.
QString paymentLabel(const QString& code, bool arabic) {
    const auto pick = [arabic](const char16_t* english, const char16_t* arabicText) {
        return QString::fromUtf16(arabic ? arabicText : english);
    };
    if (code == u"CASH") return pick(u"Cash", u"نقداً");
    if (code == u"CARD") return pick(u"Card", u"بطاقة");
    if (code == u"WALLET" || code == u"MOBILE_WALLET") return pick(u"Wallet", u"محفظة");
    if (code == u"INSTAPAY") return pick(u"InstaPay", u"InstaPay");
    if (code == u"DELIVERY") return pick(u"Home delivery", u"توصيل منزلي");
    return pick(u"Payment", u"دفع");
}

std::optional<QString> maskedPhone(const std::optional<QString>& phone) {
    if (!phone) return std::nullopt;
    QString digits;
    for (const QChar c : *phone) {
        // Only the digits 0 to 9 count, so spaces, signs and Arabic-Indic digits are dropped:
        // "01-23 45" becomes 012345 and prints as "...2345".
        if (c >= u'0' && c <= u'9') digits.append(c);
    }
    // With fewer than four digits left there is no ending to show, and the receipt gets no phone.
    if (digits.size() < 4) return std::nullopt;
    return QStringLiteral("...") + digits.right(4);
}

}  // namespace tovera
