#pragma once

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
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

// A counter panel: a heading of title and subtitle (with `trailing` at its
// end), the child at least minHeight - 86 (- 48 with a footer) high, then the footer.
QWidget* counterPanel(QWidget* child, const QString& subtitle, const QString& title, int minHeight,
                      QWidget* footer = nullptr, QWidget* trailing = nullptr);
// Gives a counter panel and its child the heights counterPanel gives them.
void fitCounterPanel(QWidget* panel, QWidget* child, int minHeight, bool footer);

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
};

// The medicines that can be sold here, matching the search, at most 100
// rows, with the hits of products without stock here after them.
class CounterCataloguePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t kMostRows = 100;

    CounterCataloguePanel(CounterScreenState& state, CounterScan& scan, CounterCatalogue& cells,
                          QWidget* parent = nullptr);

    // Updates the kept frame and rows; a row is built only when it is new to
    // the panel or what it shows changed, and at most kMostRows stay built.
    void render(const CounterView& view, const CataloguePanelInput& input);

    // The insurance prices panel that takes the catalogue's place while an insurer prices the open order.
    std::function<QWidget*(const CounterView&, const CreditCompany&, int minHeight)> insurancePrices;

    // The unit words of a row, and its batch line: its one batch, or how many and the earliest expiry.
    static QString rowUnits(const CounterProductRow& row);
    static QString rowBatches(const CounterProductRow& row);

private:
    // One built table row or card, kept while it stays among the most recently shown.
    struct BuiltRow {
        QWidget* widget = nullptr;
        QPointer<QPushButton> add;
        bool sellable = false;
        int generation = -1;  // the index generation its content was last checked in
        QString content;      // its choices as it shows them
        std::uint64_t shownAt = 0;
    };

    // Puts `next` in the panel in place of what it showed.
    void present(QWidget* next);
    void renderInsurancePrices(const CounterView& view, const CataloguePanelInput& input);
    // Builds the panel around the rows again when its heading, columns or look change.
    void renderFrame(const CounterView& view, const CataloguePanelInput& input);
    void renderRows(const CounterView& view, const std::vector<CounterProductRow>& rows, bool editable);
    void renderHits(const std::vector<CounterProductRow>& rows, bool narrow);
    void dropRows();
    BuiltRow build(const CounterView& view, const CounterProductRow& row, bool editable);
    QWidget* add(const CounterProductRow& row, bool offered, bool editable, QPointer<QPushButton>& button);
    QWidget* tableRow(const CounterView& view, const CounterProductRow& row, QWidget* add);
    QWidget* choiceCard(const CounterView& view, const CounterProductRow& row, QWidget* add);
    QWidget* rowUnitBatch(const CounterProductRow& row);
    QWidget* priceCell(const CounterChoice& choice, const std::optional<QString>& currency);

    CounterScreenState& state_;
    CounterScan& scan_;
    CounterCatalogue& cells_;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
    // The insurance prices, while they stand in for the catalogue, and what they were built from.
    QWidget* insurance_ = nullptr;
    QString insuranceShown_;
    // The catalogue's frame and its kept parts, with what the frame was built from.
    QWidget* frame_ = nullptr;
    QString frameShown_;
    QWidget* frameChild_ = nullptr;
    bool frameFooter_ = false;
    int frameMinHeight_ = -1;
    TextView* count_ = nullptr;
    TextView* empty_ = nullptr;
    QWidget* header_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QVBoxLayout* hitsHolder_ = nullptr;
    QWidget* hits_ = nullptr;
    QString hitsShown_;
    std::map<QString, BuiltRow> built_;  // by the row's stock and unit
    std::uint64_t renders_ = 0;
    // Whether the panel is built as cards, and for the tills.
    bool narrow_ = false;
    bool compact_ = false;
};

}  // namespace tovera
