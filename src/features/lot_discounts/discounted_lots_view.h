#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "features/lot_discounts/discounted_lot.h"
#include "ui/tovera_language.h"

class QVBoxLayout;

namespace tovera {

// The lots that sell with a discount now: a table ("discounted-lots") from
// 720 px wide, one card per lot below, each keyed "discounted-lot-<stock>";
// with an edit action, an "Edit" button per lot. Without lots, the empty text.
// Columns for the quantity and for who set the discount show only when a lot
// has them.
class DiscountedLotsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideWidth = 720;
    using OnEdit = std::function<void(const DiscountedLot&)>;

    DiscountedLotsView(std::vector<DiscountedLot> lots, OnEdit onEdit, Words emptyText, QWidget* parent = nullptr);

    bool wide() const noexcept { return wide_; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    QWidget* table() const;
    QWidget* cards() const;
    QWidget* editButton(const DiscountedLot& lot) const;

    std::vector<DiscountedLot> lots_;
    OnEdit onEdit_;
    Words emptyText_;
    bool wide_ = true;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};

}  // namespace tovera
