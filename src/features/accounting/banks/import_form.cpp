/*
 * Turns the texts of the column form into a ColumnMap and back, and words the lines about a saved
 * map and a statement's balance. ImportForm keeps what was typed as it is, so half-finished input
 * is a normal state. ImportForm::of fills it from a saved map; map() goes the other way and yields
 * either a complete map or nothing.
 */
#include "features/accounting/banks/import_form.h"

#include <algorithm>

#include "features/accounting/banks/banks_words.h"
#include "features/accounting/common/accounting_words.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}

// An absent column becomes an empty text in the form; given() below turns a blank text back into
// an absent one.
QString text(const std::optional<std::string>& value) { return QString::fromStdString(value.value_or(std::string())); }

std::optional<std::string> given(const QString& typed) {
    const QString trimmed = trimmedText(typed);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

// An unknown role gives 8, one past the last index, which cols.at() answers with std::out_of_range
// instead of reading outside the array.
std::size_t roleAt(const char* role) {
    const auto found = std::ranges::find_if(kColumnRoles, [role](const char* known) { return std::string_view(known) == role; });
    return static_cast<std::size_t>(found - kColumnRoles.begin());
}

// toInt would take "+2" as 2, so a leading sign is refused separately. An empty text or "2.5"
// fails in toInt itself.
std::optional<int> wholeRows(const QString& typed) {
    const QString trimmed = trimmedText(typed);
    bool whole = false;
    const int rows = trimmed.toInt(&whole);
    if (!whole || trimmed.startsWith(u'+') || trimmed.startsWith(u'-')) return std::nullopt;
    return rows;
}

}  // namespace

QStringList dateFormats() {
    return {QStringLiteral("DD/MM/YYYY"), QStringLiteral("YYYY-MM-DD"), QStringLiteral("YYYY/MM/DD"), QStringLiteral("MM/DD/YYYY"),
            QStringLiteral("DD-MM-YYYY"), QStringLiteral("DD.MM.YYYY"), QStringLiteral("DD-MMM-YYYY")};
}

ImportForm ImportForm::of(const std::optional<ColumnMap>& saved) {
    ImportForm form;
    if (!saved) return form;
    form.col("date") = QString::fromStdString(saved->dateCol);
    form.col("valueDate") = text(saved->valueDateCol);
    form.col("description") = QString::fromStdString(saved->descriptionCol);
    form.col("reference") = text(saved->referenceCol);
    form.col("debit") = text(saved->debitCol);
    form.col("credit") = text(saved->creditCol);
    form.col("amount") = text(saved->amountCol);
    form.col("balance") = text(saved->balanceCol);
    // The layout is not stored as a flag of its own: a saved amount column is what marks the
    // signed layout.
    form.signedAmount = saved->amountCol.has_value();
    form.dateFormat = QString::fromStdString(saved->dateFormat);
    form.decimal = QString::fromStdString(saved->decimalSeparator);
    form.headerRows = QString::number(saved->headerRows);
    return form;
}

// The reference points into the form's own array, so it stays good for as long as the form stays
// in place, and writing through it changes the form.
QString& ImportForm::col(const char* role) { return cols.at(roleAt(role)); }
const QString& ImportForm::col(const char* role) const { return cols.at(roleAt(role)); }

// The limit of 20 is applied by map(), not here; this only needs some number to look for names
// with while the field is blank or half typed.
int ImportForm::rowsForNames() const { return wholeRows(headerRows).value_or(1); }

std::optional<ColumnMap> ImportForm::map() const {
    const std::optional<int> rows = wholeRows(headerRows);
    const std::optional<std::string> date = given(col("date"));
    const std::optional<std::string> description = given(col("description"));
    const std::optional<std::string> amount = given(col("amount"));
    const std::optional<std::string> debit = given(col("debit"));
    const std::optional<std::string> credit = given(col("credit"));
    if (!date || !description || !rows || *rows < 0 || *rows > 20) return std::nullopt;
    // One signed column is enough alone, but debit and credit are needed together: debit "C" with
    // a blank credit gives no map.
    if (signedAmount ? !amount : (!debit || !credit)) return std::nullopt;
    ColumnMap map;
    map.dateCol = *date;
    map.valueDateCol = given(col("valueDate"));
    map.descriptionCol = *description;
    map.referenceCol = given(col("reference"));
    // Only the chosen layout's columns are copied. Names left in the other layout's fields stay in
    // the form, for switching back, and do not reach the map.
    if (signedAmount) {
        map.amountCol = amount;
    } else {
        map.debitCol = debit;
        map.creditCol = credit;
    }
    map.balanceCol = given(col("balance"));
    map.dateFormat = dateFormat.toStdString();
    map.decimalSeparator = decimal.toStdString();
    map.headerRows = *rows;
    return map;
}

// This only words the hint; whether it applies is for the caller to decide from map().
QString ImportForm::problem() const {
    return say(u"Choose the date, the narrative and %1 columns.", u"اختر أعمدة التاريخ والبيان و%1.")
        .arg(signedAmount ? say(u"the amount", u"المبلغ") : say(u"the debit and credit", u"المدين والدائن"));
}

QString savedMapLine(const ColumnMap& map) {
    const QString date = QString::fromStdString(map.dateCol);
    const QString narrative = QString::fromStdString(map.descriptionCol);
    const QString amounts = map.amountCol ? say(u"Amount: %1", u"المبلغ: %1").arg(text(map.amountCol))
                                          : say(u"Debit: %1 · Credit: %2", u"مدين: %1 · دائن: %2").arg(text(map.debitCol), text(map.creditCol));
    // All four texts go in with one arg call, which replaces in a single pass: a column whose name
    // contains "%2" is shown as it is, where chained calls would fill it in.
    return say(u"Date: %1 · Narrative: %2 · %3 · Date format %4", u"التاريخ: %1 · البيان: %2 · %3 · صيغة التاريخ %4")
        .arg(date, narrative, amounts, QString::fromStdString(map.dateFormat));
}

QString balanceText(const AccountingScope& scope, const Statement& statement) {
    const QString count = QString::number(statement.lineCount);
    if (statement.balanced) return say(u"Opening + %1 lines = closing", u"الافتتاحي + %1 سطر = الختامي").arg(count);
    const auto money = [&scope](const std::string& amount) { return accounting::money(scope, QString::fromStdString(amount)); };
    return say(u"Opening %1 + %2 lines %3 ≠ closing %4: difference %5", u"الافتتاحي %1 + %2 سطر %3 ≠ الختامي %4: الفرق %5")
        .arg(money(statement.openingBalance), count, money(statement.linesTotal), money(statement.closingBalance),
             money(statement.difference));
}

}  // namespace tovera::banks
