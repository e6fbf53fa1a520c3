/*
 * Turns the JSON rows of payouts, payout differences and cash-short shifts into painted cards for
 * the payouts page. Members are read as text, with a blank for what is missing, so an incomplete
 * row still gives a card. The builders compose the lines, the amount and, for the two kinds of
 * check, a button, and PayoutCard lays them out and takes them as children. Nothing here changes
 * data: a press only runs the caller's callback. Words are fixed in the language in force at
 * building, so a change of language needs new cards.
 */
#include "features/payouts/payout_cards.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/payouts/payouts_controller.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "ui/controls/action_styles.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// A member that is absent, null or neither text nor number gives "", which the callers put into a
// line or an object name as it is.
QString memberWords(const Json& row, const char* key) {
    return QString::fromStdString(ManagementPayoutsController::memberText(row, key).value_or(""));
}

TextView* line(const QString& text, const TvTextStyle& style) {
    auto* view = new TextView(text, style);
    return view;
}

TextView* amountText(const QString& money, TvColor colour) {
    auto* view = new TextView(money, TvTextStyle{15, QFont::Bold, colour});
    view->setTextDirection(moneyDirection());
    return view;
}

// A time that is absent or cannot be parsed gives none instead of throwing, so one bad member
// costs a card its time and not the whole card.
std::optional<ProtocolInstant> instantOf(const Json& row, const char* key) {
    const std::optional<std::string> text = textOrNone(row, key);
    if (!text) return std::nullopt;
    try {
        return ProtocolInstant::parseResponse(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The first lines of a check card: where and when, then the shift's hours when known.
std::vector<QWidget*> checkHeading(const Json& row) {
    const TvTextStyle muted{14, QFont::Normal, &ToveraColors::mutedText};
    const QString day = formatBusinessDate(memberWords(row, "business_date"), L::isArabic());
    std::vector<QWidget*> lines{
        line(memberWords(row, "branch_name") + QStringLiteral(" · ") + day, TvTextStyle{15, QFont::DemiBold})};
    if (const std::optional<QString> hours = shiftHours(row)) lines.push_back(line(*hours, muted));
    return lines;
}

// busy is read once here and not followed afterwards. onPressed must hold a function, since
// calling an empty one throws; it lives in the connection and goes with the button.
QWidget* checkButton(TvButtonKind kind, const QString& label, const QString& key, bool busy,
                     std::function<void()> onPressed) {
    auto* button = new TvButton(actionStyle(kind, 44), label);
    button->setObjectName(key);
    button->setEnabled(!busy);
    QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
    return button;
}

}  // namespace

// The widgets come in without a parent. They become children of the card when the filled row joins
// the column and are deleted with it, so a caller must not delete or reuse them.
PayoutCard::PayoutCard(std::vector<QWidget*> lines, TextView* amount, QWidget* button, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    for (QWidget* each : lines) texts->addWidget(each);
    top->addLayout(texts, 1);
    top->addWidget(amount, 0, Qt::AlignTop);
    column->addLayout(top);
    if (button != nullptr) column->addWidget(button, 0, Qt::AlignTrailing);
}

void PayoutCard::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel in on each side keeps the 1 px pen inside the widget: on a card 100 wide the
    // outline runs from 0.5 to 99.5 and covers 0 to 1 and 99 to 100. On the very edge its outer
    // half would be cut off.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, colours.surface);
    painter.setPen(QPen(colours.line, 1));
    painter.drawPath(shape);
}

QString payoutMoney(const QString& amount) { return displayMoney(QStringLiteral("EGP"), amount, L::isArabic()); }

std::optional<QString> shiftHours(const Json& row) {
    const std::optional<ProtocolInstant> from = instantOf(row, "opened_at");
    const std::optional<ProtocolInstant> to = instantOf(row, "closed_at");
    if (!from || !to) return std::nullopt;
    const QString start = formatLocalTime(*from);
    const QString end = formatLocalTime(*to);
    return L::tr(QStringLiteral("Shift ") + start + QStringLiteral("–") + end,
                 QStringLiteral("الوردية من ") + start + QStringLiteral(" إلى ") + end);
}

PayoutCard* payoutCard(const Json& payout, const std::function<std::optional<Words>(const Json*)>* categoryName) {
    const TvTextStyle muted{14, QFont::Normal, &ToveraColors::mutedText};
    std::vector<QWidget*> lines{line(memberWords(payout, "user_name"), TvTextStyle{15, QFont::DemiBold})};
    // Joins only the parts that exist, so a payout without a reason shows its time with no
    // dangling separator. With neither part the line stays, as empty text.
    QStringList second;
    if (const std::optional<ProtocolInstant> at = instantOf(payout, "submitted_at")) {
        second.push_back(formatLocalDayTime(*at, L::isArabic()));
    }
    if (const std::optional<std::string> reason = textOrNone(payout, "reason")) {
        second.push_back(QString::fromStdString(*reason));
    }
    lines.push_back(line(second.join(QStringLiteral(" · ")), muted));
    // The pointer decides whether there is a category line at all, the function's answer what it
    // says. An answer of none marks the payout as unclassified, in the accent colour.
    if (categoryName != nullptr) {
        const std::optional<Words> named = (*categoryName)(findMember(payout, "category_id"));
        const bool unclassified = !named;
        const Words shown = named.value_or(
            Words{QStringLiteral("No category · classify in Accounting"), QStringLiteral("بدون تصنيف · صنّفه في الحسابات")});
        lines.push_back(line(L::tr(shown), TvTextStyle{14, QFont::DemiBold,
                                                       unclassified ? &ToveraColors::accent : &ToveraColors::text}));
    }
    auto* card = new PayoutCard(std::move(lines), amountText(payoutMoney(memberWords(payout, "amount")), &ToveraColors::text));
    card->setObjectName(QStringLiteral("payout-") + memberWords(payout, "id"));
    return card;
}

// The three sums are shown as the row gives them; the difference is not worked out here from the
// other two. The id goes into the object names of card and button, which is what tells the cards
// apart.
PayoutCard* differenceCard(const Json& difference, bool busy, std::function<void()> onDismiss) {
    const QString id = memberWords(difference, "id");
    std::vector<QWidget*> lines = checkHeading(difference);
    const QString main = payoutMoney(memberWords(difference, "main_payouts"));
    const QString saved = payoutMoney(memberWords(difference, "server_payouts"));
    lines.push_back(line(L::tr(QStringLiteral("Management payouts differ: Main counted ") + main +
                                   QStringLiteral(" · saved in Tovera ") + saved,
                               QStringLiteral("المسحوبات الإدارية مختلفة: حسبت المحطة الرئيسية ") + main +
                                   QStringLiteral(" · المسجل في توفيرا ") + saved),
                         TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText}));
    const QString money = payoutMoney(memberWords(difference, "difference"));
    auto* card = new PayoutCard(
        std::move(lines),
        amountText(L::tr(QStringLiteral("Difference ") + money, QStringLiteral("الفرق ") + money), &ToveraColors::accent),
        checkButton(TvButtonKind::secondary, L::tr(QStringLiteral("Dismiss"), QStringLiteral("إغلاق")),
                    QStringLiteral("payout-dismiss-") + id, busy, std::move(onDismiss)));
    card->setObjectName(QStringLiteral("payout-difference-") + id);
    return card;
}

