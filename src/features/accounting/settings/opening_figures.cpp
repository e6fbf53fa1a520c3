/*
 * Works out the opening balance from the preview and what the user typed. typedUnits turns text
 * into whole units of 0.0001, and the other functions build on it: openingFigures adds up the
 * totals, whyNotPost names the first thing that stands in the way, openingBody writes the request.
 * Totals and request take an unreadable figure without complaint, so whyNotPost must have returned
 * nothing before the body is sent.
 */
#include "features/accounting/settings/opening_figures.h"

#include "features/accounting/settings/settings_parts.h"
#include "protocol/accounting/settings.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/shapes.h"
#include "ui/tovera_language.h"

namespace tovera::settings {
namespace {

// Commas go wherever they stand, so "14,200" reads as 14200.
QString cleaned(const QString& text) {
    return trimmed(text).remove(u',');
}

bool isBank(const OpeningMoneyAccount& account) { return account.kind == "BANK"; }

BigInteger unitsOf(const std::string& amount) { return amountUnits(amount); }

}  // namespace

// An empty field is zero and unreadable text is nullopt; callers must keep the two apart.
// "14,200.5" becomes 142005000 units.
std::optional<BigInteger> typedUnits(const QString& text, bool allowMinus) {
    const std::string plain = cleaned(text).toStdString();
    if (plain.empty()) return BigInteger(0);
    if (!matchDecimal(plain, {.minus = allowMinus, .integerDigits = 15, .fractionDigits = 4})) return std::nullopt;
    return amountUnits(plain);
}

// Shows two decimals unless the last two of four are needed: 142005000 units give "14200.50",
// while 12345 stay "1.2345". Cutting two characters relies on moneyText writing four decimals.
QString plainUnits(const BigInteger& units) {
    const QString text = QString::fromStdString(moneyText(units));
    const BigInteger remainder = units % 100;
    return remainder == 0 ? text.chopped(2) : text;
}

OpeningFigures openingFigures(const OpeningPreview& preview, const OpeningTyped& typed) {
    OpeningFigures figures;
    for (std::size_t at = 0; at < preview.moneyAccounts.size() && at < typed.cash.size(); ++at) {
        // Text that cannot be read counts as zero, so the totals still show while the user is
        // typing. Only a BANK account may be below zero.
        figures.cashTotal += typedUnits(typed.cash[at], isBank(preview.moneyAccounts[at])).value_or(0);
    }
    figures.owedToUs = unitsOf(preview.receivablesTotal);
    for (const Owed& owed : typed.owed) figures.owedTotal += amountUnits(owed.amount.toStdString());
    figures.pointsOwed = unitsOf(preview.loyalty.total);
    figures.owned = unitsOf(preview.inventoryTotal) + figures.cashTotal + figures.owedToUs;
    figures.owed = figures.owedTotal + figures.pointsOwed;
    figures.balancing = figures.owned - figures.owed;
    // `capital` stays empty when nothing valid is typed, while capitalShown turns that into zero
    // for the sums.
    if (!cleaned(typed.capital).isEmpty()) figures.capital = typedUnits(typed.capital, false);
    figures.capitalShown = figures.capital.value_or(0);
    // Owning 100000, owing 30000 and a capital of 50000 leave a rest of 20000.
    figures.rest = figures.balancing - figures.capitalShown;
    return figures;
}

std::optional<QString> whyNotPost(const OpeningPreview& preview, const OpeningTyped& typed, bool canSetup) {
    for (std::size_t at = 0; at < preview.moneyAccounts.size() && at < typed.cash.size(); ++at) {
        if (!typedUnits(typed.cash[at], isBank(preview.moneyAccounts[at]))) {
            return ToveraLanguage::tr(QStringLiteral("Type each amount in numbers, such as 14200."),
                                      QStringLiteral("اكتب كل مبلغ بالأرقام، مثل 14200."));
        }
    }
    if (cleaned(typed.capital).isEmpty()) {
        return ToveraLanguage::tr(QStringLiteral("Type the owner's capital."), QStringLiteral("اكتب رأس مال المالك."));
    }
    // Read with a minus allowed first, so "-5" gets its own message rather than the one about
    // numbers.
    const std::optional<BigInteger> signedCapital = typedUnits(typed.capital, true);
    if (signedCapital && *signedCapital < 0) {
        return ToveraLanguage::tr(QStringLiteral("Owner's capital cannot be below zero."),
                                  QStringLiteral("رأس مال المالك لا يقل عن الصفر."));
    }
    if (!typedUnits(typed.capital, false)) {
        return ToveraLanguage::tr(QStringLiteral("Type the owner's capital in numbers."),
                                  QStringLiteral("اكتب رأس مال المالك بالأرقام."));
    }
    // Typing mistakes come first because the user can mend them here; the preview's own objection
    // and the permission follow.
    if (!preview.canPost) return readableDates(QString::fromStdString(preview.canPostBasis));
    if (!canSetup) {
        return ToveraLanguage::tr(QStringLiteral("Posting needs the \"Settings and opening balances\" permission."),
                                  QStringLiteral("القيد يحتاج صلاحية \"الإعدادات والأرصدة الافتتاحية\"."));
    }
    return std::nullopt;
}

Json openingBody(const OpeningPreview& preview, const OpeningTyped& typed) {
    Json cash = Json::array();
    for (std::size_t at = 0; at < preview.moneyAccounts.size() && at < typed.cash.size(); ++at) {
        const QString amount = cleaned(typed.cash[at]);
        // An empty field is left out of the request, while a typed 0 is sent.
        if (amount.isEmpty()) continue;
        cash.push_back({{"moneyAccountId", preview.moneyAccounts[at].id}, {"amount", amount.toStdString()}});
    }
    Json suppliers = Json::array();
    for (const Owed& owed : typed.owed) {
        Json supplier = {{"supplierId", owed.supplier.id},
                         {"billDate", owed.billDate.toStdString()},
                         {"amount", owed.amount.toStdString()}};
        // Without an invoice number the key is absent, not empty.
        if (!owed.invoiceNumber.isEmpty()) supplier["invoiceNumber"] = owed.invoiceNumber.toStdString();
        suppliers.push_back(std::move(supplier));
    }
    return {{"cash", std::move(cash)},
            {"suppliers", std::move(suppliers)},
            {"capital", moneyText(openingFigures(preview, typed).capitalShown)},
            {"expectedAttempt", preview.nextAttempt}};
}

}  // namespace tovera::settings
