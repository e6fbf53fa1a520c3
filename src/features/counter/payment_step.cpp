/*
 * Lets the cashier split an order's amount due over one or more payment methods and hands the
 * confirmed lines to the owner. What is typed lives in the text fields of the row views, while the
 * method, percent flag and insurance details live in Row. Nothing derived is cached: a change ends
 * in refresh, which reads the rows into payment lines, splits the due amount over them, checks the
 * result and writes it back to the widgets. Review splits and checks again, shows a summary and
 * only then calls onConfirm. When the step is built without methods only a notice exists, and
 * refresh must not run.
 */
#include "features/counter/payment_step.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "features/counter/payment_summary.h"
#include "features/counter/quick_cash.h"
#include "features/credit/credit_phone_page.h"
#include "features/credit/credit_texts.h"
#include "features/credit/insurance_dialog.h"
#include "main_runtime/credit/credit_math.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/kept_place.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"
#include "updates/update_hold.h"

namespace tovera {

namespace {

const TvTextStyle noteStyle{13, QFont::Medium, &ToveraColors::mutedText};

// A method that was not found matches no key, so callers can pass the result of method() straight
// in.
bool isSystem(const std::optional<PaymentMethodRef>& method, const char* key) {
    return method && method->systemKey() == key;
}

QString creditMoney(const BigInteger& units) { return QString::fromStdString(show(units)); }

QString trimmedOf(const QLineEdit* field) { return trimmedText(field->text()); }

std::optional<BigInteger> typedPoints(const QLineEdit* field) {
    return PointsPay::typedPoints(trimmedOf(field).toStdString());
}

// Text in a points field that reads as no number of points.
bool unreadPoints(const QLineEdit* field) { return !trimmedOf(field).isEmpty() && !typedPoints(field); }

QString wholeText(const BigInteger& value) { return QString::fromStdString(value.str()); }

// The field runs left to right in Arabic too, so the digits and the decimal point keep their
// order. The input hint only suggests a keyboard and refuses no text; what is typed is judged
// later, by cashWords, check and the split.
QLineEdit* amountField(const QString& key) {
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setLayoutDirection(Qt::LeftToRight);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setMinimumHeight(44);
    return field;
}

// Muted note lines that keep their text views from one refresh to the next.
class NoteLines : public QWidget {
public:
    struct Line {
        QString text;
        TvTextStyle style;
    };

    NoteLines() : column_(new QVBoxLayout(this)) {
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(2);
    }

    // Grows the list of views to the number of lines and hides the surplus instead of deleting it.
    // Going from four lines to two hides the last two views, and a later refresh with four lines
    // shows the same ones again. Texts and styles are set only where they differ, since this runs
    // on each keystroke.
    void setLines(const std::vector<Line>& lines, const QString& keyPrefix) {
        while (views_.size() < lines.size()) {
            views_.push_back(new TextView(this));
            column_->addWidget(views_.back());
        }
        for (std::size_t i = 0; i < views_.size(); ++i) {
            const bool shown = i < lines.size();
            views_[i]->setVisible(shown);
            if (!shown) continue;
            views_[i]->setObjectName(keyPrefix + QString::number(i));
            if (views_[i]->text() != lines[i].text) views_[i]->setText(lines[i].text);
            if (!(views_[i]->textStyle() == lines[i].style)) views_[i]->setTextStyle(lines[i].style);
        }
        // With no lines the whole widget is hidden, so it takes no room in the row.
        setVisible(!lines.empty());
    }

private:
    QVBoxLayout* column_;
    std::vector<TextView*> views_;
};

}  // namespace

// The widgets of one payment row; the step fills them on every refresh.
class PaymentRowView : public QWidget {
public:
    // Makes each widget a row can need, whatever its method, mostly with empty texts. The row's
    // own signals are connected in addRow; which parts show, and with what words, is decided in
    // PaymentStep::refresh.
    PaymentRowView() {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);

        auto* top = new QHBoxLayout;
        methodBox = new QComboBox(this);
        methodBox->setMinimumHeight(44);
        methodBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        methodBox->setMinimumContentsLength(8);
        top->addWidget(methodBox, 1);
        remove = new TvButton(tvButton(TvButtonKind::ghost), {}, this);
        remove->setLeading(new IconGlyph(QStringLiteral("close"), 22, &ToveraColors::red));
        remove->setButtonStyle([] {
            TvButtonStyle style = tvButton(TvButtonKind::ghost);
            style.paddingStart = 12;
            style.paddingEnd = 12;
            return style;
        }());
        top->addWidget(remove);
        column->addLayout(top);

        auto* amountRow = new QHBoxLayout;
        amountRow->setSpacing(8);
        // Made without a parent: this view becomes its parent when the column takes amountRow.
        amount = amountField({});
        amountRow->addWidget(amount, 1);
        pointsWord = new TextView(this);
        amountRow->addWidget(pointsWord);
        currencyToggle = new ToggleButton(true, {}, {}, {}, ToggleButton::Size{44, 56, {}}, this);
        percentToggle = new ToggleButton(false, {}, QStringLiteral("%"), {}, ToggleButton::Size{44, 48, {}}, this);
        amountRow->addWidget(currencyToggle);
        amountRow->addWidget(percentToggle);
        column->addLayout(amountRow);

        notes = new NoteLines;
        column->addWidget(notes);
        insuranceButton = new TvButton(tvButton(TvButtonKind::secondary), {}, this);
        auto* insuranceRow = new QHBoxLayout;
        insuranceRow->addWidget(insuranceButton);
        insuranceRow->addStretch(1);
        column->addLayout(insuranceRow);

        auto* shareRow = new QHBoxLayout;
        shareLine = new TextView({}, TvTextStyle{14, QFont::Medium, &ToveraColors::mutedText}, this);
        shareRow->addWidget(shareLine, 1);
        rest = new TvButton(tvButton(TvButtonKind::ghost), {}, this);
        shareRow->addWidget(rest);
        column->addLayout(shareRow);

        receivedBox = new QWidget(this);
        auto* receivedColumn = new QVBoxLayout(receivedBox);
        receivedColumn->setContentsMargins(0, 0, 0, 0);
        receivedColumn->setSpacing(6);
        auto* receivedRow = new QHBoxLayout;
        received = amountField({});
        receivedRow->addWidget(received, 1);
        receivedSuffix = new TextView(receivedBox);
        receivedRow->addWidget(receivedSuffix, 0, Qt::AlignVCenter);
        receivedLabel = new TextView({}, fieldLabelStyle(), receivedBox);
        // The change stands on the label's line: showing it as cash is typed makes the row no taller,
        // so the dialog sized as it opened still shows it whole.
        auto* labelRow = new QHBoxLayout;
        labelRow->setSpacing(12);
        labelRow->addWidget(receivedLabel, 1, Qt::AlignBottom);
        change = new TextView({}, TvTextStyle{15, QFont::Bold, &ToveraColors::green}, receivedBox);
        change->setAlignment(Qt::AlignTrailing);
        // Its line keeps its height with no change to give, so the field and the buttons under it stay put.
        keepRoomWhenHidden(change);
        labelRow->addWidget(change, 0, Qt::AlignBottom);
        receivedColumn->addLayout(labelRow);
        receivedColumn->addLayout(receivedRow);
        // What is wrong with the cash typed shows under it, in a room kept for it.
        cashWords = new TextView({}, TvTextStyle{13, QFont::Normal, &ToveraColors::red}, receivedBox);
        cashWords->setLeastLines(1);
        receivedColumn->addWidget(cashWords);
        quickRow = new QHBoxLayout;
        quickRow->setSpacing(8);
        receivedColumn->addLayout(quickRow);
        column->addWidget(receivedBox);
    }

