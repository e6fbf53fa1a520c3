/*
 * Builds the cards that show a closing shift's money. The view's constructor either shows a notice
 * for an empty shift or calls cards, which makes the widgets in display order, and puts them in a
 * grid whose columns follow the width. Helper functions turn the shift's entries into translated
 * detail lines, and ShiftCard stacks title, amount and details. The shift is read only during
 * construction, so new figures or another language need a new view.
 */
#include "features/reports/closing_shift_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "features/printing/closing_shift_slip.h"
#include "protocol/reports/closing_shift.h"
#include "ui/controls/tile_rows_layout.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_shadow.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

QString q(const std::string& text) { return QString::fromStdString(text); }

QString amountText(ReportAmount amount) { return q(amount.show()); }

QString joined(const QStringList& parts, const QString& between) { return parts.join(between); }

// The amount in large bold figures and the currency after it on one baseline,
// left to right in both languages, shrunk as a whole when the card is narrow.
class CardAmount : public QWidget {
public:
    // A changed look may change the font measures, so the layout must ask for the size again as
    // well as repaint.
    CardAmount(const QString& amount, bool total) : amount_(amount), total_(total) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        onLookChanged(this, [this] {
            updateGeometry();
            update();
        });
    }

    QSize sizeHint() const override {
        return {qCeil(naturalWidth()), qCeil(QFontMetricsF(amountStyle().font()).height())};
    }
    // A minimum width of zero lets the layout make the widget narrower than its text; paintEvent
    // then scales the text down. The height stays that of the full-size figures.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const QFont amountFont = amountStyle().font();
        const QFont unitFont = unitStyle().font();
        const QFontMetricsF amountMetrics(amountFont);
        const qreal natural = naturalWidth();
        // Shrinks but never enlarges: text 150 wide in a widget 100 wide is scaled by two thirds,
        // while in 200 it stays at full size.
        const qreal scale = natural > width() && natural > 0 ? width() / natural : 1.0;
        // In right to left the whole group moves to the right edge, but the amount still comes
        // before the currency inside it.
        const qreal x = isRightToLeft() ? width() - natural * scale : 0;
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(x, (height() - amountMetrics.height() * scale) / 2);
        // From here on coordinates are in unscaled text units, so the gap and both fonts shrink
        // together.
        painter.scale(scale, scale);
        const qreal baseline = amountMetrics.ascent();
        painter.setFont(amountFont);
        painter.setPen(amountStyle().resolvedColor());
        painter.drawText(QPointF(0, baseline), amount_);
        painter.setFont(unitFont);
        painter.setPen(unitStyle().resolvedColor());
        // Drawn on the amount's baseline, not centred by its own smaller font, and as a separate
        // text so that the Arabic currency cannot swap places with the figures.
        painter.drawText(QPointF(amountMetrics.horizontalAdvance(amount_) + kGap, baseline), unit());
    }

private:
    static constexpr qreal kGap = 6;

    TvTextStyle amountStyle() const {
        return {26, QFont::Bold, total_ ? &ToveraColors::accent : &ToveraColors::text};
    }
    static TvTextStyle unitStyle() { return {14, QFont::DemiBold, &ToveraColors::brand}; }
    static QString unit() { return L::tr(QStringLiteral("EGP"), QStringLiteral("ج.م")); }

    // Must add up the same fonts, gap and texts that paintEvent draws, or the scale and right
    // alignment will be off.
    qreal naturalWidth() const {
        return QFontMetricsF(amountStyle().font()).horizontalAdvance(amount_) + kGap +
               QFontMetricsF(unitStyle().font()).horizontalAdvance(unit());
    }

    QString amount_;
    bool total_;
};

