#pragma once

#include <QPointer>

#include <optional>
#include <string>

#include "features/lot_discounts/cloud_lot_discounts.h"
#include "features/lot_discounts/lot_page.h"
#include "protocol/core/new_id.h"

namespace tovera {

class HeldSlot;
class LotDiscountForm;
class TvButton;
class LotFinder;

// "Lot discounts": a branch's lots with their discounts, found by name,
// batch, a scanned box or as the lots with a discount, and beside them the
// discount form of the chosen lot. A saved change reads the last search again
// quietly, keeping the notices.
class LotDiscountsScreen : public LotPage {
    Q_OBJECT
public:
    LotDiscountsScreen(LotFinder& finder, CloudLotDiscounts lotDiscounts, IdMaker newRequestId = newId,
                       QWidget* parent = nullptr);

protected:
    QString listTitle() const override;
    QWidget* listTrailing() override;
    QString emptyNote() const override;
    std::vector<TvColumn> columns() const override;
    std::vector<QWidget*> cells(const Json& lot) const override;
    QString cardLine(const Json& lot) const override;
    QWidget* cardEnd(const Json& lot) const override;
    QWidget* formPanel() override;
    void renderForm() override;

private:
    // The listing of the lots with a discount, or no search yet.
    bool discountedListing() const;
    QCoro::Task<void> saved(Words words);
    // Reads whether medicines take discounts; the page says so above the form once it is known that they do not.
    QCoro::Task<void> readMedicines();
    // Shows the word that medicines sell at full price while that holds, and tells the form.
    void renderMedicinesWord();

    CloudLotDiscounts lotDiscounts_;
    IdMaker newRequestId_;
    QPointer<HeldSlot> formHolder_;
    QPointer<NoticeBanner> medicinesOff_;
    QPointer<TvButton> showDiscounted_;
    QPointer<LotDiscountForm> form_;
    std::optional<std::string> formLot_;
    std::optional<bool> medicinesDiscounted_;
};

}  // namespace tovera
