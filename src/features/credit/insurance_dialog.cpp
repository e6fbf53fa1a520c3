/*
 * Shows and edits one payment's insurance details and hands them back through a callback or a
 * coroutine. Each text change or company pick runs refresh(), which takes one calculated snapshot
 * and redraws the labels, errors, amounts and button state. An order already priced for a company
 * locks the company and a co-pay of 0%, while an unlocked 0% with a market-price company shows the
 * prices but cannot be used. Pressing use turns the errors on and closes with details when the
 * checks pass. The coroutine puts the form on a phone page or in a modal dialog.
 */
#include "features/credit/insurance_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "features/credit/credit_phone_page.h"
#include "features/credit/credit_texts.h"
#include "platform/desktop/dialog_result.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/filled_box.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

const TvTextStyle errorStyle{13, QFont::Normal, &ToveraColors::red};
const TvTextStyle basisStyle{12, QFont::Normal, &ToveraColors::mutedText};

QString trimmedOf(const QLineEdit* field) { return trimmedText(field->text()); }

QString std2q(const std::string& text) { return QString::fromStdString(text); }

QLineEdit* textField(const QString& key, int maxLength) {
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setMaxLength(maxLength);
    field->setMinimumHeight(44);
    return field;
}

TextView* errorLine(const QString& key) {
    auto* view = new TextView({}, errorStyle);
    view->setObjectName(key);
    view->hide();
    return view;
}

// labelView hands back the title for a caller that has to change its text later, as refresh() does
// with the approval label. The error sits hidden under the field and takes no room until it is
// shown.
QWidget* fieldWithError(const QString& label, QWidget* field, TextView* error, TextView** labelView = nullptr) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* title = new TextView(label, fieldLabelStyle(), box);
    if (labelView) *labelView = title;
    column->addWidget(title);
    column->addWidget(field);
    column->addWidget(error);
    return box;
}

}  // namespace

// One snapshot of the figures, taken by shown(), so that the rows drawn and the details returned
// come from the same calculation. orderTotal stays at the order's own lines, while total moves to
// market prices when those are worked out.
struct InsuranceDialog::Shown {
    BigInteger orderTotal;
    BigInteger total;
    // Empty both when market prices were not asked for and when a line could not be priced;
    // notPriced() tells the two apart.
    std::optional<std::vector<MarketLine>> marketLines;
    InsuranceAmounts amounts;
};

