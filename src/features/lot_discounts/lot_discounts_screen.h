#pragma once

#include <QPointer>

#include <exception>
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
// discount form of the chosen lot. How its Save or Remove ended and the word
// that medicines sell at full price stand under those buttons, so neither
// moves once pressed. A saved change reads the last search again quietly,
// keeping its words.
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
    void parkForm() override;

private:
    // The listing of the lots with a discount, or no search yet.
    bool discountedListing() const;
    QCoro::Task<void> saved(Words words);
    // Reads whether medicines take discounts; the page says so under the form's buttons once it is known that they do not.
    QCoro::Task<void> readMedicines();
    // The words under the form's buttons: how its last press ended and, while
    // that holds, that medicines sell at full price, which the form is told too.
    void renderUnderForm();
    void failed(std::exception_ptr failure);

    CloudLotDiscounts lotDiscounts_;
    IdMaker newRequestId_;
    QPointer<HeldSlot> formHolder_;
    // Kept across layouts and forms: under the form's buttons, or under the note without a lot.
    QWidget* underForm_;
    NoticeBanner* medicinesOff_;
    std::optional<Words> saved_;
    std::exception_ptr failure_;
    QPointer<TvButton> showDiscounted_;
    QPointer<LotDiscountForm> form_;
    std::optional<std::string> formLot_;
    std::optional<bool> medicinesDiscounted_;
};

}  // namespace tovera