// A framed box with rounded corners; the total card's frame is thicker and in the accent colour.
class ShiftCard : public QWidget {
public:
    // The key goes into the object names untranslated, so they are the same in both languages. An
    // empty detail adds no text widget.
    ShiftCard(const QString& key, const QString& title, ReportAmount amount, const QString& detail, bool total)
        : total_(total) {
        setObjectName(QStringLiteral("shift-card-") + key);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 18, 20, 18);
        layout->setSpacing(8);
        layout->addWidget(new TextView(title, {14, QFont::Medium, &ToveraColors::mutedText}));
        auto* figure = new CardAmount(amountText(amount), total);
        figure->setObjectName(QStringLiteral("shift-amount-") + key);
        layout->addWidget(figure);
        if (!detail.isEmpty()) {
            auto* lines = new TextView(detail, {13, QFont::Normal, &ToveraColors::mutedText});
            lines->setObjectName(QStringLiteral("shift-detail-") + key);
            layout->addWidget(lines);
        }
        // Takes up spare height, so the content stays at the top when the card is taller than it
        // needs.
        layout->addStretch(1);
        onLookChanged(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        if (!total_) {
            paintPanelShape(painter, rect(), 12, colours.surface, colours.line);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The 2 px pen is centred on the path, so an inset of 1 keeps the whole frame inside the
        // widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        painter.fillPath(shape, colours.surface);
        painter.setPen(QPen(colours.accent, 2));
        painter.drawPath(shape);
    }

private:
    bool total_;
};

// The match is exact and case-sensitive; any other method name is shown as it came, in either
// language.
QString methodTitle(const std::string& name) {
    if (name == "Cash") return L::tr(QStringLiteral("Cash"), QStringLiteral("نقدًا"));
    if (name == "Other payment") return L::tr(QStringLiteral("Other payment"), QStringLiteral("دفع آخر"));
    return q(name);
}

// Gives no text when there is nothing besides the collected amount. Otherwise the collected amount
// leads and only the nonzero parts follow: 500 collected with 50 refunded gives a collected part
// and a refunds part. The minus signs come from the labels, not from the amounts.
QString methodDetail(const ShiftMethod& method) {
    const ReportAmount zero = ReportAmount::zero();
    if (method.refunds() == zero && method.customerPayments() == zero && method.payouts() == zero &&
        method.supplierCash() == zero) {
        return {};
    }
    QStringList parts{L::tr(QStringLiteral("Collected "), QStringLiteral("المحصل ")) + amountText(method.collected())};
    if (method.customerPayments() != zero) {
        parts << L::tr(QStringLiteral("Customer payments "), QStringLiteral("دفعات العملاء ")) +
                     amountText(method.customerPayments());
    }
    if (method.refunds() != zero) {
        parts << L::tr(QStringLiteral("Refunds -"), QStringLiteral("المردود -")) + amountText(method.refunds());
    }
    if (method.payouts() != zero) {
        parts << L::tr(QStringLiteral("Payouts -"), QStringLiteral("المسحوبات -")) + amountText(method.payouts());
    }
    if (method.supplierCash() != zero) {
        parts << L::tr(QStringLiteral("Paid to suppliers -"), QStringLiteral("المدفوع للموردين -")) +
                     amountText(method.supplierCash());
    }
    return joined(parts, QStringLiteral(" · "));
}

// Each part keeps its own direction inside the line.
QString isolatedParts(const QStringList& parts) {
    QStringList isolated;
    for (const QString& part : parts) isolated << firstStrongIsolate(part);
    return joined(isolated, QStringLiteral(" · "));
}

// One line per payout, with the reason only when there is one. The offline notice comes last, and
// is the only line when no payouts are known.
QString payoutsDetail(const ClosingShift& shift) {
    QStringList lines;
    for (const ShiftPayout& payout : shift.payouts()) {
        QStringList parts{shiftTimeText(q(payout.time())), q(payout.user()), amountText(payout.amount())};
        if (payout.reason()) parts << q(*payout.reason());
        lines << isolatedParts(parts);
    }
    if (!shift.payoutsLive()) {
        lines << L::tr(QStringLiteral("Main is offline: payouts as last read online."),
                       QStringLiteral("المحطة الرئيسية غير متصلة: المسحوبات كما قُرئت آخر مرة."));
    }
    return joined(lines, QStringLiteral("\n"));
}

// Each supplier gets a line with name and total, then a line per entry. Entry amounts appear only
// from two entries up, as a single one is covered by the total above it: two entries make three
// lines, both with amounts.
QString supplierCashDetail(const ClosingShift& shift) {
    QStringList lines;
    for (const ShiftSupplierCash& supplier : shift.supplierCash()) {
        lines << firstStrongIsolate(q(supplier.supplier())) + QStringLiteral(" · ") + amountText(supplier.total());
        const bool several = supplier.entries().size() >= 2;
        for (const ShiftSupplierCashEntry& entry : supplier.entries()) {
            QStringList parts{shiftTimeText(q(entry.time)),
                              L::tr(QStringLiteral("invoice "), QStringLiteral("فاتورة ")) + q(entry.number)};
            if (several) parts << amountText(entry.amount);
            lines << isolatedParts(parts);
        }
    }
    return joined(lines, QStringLiteral("\n"));
}

QString totalDetail(const ClosingShift& shift) {
    return formatBusinessDate(q(shift.businessDay()), L::isArabic()) + QStringLiteral(" · ") +
           shiftTimeText(q(shift.from())) + QStringLiteral(" – ") + shiftTimeText(q(shift.to()));
}

// The widgets are made without a parent, so the caller must hand them to a layout or delete them.
// The order here is the order on screen, with the total last.
std::vector<QWidget*> cards(const ClosingShift& shift) {
    std::vector<QWidget*> shown;
    for (const ShiftMethod& method : shift.methods()) {
        shown.push_back(new ShiftCard(q(method.name()), methodTitle(method.name()), method.net(), methodDetail(method),
                                      false));
    }
    // Also made without any payouts when they are not live, so that the offline notice has a card
    // to appear in.
    if (!shift.payouts().empty() || !shift.payoutsLive()) {
        shown.push_back(new ShiftCard(QStringLiteral("payouts"),
                                      L::tr(QStringLiteral("Management payouts"), QStringLiteral("مسحوبات إدارية")),
                                      shift.payoutTotal(), payoutsDetail(shift), false));
    }
    if (!shift.supplierCash().empty()) {
        shown.push_back(new ShiftCard(
            QStringLiteral("supplier-cash"),
            L::tr(QStringLiteral("Paid in cash to suppliers"), QStringLiteral("مدفوع نقدًا للموردين")),
            shift.supplierCashTotal(), supplierCashDetail(shift), false));
    }
    shown.push_back(new ShiftCard(QStringLiteral("total"), L::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")),
                                  shift.total(), totalDetail(shift), true));
    return shown;
}

}  // namespace