InsuranceDialog::InsuranceDialog(InsuranceDialogRequest request, Done done, QWidget* parent)
    : QWidget(parent), request_(std::move(request)), done_(std::move(done)) {
    setObjectName(QStringLiteral("insurance-dialog"));
    const CreditContext& credit = request_.credit;
    const auto companyOf = [&](const std::string& id) -> std::optional<CreditCompany> {
        const auto found = std::find_if(credit.companies.begin(), credit.companies.end(),
                                        [&](const CreditCompany& company) { return company.id == id; });
        if (found == credit.companies.end()) return std::nullopt;
        return *found;
    };
    // Looked up in the present list, not taken from the choice: a stored company that is no longer
    // listed gives none here, and then neither the company nor its co-pay is filled in from the
    // choice.
    const std::optional<CreditCompany> storedFound = credit.choice ? companyOf(credit.choice->company.id) : std::nullopt;
    // The order of these cases is the precedence: the company the order was priced for, then the
    // details handed in, then the stored choice, then the first listed. With none of them company_
    // keeps its default value.
    if (credit.pricedCompany) company_ = *credit.pricedCompany;
    else if (request_.initial) company_ = request_.initial->company;
    else if (storedFound) company_ = *storedFound;
    else if (!credit.companies.empty()) company_ = credit.companies.front();

    const bool arabic = ToveraLanguage::isArabic();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    const QString companyLabel = ToveraLanguage::tr(QStringLiteral("Insurance company or medical network"),
                                                    QStringLiteral("شركة التأمين أو الشبكة الطبية"));
    QWidget* companyBox;
    if (!locked()) {
        companies_ = new QComboBox;
        companies_->setObjectName(QStringLiteral("insurance-company"));
        companies_->setMinimumHeight(44);
        companies_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        companies_->setMinimumContentsLength(12);
        for (const CreditCompany& company : credit.companies) companies_->addItem(std2q(company.name(arabic)), std2q(company.id));
        // Each item carries the company's id as data, so the selection goes by id and not by name
        // or position. findData gives -1 for an unlisted id, which leaves the box with nothing
        // selected.
        companies_->setCurrentIndex(companies_->findData(std2q(company_.id)));
        connect(companies_, &QComboBox::activated, this, [this](int index) { chooseCompany(index); });
        companyBox = labeledField(companyLabel, companies_);
    } else {
        auto* box = new FilledBox(&ToveraColors::softNeutral, 8);
        box->setObjectName(QStringLiteral("insurance-company-locked"));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 10, 12, 10);
        lockedName_ = new TextView(companyName(), TvTextStyle{15, QFont::DemiBold}, box);
        row->addWidget(lockedName_, 1);
        if (!request_.phone)
            row->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Chosen on the order"), QStringLiteral("اختيرت على الطلب")),
                                        TvTextStyle{13, QFont::Normal, &ToveraColors::mutedText}, box));
        auto* holder = new QWidget;
        auto* holderColumn = new QVBoxLayout(holder);
        holderColumn->setContentsMargins(0, 0, 0, 0);
        holderColumn->setSpacing(6);
        holderColumn->addWidget(box);
        if (request_.phone) {
            holderColumn->addWidget(noteText(ToveraLanguage::tr(QStringLiteral("Chosen on the order · locked"),
                                                                QStringLiteral("اختيرت على الطلب · مقفلة")),
                                             QStringLiteral("insurance-company-chosen")));
        }
        companyBox = labeledField(companyLabel, holder);
    }

    // Eight characters fit the longest text the pattern below allows: three digits, a point and
    // four decimals, as in 100.0000.
    copay_ = textField(QStringLiteral("insurance-copay"), 8);
    copay_->setLayoutDirection(Qt::LeftToRight);
    copay_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    copayError_ = errorLine(QStringLiteral("insurance-copay-error"));
    auto* copayRow = new QWidget;
    auto* copayLine = new QHBoxLayout(copayRow);
    copayLine->setContentsMargins(0, 0, 0, 0);
    copayLine->addWidget(copay_, 1);
    if (locked()) {
        // The percent sign is part of the field's text here; copayText() strips it, so the checks
        // read 0.
        copay_->setText(QStringLiteral("0%"));
        copay_->setReadOnly(true);
        copayLine->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("Chosen on the order"), QStringLiteral("اختيرت على الطلب")),
                                          TvTextStyle{13, QFont::Normal, &ToveraColors::mutedText}));
    } else {
        // Details handed in win over the stored choice, which goes through percentLabel() first.
        // With neither, the field starts blank and the user has to type the co-pay from the card.
        if (request_.initial) copay_->setText(std2q(request_.initial->copayPercent));
        else if (storedFound) copay_->setText(std2q(percentLabel(credit.choice->copayPercent)));
        // The pattern limits the shape while typing and lets unfinished text such as an empty
        // field or "12." through. It also lets 999 through, so the range is left to
        // validPercent().
        copay_->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("\\d{0,3}(\\.\\d{0,4})?"))), copay_));
        copayLine->addWidget(new TextView(QStringLiteral("%"), TvTextStyle{15, QFont::DemiBold}), 0, Qt::AlignVCenter);
    }
    QWidget* copayBox = fieldWithError(locked() ? ToveraLanguage::tr(QStringLiteral("Co-pay %"), QStringLiteral("نسبة التحمل %"))
                                                : ToveraLanguage::tr(QStringLiteral("Co-pay % (from the card)"),
                                                                     QStringLiteral("نسبة التحمل % (من الكارت)")),
                                       copayRow, copayError_, &copayLabel_);

    const std::optional<InsuranceCard>& stored = credit.card;
    card_ = textField(QStringLiteral("insurance-card"), 80);
    // These three fields take the details handed in first, then the order's stored card. With
    // neither, the member name falls back to the customer's name and the other two stay blank.
    card_->setText(std2q(request_.initial ? request_.initial->cardNumber : stored ? stored->cardNumber : std::string()));
    member_ = textField(QStringLiteral("insurance-member"), 160);
    member_->setText(request_.initial ? std2q(request_.initial->memberName)
                     : stored         ? std2q(stored->memberName)
                                      : request_.customerName);
    wordsDirection(member_);
    approval_ = textField(QStringLiteral("insurance-approval"), 80);
    approval_->setText(std2q(request_.initial ? request_.initial->approvalNumber.value_or("")
                             : stored         ? stored->approvalNumber.value_or("")
                                              : std::string()));
    cardError_ = errorLine(QStringLiteral("insurance-card-error"));
    memberError_ = errorLine(QStringLiteral("insurance-member-error"));
    approvalError_ = errorLine(QStringLiteral("insurance-approval-error"));
    QWidget* cardBox = fieldWithError(ToveraLanguage::tr(QStringLiteral("Member card number"), QStringLiteral("رقم كارت العضو")),
                                      card_, cardError_);
    QWidget* memberBox = fieldWithError(ToveraLanguage::tr(QStringLiteral("Member name"), QStringLiteral("اسم العضو")),
                                        member_, memberError_);
    // The title starts empty because its wording depends on the chosen company; refresh() writes
    // it.
    QWidget* approvalBox = fieldWithError({}, approval_, approvalError_, &approvalLabel_);

    if (request_.phone) {
        for (QWidget* box : {companyBox, copayBox, cardBox, memberBox, approvalBox}) column->addWidget(box);
    } else {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(14);
        grid->addWidget(companyBox, 0, 0);
        grid->addWidget(copayBox, 0, 1);
        grid->addWidget(cardBox, 1, 0);
        grid->addWidget(memberBox, 1, 1);
        grid->addWidget(approvalBox, 2, 0, 1, 2);
        grid->setColumnStretch(0, 3);
        grid->setColumnStretch(1, 2);
        column->addLayout(grid);
    }
    amounts_ = new QVBoxLayout;
    amounts_->setSpacing(6);
    column->addLayout(amounts_);
    blocked_ = new NoticeBanner(TvTone::warn, {}, {}, nullptr, this);
    blocked_->setObjectName(QStringLiteral("insurance-market-blocked"));
    column->addWidget(blocked_);

    use_ = new TvButton(request_.phone ? actionStyle(TvButtonKind::primary, 52) : tvButton(TvButtonKind::primary),
                        ToveraLanguage::tr(QStringLiteral("Use these details"), QStringLiteral("استخدم هذه البيانات")), this);
    use_->setObjectName(QStringLiteral("insurance-use"));
    cancel_ = new TvButton(tvButton(TvButtonKind::ghost), cancelWords(), this);
    cancel_->setObjectName(QStringLiteral("insurance-cancel"));
    connect(use_, &QPushButton::clicked, this, [this] { use(); });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (done_) done_(std::nullopt);
    });
    if (request_.phone) {
        column->addWidget(use_);
        column->addWidget(cancel_);
    } else {
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(cancel_);
        buttons->addWidget(use_);
        column->addLayout(buttons);
    }
    // Connected after the starting texts are set and the widgets that refresh() uses are built.
    // Connecting earlier would let a setText() above run refresh() on members that are not there
    // yet.
    for (QLineEdit* field : {copay_, card_, member_, approval_})
        connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
    refresh();
}

