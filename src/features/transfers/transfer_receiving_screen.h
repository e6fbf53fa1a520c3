#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/json.h"
#include "ui/controls/key_value_rows.h"
#include "protocol/transfers/transfer_unit.h"
#include "transport/main_commerce_answers.h"
#include "ui/typed_parts.h"

class QCheckBox;
class QLineEdit;
class QVBoxLayout;

namespace tovera {

class ScheduledTimer;
class Scheduler;
class TransferReceivingController;
struct TransferReceivingView;

// The Main's page for receiving a transfer sent to this branch: the transfer
// is chosen or typed and loaded, what arrived now is typed line by line,
// reviewed and confirmed through the controller. Typing and review move no
// stock; the rest of a partly received transfer stays open for later.
class TransferReceivingScreen : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        TransferReceivingController& controller;
        std::function<void()> onRecovery;
        Scheduler& scheduler;
    };

    explicit TransferReceivingScreen(Inputs inputs, QWidget* parent = nullptr);
    ~TransferReceivingScreen() override;

    // Inspects the chosen, matched or typed transfer, and reads the list again.
    void load();
    // Checks what was typed and hands the receipt to the controller for review.
    QCoro::Task<void> review();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    using Fields = std::vector<std::pair<std::string, QLineEdit*>>;

    void render();
    bool reshape(int width);
    void readIncoming();
    QCoro::Task<void> readIncomingList();
    // Empties the quantity and price fields and makes them anew for the view's lines.
    void buildFields(const TransferReceivingView& view);
    bool locked() const;
    std::optional<TransferUnit> unitOf(const std::string& lineId) const;
    QLineEdit* keptField(const QString& key);
    std::vector<QLineEdit*> keptFields() const;

    std::vector<QWidget*> notices();
    QWidget* controls(bool locked);
    QWidget* linesPane(const std::optional<Json>& review, bool locked, int height);
    QWidget* details(const TransferReceivingView& view, bool locked, int height);
    QWidget* lineTable(const TransferReceivingView& view, bool locked);
    QWidget* lineCards(const TransferReceivingView& view, bool locked);
    QWidget* medicine(const Json& line) const;
    QWidget* portion(const TransferReceivingView& view, const Json& line, bool locked, bool card);
    QWidget* history();

    // The review and the confirm panel.
    QWidget* confirmPanel(const std::optional<Json>& review, bool locked, int height);
    std::vector<KeyValueRows::Row> typedFigures();
    std::vector<KeyValueRows::Row> reviewedFigures(const Json& review);
    std::vector<QWidget*> actions(bool locked);
    QWidget* reviewPanel(const std::optional<Json>& review, int height);
    QWidget* reviewTable(const std::vector<const Json*>& allocations);
    QWidget* reviewCards(const std::vector<const Json*>& allocations);
    QWidget* reviewedMedicine(const Json& allocation) const;

    Inputs inputs_;
    QLineEdit* numberField_;
    QLineEdit* receiptNumberField_;
    QCheckBox* arrivedBox_;
    Fields portionFields_;
    Fields priceFields_;
    // The transfer the fields were made for, and whether a load of ours is on its way.
    std::optional<std::string> shownView_;
    std::vector<Json> shownLines_;
    bool inspecting_ = false;
    std::optional<std::string> shownPending_;
    bool arrived_ = false;
    std::optional<std::vector<IncomingTransfer>> incoming_;
    // The last incoming list was read without the cloud service.
    bool incomingUnreached_ = false;
    std::optional<std::string> selected_;
    std::unique_ptr<ScheduledTimer> refreshTimer_;
    bool badQuantity_ = false;
    bool receiptNumberMissing_ = false;
    // What follows the receipt number and the quantities as they are typed.
    TypedParts typed_;
    std::optional<QString> unknownNumber_;

    QVBoxLayout* layout_ = nullptr;
    QWidget* shown_ = nullptr;
    bool wideShape_ = false;
    bool tableShape_ = false;
    bool controlsRow_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovera
