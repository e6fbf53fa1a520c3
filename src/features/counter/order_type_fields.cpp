/*
 * Draws the counter's choices of order type and delivery fee, and gives the words that go with
 * them. A tap goes out through the owner's callback and changes nothing here: OrderTypeField takes
 * its new value through setValue, while DeliveryFeeField keeps the value it was built with. A
 * field made without a callback shows plain text instead of buttons. Both fields renew their words
 * when the look changes, the first by refreshing the widgets it has and the second by building all
 * its children again.
 */
#include "features/counter/order_type_fields.h"

#include <QHBoxLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/controls/action_styles.h"
#include "ui/controls/tap_feedback.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

// These texts are what the field hands to onChanged_ and what it compares value_ with; the
// translated words are for display only.
const QString pickUp = QStringLiteral("PICK_UP");
const QString delivery = QStringLiteral("DELIVERY");

TextView* hint(const QString& text, const QString& key) {
    auto* view = new TextView(text, TvTextStyle{13, QFont::Normal, &ToveraColors::accent});
    view->setObjectName(key);
    return view;
}

// Mixes each channel on its own, alpha included: t = 0 gives `from`, t = 1 gives `to`, and a red
// of 0.2 going to 0.6 is 0.3 at t = 0.25. Keep t within 0 to 1, the range selection_ moves in.
QColor blend(const QColor& from, const QColor& to, qreal t) {
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// The mark is part of the text, so a selected choice can be told without its colour.
QString checked(const QString& label, bool selected) { return selected ? QStringLiteral("✓  ") + label : label; }

}  // namespace

// An absent type equals neither text, so it falls through to Pick-up like an unknown one.
QString orderTypeWord(const std::optional<QString>& type) {
    if (type == delivery) return ToveraLanguage::tr(QStringLiteral("Delivery"), QStringLiteral("توصيل"));
    if (type == QLatin1String("ONLINE")) return ToveraLanguage::tr(QStringLiteral("Online"), QStringLiteral("أونلاين"));
    return ToveraLanguage::tr(QStringLiteral("Pick-up"), QStringLiteral("استلام"));
}

QString deliveryFeeName(const DeliveryFee& fee) {
    // A fee without an id is taken as the built-in one, whose word is translated; its stored name
    // is not used.
    if (!fee.id()) return ToveraLanguage::tr(QStringLiteral("Delivery"), QStringLiteral("التوصيل"));
    // A name typed in Latin letters keeps its order beside Arabic words.
    const QString name = QString::fromStdString(fee.name());
    return ToveraLanguage::isArabic() ? firstStrongIsolate(name) : name;
}

// fromKm alone decides whether there is a band. With 0 and 5 the range reads 0–5, and an absent
// upper end adds nothing after the dash.
std::optional<QString> deliveryFeeRadius(const DeliveryFee& fee) {
    if (!fee.fromKm()) return std::nullopt;
    const QString range =
        QString::fromStdString(*fee.fromKm()) + QChar(0x2013) + QString::fromStdString(fee.toKm().value_or(""));
    // Without the isolate, the numbers around the dash could change places inside right-to-left
    // text. The Arabic unit stays outside it and follows the direction of the line.
    return ToveraLanguage::isArabic() ? ltrIsolate(range) + QStringLiteral(" كم") : range + QStringLiteral(" km");
}

