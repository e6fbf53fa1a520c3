#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "features/counter/counter_catalogue_index.h"
#include "main_runtime/counter/counter_product_rows.h"
#include "protocol/counter/counter_view.h"

class QLineEdit;
class QProgressBar;
class QVBoxLayout;

namespace tovera {

class CounterCatalogue;
class CounterScan;
class CounterScreenState;
class PanelHeading;
class TextView;
class TvRowsTable;
struct TvCellLine;
struct TvRowCell;
struct TvRowData;

// A counter panel: a heading of title and subtitle (with `trailing` at its
// end), the child at least minHeight - 86 (- 48 with a footer) high, then the footer.
QWidget* counterPanel(QWidget* child, const QString& subtitle, const QString& title, int minHeight,
                      QWidget* footer = nullptr, QWidget* trailing = nullptr);

// The counter's search box: typed changes and Enter go to the scan part; the
// widget is kept for the screen's life, so it keeps its text and focus.
class CounterSearchField : public QWidget {
    Q_OBJECT
public:
    CounterSearchField(CounterScreenState& state, CounterScan& scan, QWidget* parent = nullptr);

    void render();
    QLineEdit* box() const noexcept { return box_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeReady();

    CounterScreenState& state_;
    CounterScan& scan_;
    QLineEdit* box_;
    TextView* ready_;
    QProgressBar* busy_;
};

// What the catalogue panel is built from on one render.
struct CataloguePanelInput {
    bool editable = false;
    bool narrow = false;
    int minHeight = 0;
    QWidget* toggles = nullptr;  // the tills' toggles, placed in the heading
    // On the Main's wide page filling the window: the panel takes the room it is given, its rows scrolling inside it.
    bool held = false;
};

// The medicines that can be sold here, matching the search, at most 100
// rows, with the hits of products without stock here after them.
class CounterCataloguePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t kMostRows = 100;

    CounterCataloguePanel(CounterScreenState& state, CounterScan& scan, CounterCatalogue& cells,
                          QWidget* parent = nullptr);

    // Built again only when what it shows changed.
    void render(const CounterView& view, const CataloguePanelInput& input);

    // The insurance prices panel that takes the catalogue's place while an insurer prices the open order.
    std::function<QWidget*(const CounterView&, const CreditCompany&, int minHeight)> insurancePrices;

    // The unit words of a row, and its batch line: its one batch, or how many and the earliest expiry,
    // its days left counted from `today`.
    static QString rowUnits(const CounterProductRow& row);
    static QString rowBatches(const CounterProductRow& row, const QDate& today);

    // Held, it asks for no more than its heading and count: the page gives it the rest of its height.
    bool hasHeightForWidth() const override { return !held_ && QWidget::hasHeightForWidth(); }
    QSize sizeHint() const override { return held_ ? minimumSizeHint() : QWidget::sizeHint(); }

private:
    QWidget* body(const CounterView& view, const std::vector<CounterProductRow>& rows, const QDate& today,
                  const CataloguePanelInput& input);
    // The hits of products without stock here, after the rows; the keys of both kept.
    void fillHits(const std::vector<CounterProductRow>& rows, bool narrow);
    TvRowsTable* table(bool compact, bool widened);
    // The rows in the built form: table rows, or cards when narrow.
    std::vector<TvRowData> shownRows(const CounterView& view, const std::vector<CounterProductRow>& rows, const QDate& today,
                                     bool editable) const;
    std::vector<TvRowData> tableRows(const CounterView& view, const std::vector<CounterProductRow>& rows, const QDate& today,
                                     bool compact, bool editable) const;
    TvRowData cardRow(const CounterView& view, const CounterProductRow& row, const QDate& today, bool editable) const;
    // A row's Alternatives, when offered, and its Add, at the end of `line`.
    void addButtons(const CounterProductRow& row, bool editable, TvCellLine& line) const;
    TvRowCell nameCell(const CounterChoice& choice, TvRowCell cell) const;
    TvRowCell priceCell(const CounterChoice& choice, const std::optional<QString>& currency) const;
    void pressed(const QString& rowKey, const QString& partKey);
    CounterScreenState& state_;
    CounterScan& scan_;
    CounterCatalogue& cells_;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
    bool held_ = false;
    CounterCatalogueIndex index_;
    // What the built panel's form depends on, and what its rows and hits show.
    QString form_;
    QString signature_;
    // The table (cards when narrow), its rows as shown, and the parts it updates in place.
    QPointer<TvRowsTable> table_;
    std::vector<CounterProductRow> tableRows_;
    bool cards_ = false;
    bool compact_ = false;
    bool tableEditable_ = false;
    QPointer<TextView> count_;
    QPointer<QWidget> hitsHolder_;
};

}  // namespace tovera
