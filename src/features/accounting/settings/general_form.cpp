/*
 * Holds the General tab's editable values beside the settings they came from and turns the
 * difference into the JSON of a save. take() fills both sides from one set of settings and has to
 * run again after a save, because patch() compares the two key by key. Amounts and percents stay
 * as typed text until patch() reads them, and unreadable text makes it throw a FormatException.
 * invalid() runs that same comparison to turn the failure into words.
 */
#include "features/accounting/settings/general_form.h"

#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "features/accounting/settings/settings_words.h"

namespace tovera::settings {
namespace {

std::string text(const QString& value) { return value.toStdString(); }
QString shown(const std::optional<std::string>& value) { return QString::fromStdString(value.value_or("")); }

QString percentOf(const std::optional<std::string>& fraction) {
    return fraction ? QString::fromStdString(fractionToPercent(*fraction)) : QString();
}

// The saved fraction as a typed percent would send it; a saved text that
// reads as no percent is compared as it stands.
std::optional<std::string> savedFraction(const std::optional<std::string>& fraction) {
    if (!fraction) return std::nullopt;
    try {
        // Gives the saved value the spelling patch() gets from the untouched field, so a
        // difference in spelling alone is no change.
        return percentToFraction(fractionToPercent(*fraction));
    } catch (const FormatException&) {
        return fraction;
    }
}

void putWhenChanged(Json& patch, const char* key, const std::optional<std::string>& typed,
                    const std::optional<std::string>& saved) {
    // A cleared field is a change too: none against a saved value still writes the key.
    if (typed != saved) patch[key] = textOrNull(typed);
}

}  // namespace

void GeneralForm::take(AccountingSettings settings) {
    // Moved first, because the values below are read from `saved`.
    saved = std::move(settings);
    mode = QString::fromStdString(saved.mode);
    // A change already scheduled wins over the value in force. patch() compares with the same
    // choice, so an untouched form sends no key.
    salesEntries = QString::fromStdString(saved.salesEntriesNext.value_or(saved.salesEntries));
    vat = saved.vatRegistered;
    vatSince = saved.vatSince ? std::optional(QString::fromStdString(*saved.vatSince)) : std::nullopt;
    branchAccounts = saved.branchAccounts;
    supplierAccounts = saved.supplierAccounts;
    fiscalMonth = static_cast<int>(saved.fiscalYearStartMonth);
    resetFrom.reset();
    vatNumber = shown(saved.vatNumber);
    approvalLimit = plainAmount(saved.approvalLimit);
    floor = plainAmount(saved.withholdingFloor);
    supplies = percentOf(saved.withholdingSupplies);
    services = percentOf(saved.withholdingServices);
    commissions = percentOf(saved.withholdingCommissions);
}

Json GeneralForm::patch() const {
    Json patch = Json::object();
    if (text(mode) != saved.mode) {
        patch["mode"] = text(mode);
        // The reset day travels only with a change of mode to AUTOMATIC; without that change a
        // chosen day is not sent.
        if (mode == u"AUTOMATIC" && resetFrom) patch["mappingResetFrom"] = text(*resetFrom);
    }
    if (text(salesEntries) != saved.salesEntriesNext.value_or(saved.salesEntries)) patch["salesEntries"] = text(salesEntries);
    if (vat != saved.vatRegistered) patch["vatRegistered"] = vat;
    const std::string number(trimWhiteSpace(text(vatNumber)));
    // A text of spaces trims to empty: it sends null when a number was saved and nothing when none
    // was.
    if (number != saved.vatNumber.value_or("")) patch["vatNumber"] = number.empty() ? Json(nullptr) : Json(number);
    const std::optional<std::string> since = vatSince ? std::optional(text(*vatSince)) : std::nullopt;
    putWhenChanged(patch, "vatSince", since, saved.vatSince);
    if (branchAccounts != saved.branchAccounts) patch["branchAccounts"] = branchAccounts;
    if (supplierAccounts != saved.supplierAccounts) patch["supplierAccounts"] = supplierAccounts;
    if (fiscalMonth != saved.fiscalYearStartMonth) patch["fiscalYearStartMonth"] = fiscalMonth;
    // Both sides go through typedMoney, the saved one by way of the text the field was filled
    // with, so an untouched amount compares equal.
    putWhenChanged(patch, "approvalLimit", typedMoney(text(approvalLimit)),
                   typedMoney(text(plainAmount(saved.approvalLimit))));
    putWhenChanged(patch, "withholdingSupplies", percentToFraction(text(supplies)), savedFraction(saved.withholdingSupplies));
    putWhenChanged(patch, "withholdingServices", percentToFraction(text(services)), savedFraction(saved.withholdingServices));
    putWhenChanged(patch, "withholdingCommissions", percentToFraction(text(commissions)),
                   savedFraction(saved.withholdingCommissions));
    putWhenChanged(patch, "withholdingFloor", typedMoney(text(floor)), typedMoney(text(plainAmount(saved.withholdingFloor))));
    return patch;
}

std::optional<Words> GeneralForm::invalid() const {
    try {
        // The patch is built just for its exceptions and dropped. Its order decides which bad text
        // is reported: the approval limit comes before the percents, and the floor is last.
        static_cast<void>(patch());
        return std::nullopt;
    } catch (const FormatException& failure) {
        // Compares the characters; two plain char pointers would compare addresses.
        if (std::string_view(failure.what()) == "percent") {
            return Words{QStringLiteral("Type a rate as a percent below 100, such as 1 or 2.5."),
                         QStringLiteral("اكتب النسبة كنسبة مئوية أقل من 100، مثل 1 أو 2.5.")};
        }
        return Words{QStringLiteral("Type an amount in numbers, such as 300 or 10000."),
                     QStringLiteral("اكتب المبلغ بالأرقام، مثل 300 أو 10000.")};
    }
}

}  // namespace tovera::settings