// Whether onChanged is set decides here, once, which children exist: shown_ for the read-only
// field, or the two buttons and the hint. The pointers of the other kind stay null.
OrderTypeField::OrderTypeField(std::optional<QString> value, OnChanged onChanged, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("order-type"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    label_ = new TextView({}, fieldLabelStyle(), this);
    column->addWidget(label_);
    if (!onChanged_) {
        shown_ = new TextView({}, TvTextStyle{15, QFont::DemiBold}, this);
        shown_->setObjectName(QStringLiteral("order-type-value"));
        column->addWidget(shown_);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // Makes the tap handler of one button. The type is captured by value because the handler
        // outlives this constructor. A tap on the type already held is ignored, and a tap on the
        // other one leaves value_ as it is, so the button turns selected only after the owner
        // calls setValue.
        const auto choose = [this](const QString& type) {
            return [this, type] {
                if (value_ != type && onChanged_) onChanged_(type);
            };
        };
        pickUp_ = toggleButton(false, QStringLiteral("order-type-PICK_UP"), {}, choose(pickUp), 0, this);
        delivery_ = toggleButton(false, QStringLiteral("order-type-DELIVERY"), {}, choose(delivery), 0, this);
        row->addWidget(pickUp_, 1);
        row->addWidget(delivery_, 1);
        column->addLayout(row);
        needed_ = hint({}, QStringLiteral("order-type-needed"));
        // Begun without a type, the field keeps the hint's room once one is chosen: the choice pressed stays put
        // however the page around it scrolls.
        if (!value_) keepRoomWhenHidden(needed_);
        column->addWidget(needed_);
    }
    // The widgets above were made with empty texts; the refresh that follows gives them their
    // first words, and a later look change runs the same path.
    onLookChanged(this, [this] { refresh(); });
    refresh();
}

// Does not call onChanged_, so the owner can call it from that callback without starting a loop.
void OrderTypeField::setValue(std::optional<QString> value) {
    value_ = std::move(value);
    refresh();
}

void OrderTypeField::refresh() {
    label_->setText(ToveraLanguage::tr(QStringLiteral("Order type"), QStringLiteral("نوع الطلب")));
    // A set shown_ means the read-only field. The return has to come before the loop, since the
    // buttons and needed_ are null in that case.
    if (shown_) {
        shown_->setText(orderTypeWord(value_));
        return;
    }
    // A value that is neither of the two, such as ONLINE, leaves both buttons unselected.
    for (auto [button, type] : {std::pair{pickUp_, pickUp}, std::pair{delivery_, delivery}}) {
        const bool selected = value_ == type;
        button->setSelected(selected);
        button->setText(checked(orderTypeWord(type), selected));
    }
    needed_->setText(ToveraLanguage::tr(QStringLiteral("Choose Pick-up or Delivery for every order."),
                                        QStringLiteral("اختر استلام أو توصيل لكل طلب.")));
    // The hint depends on a missing value, not on the buttons: with ONLINE no button is selected
    // and the hint is hidden too.
    needed_->setVisible(!value_);
}

// selection_ is how far the selected look has come, from 0 to 1. It starts at its end value, so a
// choice built as selected is drawn that way at once, without easing.
DeliveryFeeChoice::DeliveryFeeChoice(const DeliveryFee& fee, bool selected, const QString& money,
                                     std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), fee_(fee), selected_(selected), tap_(new TapFeedback(this)),
      ease_(new QVariantAnimation(this)), selection_(selected ? 1 : 0) {
    setObjectName(QStringLiteral("delivery-fee-") + QString::fromStdString(fee.id().value_or("")));
    setMinimumHeight(44);
    // The spoken name leaves out the check mark that restyle puts in the visible text; the
    // selected state is told by the accessible description.
    setAccessibleName(QString::fromStdString(fee.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    name_ = new TextView({}, TvTextStyle{14, QFont::DemiBold}, this);
    row->addWidget(name_, 1);
    QString detail = money;
    if (const auto radius = deliveryFeeRadius(fee)) detail += QStringLiteral(" · ") + *radius;
    row->addWidget(new TextView(detail, TvTextStyle{13, QFont::Medium, &ToveraColors::mutedText}, this));
    ease_->setDuration(200);
    connect(ease_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        selection_ = value.toReal();
        update();
    });
    tap_->setAction(std::move(onTap));
    restyle();
}

// Eases from where the look stands now, not from the far end. If the choice is deselected when
// selection_ has reached 0.4, it runs from 0.4 down to 0 without a jump.
void DeliveryFeeChoice::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // start() does nothing on an animation that is already running, so it is stopped before it
    // gets new ends.
    ease_->stop();
    ease_->setStartValue(selection_);
    ease_->setEndValue(selected ? 1.0 : 0.0);
    ease_->start();
    restyle();
}

// The name's colour and mark switch at once; only the fill and the border follow selection_.
void DeliveryFeeChoice::restyle() {
    name_->setText(checked(QString::fromStdString(fee_.name()), selected_));
    name_->setTextStyle(TvTextStyle{14, QFont::DemiBold, selected_ ? &ToveraColors::brand : &ToveraColors::text});
    setAccessibleDescription(selected_ ? QStringLiteral("selected") : QString());
}

void DeliveryFeeChoice::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the 1-pixel border, which is drawn centred on the path, inside
    // the widget instead of cut at its edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, blend(colours.surface, colours.softInfo, selection_));
    // The tap tint lies over the fill but under the border, so the border keeps its colour during
    // a press.
    painter.fillPath(shape, tap_->overlay(colours.text));
    painter.setPen(QPen(blend(colours.line, colours.brand, selection_), 1));
    painter.drawPath(shape);
}

