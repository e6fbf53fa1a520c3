/*
 * Lets the cashier pick who insures the order and at what co-pay, and lists what each line costs
 * under that choice. render() turns a CounterView into widget states and keeps the order, choice
 * and editability it showed; choose() and applyShare() work on those kept values and both end in
 * apply(). apply() stores the choice first, then sends the order's own lines as an EDIT, and puts
 * the earlier choice back when that EDIT is refused. The co-pay text, its focus, its seed and its
 * invalid flag live in CounterScreenState, so a change to them is followed by notify().
 * counterInsurancePricesPanel() stands apart: it builds a new widget from the view and keeps no
 * state.
 */
#include "features/counter/counter_insurance_panel.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

#include "features/counter/counter_catalogue_panel.h"
#include "features/counter/counter_controller.h"
#include "features/counter/counter_edits.h"
#include "features/counter/counter_review_panel.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/lined_box.h"
#include "features/counter/order_money.h"
#include "features/credit/credit_texts.h"
#include "main_runtime/credit/credit_math.h"
#include "protocol/core/failure_log.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr const char* kLogTag = "counter_screen";

QString q(const std::string& text) { return QString::fromStdString(text); }
// A missing value becomes an empty string, so callers can show an optional field without testing
// it first.
QString q(const std::optional<std::string>& text) { return QString::fromStdString(text.value_or(std::string())); }

// The co-pay as typed: trimmed, every "%" removed.
std::string typedPercent(const QString& text) { return trimmedText(text).remove(QLatin1Char('%')).toStdString(); }

// One spelling of the co-pay serves the field, the seed and the value that apply() puts back.
// Without a choice it is "0", never empty, so a restore always has a percent to send.
QString copayLabelOf(const std::optional<InsuranceChoice>& current) {
    return current ? q(percentLabel(current->copayPercent)) : QStringLiteral("0");
}

// The English name in English; the Arabic one, or the English when it is blank, in Arabic.
QString companyName(const CreditCompany& company) { return q(company.name(ToveraLanguage::isArabic())); }

}  // namespace

// The order of the tests matters: a stored choice wins over the company that priced the lines,
// because only the choice carries a co-pay of its own. Without credit data there is nothing to
// read, and the section treats the order as uninsured.
std::optional<InsuranceChoice> insuranceOf(const CounterView& view) {
    if (!view.credit) return std::nullopt;
    if (view.credit->choice) return view.credit->choice;
    if (view.credit->pricedCompany) return InsuranceChoice{*view.credit->pricedCompany, "0"};
    return std::nullopt;
}

// The member widgets start without a parent; they get one when a layout installed on a widget
// takes them in, and from then on Qt deletes them with the section. A member left out of the
// layouts below would have no owner.
CounterInsuranceSection::CounterInsuranceSection(CounterScreenState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      choosing_(new QWidget),
      companies_(new QComboBox),
      copayBox_(new QWidget),
      copay_(new QLineEdit),
      invalid_(new TextView({}, TvTextStyle{13, QFont::Normal, &ToveraColors::red})),
      market_(noteText({})),
      locked_(new QWidget),
      lockedText_(new TextView({}, TvTextStyle{14, QFont::DemiBold})),
      lockedNote_(noteText({})),
      choosingLabel_(new TextView({}, fieldLabelStyle())),
      copayLabel_(new TextView({}, fieldLabelStyle())),
      lockedLabel_(new TextView({}, fieldLabelStyle())) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(6);

    auto* choosing = new QVBoxLayout(choosing_);
    choosing->setContentsMargins(0, 0, 0, 0);
    choosing->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* companyColumn = new QVBoxLayout;
    companyColumn->setSpacing(6);
    companyColumn->addWidget(choosingLabel_);
    companies_->setObjectName(QStringLiteral("counter-insurance-price"));
    companies_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    companyColumn->addWidget(companies_);
    row->addLayout(companyColumn, 1);
    auto* copayColumn = new QVBoxLayout(copayBox_);
    copayColumn->setContentsMargins(0, 0, 0, 0);
    copayColumn->setSpacing(6);
    copayColumn->addWidget(copayLabel_);
    copay_->setObjectName(QStringLiteral("counter-insurance-copay"));
    copay_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The pattern limits the shape, not the range: up to three digits, then optionally a point and
    // up to four more. "12.5" can be typed and "1000" cannot, but "999" passes here, so
    // applyShare() still has to ask validPercent(). An empty field matches too, which lets the
    // cashier clear it and lets Enter work on it.
    copay_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral(R"(\d{0,3}(\.\d{0,4})?)"))), copay_));
    auto* field = new QHBoxLayout;
    field->setSpacing(6);
    field->addWidget(copay_);
    field->addWidget(new TextView(QStringLiteral("%"), TvTextStyle{15, QFont::DemiBold, &ToveraColors::mutedText}), 0,
                     Qt::AlignVCenter);
    copayColumn->addLayout(field);
    row->addWidget(copayBox_, 0, Qt::AlignBottom);
    choosing->addLayout(row);
    invalid_->setObjectName(QStringLiteral("counter-insurance-copay-invalid"));
    choosing->addWidget(invalid_);
    choosing->addWidget(market_);
    column->addWidget(choosing_);

    auto* locked = new QVBoxLayout(locked_);
    locked->setContentsMargins(0, 0, 0, 0);
    locked->setSpacing(6);
    locked->addWidget(lockedLabel_);
    auto* box = new LinedBox(8);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 10, 12, 10);
    boxColumn->addWidget(lockedText_);
    box->setObjectName(QStringLiteral("counter-insurance-locked"));
    locked->addWidget(box);
    locked->addWidget(lockedNote_);
    column->addWidget(locked_);

    bindTextField(copay_, state_.copayText, &state_.copayFocus);
    // Qt runs the filter installed last first, so this one comes ahead of any that bindTextField()
    // put on the same field. Keep the two calls in this order.
    copay_->installEventFilter(this);
    // Enter stores nothing itself. Dropping the focus raises FocusOut, and eventFilter() then
    // calls applyShare(), so Enter and leaving the field share one path and a co-pay is not
    // applied twice.
    connect(copay_, &QLineEdit::returnPressed, copay_, [this] { copay_->clearFocus(); });
    // activated fires for a pick by the user, not for setCurrentIndex(). With currentIndexChanged,
    // each refill of the list in render() would look like a choice and start another store.
    connect(companies_, &QComboBox::activated, this, [this](int index) { choose(index); });
    hide();
}