    // The alarm changes only the border's colour, so an unchanged value needs no repaint.
    void setAlarm(bool alarm) {
        if (alarm == alarm_) return;
        alarm_ = alarm;
        update();
    }

    // Remakes the quick cash buttons only when their amounts change.
    void setQuickCash(const std::vector<BigInteger>& amounts, const QString& keyPrefix, bool enabled) {
        // A click on one of these buttons changes `received`, whose textChanged signal runs
        // refresh and with it this method, still inside that click. Comparing the amounts first
        // leaves the pressed button in place while they are the same.
        if (amounts != quickAmounts_) {
            quickAmounts_ = amounts;
            // Deleting a widget also takes it out of its layout, so quickRow needs no clearing of
            // its own.
            for (TvButton* button : quickButtons_) delete button;
            quickButtons_.clear();
            for (const BigInteger& value : amounts) {
                auto* button = new TvButton(toggleStyle(false, 40, 56), wholeText(value), receivedBox);
                // The amounts are whole, so 200 is entered as 200.00.
                const QString text = wholeText(value) + QStringLiteral(".00");
                QObject::connect(button, &QPushButton::clicked, received, [field = received, text] {
                    field->setText(text);
                });
                quickRow->addWidget(button);
                quickButtons_.push_back(button);
            }
        }
        // Done on each call, not just for new buttons: the prefix holds the row's index, which
        // changes when a row above is removed, and busy can change while the amounts do not.
        for (std::size_t i = 0; i < quickButtons_.size(); ++i) {
            quickButtons_[i]->setObjectName(keyPrefix + wholeText(quickAmounts_[i]));
            quickButtons_[i]->setEnabled(enabled);
        }
    }

    QComboBox* methodBox;
    TvButton* remove;
    QLineEdit* amount;
    TextView* pointsWord;
    ToggleButton* currencyToggle;
    ToggleButton* percentToggle;
    NoteLines* notes;
    TvButton* insuranceButton;
    TextView* shareLine;
    TvButton* rest;
    QWidget* receivedBox;
    TextView* receivedLabel;
    QLineEdit* received;
    TextView* receivedSuffix;
    TextView* cashWords;
    QHBoxLayout* quickRow;
    TextView* change;
    // The method ids last put in methodBox, in order; refresh compares them to see whether the box
    // needs filling again.
    std::vector<QString> offeredIds;

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, colours.surface);
        painter.setPen(QPen(alarm_ ? colours.red : colours.line, 1));
        painter.drawPath(shape);
    }

private:
    bool alarm_ = false;
    std::vector<BigInteger> quickAmounts_;
    std::vector<TvButton*> quickButtons_;
};

// One payment row. rows_ owns each Row through a unique_ptr, so its address stays the same while
// the vector grows or shrinks; the signal handlers and the insurance task hold a plain Row pointer
// and rely on that.
struct PaymentStep::Row {
    QString methodId;
    // Tells how the amount field is read: as a percentage when true, as money when false. Points
    // rows ignore it.
    bool percent = false;
    // Set from the stored choice or from the insurance dialog, and dropped when the row changes
    // method.
    std::optional<InsuranceDetails> insurance;
    PaymentRowView* view = nullptr;  // holds the row's two text fields
};

// What stands in the way of this payment, gathered in one pass. `ready` is true only when the
// split has no problem and none of the other members reports one; those members let refreshStatus
// say which.
struct PaymentStep::Checks {
    std::optional<BigInteger> overLimit;
    // Cash received that does not read, or would give back an amount no drawer hands over.
    std::optional<QString> cashProblem;
    // An insurance row exists but has no details yet.
    bool insuranceMissing = false;
    // The order was priced for a company and has no insurance row at all, so this and
    // insuranceMissing are never both true.
    bool needsInsurance = false;
    std::optional<QString> pointsProblem;
    bool ready = false;
};

PaymentStep::PaymentStep(PaymentStepConfig config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("payment-step"));
    buildFrame();
    // The rows go into rowsColumn_, which buildFrame makes only when there are methods. They have
    // to exist before refresh, which reads and fills them.
    if (!config_.methods.empty()) {
        firstRows();
        refresh();
    }
    // An open step is never rebuilt with its page: it follows the language itself.
    onLookChanged(this, [this] {
        if (!config_.methods.empty()) refresh();
    });
}

PaymentStep::~PaymentStep() = default;

// Keeps the frame, the rows and the typed texts as they are. A new due amount is not spread over
// the rows again; refresh only measures the old amounts against it, so the status can turn from
// covered to short.
void PaymentStep::setConfig(PaymentStepConfig config) {
    config_ = std::move(config);
    if (!config_.methods.empty()) refresh();
}

void PaymentStep::setBusy(bool busy) {
    config_.busy = busy;
    if (!config_.methods.empty()) refresh();
}

QString PaymentStep::plain(const BigInteger& units) {
    QString text = QString::fromStdString(moneyText(units));
    while (text.endsWith(u'0') && text.size() - text.indexOf(u'.') > 3) text.chop(1);
    return text;
}

// Lists the plain methods first, then the credit ones, then points. The order matters, since add()
// takes the first unused entry. Lookups and splits have to use this list and not config_.methods,
// or credit and points rows would count as unknown methods.
std::vector<PaymentMethodRef> PaymentStep::allMethods() const {
    std::vector<PaymentMethodRef> all = config_.methods;
    if (config_.credit)
        for (const PaymentMethodRef& method : config_.credit->methods()) all.push_back(method);
    if (config_.points) all.push_back(config_.points->fields().method);
    return all;
}

// Returns a copy because the list it searches is a local one; a pointer into it would not outlive
// the call.
std::optional<PaymentMethodRef> PaymentStep::method(const QString& id) const {
    const std::vector<PaymentMethodRef> all = allMethods();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const PaymentMethodRef& each) { return QString::fromStdString(each.id()) == id; });
    if (found == all.end()) return std::nullopt;
    return *found;
}

BigInteger PaymentStep::dueUnits() const { return ExactDecimal::parseUnits(config_.due, Money::kScale, Money::kDigits); }

// Rounds for display only. Sums and comparisons stay on the exact units, so never read a shown
// text back into a calculation.
QString PaymentStep::money(const std::string& text) const {
    return displayMoney(config_.currency, roundedMoney(QString::fromStdString(text)), ToveraLanguage::isArabic());
}

// Only EGP has an Arabic word; other codes are shown as they are in both languages.
QString PaymentStep::currencyWord() const {
    if (ToveraLanguage::isArabic() && config_.currency == QLatin1String("EGP")) return QStringLiteral("ج.م");
    return config_.currency;
}

// An empty field and one that does not read both count as 0 points. Code that must tell them apart
// asks unreadPoints first, as check and refresh do.
BigInteger PaymentStep::pointsOf(const Row& row) {
    return typedPoints(row.view->amount).value_or(0);
}

