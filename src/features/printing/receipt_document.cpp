#include "features/printing/receipt_document.h"

#include <QRegularExpression>

#include "protocol/core/members.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

const QString kInsurance = QStringLiteral("INSURANCE");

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
    return value->is_string() ? value->get<std::string>() : value->dump();
}

QString qText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

std::optional<QString> ReceiptHeader::printedBranch() const {
    if (branchCount <= 1 || !branchName) return std::nullopt;
    const std::string name = branchName->toStdString();
    const std::string_view trimmed = trimWhiteSpace(name);
    if (trimmed.empty()) return std::nullopt;
    return qText(std::string(trimmed));
}

std::vector<ReceiptPayment> ReceiptDocument::clientPayments() const {
    std::vector<ReceiptPayment> payments;
    for (const ReceiptPayment& payment : fields_.payments) {
        if (payment.credit != kInsurance) payments.push_back(payment);
    }
    return payments;
}

QString ReceiptDocument::clientDue() const {
    BigInteger due = moneyUnits(fields_.grandTotal);
    for (const ReceiptPayment& payment : fields_.payments) {
        if (payment.credit == kInsurance) due -= moneyUnits(payment.amount);
    }
    return qText(moneyText(due));
}

bool ReceiptDocument::isZero(const QString& text) {
    static const QRegularExpression zero(QRegularExpression::anchoredPattern(QStringLiteral("-?0*(\\.0*)?")));
    return zero.match(text).hasMatch();
}

std::pair<std::optional<QString>, QString> receiptLineMoney(const Json& line) {
    const std::string total = writtenAsText(line, "line_total").value_or("0");
    BigInteger discount = 0;
    if (const Json* snapshot = findMember(line, "discount_snapshot"); snapshot && snapshot->is_object()) {
        discount = unitsOrZero(writtenAsText(*snapshot, "amount"));
    }
    if (discount <= 0) return {std::nullopt, qText(total)};
    return {qText(moneyText(discount)), qText(moneyText(unitsOrZero(total) + discount))};
}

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
        if (c >= u'0' && c <= u'9') digits.append(c);
    }
    if (digits.size() < 4) return std::nullopt;
    return QStringLiteral("...") + digits.right(4);
}

}  // namespace tovera