bool InsuranceDialog::locked() const { return request_.credit.pricedCompany.has_value(); }

QString InsuranceDialog::copayText() const { return trimmedOf(copay_).remove(u'%'); }

// True when the company charges market prices and the co-pay is a valid zero. Text that fails
// validPercent() is not read as zero here, although shown() calculates with 0 for it, so an
// invalid field gives the ordinary rows and not the market ones.
bool InsuranceDialog::market() const {
    const std::string text = copayText().toStdString();
    return company_.chargesMarketPrice && validPercent(text) && zeroPercent(text);
}

// The state that blocks payment: market terms apply but the order's lines were not priced for
// them. It disables the use button, shows the blocking banner and makes chosen() give none.
bool InsuranceDialog::notPriced() const { return market() && !locked(); }

QString InsuranceDialog::companyName() const { return std2q(company_.name(ToveraLanguage::isArabic())); }

InsuranceDialog::Shown InsuranceDialog::shown() const {
    Shown shown;
    shown.orderTotal = request_.credit.linesTotal();
    shown.total = shown.orderTotal;
    if (notPriced()) {
        shown.marketLines = marketLines(request_.credit.lines);
        if (shown.marketLines) {
            // Restarting from 0 replaces the order's own total: market lines of 12000 and 8000
            // give 20000, whatever the order's lines add up to. When marketLines() gives none, the
            // order's own total stays.
            shown.total = 0;
            for (const MarketLine& line : *shown.marketLines) shown.total += line.total;
        }
    }
    const std::string text = copayText().toStdString();
    // An invalid co-pay counts as 0 so that the rows can still be drawn while the user types;
    // chosen() checks the text itself before details are returned.
    shown.amounts = insuranceAmounts(shown.total, validPercent(text) ? text : std::string("0"), company_.discountPercent);
    return shown;
}

