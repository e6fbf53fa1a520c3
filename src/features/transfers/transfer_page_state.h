#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/transfers/transfer_catalogue.h"
#include "ui/design/tv_button.h"

class QLineEdit;
class QWidget;

namespace tovera {

// What the transfer management page keeps while it lives, across its redraws.
// Its text fields belong to the page widget and move into each new drawing,
// so typed text and the cursor survive a redraw.
struct TransferPageState {
    TransferPageState(QWidget* page, std::optional<std::string> warehouseId);

    // The fields held by the page while no drawing shows them.
    void takeBackFields(QWidget* page);
    // The field of an allocation's typed receipt, made empty the first time.
    QLineEdit* receiveQuantity(const std::string& allocationId, QWidget* page);

    bool requesting;
    std::optional<std::string> source;
    std::optional<std::string> destination;
    bool waitingOnly = true;
    bool autoOpened = false;
    std::optional<std::string> selectedTransferId;
    std::optional<std::string> shownDetailId;
    std::optional<std::string> releaseAllocation;
    bool partialReceipt = false;
    std::map<std::string, QPointer<QLineEdit>> receiveQuantities;
    QLineEdit* reasonText;
    QLineEdit* releaseQuantityText;
    QLineEdit* receiptNumberText;
    QLineEdit* searchText;
    QLineEdit* quantityText;
    QLineEdit* requestNumberText;
    std::optional<std::string> unitChoice;
    std::optional<std::string> batchChoice;
    std::optional<QString> localFailure;
    std::int64_t searchOffset = 0;
    std::vector<TransferCatalogProduct> pharmacyResults;
    bool pharmacySearching = false;
    bool pharmacySearched = false;
    bool pharmacySearchFailed = false;
};

struct TransferFieldOptions {
    bool enabled = true;
    bool numeric = false;
    // Run by the "done" key.
    std::function<void()> submit;
};

// A kept field under its label, written left to right, enabled as asked.
QWidget* transferField(QLineEdit* field, const QString& label, const TransferFieldOptions& options = {});
// Buttons side by side, wrapping onto more rows where the width runs out.
QWidget* transferButtonRow(const std::vector<QWidget*>& buttons);
// The page's button style: the kind's action style at `height` with 14-point text.
TvButtonStyle transferAction(TvButtonKind kind, int height = 44);

}  // namespace tovera
