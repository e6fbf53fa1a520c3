#pragma once

#include <QPointer>

#include "features/lot_discounts/lot_page.h"

class QLineEdit;

namespace tovera {

class BusyButton;
class HeldSlot;
class LotPricesController;
class TextView;

// "Change Lot prices": a branch's lots found by name, batch or a scanned box,
// and the chosen lot's current price, new price, reason and price history.
class LotPricesScreen : public LotPage {
    Q_OBJECT
public:
    explicit LotPricesScreen(LotPricesController& controller, QWidget* parent = nullptr);

protected:
    QString emptyNote() const override;
    std::vector<TvColumn> columns() const override;
    std::vector<QWidget*> cells(const Json& lot) const override;
    QString cardLine(const Json& lot) const override;
    QWidget* cardEnd(const Json& lot) const override;
    QWidget* formPanel() override;
    void renderForm() override;
    void parkForm() override;

private:
    QWidget* lotForm(const Json& lot);

    LotPricesController& controller_;
    QLineEdit* price_;
    TextView* priceNote_;
    QLineEdit* reason_;
    BusyButton* save_;
    QPointer<HeldSlot> formHolder_;
    int drawnForm_ = -1;
};

}  // namespace tovera