// The event is observed, not consumed: the base class result is returned, so the field still
// handles its own loss of focus.
bool CounterInsuranceSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == copay_ && event->type() == QEvent::FocusOut) {
        // The focus node hears the same event; it must know the focus is gone before anything re-seeds.
        state_.copayFocus.setHasFocus(false);
        applyShare();
    }
    return QWidget::eventFilter(watched, event);
}

void CounterInsuranceSection::render(const CounterView& view, const CounterOrder& order, bool editable) {
    const std::optional<InsuranceChoice> current = insuranceOf(view);
    // This is a copy because the current company may have to be added. If the order's company is
    // no longer offered, it would not be found in the list below and the box would show "None" for
    // an insured order.
    std::vector<CreditCompany> offered = view.credit ? view.credit->companies : std::vector<CreditCompany>{};
    if (current && std::none_of(offered.begin(), offered.end(), [&](const CreditCompany& c) { return c.id == current->company.id; }))
        offered.push_back(current->company);
    // All conditions must hold: a way to store the choice, insurance data in the view, and at
    // least one company to show. A walk-in order is left out unless it already has insurance,
    // which must stay visible.
    const bool applies = static_cast<bool>(state_.config().setInsurancePrice) && view.credit && view.credit->insurance &&
                         !(order.walkIn() && !current) && !offered.empty();
    setVisible(applies);
    if (!applies) return;
    // Kept for the handlers, which run later from user events and have no view at hand. They act
    // on the order and choice last shown here, not on a newer one.
    order_.keep(state_, order);
    current_ = current;
    // The caller's flag is not enough by itself: an order that is no longer open is shown but
    // cannot be changed, whatever was passed in.
    editable_ = editable && order.status() == OrderState::open;

    const QString label = copayLabelOf(current);
    // The seed names what the field was last filled from: order "A1", company "c2" and label "20"
    // give "A1|c2|20". A change in any part refills the field, while an equal seed leaves the text
    // alone, so repeated renders do not wipe what was typed.
    const std::string seed = order.orderId().value_or("") + "|" + (current ? current->company.id : std::string()) + "|" +
                             label.toStdString();
    // While the field has focus, neither the text nor the seed is touched. The seeds therefore
    // still differ after the focus is gone, and the next render makes up for the skipped refill.
    if (state_.copaySeed != seed && !state_.copayFocus.hasFocus()) {
        state_.copaySeed = seed;
        state_.copayText.setText(current ? label : QString());
    }

    // An order that is not open but has no insurance also takes the choosing side, with its
    // controls disabled. That leaves the locked side with a current choice in every case, which
    // the dereferences below rely on.
    const bool choosing = order.status() == OrderState::open || !current;
    choosing_->setVisible(choosing);
    locked_->setVisible(!choosing);
    const QString insurance = ToveraLanguage::tr(QStringLiteral("Insurance"), QStringLiteral("التأمين"));
    if (!choosing) {
        lockedLabel_->setText(insurance);
        lockedText_->setText(ToveraLanguage::tr(QStringLiteral("%1 · co-pay %2% · Chosen on the order"),
                                                QStringLiteral("%1 · تحمل %2% · اختيرت على الطلب"))
                                 .arg(firstStrongIsolate(companyName(current->company)), CounterScreenState::iso(label)));
        lockedNote_->setText(!view.credit->pricedCompany
                                 ? ToveraLanguage::tr(QStringLiteral("The Insurance payment starts from this company and co-pay."),
                                                      QStringLiteral("يبدأ دفع التأمين بهذه الشركة ونسبة التحمل."))
                                 : ToveraLanguage::tr(QStringLiteral("Lines, insurance and co-pay are locked."),
                                                      QStringLiteral("السطور والتأمين ونسبة التحمل مقفلة.")));
        return;
    }
    choosingLabel_->setText(insurance);
    companies_->clear();
    companies_->addItem(ToveraLanguage::tr(QStringLiteral("None"), QStringLiteral("بدون")), QString());
    for (const CreditCompany& company : offered) companies_->addItem(companyName(company), q(company.id));
    // findData() gives -1 for an id that is not in the list; max() turns that into row 0, "None",
    // instead of a blank box.
    companies_->setCurrentIndex(std::max(0, companies_->findData(current ? q(current->company.id) : QString())));
    companies_->setEnabled(editable_);

    copayBox_->setVisible(current.has_value());
    copayLabel_->setText(ToveraLanguage::tr(QStringLiteral("Co-pay %"), QStringLiteral("نسبة التحمل %")));
    copayBox_->setFixedWidth(phoneLayout(this) ? 110 : 140);
    copay_->setLayoutDirection(ToveraLanguage::isArabic() ? Qt::RightToLeft : Qt::LeftToRight);
    copay_->setEnabled(editable_);
    invalid_->setText(ToveraLanguage::tr(QStringLiteral("Type the co-pay from the card, 0 to 100."),
                                         QStringLiteral("اكتب نسبة التحمل من الكارت، من 0 إلى 100.")));
    invalid_->setVisible(current && state_.copayInvalid);
    const bool marketPrice = current && current->company.chargesMarketPrice;
    market_->setVisible(marketPrice);
    if (marketPrice)
        market_->setText(ToveraLanguage::tr(QStringLiteral("%1 charges the latest market price at co-pay 0%"),
                                            QStringLiteral("%1 تحاسب بآخر سعر سوق عند تحمل 0%"))
                             .arg(firstStrongIsolate(companyName(current->company))));
}