void InsuranceDialog::chooseCompany(int index) {
    const QString id = companies_->itemData(index).toString();
    for (const CreditCompany& company : request_.credit.companies)
        if (std2q(company.id) == id) company_ = company;
    refresh();
}

// Brings the texts, amounts and button state in line with the fields and the company. It writes to
// no input field, so it does not set off textChanged and call itself again.
void InsuranceDialog::refresh() {
    approvalLabel_->setText(company_.approvalRequired
                                ? ToveraLanguage::tr(QStringLiteral("Approval number (this company needs one)"),
                                                     QStringLiteral("رقم الموافقة (تطلبه هذه الشركة)"))
                                : ToveraLanguage::tr(QStringLiteral("Approval number (optional)"),
                                                     QStringLiteral("رقم الموافقة (اختياري)")));
    const Shown now = shown();
    refreshAmounts(now);
    const QString company = companyName();
    blocked_->setVisible(notPriced());
    blocked_->setDetail(ToveraLanguage::tr(QStringLiteral("Set \"Insurance\" on the order before Approve"),
                                           QStringLiteral("اختر \"التأمين\" على الطلب قبل الاعتماد")));
    blocked_->setReason(
        ToveraLanguage::tr(QStringLiteral("At co-pay 0% %1 pays the latest market price, so the order's lines take those "
                                          "prices when it is approved. This order was approved at its own prices: pay it "
                                          "with %1 at a co-pay above 0%, or another payment method."),
                           QStringLiteral("عند تحمل 0% تدفع %1 آخر سعر سوق، فتأخذ سطور الطلب هذه الأسعار عند اعتماده. اعتُمد هذا "
                                          "الطلب بأسعاره: ادفعه مع %1 بنسبة تحمل أكبر من 0%، أو بطريقة دفع أخرى."))
            .arg(company));
    // Disabled just for the unpriced market case. Missing or invalid fields leave the button on,
    // because pressing it is what reveals their errors.
    use_->setEnabled(!notPriced());

    // Errors wait for the first press of use, so a fresh form does not open full of complaints.
    // After that errorsShown_ stays set, and each refresh() clears or restores an error as the
    // user types.
    const auto showError = [this](TextView* view, bool failed, const QString& text) {
        view->setVisible(errorsShown_ && failed);
        view->setText(text);
    };
    showError(cardError_, trimmedOf(card_).isEmpty(),
              ToveraLanguage::tr(QStringLiteral("Type the member card number."), QStringLiteral("اكتب رقم كارت العضو.")));
    showError(memberError_, trimmedOf(member_).isEmpty(),
              ToveraLanguage::tr(QStringLiteral("Type the member name."), QStringLiteral("اكتب اسم العضو.")));
    showError(approvalError_, company_.approvalRequired && trimmedOf(approval_).isEmpty(),
              ToveraLanguage::tr(QStringLiteral("%1 needs an approval number.").arg(std2q(company_.nameEn)),
                                 QStringLiteral("%1 تطلب رقم موافقة.").arg(company)));
    showError(copayError_, !validPercent(copayText().toStdString()),
              ToveraLanguage::tr(QStringLiteral("Type the co-pay from the card, 0 to 100."),
                                 QStringLiteral("اكتب نسبة التحمل من الكارت، من 0 إلى 100.")));
}

