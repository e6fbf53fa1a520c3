#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/counts/starting_stock.h"
#include "main_runtime/counts/starting_stock_catalogue.h"
#include "ui/design/tovera_colors.h"

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace tovera {

class MainAuthController;
class TextView;

// Makes the small details link beside a product, opening its medical card
// (`productId` is its central product id, else its pharmacy product id). The
// app lends the counter's link, which this area may not include.
using ProductLinkMaker = std::function<QWidget*(const QString& name, const std::string& productId, bool compact)>;

// Its name, then " · " and its local name when it has one that differs.
QString startingStockLabel(const StartingStockProduct& product);
// 13 px text in `colour`, under `key`.
TextView* colouredNote(const QString& words, ToveraColorRole colour, const QString& key);

// The id that opens a product's medical card: its central product, else its pharmacy product.
std::string medicalIdOf(const StartingStockProduct& product);

// The amount to store for one box: the typed text with Arabic digits made
// Latin, times the box size when it was typed for one unit, half up to 4
// decimals. A text that cannot be converted stays as typed for the row check
// to refuse.
std::string perBoxAmount(const StartingStockProduct& product, const QString& typed, bool perUnit);

// Whether the per-box or per-unit choice applies to the product: it has a unit
// code and a box size that is not 1.
bool offersPerUnit(const StartingStockProduct& product);

// "1 box = 20 tablets"; none without a box size.
std::optional<QString> boxSizeWords(const StartingStockProduct& product);

// The upper block of the starting stock panel: one product at a time, chosen
// by name or code or from a scanned box, with its batch, expiry, boxes, loose
// units, cost and price, tested alone before it joins the rows. The fields
// are made once and kept for the entry's life; a change rebuilds only what is
// around them.
class StartingStockEntry : public QWidget {
    Q_OBJECT
public:
    using AddRow = std::function<void(StartingStockInput row)>;

    StartingStockEntry(MainAuthController& controller, ProductLinkMaker links, AddRow addRow,
                       QWidget* parent = nullptr);

    // Whether the page lets the panel act, and whether the panel is wide.
    void setPlace(bool enabled, bool wide);
    // A recognised scan, or Enter in the code field.
    void onScan(const QString& text);

private:
    bool editable() const;
    void build();
    QWidget* productBox();
    QWidget* amountField(const QString& key, const QString& label, QLineEdit* field, QComboBox* per);
    void refreshSuggestions();
    void refreshPerChoices();
    void choose(const StartingStockProduct& product);
    void clearChoice();
    void add();
    QString looseLabel() const;

    MainAuthController& controller_;
    ProductLinkMaker links_;
    AddRow addRow_;
    bool enabled_ = false;
    bool wide_ = false;

    QLineEdit* scan_;
    QLineEdit* search_;
    QLineEdit* batch_;
    QLineEdit* expiry_;
    QLineEdit* boxes_;
    QLineEdit* loose_;
    QLineEdit* cost_;
    QLineEdit* price_;
    QComboBox* costPer_;
    QComboBox* pricePer_;

    std::optional<StartingStockProduct> chosen_;
    bool costPerUnit_ = false;
    bool pricePerUnit_ = false;
    // What the last scan said, in the language in force; empty for nothing.
    std::function<QString()> scanNote_;
    bool scanFoundNothing_ = false;
    std::vector<std::string> batchChoices_;
    std::function<QString()> entryProblem_;
    std::vector<StartingStockProduct> suggestions_;
    int highlighted_ = 0;

    QWidget* form_ = nullptr;
    QVBoxLayout* suggestionColumn_ = nullptr;
};

}  // namespace tovera
