#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/returns/supplier_return.h"

class QVBoxLayout;

namespace tovera {

class PeopleController;

struct SuppliersPageSetup {
    // The returns of one branch, or of every branch for none, in the service's order.
    using ReturnsReader = std::function<QCoro::Task<std::vector<SupplierReturnRecord>>(std::optional<std::string>)>;

    ReturnsReader returns;
    // The branch choice, as (id, name).
    std::vector<std::pair<std::string, QString>> branches;
    QString currency;
};

// The pharmacy's suppliers, where one is added, and the stock the branches
// returned to them, narrowed to one branch when chosen. Returns are read
// only on their tab, each press anew; the newest reading is the one shown.
class SuppliersPage : public QWidget {
    Q_OBJECT
public:
    SuppliersPage(PeopleController& controller, SuppliersPageSetup setup, QWidget* parent = nullptr);

    // The creation time as local "dd/MM HH:mm"; a text that does not parse, unchanged.
    static QString madeOn(const std::string& at);
    // One line of text per return line.
    static QString lineWords(const SupplierReturnRecordLine& line);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> loadReturns();
    QCoro::Task<void> add();
    void render();
    QWidget* tools();
    QWidget* suppliersList();
    QWidget* returnsList();

    PeopleController& controller_;
    SuppliersPageSetup setup_;
    bool showReturns_ = false;
    std::optional<std::string> branchId_;
    std::optional<std::vector<SupplierReturnRecord>> returns_;
    bool returnsFailed_ = false;
    // Only the newest reading's answer is shown.
    int generation_ = 0;
    bool readingReturns_ = false;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
};

}  // namespace tovera
