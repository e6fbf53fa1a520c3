#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "protocol/core/json.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/tv_tone.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class KpiTile;
class StatusChip;
class TextView;
class TvButton;
struct CreditScope;

// The four tabs of the credit area, in the order of their strip.
enum class CreditTab { accounts, companies, claims, payments };

QString creditTabRoute(CreditTab tab);
QString creditTabTitle(CreditTab tab);
// "Credit and insurance" / "الآجل والتأمين".
QString creditAreaTitle();
// The subtitle of the area's first page.
QString creditAreaSubtitle();

// The tab strip: one toggle a tab, keyed "credit-tab-<index>"; another tab's
// toggle replaces the location with its route, the current one does nothing.
QWidget* creditTabs(const CreditScope& scope, CreditTab tab, bool phone);

// What a credit page shows; the builder is asked again when the window
// crosses the phone width, so each layout builds only its own parts.
struct CreditPageSetup {
    std::optional<QString> title;
    std::optional<QString> subtitle;
    CreditTab tab = CreditTab::accounts;
    std::vector<QWidget*> filters;
    std::vector<QWidget*> actions;
    std::vector<QWidget*> kpis;
    std::vector<QWidget*> notices;
    QWidget* body = nullptr;
    std::optional<QString> phoneTitle;
    std::optional<QString> phoneSubtitle;
    std::vector<QWidget*> phoneHeader;
    // The phone layout is used only when cards are given.
    std::optional<std::vector<QWidget*>> phoneCards;
    QWidget* phoneAction = nullptr;
    std::vector<QWidget*> phoneFooter;
    std::optional<std::vector<QWidget*>> phoneTools;
};

// The frame of every credit page: the tab strip and toolbar over the figure
// tiles and body, or, in a window narrower than 640 given cards, one column
// of cards with the tools and the strip under them.
class CreditPage : public QWidget {
    Q_OBJECT
public:
    using Build = std::function<CreditPageSetup(bool phone)>;

    CreditPage(const CreditScope& scope, Build build, QWidget* parent = nullptr);

    // Builds the page again for the layout in force.
    void rebuild();
    bool phone() const noexcept { return phone_.value_or(false); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const CreditScope& scope_;
    Build build_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    std::optional<bool> phone_;
};

// A failed credit read: the every-branch panel ("credit-every-branch", no
// button) or "This page could not open" ("credit-failed") with "Try again".
QWidget* creditFailurePanel(const class AccountingFailure& failure, std::function<void()> retry);

struct CreditColumn {
    QString title;
    int flex = 1;
    bool end = false;
};

struct CreditRow {
    QString key;
    std::vector<TvRowCell> cells;
    QString label;
    std::function<void()> onTap;
};

// Rows under column titles, at least 56 high, keyed and tappable; on a phone
// each row is a block of its first cell over "title  value" lines.
class CreditTable : public QWidget {
    Q_OBJECT
public:
    CreditTable(std::vector<CreditColumn> columns, std::vector<CreditRow> rows, bool phone = false,
                QWidget* parent = nullptr);

    // Other rows under the same columns; rows of the same keys change in place.
    void setRows(std::vector<CreditRow> rows);
    // Tappable rows under these keys, each made by `row` only once it is drawn
    // or tapped: a list of thousands prepares the rows on screen.
    void setRows(std::vector<QString> keys, std::function<CreditRow(int)> row);
    const TvRowsTable& table() const noexcept { return *table_; }

private:
    void show(std::vector<TvRowData> keyed);
    // The row's cells as the table draws them: on a phone one block.
    std::vector<TvRowCell> drawnCells(const CreditRow& row) const;

    std::vector<CreditColumn> columns_;
    bool phone_;
    TvRowsTable* table_;
    std::function<CreditRow(int)> row_;
};

struct PhoneCardSetup {
    QString title;
    std::optional<QString> subtitle;
    QString thirdLine;
    QString fourthLine;
    QString subtitleKey;
    std::optional<std::pair<QString, TvTone>> chip;
    std::function<void()> onTap;
    QString key;
};

// The same card as one row of a TvRowsTable drawn as cards (phoneCardRows),
// for lists too long for a widget a card; its tap is the table's rowTapped.
TvRowData phoneCardRow(const PhoneCardSetup& setup);
// Rows table cards with a phone card's padding, corners and gap.
TvRowCards phoneCardRows();

// A card of the phone layout: title and amount on the first line, two muted
// lines and a chip under them; a tap anywhere runs on-tap.
class PhoneCard : public QWidget {
    Q_OBJECT
public:
    explicit PhoneCard(PhoneCardSetup setup, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> onTap_;
};

// The label in a 140 wide box, the value semi-bold in the rest.
QWidget* keyValueLine(const QString& label, const QString& value);

// A primary button 52 high across the width.
TvButton* phoneButton(const QString& key, const QString& label, std::function<void()> onPressed);
// A text button at least 48 by 48 with a semi-bold label.
TvButton* phoneLink(const QString& key, const QString& label, std::function<void()> onPressed);
// Money in the money direction, bold on demand.
TvRowCell moneyCell(const CreditScope& scope, const QString& amount, bool bold = false, const QString& key = {});
// The main text (600, or 400 when not bold) over a 13 px muted second line.
TvRowCell twoLines(const QString& main, const QString& second, bool bold = true);
// A plain text cell.
TvRowCell textCell(const QString& text, const TvTextStyle& style = {.size = 15},
                   std::optional<Qt::LayoutDirection> direction = std::nullopt);
TextView* mutedLine(const QString& text, const QString& key = {});
// A muted text keyed `key` in place of a panel's table, inside the panel's padding.
QWidget* panelNote(const QString& text, const QString& key);
KpiTile* creditKpi(const QString& value, const QString& label, std::optional<TvTone> tone = std::nullopt);
// Each amount in accounting form (missing: 0) joined by " · ".
QString bucketLine(const std::vector<QString>& amounts);
// "0xx xxxx xxxx" for an eleven-digit number beginning with 0, left-to-right isolated.
QString phoneText(const QString& phone);
// A short message at the foot of the opener's window, gone after a few
// seconds or at a press.
void showCreditSnack(QWidget* over, const QString& text, const QString& key);
// The rule of every typed credit amount: digits and ".", at most 14 characters.
void amountInput(QLineEdit* field);

}  // namespace tovera