// Writes the row as JSON and leaves the reading to PaymentLine::fromJson, so the typed text goes
// in trimmed but otherwise unchecked. The result is empty when fromJson gives no line.
std::optional<PaymentLine> PaymentStep::lineOf(const Row& row) const {
    const std::optional<PaymentMethodRef> found = method(row.methodId);
    const bool givesChange = found && found->givesChange();
    Json line = {{"method_id", row.methodId.toStdString()}};
    const std::string amount = trimmedOf(row.view->amount).toStdString();
    // A points field holds a count, so the line carries the money those points are worth. This is
    // tested before row.percent because a row that changes to points keeps its old percent flag,
    // which must have no effect here.
    if (isSystem(found, "POINTS") && config_.points) {
        line["amount"] = moneyText(config_.points->money(pointsOf(row)));
    } else if (!row.percent) {
        line["amount"] = amount;
    } else {
        line["percent"] = amount;
    }
    const QString received = trimmedOf(row.view->received);
    // An empty field is left out instead of being sent as an empty text, and a method that gives
    // no change never carries a received amount.
    if (givesChange && !received.isEmpty()) line["received"] = received.toStdString();
    if (isSystem(found, "INSURANCE") && row.insurance) line["insurance"] = row.insurance->toPaymentJson();
    return PaymentLine::fromJson(line);
}

// Reads the rows in order, leaving out the one given; a null pointer leaves out none. Rows that
// yield no line are dropped, so the result can be shorter than rows_ and its positions need not
// match the row numbers. That is why shareOf looks a share up by method.
std::vector<PaymentLine> PaymentStep::linesExcept(const Row* skipped) const {
    std::vector<PaymentLine> lines;
    for (const auto& row : rows_)
        if (row.get() != skipped)
            if (auto line = lineOf(*row)) lines.push_back(std::move(*line));
    return lines;
}

std::vector<PaymentLine> PaymentStep::lines() const { return linesExcept(nullptr); }

// Reads the fields afresh on each call. Where several answers must agree, take one split and pass
// it on, as refresh and review do.
PaymentSplit PaymentStep::split() const { return PaymentSplit::of(dueUnits(), lines(), allMethods()); }

// How far an on-account share passes the customer's available credit: with 500 available, a share
// of 620 gives 120 and a share of exactly 500 gives none. Without a known account there is no
// limit to measure against, and the result is empty too.
std::optional<BigInteger> PaymentStep::overBy(const PaymentShare& share) const {
    if (!config_.credit || !config_.credit->account || share.method.systemKey() != "ON_ACCOUNT") return std::nullopt;
    const BigInteger available = config_.credit->account->available();
    if (share.amount <= available) return std::nullopt;
    return share.amount - available;
}

// Finds a row's share by its method id, which suffices because a method may be used only once in a
// payment. The pointer leads into `split` and must not be kept longer than it. It is null when the
// method is unknown or the split holds no share for it, so callers have to test it.
const PaymentShare* PaymentStep::shareOf(const Row& row, const PaymentSplit& split) const {
    const std::optional<PaymentMethodRef> found = method(row.methodId);
    if (!found) return nullptr;
    for (const PaymentShare& share : split.shares()) {
        if (share.method.id() == found->id()) return &share;
    }
    return nullptr;
}