// A new company keeps the co-pay in the field when it is valid, so 20 typed for one company goes
// along to the next; text that validPercent() refuses becomes "0". The "None" row carries an empty
// id, which is passed on as no company.
void CounterInsuranceSection::choose(int index) {
    if (!order_ || !editable_) return;
    const QString id = companies_->itemData(index).toString();
    const std::string typed = typedPercent(copay_->text());
    const std::optional<std::string> companyId = id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString());
    const std::string percent = validPercent(typed) ? typed : std::string("0");
    runCounterStep(apply(*order_, companyId, percent, current_));
}

// Called on each loss of focus, changed or not. A refused text stays in the field with the message
// shown, and nothing is stored.
void CounterInsuranceSection::applyShare() {
    if (!order_ || !current_ || !editable_) return;
    const std::string typed = typedPercent(copay_->text());
    if (!validPercent(typed)) {
        state_.copayInvalid = true;
        state_.notify();
        return;
    }
    state_.copayInvalid = false;
    state_.notify();
    // Labels are compared, not raw text, so two spellings with the same label count as no change.
    // Without this test, merely leaving the field would store the choice and send an EDIT.
    if (percentLabel(typed) == percentLabel(current_->copayPercent)) return;
    runCounterStep(apply(*order_, current_->company.id, typed, current_));
}

