#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "features/accounting/common/accounting_http.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/tv_tone.h"

class QVBoxLayout;

namespace tovera {
class AccountingScope;
class AccountingStatePanel;
}  // namespace tovera

namespace tovera::accounting {


// The report pages' phone layout: a window narrower than 640.
bool phoneLayout(const QWidget* widget);

// The query without the entries whose value is empty, in their order.
AccountingQuery cleanQuery(const std::vector<std::pair<std::string, std::optional<std::string>>>& entries);
// The entries sorted by key, each "key=value", joined by "&": two queries
// with this text ask for the same report.
QString queryKey(const AccountingQuery& query);
// "<name> <from>", or "<name> <from> to <to>" when `to` is given and differs.
QString reportFileName(const QString& name, const QString& from, const std::optional<QString>& to = std::nullopt);
// The control at `width` in the wide toolbar, at the full width in the phone one.
QWidget* sized(QWidget* control, int width);
// The width `sized` gave the control, 0 without one.
int sizedWidth(const QWidget* control);
// The amount text counts 0 (empty and malformed texts count 0).
bool isZero(const QString& amount);
// "<percent>%", or "—" without one.
QString pctText(const std::optional<QString>& percent);
// Two blocks of equal width side by side, 24 apart, or below the phone
// width one under the other, 16 apart.
QWidget* sideBySide(QWidget* first, QWidget* second, Qt::Alignment alignment = {});
// What `build` makes for the layout in force, made again when the window
// crosses the phone width.
QWidget* phoneSwitch(std::function<QWidget*(bool phone)> build);
// An empty block 24 high between the blocks of a report.
QWidget* blockGap();
// The pager under a paged table, at the end side: "Previous" ("<prefix>-previous"),
// enabled after the first page, and "Next" ("<prefix>-next"), enabled when
// there is more; each tells `toPage` the page it moves to.
QWidget* pagerRow(const QString& prefix, int page, bool more, std::function<void(int page)> toPage);
// An amount with the workspace currency in the language in force.
QString slipMoney(const AccountingScope& scope, const QString& amount);

struct RCol {
    QString title;
    int flex = 1;
    // An end-aligned money column.
    bool numeric = false;
};

struct RRow {
    // The first is the row's label, the last the main figure of its phone card.
    std::vector<QString> cells;
    QString key;
    std::function<void()> onTap;
    bool total = false;
    bool heading = false;
    bool indent = false;
    std::optional<QString> note;
    std::optional<std::pair<QString, TvTone>> chip;
};

// A report's table in a titled panel, or below 640 its rows as cards (a
// heading row as a small heading), with the empty text and the notes under
// them.
class ReportTable : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        std::vector<RCol> columns;
        std::vector<RRow> rows;
        std::optional<QString> title;
        std::optional<QString> subtitle;
        std::optional<QString> emptyText;
        std::vector<QString> notes;
        // A last column of each row's chip (wide layout).
        bool chipColumn = false;
        // Phone cards of rows with a chip show it below their figures.
        bool chipBelow = false;
    };

    explicit ReportTable(Setup setup, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(bool phone);
    // Rows drawn from a model: thousands of lines cost no widget each.
    TvRowsTable* rowsTable(std::vector<TvColumn> columns, std::vector<TvRowData> rows, int rowHeight,
                           std::optional<TvRowCards> cards);
    TvRowData wideRow(const RRow& row, std::size_t columnCount) const;
    QWidget* wide();
    QWidget* cards();
    TvRowData card(const RRow& row) const;
    TvRowData chipBelowCard(const RRow& row) const;

    Setup setup_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    std::optional<bool> phone_;
};

// The report checked against the books ("report-books-check"): "Checked
// against the books · difference 0.00" in the ok tone, or the difference in
// the warn tone, with the server's basis under it.
QWidget* booksCheck(const AccountingScope& scope, const QString& difference, const QString& basis,
                    const std::optional<QString>& label = std::nullopt);

// Shown in place of a report that covers every branch for a user who works in some ("report-every-branch").
AccountingStatePanel* everyBranchPanel(const QString& title);

}  // namespace tovera::accounting
