#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

class QVBoxLayout;

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/main/starting_stock_entry.h"
#include "features/main/starting_stock_rows_list.h"
#include "main_runtime/counts/starting_stock.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_table.h"

namespace tovera {

class BusyButton;
class MainAuthController;

// A file the user chose: its bytes and its name.
struct PickedFile {
    QByteArray bytes;
    QString name;
};
// Asks the user for one CSV file; none when they cancel.
using CsvPicker = std::function<QCoro::Task<std::optional<PickedFile>>()>;
// The platform's file-open dialog, offering CSV files only.
QCoro::Task<std::optional<PickedFile>> pickCsvFile();

// The starting stock of a new branch's first Count: the rows to import, added
// from CSV files, previewed through the cloud service and imported into the
// Count. The rows, the preview and the problems live in the controller; the
// panel keeps only what it said about the last file and the import id of the
// preview in view.
class StartingStockPanel : public ToveraPanel {
    Q_OBJECT
public:
    StartingStockPanel(MainAuthController& controller, CsvPicker picker = pickCsvFile, ProductLinkMaker links = {},
                       QWidget* parent = nullptr);

    // Whether the page lets the panel act; rows lay out as a table from 900 px of `width`.
    void setPlace(bool enabled, int width);

private:
    void rebuild();
    bool editable() const;
    // Every change of the rows drops the preview, and with it the import id.
    void changeRows(std::vector<StartingStockInput> rows);
    QCoro::Task<void> readCsv();
    QWidget* rowsView();
    // The widgets of one row, made only while it is in view.
    QWidget* tableRow(int index, const std::vector<TvColumn>& columns);
    QWidget* cardRow(int index);
    BusyButton* rowRemover(int index);
    // The catalogue's product of a row; none when it names none, or several.
    std::optional<StartingStockProduct> rowProduct(const StartingStockInput& row) const;
    QString productWords(const StartingStockInput& row) const;
    // The row's details link, when its product is known and the app lent the link.
    QWidget* detailsLink(const StartingStockInput& row, const QString& key) const;

    MainAuthController& controller_;
    CsvPicker picker_;
    ProductLinkMaker links_;
    StartingStockRowsModel rowsModel_;
    // Kept across rebuilds, between the heading and the rest.
    StartingStockEntry* entry_;
    QVBoxLayout* headSlot_;
    QWidget* head_ = nullptr;
    QVBoxLayout* restSlot_;
    QWidget* rest_ = nullptr;
    bool enabled_ = false;
    int width_ = 0;
    // What the panel said about the last file, in the language in force; empty for nothing.
    std::function<QString()> csvProblem_;
    std::function<QString()> csvAdded_;
    std::optional<std::string> importId_;
};

}  // namespace tovera