// Says what is wrong with the cash typed in one row. An empty field is no problem: the line then
// carries no received amount.
std::optional<QString> PaymentStep::cashWords(const Row& row, const PaymentSplit& split) const {
    const std::optional<PaymentMethodRef> found = method(row.methodId);
    const std::string received = trimmedOf(row.view->received).toStdString();
    if (!found || !found->givesChange() || received.empty()) return std::nullopt;
    // The text is checked before any share is looked at, so text that does not read gets its own
    // words. Up to 15 digits before the point and 4 after it are accepted; 200.12345 has one
    // decimal too many.
    if (!matchDecimal(received, {.integerDigits = 15, .fractionDigits = 4})) {
        return ToveraLanguage::tr(QStringLiteral("Type the cash received as an amount, like 200."),
                                  QStringLiteral("اكتب النقد المستلم مبلغًا، مثل 200."));
    }
    // More change than this is a figure typed wrong, not cash handed over.
    const BigInteger mostChange = BigInteger(10'000) * 10'000;
    const PaymentShare* share = shareOf(row, split);
    // mostChange is 100,000,000 ten-thousandths, which is 10,000 in money. With a share of 150,
    // receiving 20,000 would give back 19,850 and is refused, while change of exactly 10,000
    // passes.
    if (share != nullptr && share->received && share->change() > mostChange) {
        const QString most = money(moneyText(mostChange));
        return ToveraLanguage::tr(QStringLiteral("That gives back more than %1 in change. Check the cash received.").arg(most),
                                  QStringLiteral("هذا يعيد أكثر من %1 باقيًا. راجع النقد المستلم.").arg(most));
    }
    return std::nullopt;
}

// The first row with a problem gives the words; the rows after it are not looked at.
std::optional<QString> PaymentStep::cashProblem(const PaymentSplit& split) const {
    for (const auto& row : rows_) {
        if (std::optional<QString> words = cashWords(*row, split)) return words;
    }
    return std::nullopt;
}

// Judges the whole payment from one split plus what the split cannot know: the credit limit, the
// insurance details, the points offer and the cash typed. It changes nothing, so ready() and
// review() can call it at any time.
PaymentStep::Checks PaymentStep::check(const PaymentSplit& split) const {
    Checks checks;
    for (const PaymentShare& share : split.shares()) {
        if (const auto over = overBy(share)) {
            checks.overLimit = over;
            break;
        }
    }
    bool insuranceRow = false;
    for (const auto& row : rows_) {
        const std::optional<PaymentMethodRef> found = method(row->methodId);
        if (isSystem(found, "INSURANCE")) {
            insuranceRow = true;
            if (!row->insurance) checks.insuranceMissing = true;
        }
        // Only the first points problem is kept.
        if (isSystem(found, "POINTS") && config_.points && !checks.pointsProblem) {
            // This has to come before problem(): pointsOf turns unreadable text into 0, and the
            // user would be told about a count that was never typed.
            if (unreadPoints(row->view->amount)) {
                checks.pointsProblem = ToveraLanguage::tr(QStringLiteral("Type whole points."), QStringLiteral("اكتب نقاطًا صحيحة."));
                continue;
            }
            const PointsPay::Fields& offer = config_.points->fields();
            // The offer judges the count of points, not their money, and answers with a code; the
            // branches below turn each code into words with the figure the user needs.
            const std::optional<std::string> problem = config_.points->problem(pointsOf(*row));
            if (problem == "BELOW_MINIMUM") {
                checks.pointsProblem = ToveraLanguage::tr(
                    QStringLiteral("At least %1 points to spend.").arg(wholeText(offer.minPoints)),
                    QStringLiteral("أقل عدد للاستخدام %1 نقطة.").arg(wholeText(offer.minPoints)));
            } else if (problem == "OVER_AVAILABLE") {
                const QString name = QString::fromStdString(offer.customerName);
                checks.pointsProblem = ToveraLanguage::tr(
                    QStringLiteral("%1 has %2 points to spend.").arg(name, wholeText(offer.available)),
                    QStringLiteral("لدى %1 %2 نقطة للاستخدام.").arg(name, wholeText(offer.available)));
            } else if (problem == "OVER_ELIGIBLE") {
                const QString max = money(moneyText(offer.maxMoney));
                checks.pointsProblem = ToveraLanguage::tr(
                    QStringLiteral("Points pay up to %1 on this order (Medicine lines are paid another way).").arg(max),
                    QStringLiteral("النقاط تدفع حتى %1 في هذا الطلب (سطور الأدوية تُدفع بطريقة أخرى).").arg(max));
            }
        }
    }
    checks.cashProblem = cashProblem(split);
    // An order priced for an insurance company may not be paid without an insurance row, even when
    // the other rows cover the amount due.
    checks.needsInsurance = config_.credit && config_.credit->pricedCompany && !insuranceRow;
    checks.ready = !split.problem() && !checks.overLimit && !checks.insuranceMissing && !checks.needsInsurance &&
                   !checks.pointsProblem && !checks.cashProblem;
    return checks;
}

// Chooses the rows the step opens with. A stored insurance choice gives an insurance row with the
// company's share, plus a row of the first method for what is left. An order priced for a company
// but without stored details gets one blank insurance row. Otherwise the first method takes the
// whole amount. config_.methods must not be empty, because front() is read at once.
void PaymentStep::firstRows() {
    const BigInteger due = dueUnits();
    const PaymentMethodRef& first = config_.methods.front();
    std::optional<PaymentMethodRef> insurance;
    if (config_.credit)
        for (const PaymentMethodRef& each : config_.credit->methods())
            if (each.systemKey() == "INSURANCE" && !insurance) insurance = each;
    const QString firstId = QString::fromStdString(first.id());
    if (insurance && config_.credit->choice) {
        const InsuranceChoice& stored = *config_.credit->choice;
        // The share is worked out from the credit's lines total with the stored co-pay and company
        // discount, not from the amount due.
        const BigInteger share =
            insuranceAmounts(config_.credit->linesTotal(), stored.copayPercent, stored.company.discountPercent).share;
        // The reference stays good when the next addRow grows rows_, since the Row itself lives on
        // the heap.
        Row& row = addRow(QString::fromStdString(insurance->id()), plain(share), {});
        row.insurance = storedInsuranceDetails(*config_.credit);
        const BigInteger left = due - share;
        // With 100 due and a share of 80, the second row opens with 20.00. When that method gives
        // change, the received field gets the same text, so the change starts at 0. If the share
        // covers the amount due, there is no second row.
        if (left > 0) addRow(firstId, plain(left), first.givesChange() ? plain(left) : QString());
    } else if (insurance && config_.credit->pricedCompany) {
        // The amount stays blank because refresh makes an insurance amount read-only;
        // openInsuranceTask fills it once the details are known.
        addRow(QString::fromStdString(insurance->id()), {}, {});
    } else {
        addRow(firstId, plain(due), first.givesChange() ? plain(due) : QString());
    }
}

// Adds a row at the end and returns it. It does not refresh, so the caller has to do that once its
// changes are complete; until then the new view has no words or object names.
PaymentStep::Row& PaymentStep::addRow(const QString& methodId, const QString& amount, const QString& received) {
    auto row = std::make_unique<Row>();
    row->methodId = methodId;
    Row* held = row.get();
    auto* view = new PaymentRowView;
    held->view = view;
    // The opening texts are set before the signals are connected. Otherwise `received` would run
    // refresh here, while the row is not yet in rows_.
    view->amount->setText(amount);
    view->received->setText(received);
    rowsColumn_->addWidget(view);
    // textEdited fires only for the user's typing, so code that sets the amount must call refresh
    // itself, as rest, changeMethod and openInsuranceTask do.
    connect(view->amount, &QLineEdit::textEdited, view, [this] { refresh(); });
    // This field uses textChanged instead, because the quick cash buttons fill it with setText,
    // which does not emit textEdited.
    connect(view->received, &QLineEdit::textChanged, view, [this] { refresh(); });
    // `activated` reports only a choice made by the user, so the setCurrentIndex call in refresh
    // does not come back here as a change of method.
    connect(view->methodBox, &QComboBox::activated, view, [this, held](int index) {
        changeMethod(*held, held->view->methodBox->itemData(index).toString());
    });
    // The view is the context object of these connections, so they end with it. The captured Row
    // pointer is used only while the row is in the step, as remove hides the view and drops the
    // Row together.
    connect(view->remove, &QPushButton::clicked, view, [this, held] { remove(*held); });
    connect(view->rest, &QPushButton::clicked, view, [this, held] { rest(*held); });
    connect(view->currencyToggle, &QPushButton::clicked, view, [this, held] { setPercent(*held, false); });
    connect(view->percentToggle, &QPushButton::clicked, view, [this, held] { setPercent(*held, true); });
    connect(view->insuranceButton, &QPushButton::clicked, view, [this, held] { openInsurance(*held); });
    rows_.push_back(std::move(row));
    return *held;
}

// Builds the fixed parts once; refresh writes their words and figures later. The notice shown when
// there is no method is the exception: it gets its words here, as refresh does not run in that
// case.
void PaymentStep::buildFrame() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (config_.methods.empty()) {
        noMethod_ = new NoticeBanner(
            TvTone::warn, ToveraLanguage::tr(QStringLiteral("No payment method in use"), QStringLiteral("لا توجد طريقة دفع مفعّلة")),
            ToveraLanguage::tr(QStringLiteral("Add a payment method in the user account. Main and the terminals follow it "
                                              "within a few minutes."),
                               QStringLiteral("أضف طريقة دفع من حساب المستخدم. تتبعها المحطة الرئيسية والمحطات خلال دقائق.")));
        noMethod_->setObjectName(QStringLiteral("payment-no-method"));
        column->addWidget(noMethod_);
    } else {
        rowsColumn_ = new QVBoxLayout;
        rowsColumn_->setSpacing(16);
        column->addLayout(rowsColumn_);
        add_ = new TvButton(tvButton(TvButtonKind::secondary), {}, body);
        add_->setObjectName(QStringLiteral("payment-add"));
        add_->setLeading(new IconGlyph(QStringLiteral("add"), 20, &ToveraColors::brand));
        connect(add_, &QPushButton::clicked, this, [this] { add(); });
        auto* addRowLayout = new QHBoxLayout;
        addRowLayout->addWidget(add_);
        addRowLayout->addStretch(1);
        column->addLayout(addRowLayout);
        // Outside a page the totals stand with the buttons, which a dialog keeps in view under the rows it scrolls.
        QVBoxLayout* foot = column;
        if (!config_.asPage) {
            actions_ = new QWidget(body);
            foot = new QVBoxLayout(actions_);
            foot->setContentsMargins(0, 0, 0, 0);
            foot->setSpacing(column->spacing());
        }
        foot->addWidget(thinDivider());
        // Takes the label and value pointers by reference, so each call fills two members of the
        // step that refresh writes to later.
        const auto totalRow = [&](TextView*& label, TextView*& value, const QString& key, QFont::Weight weight) {
            auto* row = new QHBoxLayout;
            label = new TextView({}, TvTextStyle{15, QFont::Normal}, body);
            value = new TextView({}, TvTextStyle{15, weight}, body);
            value->setObjectName(key);
            row->addWidget(label, 1);
            row->addWidget(value);
            foot->addLayout(row);
        };
        totalRow(dueLabel_, dueValue_, QStringLiteral("payment-due"), QFont::Bold);
        totalRow(allocatedLabel_, allocatedValue_, QStringLiteral("payment-allocated"), QFont::Medium);
        overLimit_ = new NoticeBanner(TvTone::error, {}, {}, nullptr, body);
        overLimit_->setObjectName(QStringLiteral("payment-over-limit"));
        foot->addWidget(overLimit_);
        status_ = new TextView(body);
        status_->setObjectName(QStringLiteral("payment-status"));
        foot->addWidget(status_);
        // Its style follows asPage, as does its place: a page hands both buttons to
        // CreditPhonePage below, and otherwise they stand under the totals in actions_.
        review_ = new TvButton(config_.asPage ? actionStyle(TvButtonKind::primary, 48) : tvButton(TvButtonKind::primary, true),
                               {}, body);
        review_->setObjectName(QStringLiteral("payment-review"));
        cancel_ = new TvButton(tvButton(TvButtonKind::ghost), {}, body);
        cancel_->setObjectName(QStringLiteral("payment-cancel"));
        // review() is a coroutine. Dropping its task does not stop it: it goes on by itself after
        // the summary is answered.
        connect(review_, &QPushButton::clicked, this, [this] { static_cast<void>(review()); });
        connect(cancel_, &QPushButton::clicked, this, [this] {
            if (config_.onCancel) config_.onCancel();
        });
        if (!config_.asPage) {
            auto* buttons = new QVBoxLayout;
            buttons->addWidget(review_);
            buttons->addWidget(cancel_);
            foot->addLayout(buttons);
            column->addWidget(actions_);
        }
    }
    column->addStretch(1);
    QWidget* content = body;
    if (config_.asPage) {
        std::optional<QString> synced;
        if (config_.credit)
            synced = ToveraLanguage::tr(QStringLiteral("Synced %1"), QStringLiteral("تمت المزامنة %1"))
                         .arg(syncedWhen(QString::fromStdString(config_.credit->syncedTime),
                                         config_.credit->syncedDay
                                             ? std::optional<QString>(QString::fromStdString(*config_.credit->syncedDay))
                                             : std::nullopt));
        std::vector<QWidget*> actions;
        // Without methods the buttons were never made, and the page gets an empty list of actions.
        if (review_) actions = {review_, cancel_};
        content = new CreditPhonePage(ToveraLanguage::tr(QStringLiteral("Take payment"), QStringLiteral("تحصيل الدفع")),
                                      config_.subtitle, synced, body, actions);
    }
    hold_ = new UpdateHold(content, true, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(hold_);
    // Room under the step, so that a scrolling host scrolls as far as a row added above Add payment method asks.
    outer->addWidget(scrollFoot());
}

// Explains the customer's credit under an on-account row. config_.credit and its account must be
// set, which refresh checks first. The order of the lines is relied on: 0 is the name and limit, 1
// the explanation, and 2, when present, the over-limit warning, which refresh colours red by its
// index.
std::vector<QString> PaymentStep::onAccountNotes(const PaymentShare* share) const {
    const CreditAccount& account = *config_.credit->account;
    const BigInteger available = account.available();
    const QString when = syncedWhen(QString::fromStdString(config_.credit->syncedTime),
                                    config_.credit->syncedDay
                                        ? std::optional<QString>(QString::fromStdString(*config_.credit->syncedDay))
                                        : std::nullopt);
    std::vector<QString> lines;
    lines.push_back(ToveraLanguage::tr(QStringLiteral("%1 · limit %2"), QStringLiteral("%1 · الحد %2"))
                        .arg(config_.customerName, creditMoney(account.limit)));
    QString explanation =
        ToveraLanguage::tr(QStringLiteral("Available %1 = limit %2 − balance %3 (synced %4)"),
                           QStringLiteral("المتاح %1 = الحد %2 − الرصيد %3 (مزامنة %4)"))
            .arg(creditMoney(available), creditMoney(account.limit), creditMoney(account.balance), when);
    // Parts that are 0 are left out, so the explanation stays as short as the account allows.
    // Refused sales are mentioned inside the unsynced part because they are still counted in it;
    // they are not taken off a second time.
    if (account.unsyncedSales != 0) {
        explanation += ToveraLanguage::tr(QStringLiteral(" − not synced yet %1"), QStringLiteral(" − لم يُزامن بعد %1"))
                           .arg(creditMoney(account.unsyncedSales));
        if (account.refusedSales != 0)
            explanation += ToveraLanguage::tr(
                               QStringLiteral(" (sync refused for %1: still counted until it is sorted out)"),
                               QStringLiteral(" (رُفضت مزامنة %1: يُحتسب حتى تتم معالجته)"))
                               .arg(creditMoney(account.refusedSales));
    }
    if (account.unsyncedPayments != 0)
        explanation += ToveraLanguage::tr(QStringLiteral(" + payments not synced yet %1"),
                                          QStringLiteral(" + مدفوعات لم تُزامن بعد %1"))
                           .arg(creditMoney(account.unsyncedPayments));
    lines.push_back(explanation);
    if (share && share->amount > available)
        lines.push_back(ToveraLanguage::tr(
                            QStringLiteral("Over the credit limit by %1: lower the amount or add another payment method"),
                            QStringLiteral("يتجاوز حد الائتمان بمقدار %1: اخفض المبلغ أو أضف طريقة دفع أخرى"))
                            .arg(creditMoney(share->amount - available)));
    return lines;
}

// Brings the widgets in line with the rows and the config. One split and one set of checks serve
// all rows and the totals, so the figures shown agree with each other. It never writes the amount
// or received text: the cursor stays where the user types, and the textChanged signal of
// `received` cannot call it again.
void PaymentStep::refresh() {
    const std::vector<PaymentMethodRef> methods = allMethods();
    const PaymentSplit split = PaymentSplit::of(dueUnits(), lines(), methods);
    const Checks checks = check(split);
    const bool busy = config_.busy;
    const bool arabic = ToveraLanguage::isArabic();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = *rows_[i];
        PaymentRowView& view = *row.view;
        // The object names carry the row's current index and are set on each refresh: after row 0
        // is removed, the row that was 1 becomes 0.
        const QString n = QString::number(i);
        view.setObjectName(QStringLiteral("payment-row-") + n);
        view.methodBox->setObjectName(QStringLiteral("payment-method-") + n);
        view.remove->setObjectName(QStringLiteral("payment-remove-") + n);
        view.amount->setObjectName(QStringLiteral("payment-amount-") + n);
        view.received->setObjectName(QStringLiteral("payment-received-") + n);
        view.currencyToggle->setObjectName(QStringLiteral("payment-currency-") + n);
        view.percentToggle->setObjectName(QStringLiteral("payment-percent-") + n);
        view.shareLine->setObjectName(QStringLiteral("payment-share-") + n);
        view.rest->setObjectName(QStringLiteral("payment-rest-") + n);
        view.change->setObjectName(QStringLiteral("payment-change-") + n);
        view.insuranceButton->setObjectName(QStringLiteral("payment-insurance-") + n);

        // A row is offered its own method and those no other row uses. With methods A, B and C and
        // rows on A and B, the first row is offered A and C.
        std::vector<QString> offered;
        QStringList names;
        for (const PaymentMethodRef& each : methods) {
            const QString id = QString::fromStdString(each.id());
            const bool usedElsewhere = std::any_of(rows_.begin(), rows_.end(), [&](const auto& other) {
                return other.get() != &row && other->methodId == id;
            });
            if (usedElsewhere && id != row.methodId) continue;
            offered.push_back(id);
            names << paymentMethodWord(each);
        }
        // The box is filled again only when the ids or the words change, as this runs on each
        // keystroke. The ids stay the same when the language changes, so the first item's text is
        // compared as well.
        if (offered != view.offeredIds || view.methodBox->count() != names.size() ||
            (view.methodBox->count() > 0 && view.methodBox->itemText(0) != names.front())) {
            // Keeps the box from signalling index changes while its list is half filled.
            const QSignalBlocker quiet(view.methodBox);
            view.methodBox->clear();
            for (std::size_t k = 0; k < offered.size(); ++k) view.methodBox->addItem(names[k], offered[k]);
            view.offeredIds = offered;
        }
        // Needed after a refill, and also when the row's method was set by code. findData gives -1
        // for a method that is no longer offered, for instance after setConfig, and the box then
        // shows no choice.
        view.methodBox->setCurrentIndex(view.methodBox->findData(row.methodId));
        view.methodBox->setEnabled(!busy);
        // The last row cannot be removed; remove() holds to the same limit.
        view.remove->setVisible(rows_.size() >= 2);
        view.remove->setEnabled(!busy);
        view.remove->setToolTip(ToveraLanguage::tr(QStringLiteral("Remove"), QStringLiteral("إزالة")));

        const std::optional<PaymentMethodRef> found = method(row.methodId);
        const bool points = isSystem(found, "POINTS");
        const bool insurance = isSystem(found, "INSURANCE");
        const bool onAccount = isSystem(found, "ON_ACCOUNT");
        const bool givesChange = found && found->givesChange();

        // The amount of an insurance row comes from its details, so the user changes it through
        // the dialog and not by typing.
        view.amount->setReadOnly(insurance);
        view.amount->setAlignment(arabic ? Qt::AlignRight : Qt::AlignLeft);
        view.pointsWord->setVisible(points);
        view.pointsWord->setText(ToveraLanguage::tr(QStringLiteral("points"), QStringLiteral("نقطة")));
        view.currencyToggle->setVisible(!points);
        view.currencyToggle->setText(currencyWord());
        view.currencyToggle->setSelected(!row.percent);
        view.currencyToggle->setEnabled(!busy);
        view.percentToggle->setVisible(!points && !insurance);
        view.percentToggle->setSelected(row.percent);
        view.percentToggle->setEnabled(!busy);

        // Null when the row has no share in the split, for instance while its amount does not
        // read; the uses below allow for that.
        const PaymentShare* share = shareOf(row, split);

        std::vector<NoteLines::Line> notes;
        bool alarm = false;
        if (onAccount && config_.credit && config_.credit->account) {
            const std::vector<QString> texts = onAccountNotes(share);
            for (std::size_t k = 0; k < texts.size(); ++k)
                notes.push_back({texts[k], k == 2 ? TvTextStyle{13, QFont::Medium, &ToveraColors::red} : noteStyle});
            alarm = share && overBy(*share).has_value();
        }
        if (points && config_.points) {
            const PointsPay::Fields& offer = config_.points->fields();
            const QString name = QString::fromStdString(offer.customerName);
            // Text that does not read counts as 0 points, so a worth of 0 here would mislead; the
            // row says what to type instead.
            if (unreadPoints(view.amount)) {
                notes.push_back({ToveraLanguage::tr(QStringLiteral("Type the points as a whole number of up to 15 digits."),
                                                    QStringLiteral("اكتب النقاط عددًا صحيحًا حتى 15 رقمًا.")),
                                 TvTextStyle{13, QFont::Medium, &ToveraColors::red}});
            } else {
                notes.push_back({QStringLiteral("= ") + money(moneyText(config_.points->money(pointsOf(row)))),
                                 TvTextStyle{15, QFont::Bold, &ToveraColors::brand}});
            }
            const QString availableMoney = money(moneyText(config_.points->money(offer.available)));
            notes.push_back({ToveraLanguage::tr(QStringLiteral("%1 has %2 points (%3). At least %4 to spend."),
                                                QStringLiteral("لدى %1 %2 نقطة (%3). أقل عدد للاستخدام %4."))
                                 .arg(name, wholeText(offer.available), availableMoney, wholeText(offer.minPoints)),
                             noteStyle});
            const QString max = money(moneyText(offer.maxMoney));
            notes.push_back({ToveraLanguage::tr(QStringLiteral("Points pay up to %1 on this order. Medicine lines are paid "
                                                               "another way."),
                                                QStringLiteral("النقاط تدفع حتى %1 في هذا الطلب. سطور الأدوية تُدفع بطريقة أخرى."))
                                 .arg(max),
                             noteStyle});
            if (offer.available != offer.balance)
                notes.push_back({ToveraLanguage::tr(QStringLiteral("Available: %1 at the last sync, changed by sales on "
                                                                   "this Main since."),
                                                    QStringLiteral("المتاح: %1 عند آخر مزامنة، مع تغييرات مبيعات هذه المحطة منذ ذلك."))
                                     .arg(wholeText(offer.balance)),
                                 noteStyle});
        }
        if (insurance && row.insurance) {
            const InsuranceDetails& details = *row.insurance;
            const QString card = QString::fromStdString(details.cardNumber);
            const QString copay = QString::fromStdString(details.copayPercent);
            notes.push_back({arabic ? QStringLiteral("%1 · تحمل %2% · كارت %3")
                                          .arg(QString::fromStdString(details.company.name(true)), copay, card)
                                    : QStringLiteral("%1 · co-pay %2% · card %3")
                                          .arg(QString::fromStdString(details.company.nameEn), copay, card),
                             TvTextStyle{13, QFont::Normal, &ToveraColors::mutedText}});
            const QString basis = QString::fromStdString(details.amounts.basis.share);
            notes.push_back({ToveraLanguage::tr(QStringLiteral("Company share %1"), QStringLiteral("حصة الشركة %1")).arg(basis),
                             TvTextStyle{13, QFont::Normal, &ToveraColors::mutedText}});
            // With a co-pay of 0 the patient has nothing left to pay, and the note is left out.
            if (details.amounts.copay > 0)
                notes.push_back({ToveraLanguage::tr(QStringLiteral("The patient pays the co-pay %1 with another method."),
                                                    QStringLiteral("يدفع المريض التحمل %1 بطريقة أخرى."))
                                     .arg(creditMoney(details.amounts.copay)),
                                 TvTextStyle{13, QFont::Normal, &ToveraColors::mutedText}});
        }
        view.notes->setLines(notes, QStringLiteral("payment-note-%1-").arg(i));
        view.insuranceButton->setVisible(insurance);
        view.insuranceButton->setText(row.insurance ? ToveraLanguage::tr(QStringLiteral("Change insurance details"),
                                                                         QStringLiteral("غيّر بيانات التأمين"))
                                                    : ToveraLanguage::tr(QStringLiteral("Add insurance details"),
                                                                         QStringLiteral("أضف بيانات التأمين")));
        view.insuranceButton->setEnabled(!busy);

        // A percent row shows the money it comes to: 25 percent of 80 due reads as 20. Other rows
        // say whether the method is paid now or later.
        if (row.percent && share)
            view.shareLine->setText(QStringLiteral("= ") + money(moneyText(share->amount)));
        else if (found && found->deferred())
            view.shareLine->setText(ToveraLanguage::tr(QStringLiteral("Paid later"), QStringLiteral("يُدفع لاحقاً")));
        else
            view.shareLine->setText(ToveraLanguage::tr(QStringLiteral("Paid now"), QStringLiteral("يُدفع الآن")));
        view.rest->setText(ToveraLanguage::tr(QStringLiteral("Rest of amount"), QStringLiteral("باقي المبلغ")));
        // Insurance and points rows cannot take the rest: the first gets its amount from the
        // details, and the second holds points instead of money.
        view.rest->setEnabled(!busy && !insurance && !points);

        view.receivedBox->setVisible(givesChange);
        if (givesChange) {
            view.receivedLabel->setText(ToveraLanguage::tr(QStringLiteral("Cash received"), QStringLiteral("النقد المستلم")));
            view.receivedSuffix->setText(currencyWord());
            view.received->setAlignment(arabic ? Qt::AlignRight : Qt::AlignLeft);
            // The suggestions follow the row's share, not the whole amount due, and start from 0
            // while the row has no share.
            view.setQuickCash(quickCashAmounts(share ? moneyText(share->amount) : std::string("0")),
                              QStringLiteral("payment-quick-%1-").arg(i), !busy);
            const std::optional<QString> cash = cashWords(row, split);
            view.cashWords->setObjectName(QStringLiteral("payment-cash-words-") + n);
            view.cashWords->setText(cash.value_or(QString()));
            // Change of exactly 0 is not shown.
            const bool changeDue = share && share->change() > 0;
            view.change->setVisible(changeDue);
            if (changeDue)
                view.change->setText(ToveraLanguage::tr(QStringLiteral("Change to give back"), QStringLiteral("الباقي للعميل")) +
                                     QStringLiteral(": ") + money(moneyText(share->change())));
        }
        view.setAlarm(alarm);
    }
    add_->setText(ToveraLanguage::tr(QStringLiteral("Add payment method"), QStringLiteral("إضافة طريقة دفع")));
    // Each method can be used once, so there is nothing to add when there are as many rows as
    // methods.
    add_->setVisible(rows_.size() < methods.size());
    add_->setEnabled(!busy);
    dueLabel_->setText(ToveraLanguage::tr(QStringLiteral("Amount due"), QStringLiteral("المبلغ المستحق")));
    dueValue_->setText(money(moneyText(split.total())));
    allocatedLabel_->setText(ToveraLanguage::tr(QStringLiteral("Allocated"), QStringLiteral("الموزّع")));
    allocatedValue_->setText(money(moneyText(split.allocated())));
    refreshStatus(split, checks);
    review_->setText(ToveraLanguage::tr(QStringLiteral("Review payment"), QStringLiteral("مراجعة الدفع")));
    // The button follows the same checks that review() makes again when it runs.
    review_->setEnabled(checks.ready && !busy);
    cancel_->setText(cancelWords());
    cancel_->setEnabled(!busy);
}

