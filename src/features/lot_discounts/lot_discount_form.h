#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "features/lot_discounts/cloud_lot_discounts.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "ui/tovera_language.h"

class QLineEdit;
class QVBoxLayout;

namespace tovera {

class BusyButton;
class KeyValueRows;
class TextView;
class WrapLayout;

// The discount of one lot: what the lot sells at now, the percent field with
// the price it gives, the Save and Remove actions and, outside a dialog, the
// lot's discount history. In a dialog the field takes the focus at once. A
// change that failed keeps its request id, so pressing again never applies it
// twice; editing the field, or the lot's percent changing under the form, drops it.
class LotDiscountForm : public QWidget {
    Q_OBJECT
public:
    // Given the saved sentence; the form waits for it (it may be gone after).
    using OnSaved = std::function<QCoro::Task<void>(Words)>;
    using OnProblem = std::function<void(std::exception_ptr)>;

    LotDiscountForm(Json lot, CloudLotDiscounts lotDiscounts, OnSaved onSaved, OnProblem onProblem,
                    std::optional<QString> branchName, bool inDialog, IdMaker newRequestId = newId,
                    QWidget* parent = nullptr);

    // The same lot as the service lists it now; a percent other than the one
    // shown before replaces the typed text.
    void setLot(Json lot);
    // While medicines take no discount at the pharmacy, a saved discount says the Main sells them at full price.
    void setMedicinesAtFullPrice(bool atFullPrice) { medicinesAtFullPrice_ = atFullPrice; }
    // The page's or the dialog's words on this lot, shown under Save and
    // Remove. They stay the holder's, taken back before the form goes.
    void holdUnderActions(QWidget* words);

    bool saving() const noexcept { return saving_; }
    const std::optional<std::string>& pendingRequestId() const noexcept { return pendingId_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> save(std::optional<std::string> percent);
    Words savedWords(const std::optional<std::string>& percent) const;
    std::optional<std::string> current() const;
    void render();
    void refreshWords();
    // The Remove action while the lot has a percent.
    void placeRemove();

    Json lot_;
    CloudLotDiscounts lotDiscounts_;
    OnSaved onSaved_;
    OnProblem onProblem_;
    std::optional<QString> branchName_;
    bool inDialog_;
    IdMaker newRequestId_;
    bool saving_ = false;
    std::optional<std::string> pendingId_;

    TextView* heading_;
    TextView* name_;
    TextView* detail_;
    KeyValueRows* figures_;
    TextView* boxPrice_;
    TextView* now_;
    TextView* fieldLabel_;
    QLineEdit* field_;
    TextView* error_;
    TextView* after_;
    TextView* note_;
    BusyButton* save_;
    BusyButton* remove_ = nullptr;
    WrapLayout* actions_;
    QVBoxLayout* underActions_;
    QVBoxLayout* history_ = nullptr;
    bool medicinesAtFullPrice_ = false;
};

}  // namespace tovera
