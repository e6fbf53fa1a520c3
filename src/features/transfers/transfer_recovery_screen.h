#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "ui/page_body.h"

class QVBoxLayout;

namespace tovera {

class StoredTransferIntent;
class TransferRecoveryController;

// "Transfer activity": every transfer action this computer saved for the
// account, newest first, with its outcome, and the recovery of a warehouse
// receipt in doubt by sending its retained request again. It reads the
// journal only, never the service's transfers.
class TransferRecoveryScreen : public QWidget {
    Q_OBJECT
public:
    // Reads the journal at once. `manage` is none in the warehouse workspace.
    TransferRecoveryScreen(TransferRecoveryController& controller, std::function<void()> back,
                           std::function<void()> manage, bool warehouse, QWidget* parent = nullptr);

    // The entry chosen, else the newest unsettled one, else the newest; none without entries.
    const StoredTransferIntent* shownEntry() const;
    void choose(std::string id);

private:
    void render();
    QWidget* content(PageContentSize size);
    QWidget* actions();
    QWidget* listPanel(const StoredTransferIntent* shown);
    QWidget* entryPanel(const StoredTransferIntent& entry);
    void drawReceipt(const StoredTransferIntent& entry, std::vector<QWidget*>& children);
    QString warehouseName(const StoredTransferIntent& entry) const;

    TransferRecoveryController& controller_;
    std::function<void()> back_;
    std::function<void()> manage_;
    bool warehouse_;
    std::optional<std::string> chosen_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
};

}  // namespace tovera
