#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/warehouse/warehouse_lines.h"
#include "protocol/core/new_id.h"
#include "protocol/identity/user_identity.h"
#include "ui/design/tv_tone.h"

namespace tovera {

class CloudWarehouse;

// How the invoice total stands against the lines.
struct InvoiceDifference {
    QString text;
    TvTone tone;
};

// The state of one warehouse stock page, receiving from a supplier or
// recording starting stock: the typed texts, the product being typed, the
// lines, and one search, unit load or save at a time. Nothing is kept on the
// device; a failed save is repeated under the same id.
class WarehouseStockController : public QObject {
    Q_OBJECT
public:
    enum class Field { search, batch, expiry, quantity, cost, boxPrice, bonus, invoiceTotal, invoiceNumber };
    static constexpr std::size_t kFields = 9;
    static constexpr std::size_t kShownProducts = 8;

    WarehouseStockController(std::unique_ptr<CloudWarehouse> warehouse, OwnerBranch branch, bool receiving,
                             IdMaker newId = tovera::newId, QObject* parent = nullptr);
    ~WarehouseStockController() override;

    bool receiving() const noexcept { return receiving_; }
    const OwnerBranch& branch() const noexcept { return branch_; }
    const std::string& text(Field field) const { return texts_[static_cast<std::size_t>(field)]; }
    // A change of the search text lets go of the picked product.
    void setText(Field field, std::string text);

    const std::vector<WarehouseProduct>& found() const noexcept { return found_; }
    const std::optional<WarehouseProduct>& picked() const noexcept { return picked_; }
    const std::vector<TransferCatalogUnit>& units() const noexcept { return units_; }
    const TransferCatalogUnit* chosenUnit() const;
    const std::vector<WarehouseSupplier>& suppliers() const noexcept { return suppliers_; }
    const std::optional<std::string>& chosenSupplier() const noexcept { return chosenSupplier_; }
    const std::vector<WarehouseLine>& lines() const noexcept { return lines_; }
    bool busy() const noexcept { return busy_; }
    const std::exception_ptr& problem() const noexcept { return problem_; }
    // The problem is the last save's refusal, said under the save button rather than atop the page.
    bool problemOfSave() const noexcept { return problem_ && problemOfSave_; }
    // The words of the last save that went through, or none.
    std::optional<QString> saved() const;
    const std::optional<std::string>& saveId() const noexcept { return saveId_; }

    // True while the typed quantity and cost are valid but their amount, with
    // the lines' total, is beyond what an amount holds: such a line is refused.
    bool lineTooLarge() const;
    bool lineReady() const;
    bool ready() const;
    bool invoiceTotalBad() const;
    // The sum of the lines' paid amounts, as money.
    std::string linesTotal() const;
    std::optional<InvoiceDifference> invoiceDifference() const;
    // The words of the problem, in the language in force; empty without one.
    QString problemText() const;

    // Receipt mode: the suppliers, asked for once.
    QCoro::Task<void> loadSuppliers();
    QCoro::Task<void> search();
    QCoro::Task<void> pick(std::size_t index);
    void chooseUnit(const std::string& unitId);
    void chooseSupplier(std::optional<std::string> supplierId);
    void addLine();
    void removeLine(std::size_t index);
    // The confirmed save of every line.
    QCoro::Task<void> save();

    // From now on nothing changes and nothing is told.
    void dispose();
    // Disposes, and deletes the controller once no step of it runs.
    void release();

signals:
    void changed();

private:
    std::optional<std::string> typedValue(Field field) const;
    std::optional<std::string> invoiceTotal() const;
    // Runs `steps` with busy on, keeping any failure as the problem, marked as
    // the save's when `saving`; a search or a save clears the problem first, a
    // unit load leaves it.
    QCoro::Task<void> busyStep(std::function<QCoro::Task<void>()> steps, bool clearsProblem = true, bool saving = false);
    void notify();

    std::unique_ptr<CloudWarehouse> warehouse_;
    OwnerBranch branch_;
    bool receiving_;
    IdMaker newId_;
    std::array<std::string, kFields> texts_;
    std::vector<WarehouseProduct> found_;
    std::optional<WarehouseProduct> picked_;
    std::vector<TransferCatalogUnit> units_;
    std::optional<std::string> chosenUnit_;
    std::vector<WarehouseSupplier> suppliers_;
    std::optional<std::string> chosenSupplier_;
    std::vector<WarehouseLine> lines_;
    bool busy_ = false;
    std::exception_ptr problem_;
    bool problemOfSave_ = false;
    bool saved_ = false;
    std::optional<std::string> saveId_;
    bool stopped_ = false;
    bool released_ = false;
    int running_ = 0;
};

}  // namespace tovera