// Shows one message at a time, the first that applies: credit limit, all covered, cash, points,
// missing insurance row, missing insurance details, then the split's own problem. A new check
// needs its place in this order, and it has to return before the switch at the end.
void PaymentStep::refreshStatus(const PaymentSplit& split, const Checks& checks) {
    overLimit_->setVisible(checks.overLimit.has_value());
    status_->setVisible(!checks.overLimit);
    if (checks.overLimit) {
        overLimit_->setDetail(ToveraLanguage::tr(QStringLiteral("Main cannot take this order on account"),
                                                 QStringLiteral("لا تستطيع المحطة الرئيسية أخذ هذا الطلب على الحساب")));
        overLimit_->setReason(ToveraLanguage::tr(
            QStringLiteral("The customer's balance at the last sync plus this Main's unsynced sales would pass the limit. "
                           "Other branches' unsynced sales are not known here."),
            QStringLiteral("رصيد العميل عند آخر مزامنة مع مبيعات هذه المحطة غير المُزامنة يتجاوز الحد. مبيعات الفروع الأخرى غير "
                           "المُزامنة غير معروفة هنا.")));
        return;
    }
    const TvTextStyle accent{14, QFont::Normal, &ToveraColors::accent};
    if (checks.ready) {
        status_->setTextStyle(TvTextStyle{14, QFont::DemiBold, &ToveraColors::green});
        status_->setText(ToveraLanguage::tr(QStringLiteral("The payment methods cover the amount due exactly."),
                                            QStringLiteral("طرق الدفع تغطي المبلغ المستحق بالضبط.")));
        return;
    }
    status_->setTextStyle(accent);
    if (checks.cashProblem) {
        status_->setText(*checks.cashProblem);
        return;
    }
    if (checks.pointsProblem) {
        status_->setText(*checks.pointsProblem);
        return;
    }
    if (checks.needsInsurance) {
        status_->setText(ToveraLanguage::tr(QStringLiteral("This order was priced for its insurance company: add the Insurance line."),
                                            QStringLiteral("سُعّر هذا الطلب لشركة التأمين: أضف سطر التأمين.")));
        return;
    }
    // An insurance row without details has a blank, read-only amount, which the split can only
    // report as a bad amount. Asking for the details tells the user what to do, where asking for
    // an amount would not. Other split problems are shown first.
    if (checks.insuranceMissing && (!split.problem() || split.problem() == PaymentSplitProblem::badAmount)) {
        status_->setText(ToveraLanguage::tr(QStringLiteral("Add the insurance details."), QStringLiteral("أضف بيانات التأمين.")));
        return;
    }
    QString text;
    // The problem is set whenever this line is reached. The payment is not ready, and each other
    // cause has returned above, including missing insurance details on a split without a problem.
    switch (*split.problem()) {
        case PaymentSplitProblem::noLines: text = ToveraLanguage::tr(QStringLiteral("Add a payment method."), QStringLiteral("أضف طريقة دفع.")); break;
        case PaymentSplitProblem::unknownMethod:
            text = ToveraLanguage::tr(QStringLiteral("Choose a payment method on every line."), QStringLiteral("اختر طريقة دفع في كل سطر."));
            break;
        case PaymentSplitProblem::methodTwice:
            text = ToveraLanguage::tr(QStringLiteral("Each payment method can be used once."), QStringLiteral("تُستخدم كل طريقة دفع مرة واحدة."));
            break;
        case PaymentSplitProblem::badAmount:
            text = ToveraLanguage::tr(QStringLiteral("Type an amount on every line."), QStringLiteral("اكتب مبلغًا في كل سطر."));
            break;
        case PaymentSplitProblem::badPercent:
            text = ToveraLanguage::tr(QStringLiteral("A percentage is more than 0 and at most 100."),
                                      QStringLiteral("النسبة أكبر من 0 ولا تتجاوز 100."));
            break;
        case PaymentSplitProblem::changeNotCash:
            text = ToveraLanguage::tr(QStringLiteral("Only Cash gives change."), QStringLiteral("النقد فقط يُعطى منه باقٍ."));
            break;
        case PaymentSplitProblem::receivedTooLittle:
            text = ToveraLanguage::tr(QStringLiteral("Cash received is less than the cash share."),
                                      QStringLiteral("النقد المستلم أقل من حصة النقد."));
            break;
        case PaymentSplitProblem::leftToAllocate: {
            const QString remaining = money(moneyText(split.remaining()));
            text = ToveraLanguage::tr(QStringLiteral("%1 left to allocate.").arg(remaining), QStringLiteral("متبقٍ %1 للتوزيع.").arg(remaining));
            break;
        }
        case PaymentSplitProblem::overTotal: {
            // Here the remainder is below zero, so its sign is turned for display: with 100 due
            // and 120 allocated it is -20, shown as 20 too much.
            const QString excess = money(moneyText(-split.remaining()));
            text = ToveraLanguage::tr(QStringLiteral("%1 more than the amount due.").arg(excess),
                                      QStringLiteral("%1 أكثر من المبلغ المستحق.").arg(excess));
            break;
        }
    }
    status_->setText(text);
}