void InsuranceDialog::refreshAmounts(const Shown& now) {
    // The rows are rebuilt from nothing on each refresh, because their number and kind change
    // between the ordinary and the market layout and with the count of order lines. Without the
    // clearing, new rows would pile up under the old ones.
    clearLayout(amounts_);
    const bool arabic = ToveraLanguage::isArabic();
    const auto money = [&](const BigInteger& units) { return displayMoney(request_.currency, std2q(moneyText(units)), arabic); };
    const auto row = [&](const QString& label, const QString& amount, bool emphasised, const QString& basis,
                         const QString& key = {}) {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* line = new QHBoxLayout;
        const QFont::Weight weight = emphasised ? QFont::Bold : QFont::Normal;
        line->addWidget(new TextView(label, TvTextStyle{15, weight}, box), 1);
        auto* value = new TextView(amount, TvTextStyle{15, weight}, box);
        value->setObjectName(key);
        value->setTextDirection(moneyDirection());
        line->addWidget(value);
        column->addLayout(line);
        if (!basis.isEmpty()) {
            auto* basisLine = new TextView(basis, basisStyle, box);
            // The calculation keeps its left-to-right order in Arabic too; the alignment then
            // picks the trailing edge for Arabic in place of the leading one.
            basisLine->setTextDirection(Qt::LeftToRight);
            basisLine->setAlignment(arabic ? Qt::AlignTrailing : Qt::AlignLeading);
            column->addWidget(basisLine);
        }
        amounts_->addWidget(box);
    };
    const QString company = companyName();
    const QString p = std2q(percentLabel(validPercent(copayText().toStdString()) ? copayText().toStdString() : "0"));
    const InsuranceBasis& basis = now.amounts.basis;
    if (!market()) {
        row(ToveraLanguage::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")), money(now.total), false, {});
        row(ToveraLanguage::tr(QStringLiteral("Co-pay %1% · the patient pays now"), QStringLiteral("التحمل %1% · يدفعه المريض الآن")).arg(p),
            money(now.amounts.copay), true, std2q(basis.copay), QStringLiteral("insurance-copay-amount"));
        row(ToveraLanguage::tr(QStringLiteral("Company share"), QStringLiteral("حصة الشركة")), money(now.amounts.share), false,
            std2q(basis.share));
    } else {
        // now.marketLines is also empty on a locked order, where shown() never asks for it;
        // testing notPriced() first keeps the advice to sync off that case.
        const bool missing = notPriced() && !now.marketLines;
        auto* banner = new NoticeBanner(
            TvTone::info,
            ToveraLanguage::tr(QStringLiteral("%1 charges the latest market price (co-pay 0%)"),
                               QStringLiteral("%1 تحاسب بآخر سعر سوق (تحمل 0%)"))
                .arg(company),
            missing ? ToveraLanguage::tr(QStringLiteral("Main does not know the last batch price of every line. Run Sync, then try again."),
                                         QStringLiteral("لا تعرف المحطة الرئيسية سعر آخر تشغيلة لكل سطر. شغّل المزامنة ثم حاول مرة أخرى."))
                    : QString());
        banner->setObjectName(QStringLiteral("insurance-market"));
        amounts_->addWidget(banner);
        const auto why = [&](const InsuranceOrderLine& line, const std::string& rule) {
            // The fallback of 0 is not reached from here: the locked branch checks lastBatchPrice
            // first, and marketLines() gives none when a line lacks it.
            Json prices = {{"rule", rule}, {"last_batch_price", moneyText(line.lastBatchPrice.value_or(0))}};
            if (line.marketPrice) prices["market_price"] = moneyText(*line.marketPrice);
            return insurancePriceWhy(std2q(line.name), prices);
        };
        QStringList reasons;
        QStringList totals;
        if (locked()) {
            for (const InsuranceOrderLine& line : request_.credit.lines) {
                // A locked order uses the rule and total stored on its lines. A line without a
                // rule or a last batch price gets no reason but still adds its total, so there can
                // be fewer reasons than totals, and the insurance-why numbers count reasons, not
                // order lines.
                if (line.rule && line.lastBatchPrice) reasons << why(line, *line.rule);
                // The namespace is spelled out because a plain show would find QWidget::show first
                // inside this class.
                totals << std2q(tovera::show(line.lineTotal));
            }
        } else if (now.marketLines) {
            for (const MarketLine& line : *now.marketLines) {
                reasons << why(line.line, std::string(wireText(line.rule)));
                totals << std2q(tovera::show(line.total));
            }
        }
        for (qsizetype i = 0; i < reasons.size(); ++i) {
            auto* reason = new TextView(reasons[i], TvTextStyle{13, QFont::Normal, &ToveraColors::mutedText});
            reason->setObjectName(QStringLiteral("insurance-why-%1").arg(i));
            amounts_->addWidget(reason);
        }
        const QString ownLabel = ToveraLanguage::tr(QStringLiteral("Order at its own prices"), QStringLiteral("الطلب بأسعاره"));
        // The order's own price stands beside the market total for comparison. An unpriced order
        // still has it as the total of its lines; a priced one gets it from ownPrices(), and the
        // row is left out when that gives none.
        if (notPriced()) {
            row(ownLabel, money(now.orderTotal), false, {});
        } else if (const auto own = request_.credit.ownPrices()) {
            const QString discount = std2q(tovera::show(own->discountTotal));
            row(own->discountTotal > 0 ? ToveraLanguage::tr(QStringLiteral("Order at its own prices (with its %1 discount)"),
                                                            QStringLiteral("الطلب بأسعاره (مع خصمه %1)"))
                                             .arg(discount)
                                       : ownLabel,
                money(own->ownTotalLessDiscount), false, {});
        }
        // The line totals joined by plus signs serve as the basis. When marketLines() gave none,
        // the list is empty, row() adds no basis line, and the amount is the order's own total.
        row(arabic ? QStringLiteral("الإجمالي بأسعار %1").arg(company)
                   : QStringLiteral("Total at %1 prices").arg(std2q(company_.nameEn)),
            money(now.total), true, totals.join(QStringLiteral(" + ")));
        row(ToveraLanguage::tr(QStringLiteral("Company share · co-pay 0%"), QStringLiteral("حصة الشركة · تحمل 0%")),
            money(now.amounts.share), false, std2q(basis.share));
    }
    const QString q = std2q(percentLabel(company_.discountPercent));
    // The minus sign is put on for display alone; amounts.discount itself is left as it is.
    row(ToveraLanguage::tr(QStringLiteral("Pharmacy discount %1% of the share"), QStringLiteral("خصم الصيدلية %1% من الحصة")).arg(q),
        money(-now.amounts.discount), false, std2q(basis.discount));
    row(ToveraLanguage::tr(QStringLiteral("Claimed from %1"), QStringLiteral("المطالَب به من %1")).arg(company),
        money(now.amounts.claimed), true, std2q(basis.claimed), QStringLiteral("insurance-claimed"));
    amounts_->addWidget(noteText(ToveraLanguage::tr(
        QStringLiteral("The discount stays between the pharmacy and the company; the receipt shows the co-pay and the company share."),
        QStringLiteral("الخصم بين الصيدلية والشركة فقط؛ يظهر في الإيصال التحمل وحصة الشركة."))));
}

// Applies the tests behind the four error lines, then the market block, and gives none if one
// fails. The approval number is kept when typed, even if the company does not need it.
std::optional<InsuranceDetails> InsuranceDialog::chosen() const {
    const QString card = trimmedOf(card_);
    const QString member = trimmedOf(member_);
    const QString approval = trimmedOf(approval_);
    const std::string copay = copayText().toStdString();
    if (card.isEmpty() || member.isEmpty() || (company_.approvalRequired && approval.isEmpty()) || !validPercent(copay))
        return std::nullopt;
    if (notPriced()) return std::nullopt;
    return InsuranceDetails{company_,
                            locked() ? std::string("0") : percentLabel(copay),
                            card.toStdString(),
                            member.toStdString(),
                            approval.isEmpty() ? std::nullopt : std::optional<std::string>(approval.toStdString()),
                            shown().amounts};
}

// errorsShown_ has to be set before refresh(), or the first press would show no error. When
// chosen() gives none, done_ is not called and the form stays open with its errors.
void InsuranceDialog::use() {
    errorsShown_ = true;
    refresh();
    if (std::optional<InsuranceDetails> details = chosen(); details && done_) done_(std::move(details));
}

QCoro::Task<std::optional<InsuranceDetails>> askInsuranceDetails(QWidget* context, InsuranceDialogRequest request) {
    const QString title = ToveraLanguage::tr(QStringLiteral("Insurance"), QStringLiteral("التأمين"));
    if (request.phone) {
        const std::optional<QString> synced =
            ToveraLanguage::tr(QStringLiteral("Synced %1"), QStringLiteral("تمت المزامنة %1"))
                .arg(syncedWhen(std2q(request.credit.syncedTime),
                                request.credit.syncedDay ? std::optional<QString>(std2q(*request.credit.syncedDay)) : std::nullopt));
        // Copied out before the request is moved into the lambda below, after which its members
        // can no longer be relied on.
        const QString subtitle = request.subtitle;
        QCoro::Task<std::optional<InsuranceDetails>> page = pushCreditPhonePage<InsuranceDetails>(
            context, [request = std::move(request), title, subtitle, synced](std::function<void(InsuranceDetails)> close) {
                // The page's close takes details and has no way to say cancelled, so a none from
                // the form is dropped here and the cancel button is wired separately.
                auto* form = new InsuranceDialog(request, [close](std::optional<InsuranceDetails> details) {
                    if (details) close(std::move(*details));
                });
                auto* page = new CreditPhonePage(title, subtitle, synced, form, {});
                // The button is found by the object name the form's constructor gives it, so the
                // two names have to stay alike. The host window is looked up at the click and not
                // here, because the page is still being built and is not in its host yet.
                QObject::connect(form->findChild<TvButton*>(QStringLiteral("insurance-cancel")), &QPushButton::clicked, page,
                                 [page] {
                                     if (auto* host = qobject_cast<QDialog*>(page->window())) host->reject();
                                 });
                return page;
            });
        co_return co_await std::move(page);
    }
    // Shared between the coroutine and the form's callback so that it can be read after the dialog
    // is gone, since WA_DeleteOnClose deletes the dialog on closing. It stays empty if the dialog
    // is closed without the form's callback, for example with Escape.
    auto result = std::make_shared<std::optional<InsuranceDetails>>();
    QPointer<QDialog> dialog = new QDialog(context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(new TextView(title, TvTextStyle{18, QFont::DemiBold}, dialog));
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(new InsuranceDialog(std::move(request), [result, dialog](std::optional<InsuranceDetails> details) {
        // The QPointer turns null once the dialog is deleted, so a late call does nothing.
        if (!dialog) return;
        *result = std::move(details);
        // The result is stored before this point because accept() ends the dialog, and the waiting
        // coroutine reads the result after that.
        if (*result) dialog->accept();
        else dialog->reject();
    }));
    column->addWidget(scroll);
    // A form width of 572 plus the 24 margin on each side gives 620.
    dialog->resize(572 + 48, 640);
    rejectWhenGone(dialog, context);
    // open() returns at once; the waiting is done by the co_await, so the event loop keeps running
    // meanwhile.
    dialog->open();
    co_await dialogResult(dialog);
    co_return *result;
}

}  // namespace tovera