// The parameters are taken by value on purpose: the coroutine outlives the call, and a render
// during an await can replace order_ and current_, from which the arguments come.
QCoro::Task<void> CounterInsuranceSection::apply(CounterOrder order, std::optional<std::string> companyId, std::string percent,
                                                 std::optional<InsuranceChoice> current) {
    CounterController& controller = state_.controller();
    // Nothing is stored while another step runs or its outcome is open. Clearing the seed makes a
    // later render put the shown choice's co-pay back over the text that was not applied.
    if (controller.busy() || controller.pending()) {
        state_.copaySeed.reset();
        state_.notify();
        co_return;
    }
    // The section may be deleted while a step is awaited; the pointer then reads null and the work
    // after that step is dropped.
    QPointer<CounterInsuranceSection> self(this);
    const auto store = state_.config().setInsurancePrice;
    const std::string orderId = order.orderId().value_or(std::string());
    // The earlier choice is noted before the first store, since it is needed again if the EDIT is
    // refused. With company A at 20 replaced by B at 10, a refusal sends A and A's label back.
    const std::optional<std::string> storedCompany = current ? std::optional<std::string>(current->company.id) : std::nullopt;
    const std::string storedLabel = copayLabelOf(current).toStdString();
    // What the Main holds decides what is shown: a failed store is logged and
    // the view read again, so no choice shows that was not saved.
    const auto again = [](QPointer<CounterInsuranceSection> self, CounterScreenState* state) -> QCoro::Task<void> {
        // The lambda captures nothing and takes what it needs as parameters. Parameters are copied
        // into the coroutine's frame, whereas captures would live in the lambda object and could
        // be gone after a suspension.
        if (!self) co_return;
        QCoro::Task<void> reading = state->controller().refresh();
        co_await std::move(reading);
        if (!self) co_return;
        state->copaySeed.reset();
        state->notify();
    };
    // C++ does not allow co_await inside a catch block, so the handler only notes the failure and
    // the awaited reload happens after it.
    bool stored = true;
    try {
        QCoro::Task<void> storing = store(orderId, companyId, percent);
        co_await std::move(storing);
    } catch (const std::exception& failure) {
        logFailure(kLogTag, failure);
        stored = false;
    }
    if (!stored) {
        QCoro::Task<void> reseeding = again(self, &state_);
        co_await std::move(reseeding);
        co_return;
    }
    if (!self) co_return;
    // cartOf() throws on a line without one of its cart values. The cart then stays empty, no EDIT
    // is sent, and the block further down treats this like a refusal.
    std::optional<CounterCart> cart;
    try {
        cart = CounterEdits::cartOf(order);
    } catch (const std::exception& failure) {
        logFailure(kLogTag, failure);
    }
    if (cart) {
        // The lines go back as they are; the EDIT is sent for the new quote. The version is that
        // of the order the cashier saw when choosing.
        QCoro::Task<void> editing = controller.perform(
            {.kind = "EDIT", .customerId = order.customerId(), .lines = std::move(*cart), .reviewedVersion = order.version()});
        co_await std::move(editing);
    }
    if (!self) co_return;
    // A refused EDIT leaves the order at its old prices: the stored choice goes
    // back to match them. One in doubt may have gone through: nothing is restored.
    if (!cart || (controller.error() && !controller.pending())) {
        // A failed restore is logged and not tried again; the method still goes on to refresh the
        // shown state.
        try {
            QCoro::Task<void> restoring = store(orderId, storedCompany, storedLabel);
            co_await std::move(restoring);
        } catch (const std::exception& failure) {
            logFailure(kLogTag, failure);
        }
        if (!self) co_return;
    }
    // Needed even when company and co-pay end up as they were: with 20 stored and 30 typed, a
    // refusal leaves the seed unchanged, and the field would go on showing 30.
    state_.copaySeed.reset();
    state_.notify();
}