// The test for methods comes first because a step without them has no rows to check.
bool PaymentStep::ready() const { return !config_.methods.empty() && check(split()).ready; }

// Adds a row for the first method not yet used, in the order of allMethods, and does nothing when
// all are in use.
void PaymentStep::add() {
    const std::vector<PaymentMethodRef> methods = allMethods();
    const auto unused = std::find_if(methods.begin(), methods.end(), [&](const PaymentMethodRef& each) {
        const QString id = QString::fromStdString(each.id());
        return std::none_of(rows_.begin(), rows_.end(), [&](const auto& row) { return row->methodId == id; });
    });
    if (unused == methods.end()) return;
    // The new row grows the body above the button: the body scrolls with it, so the button stays under the pointer.
    const KeptPlace kept(add_);
    // Read before the new row exists, so that only the older rows count. With 100 due and 60
    // allocated, the row opens with 40.00; if nothing is left, or too much is allocated, it opens
    // blank.
    const BigInteger remaining = split().remaining();
    addRow(QString::fromStdString(unused->id()), remaining > 0 ? plain(remaining) : QString(), {});
    refresh();
    // Comes after refresh, so that the place is restored for the row with its final words and
    // visible parts.
    kept.restoreLaidOut();
}

// Gives the row what the other rows leave open. Its own amount is left out of the sum, or pressing
// the button twice would give a different result. With 100 due and 70 on the others it gets 30.00,
// and a blank field if they already cover the amount. The cash received is left as typed.
void PaymentStep::rest(Row& row) {
    const std::vector<PaymentLine> others = linesExcept(&row);
    // When no other row gives a line, the whole due amount is taken directly instead of splitting
    // over an empty list.
    const BigInteger remaining = others.empty() ? dueUnits() : PaymentSplit::of(dueUnits(), others, allMethods()).remaining();
    // The result is money, so a percent row has to switch back, or 30.00 would be read as 30
    // percent.
    row.percent = false;
    row.view->amount->setText(remaining > 0 ? plain(remaining) : QString());
    refresh();
}

