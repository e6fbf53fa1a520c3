#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "protocol/sales/delivery_fee.h"

class QHBoxLayout;
class QVBoxLayout;
class QVariantAnimation;

namespace tovera {

class TapFeedback;
class TextView;
class ToggleButton;

// "Delivery", "Online", anything else "Pick-up".
QString orderTypeWord(const std::optional<QString>& type);
// The built-in word for the built-in fee, else the fee's name as stored.
QString deliveryFeeName(const DeliveryFee& fee);
// "0–5 km"; none without a distance band.
std::optional<QString> deliveryFeeRadius(const DeliveryFee& fee);

// How an order reaches the customer: read-only, or a choice of Pick-up and
// Delivery. Online is shown but never offered.
class OrderTypeField : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const QString&)>;

    // Without `onChanged` the field is read-only.
    OrderTypeField(std::optional<QString> value, OnChanged onChanged, QWidget* parent = nullptr);

    void setValue(std::optional<QString> value);

private:
    void refresh();

    std::optional<QString> value_;
    OnChanged onChanged_;
    TextView* label_;
    TextView* shown_ = nullptr;
    ToggleButton* pickUp_ = nullptr;
    ToggleButton* delivery_ = nullptr;
    TextView* needed_ = nullptr;
};

// One fee a user may tap.
class DeliveryFeeChoice : public QWidget {
    Q_OBJECT
public:
    DeliveryFeeChoice(const DeliveryFee& fee, bool selected, const QString& money, std::function<void()> onTap,
                      QWidget* parent = nullptr);

    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    DeliveryFee fee_;
    bool selected_;
    TextView* name_;
    TapFeedback* tap_;
    QVariantAnimation* ease_;
    qreal selection_;
};

// The delivery fee of a Delivery order, read-only or chosen among the branch's fees.
class DeliveryFeeField : public QWidget {
    Q_OBJECT
public:
    using Money = std::function<QString(const QString&)>;
    using OnChanged = std::function<void(const DeliveryFee&)>;

    DeliveryFeeField(std::vector<DeliveryFee> fees, std::optional<DeliveryFee> value, Money money,
                     OnChanged onChanged, QWidget* parent = nullptr);

private:
    void build();

    std::vector<DeliveryFee> fees_;
    std::optional<DeliveryFee> value_;
    Money money_;
    OnChanged onChanged_;
    QVBoxLayout* column_;
};

}  // namespace tovera