PayoutCard* shortShiftCard(const Json& shift, bool busy, std::function<void()> onRecord) {
    // This row is known by its shift_id, where payouts and differences carry an id.
    const QString id = memberWords(shift, "shift_id");
    const TvTextStyle muted{14, QFont::Normal, &ToveraColors::mutedText};
    std::vector<QWidget*> lines = checkHeading(shift);
    const QString counted = payoutMoney(memberWords(shift, "counted_cash"));
    const QString expected = payoutMoney(memberWords(shift, "expected_cash"));
    lines.push_back(line(L::tr(QStringLiteral("Cash short at closing: counted ") + counted + QStringLiteral(" of ") +
                                   expected + QStringLiteral(" expected"),
                               QStringLiteral("عجز في النقدية عند الإغلاق: المعدود ") + counted + QStringLiteral(" من ") +
                                   expected + QStringLiteral(" متوقع")),
                         muted));
    const QString recordedText = memberWords(shift, "recorded");
    // Compared in whole cents, so the line shows only for a sum above zero: "0.00" gives 0 and no
    // line, "150.5" gives 15050 and the line. A text that cents() cannot read leaves the line out
    // too.
    const std::optional<std::int64_t> recorded = ManagementPayoutsController::cents(recordedText);
    if (recorded && *recorded > 0) {
        const QString money = payoutMoney(recordedText);
        lines.push_back(line(L::tr(money + QStringLiteral(" already recorded as payouts"),
                                   QStringLiteral("تم تسجيل ") + money + QStringLiteral(" كمسحوبات بالفعل")),
                             muted));
    }
    // The amount shown is the row's own remaining, not the expected sum less the counted one.
    const QString remaining = payoutMoney(memberWords(shift, "remaining"));
    auto* card = new PayoutCard(
        std::move(lines),
        amountText(L::tr(QStringLiteral("Short ") + remaining, QStringLiteral("عجز ") + remaining), &ToveraColors::accent),
        checkButton(TvButtonKind::primary, L::tr(QStringLiteral("Record as payout"), QStringLiteral("سجّله كمسحوبات")),
                    QStringLiteral("payout-record-") + id, busy, std::move(onRecord)));
    card->setObjectName(QStringLiteral("payout-short-") + id);
    return card;
}

}  // namespace tovera