// The holder has no parent here and is handed to counterPanel(). A view without an order gives no
// line rows, but the heading text and the sum row are still built.
QWidget* counterInsurancePricesPanel(const CounterView& view, const CreditCompany& company, int minHeight) {
    const bool arabic = ToveraLanguage::isArabic();
    const QString name = companyName(company);
    const QString currency = q(view.currency);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("counter-insurance-prices"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(8);
    column->addWidget(new TextView(
        ToveraLanguage::tr(
            QStringLiteral("%1 charges the latest market price when the co-pay is 0% (the company's setting): a line uses the "
                           "product's latest market price when it is set and above the last batch price (the price of the newest "
                           "batch received at the branch); otherwise the last batch price."),
            QStringLiteral("تحاسب %1 بآخر سعر سوق عند تحمل 0% (إعداد الشركة): يأخذ السطر آخر سعر سوق للمنتج إن وُجد وكان أعلى من "
                           "سعر آخر تشغيلة (سعر أحدث تشغيلة استُلمت في الفرع)؛ وإلا سعر آخر تشغيلة."))
            .arg(firstStrongIsolate(name)),
        TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText}));
    const std::vector<CounterOrderLine> lines = view.order ? view.order->lines() : std::vector<CounterOrderLine>{};
    QStringList terms;
    for (const CounterOrderLine& line : lines) {
        column->addWidget(thinDivider());
        auto* head = new QHBoxLayout;
        head->setSpacing(12);
        head->addWidget(new TextView(q(line.shownName(arabic)), TvTextStyle{15, QFont::DemiBold}), 1);
        auto* total = new TextView(CounterScreenState::money(currency, q(line.lineTotal())), TvTextStyle{15, QFont::DemiBold});
        total->setTextDirection(moneyDirection());
        head->addWidget(total, 0, Qt::AlignTop);
        column->addLayout(head);
        column->addWidget(noteText(quantityLine(view, line)));
        if (const auto& price = line.insurancePrice()) {
            // A reason that cannot be worded costs only its own text: the failure is logged, and
            // the line keeps its name, quantity and total.
            QString why;
            try {
                why = insurancePriceWhy(name, *price);
            } catch (const std::exception& failure) {
                logFailure(kLogTag, failure);
            }
            if (!why.isEmpty()) column->addWidget(new TextView(why, TvTextStyle{14, QFont::Normal, &ToveraColors::brand}));
        }
        // Collected in line order for the sum row, so lines of 10 and 5.5 read as "10 + 5.5". Each
        // term is isolated so that its digits keep their order in Arabic text.
        terms << CounterScreenState::iso(displayDecimal(q(line.lineTotal())));
    }
    column->addWidget(thinDivider());
    auto* sum = new QHBoxLayout;
    sum->setSpacing(12);
    // Both values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a company name containing "%2" would be taken for a marker.
    sum->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Lines at %1 prices = %2"), QStringLiteral("السطور بأسعار %1 = %2"))
                                    .arg(firstStrongIsolate(name), terms.join(QStringLiteral(" + "))),
                                TvTextStyle{14}),
                   1);
    // Stays empty if the total cannot be worked out; the row then shows its terms without a
    // result, and the panel is still returned.
    QString linesTotal;
    try {
        linesTotal = CounterScreenState::money(currency, q(moneyText(OrderMoney::linesTotal(lines))));
    } catch (const std::exception& failure) {
        logFailure(kLogTag, failure);
    }
    auto* sumValue = new TextView(linesTotal, TvTextStyle{15, QFont::Bold});
    sumValue->setTextDirection(moneyDirection());
    sum->addWidget(sumValue, 0, Qt::AlignTop);
    column->addLayout(sum);
    // The comparison with the order's own prices appears only when ownPrices() yields one. With a
    // discount the sentence shows the working, such as 90 (100 − discount 10); without one it
    // gives the total alone.
    if (const auto own = view.credit ? view.credit->ownPrices() : std::nullopt) {
        const auto decimal = [](const BigInteger& amount) { return CounterScreenState::iso(displayDecimal(q(moneyText(amount)))); };
        const QString text =
            own->discountTotal > 0
                ? ToveraLanguage::tr(QStringLiteral("At its own prices the order is %1 (%2 \u2212 discount %3); with %4 chosen the "
                                                    "lines use the prices above."),
                                     QStringLiteral("بأسعاره يكون الطلب %1 (%2 \u2212 خصم %3)؛ ومع اختيار %4 تأخذ السطور الأسعار "
                                                    "أعلاه."))
                      .arg(decimal(own->ownTotalLessDiscount), decimal(own->ownTotal), decimal(own->discountTotal),
                           firstStrongIsolate(name))
                : ToveraLanguage::tr(QStringLiteral("At its own prices the order is %1; with %2 chosen the lines use the prices above."),
                                     QStringLiteral("بأسعاره يكون الطلب %1؛ ومع اختيار %2 تأخذ السطور الأسعار أعلاه."))
                      .arg(decimal(own->ownTotalLessDiscount), firstStrongIsolate(name));
        column->addWidget(noteText(text, QStringLiteral("counter-own-prices")));
    }
    column->addStretch(1);
    return counterPanel(holder,
                        ToveraLanguage::tr(QStringLiteral("Each line is priced by the company's rule, with the reason"),
                                           QStringLiteral("كل سطر مسعّر بقاعدة الشركة، مع السبب")),
                        ToveraLanguage::tr(QStringLiteral("Prices for %1"), QStringLiteral("أسعار %1")).arg(name), minHeight);
}

}  // namespace tovera
