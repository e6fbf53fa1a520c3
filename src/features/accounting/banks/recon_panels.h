#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

#include "features/accounting/common/accounting_page_contract.h"

namespace tovera {
class TvRowsTable;
struct TvRowData;
}  // namespace tovera

namespace tovera::banks {

class ReconState;
struct StatementLineView;

// The statement's lines with the status of each and, while the page may
// act, the actions on it: undo a match, find one, go to card sales, stop
// keeping a line open. A table on a wide window, one block a line on a phone.
class ReconLinesPanel : public QWidget {
    Q_OBJECT
public:
    ReconLinesPanel(ReconState& state, AccountingLinks links, bool phone, QWidget* parent = nullptr);

    TvRowsTable* table() const noexcept { return table_; }
    // Marks the chosen line's row.
    void showSelection();

private:
    // The rows, with the actions of their buttons kept by key.
    std::vector<TvRowData> rows();
    void press(const QString& partKey);

    ReconState& state_;
    AccountingLinks links_;
    bool phone_;
    TvRowsTable* table_ = nullptr;
    QHash<QString, std::function<void()>> actions_;
};

// The book lines no live match takes, at most 30 of them.
QWidget* reconBooksPanel(const ReconState& state);
// Bank lines kept open here or carried in from earlier statements.
QWidget* reconOpenItemsPanel(ReconState& state);

}  // namespace tovera::banks
