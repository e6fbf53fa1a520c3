#pragma once

#include <QString>

#include <optional>
#include <string>

#include <QCoro/QCoroTask>

class QWidget;

namespace tovera {

class TransferManagementScreen;

// The panels of the request page of the transfer management screen: the
// route row, the add-line panel with its searches, and the confirm panel
// with the recovery of a creation in doubt. They keep their state in the
// screen's page state and draw the screen again when it changes.
class TransferRequestPanels {
public:
    explicit TransferRequestPanels(TransferManagementScreen& screen) : screen_(screen) {}

    QWidget* routeRow();
    QWidget* addLinePanel(int width);
    QWidget* confirmPanel();

    // The chosen packaging unit, else the one of the largest factor.
    std::optional<std::string> chosenUnit() const;
    void add();
    QCoro::Task<void> select(std::string scope, std::string productId);
    void searchBoth();
    QCoro::Task<void> searchLocal();
    QCoro::Task<void> create();

private:
    QWidget* lineFields(int width);
    QWidget* searchResults();
    QWidget* paging();
    QWidget* lineCard(std::size_t index);
    QString branchName(const std::optional<std::string>& id) const;
    void page(std::int64_t offset);

    TransferManagementScreen& screen_;
};

}  // namespace tovera