void PaymentStep::remove(Row& row) {
    if (rows_.size() < 2) return;
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const auto& each) { return each.get() == &row; });
    if (found == rows_.end()) return;
    // Out of the step at once, so that nothing finds it by its key any more.
    (*found)->view->hide();
    (*found)->view->setParent(nullptr);
    (*found)->view->deleteLater();
    // This frees the Row, so `row` must not be used after it. The view is only scheduled for
    // deletion above, because its own remove button is still handling the click that led here.
    rows_.erase(found);
    refresh();
}

// Moves the row to another method and drops what belonged to the old one. Between ordinary methods
// the typed amount and the percent flag are kept.
void PaymentStep::changeMethod(Row& row, const QString& methodId) {
    if (methodId == row.methodId) return;
    // Asked before methodId is overwritten, as the old method is needed further down.
    const bool wasInsurance = isSystem(method(row.methodId), "INSURANCE");
    const std::optional<PaymentMethodRef> next = method(methodId);
    row.methodId = methodId;
    row.insurance.reset();
    // Clearing a filled field emits textChanged and so runs refresh at once. The new method is
    // already set and the old insurance details are gone by then, so that refresh does not see a
    // mix of both.
    if (!next || !next->givesChange()) row.view->received->clear();
    // An amount typed for another method is not the company's share, so it goes until the dialog
    // supplies one. In the other direction, the branch below drops the company's share so it is
    // not taken for the next method's amount.
    if (isSystem(next, "INSURANCE")) {
        row.percent = false;
        row.view->amount->clear();
    } else if (wasInsurance) {
        row.view->amount->clear();
    }
    refresh();
}

