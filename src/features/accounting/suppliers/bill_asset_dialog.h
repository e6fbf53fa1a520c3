#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "features/accounting/common/accounting_scope.h"
#include "protocol/core/json.h"

class QWidget;

namespace tovera::accounting {

struct BillAssetAsk {
    // The line's caption under the title.
    QString heading;
    // Already written as money.
    QString cost;
    QString costNote;
    // The asset's name to start with.
    QString description;
    // When depreciation starts unless changed: the bill's day.
    std::string startDay;
    // What the dialog returned earlier for the same unsaved line.
    std::optional<Json> current;
    // A saved line: the dialog makes the asset itself. None: it only returns the fields.
    std::optional<std::string> lineId;
};

// How the dialog closed, when it was not cancelled: with the fields of an
// unsaved line, the asset made from a saved one, or a request whose answer was lost.
struct BillAssetOutcome {
    std::optional<Json> fields;
    std::optional<std::string> madeAssetId;
    bool lostReply = false;
};

// "Add as a fixed asset": the name, type and depreciation of an asset bought
// on a bill line; the cost comes from the line and is never typed here.
QCoro::Task<std::optional<BillAssetOutcome>> showBillAssetDialog(QWidget* opener, AccountingScope scope, BillAssetAsk ask);

}  // namespace tovera::accounting