DeliveryFeeField::DeliveryFeeField(std::vector<DeliveryFee> fees, std::optional<DeliveryFee> value, Money money,
                                   OnChanged onChanged, QWidget* parent)
    : QWidget(parent), fees_(std::move(fees)), value_(std::move(value)), money_(std::move(money)),
      onChanged_(std::move(onChanged)), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("delivery-fee"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    onLookChanged(this, [this] { build(); });
    build();
}

void DeliveryFeeField::build() {
    // build runs again on a look change, so the column is emptied first; otherwise a second set of
    // widgets would be added under the old one.
    clearLayout(column_);
    column_->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Delivery fee"), QStringLiteral("رسوم التوصيل")),
                                    fieldLabelStyle(), this));
    // Choices need both a callback and at least one fee; the other cases go on to the single line
    // below.
    if (onChanged_ && !fees_.empty()) {
        for (const DeliveryFee& fee : fees_) {
            // Fees are matched by id, so the stored value still selects its entry if its name or
            // price differs from the one in the list.
            const bool selected = value_ && value_->id() == fee.id();
            // The selected fee gets an empty action and so cannot be reported again; the others
            // carry their own copy of the fee to hand to onChanged_.
            column_->addWidget(new DeliveryFeeChoice(fee, selected, money_(QString::fromStdString(fee.price())),
                                                     selected ? std::function<void()>{} :
                                                              [this, fee] { onChanged_(fee); },
                                                     this));
        }
        if (!value_)
            column_->addWidget(hint(ToveraLanguage::tr(QStringLiteral("Choose the delivery fee for this order."),
                                                       QStringLiteral("اختر رسوم التوصيل لهذا الطلب.")),
                                    QStringLiteral("delivery-fee-needed")));
        return;
    }
    // With no fee chosen, the line shows the built-in one.
    const DeliveryFee shown = value_.value_or(DeliveryFee::builtIn());
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("delivery-fee-value"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    QString name = deliveryFeeName(shown);
    if (const auto radius = deliveryFeeRadius(shown)) name += QStringLiteral(" · ") + *radius;
    row->addWidget(new TextView(name, TvTextStyle{15, QFont::DemiBold}, line), 1);
    auto* price = new TextView(money_(QString::fromStdString(shown.price())), TvTextStyle{15, QFont::DemiBold}, line);
    price->setTextDirection(moneyDirection());
    row->addWidget(price);
    column_->addWidget(line);
    // A callback at this point means that fees_ is empty, since the other case returned above; the
    // note tells the user why there is nothing to choose.
    if (onChanged_)
        column_->addWidget(noteText(ToveraLanguage::tr(QStringLiteral("No delivery fee is in use: the delivery line is 0."),
                                                       QStringLiteral("لا توجد رسوم توصيل مستخدمة: سطر التوصيل صفر.")),
                                    QStringLiteral("delivery-fee-none")));
}

}  // namespace tovera
