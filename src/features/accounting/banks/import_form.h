#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "protocol/accounting/bank_statements.h"

namespace tovera {

class AccountingScope;

namespace banks {

// The eight column roles of a statement file, in the form's order.
inline constexpr std::array<const char*, 8> kColumnRoles{"date", "valueDate", "description", "reference",
                                                         "debit", "credit", "amount", "balance"};
// The seven date formats offered, in order.
QStringList dateFormats();

// The column form of the statement import as typed.
struct ImportForm {
    // One text per role of kColumnRoles.
    std::array<QString, 8> cols;
    bool signedAmount = false;
    QString dateFormat = QStringLiteral("DD/MM/YYYY");
    QString decimal = QStringLiteral(".");
    QString headerRows = QStringLiteral("1");

    // The saved map's values, else empty columns and the defaults.
    static ImportForm of(const std::optional<ColumnMap>& saved);
    QString& col(const char* role);
    const QString& col(const char* role) const;
    // The rows above the data as typed when a whole number, else 1: how the header names are found.
    int rowsForNames() const;
    // The map of the form, or none while a needed column is missing or the rows above the data are not 0 to 20.
    std::optional<ColumnMap> map() const;
    // "Choose the date, the narrative and ... columns."
    QString problem() const;
};

// The saved map in one line: its date, narrative and amount columns and its date format.
QString savedMapLine(const ColumnMap& map);
// "Opening + <n> lines = closing", or the sum that does not add up.
QString balanceText(const AccountingScope& scope, const Statement& statement);

}  // namespace banks
}  // namespace tovera