// Changes only how the number is read, not the number: 50 in money becomes 50 percent, and back.
void PaymentStep::setPercent(Row& row, bool percent) {
    row.percent = percent;
    refresh();
}

// The insurance dialog works on the credit data, so without it there is nothing to open. The
// dropped task goes on by itself until the dialog is answered.
void PaymentStep::openInsurance(Row& row) {
    if (!config_.credit) return;
    static_cast<void>(openInsuranceTask(&row));
}

// Asks for the insurance details and writes them into the row. The dialog stays open for any
// length of time, during which the step or the row can go away, so `row` must not be touched after
// the wait until the tests below have passed.
QCoro::Task<void> PaymentStep::openInsuranceTask(Row* row) {
    QPointer<PaymentStep> self(this);
    QPointer<PaymentRowView> view(row->view);
    InsuranceDialogRequest request{*config_.credit, config_.currency, row->insurance, config_.customerName,
                                   config_.asPage, config_.subtitle};
    QCoro::Task<std::optional<InsuranceDetails>> asking = askInsuranceDetails(this, std::move(request));
    std::optional<InsuranceDetails> chosen = co_await std::move(asking);
    // No details chosen leaves the row as it was, including details given earlier.
    if (!self || !view || !chosen) co_return;
    // A live view does not prove that the Row is there: remove() frees the Row at once but its
    // view only later. Comparing addresses with rows_ does not read through the pointer.
    const auto still = std::find_if(rows_.begin(), rows_.end(), [&](const auto& each) { return each.get() == row; });
    if (still == rows_.end()) co_return;
    row->insurance = std::move(chosen);
    row->percent = false;
    // Only the company's share goes into this row; a co-pay has to be covered by another one.
    // Setting the text by code does not trigger a refresh, hence the call that follows.
    row->view->amount->setText(plain(row->insurance->amounts.share));
    refresh();
}

// Checks the payment, asks for confirmation in the summary and passes the lines on. The checks are
// made again here, so the result does not depend on the button's state.
QCoro::Task<void> PaymentStep::review() {
    const PaymentSplit shown = split();
    if (!check(shown).ready) co_return;
    QPointer<PaymentStep> self(this);
    QCoro::Task<bool> asking = showPaymentSummary(this, shown, config_.currency);
    const bool confirmed = co_await std::move(asking);
    // The step can be deleted while the summary is open. `self` has to be tested first, as config_
    // belongs to the step.
    if (!self || !confirmed || !config_.onConfirm) co_return;
    std::vector<PaymentLine> confirmedLines = lines();
    // The callback is copied into this coroutine because it may be a coroutine too, whose captures
    // live in the function object. The copy keeps them alive during the wait, even if setConfig
    // replaces config_ or the step is deleted.
    auto onConfirm = config_.onConfirm;
    try {
        QCoro::Task<void> confirming = onConfirm(std::move(confirmedLines));
        co_await std::move(confirming);
    } catch (const std::exception& failure) {
        // Nobody waits for this task's result, so an exception that left it would go unnoticed; it
        // is logged here instead. No member is used after the wait, as the step may be gone by
        // then.
        logFailure("counter_screen", failure);
    }
}

}  // namespace tovera