// Uses the formatter from the printing code, so a change to it changes the times on these cards
// too.
QString shiftTimeText(const QString& time) { return slipTime(time, L::isArabic()); }

ClosingShiftView::ClosingShiftView(const ClosingShift& shift, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("closing-shift-view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With none of the three lists filled, the notice stands alone and even the total card is left
    // out.
    if (shift.methods().empty() && shift.payouts().empty() && shift.supplierCash().empty()) {
        auto* empty = new NoticeBanner(TvTone::info, L::tr(QStringLiteral("No payments were taken in this time."),
                                                           QStringLiteral("لم تُحصَّل أي مدفوعات في هذا الوقت.")));
        empty->setObjectName(QStringLiteral("shift-empty"));
        layout->addWidget(empty);
        return;
    }
    auto* grid = new QWidget;
    auto* rows = new TileRowsLayout(grid, 20, [](int width, int) { return cardsPerRow(width); });
    for (QWidget* card : cards(shift)) rows->addWidget(card);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Fewer cards a row mean more rows, so the grid's height depends on its width: six cards take
    // two rows at 1000 wide but three at 999.
    policy.setHeightForWidth(true);
    grid->setSizePolicy(policy);
    layout->addWidget(grid);
}

int ClosingShiftView::cardsPerRow(int width) {
    if (width >= 1000) return 4;
    if (width >= 520) return 2;
    return 1;
}

}  // namespace tovera
