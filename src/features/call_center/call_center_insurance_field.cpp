/*
 * Draws the insurance part of a call centre order and words its outcome. The four text inputs are
 * created once and reused by each draw: typing goes through pass() to the controller, and
 * refresh() copies the controller's values back and builds the rest of the layout anew around the
 * inputs. The controller holds the values, so a change made elsewhere appears at the next refresh.
 * Two free functions work from an order intent instead: one words the company and co-pay, the
 * other splits a total between company and patient.
 */
#include "features/call_center/call_center_insurance_field.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>

#include "features/call_center/human_call_center_controller.h"
#include "main_runtime/credit/credit_math.h"
#include "protocol/core/exact_values.h"
#include "protocol/sales/call_center_order.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

QString q(const std::string& text) { return QString::fromStdString(text); }

// Takes the Arabic name only in Arabic and only if it holds more than blanks, otherwise the
// English one. A key that is absent or not a string counts as empty, so the result can be an empty
// string.
QString companyName(const Json& company, bool arabic) {
    const auto text = [&company](const char* key) {
        const auto found = company.find(key);
        return found != company.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    const std::string ar = text("name_ar");
    if (arabic && !q(ar).trimmed().isEmpty()) return q(ar);
    return q(text("name_en"));
}

// A part without an entry in stretch gets 1, so an empty list shares the space evenly, while {1,
// 0} gives the spare space to the first part.
QWidget* side(std::vector<QWidget*> parts, bool wide, int gap, std::vector<int> stretch = {}) {
    auto* holder = new QWidget;
    QBoxLayout* row = callCenterRow(holder, wide, gap);
    for (std::size_t i = 0; i < parts.size(); ++i) row->addWidget(parts[i], i < stretch.size() ? stretch[i] : 1);
    return holder;
}

}  // namespace

std::optional<QString> callCenterInsuranceLabel(bool arabic, const CallCenterOrderIntent& intent) {
    const std::optional<CallCenterInsurance>& insurance = intent.insurance();
    if (!insurance || !insurance->companyJson() || !insurance->companyJson()->is_object()) return std::nullopt;
    const QString name = companyName(*insurance->companyJson(), arabic);
    const QString copay = q(percentLabel(insurance->copayPercent()));
    if (arabic) return QStringLiteral("التأمين · ") + name + QStringLiteral(" · نسبة التحمل ") + copay + u'%';
    return QStringLiteral("Insurance · ") + name + QStringLiteral(" · Co-pay ") + copay + u'%';
}

// Works on whole money units, so no floating point takes part. The fee is taken off before the
// percentage and added back on the patient's side. With a total of 110.00, a fee of 10.00 and a
// co-pay of 25%, copayHundredths is 2500, the goods are 100.00, the co-pay is 25.00, the patient
// pays 35.00 and the company 75.00.
std::optional<CallCenterShares> callCenterShares(const CallCenterOrderIntent& intent, const QString& total,
                                                 const std::string& currency) {
    const std::optional<CallCenterInsurance>& insurance = intent.insurance();
    if (!insurance) return std::nullopt;
    const BigInteger whole = Money(total.toStdString()).units();
    const BigInteger fee = intent.deliveryFee() ? intent.deliveryFee()->units() : BigInteger(0);
    const BigInteger copay = ratio2(whole - fee, BigInteger(insurance->copayHundredths()), BigInteger(10000));
    const BigInteger patient = copay + fee;
    const auto shown = [&currency](const BigInteger& units) { return shownMoney(q(currency), q(moneyText(units)), L::isArabic()); };
    // The company's part is what remains, not a second rounded percentage, so the two amounts add
    // up to the total exactly.
    return CallCenterShares{.company = shown(whole - patient), .patient = shown(patient)};
}

// The inputs start hidden and outside the layout, so nothing shows until the first refresh()
// places them. kept_ is set up in the initialiser list because input() already adds to it in the
// body.
CallCenterInsuranceField::CallCenterInsuranceField(HumanCallCenterController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), kept_(*this) {
    setObjectName(QStringLiteral("cc-insurance-field"));
    copay_ = input(QStringLiteral("cc-insurance-copay"));
    copay_->setPlaceholderText(QStringLiteral("0"));
    copay_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    copay_->setLayoutDirection(Qt::LeftToRight);
    card_ = input(QStringLiteral("cc-insurance-card"));
    member_ = input(QStringLiteral("cc-insurance-member"));
    wordsDirection(member_);
    approval_ = input(QStringLiteral("cc-insurance-approval"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
}

QLineEdit* CallCenterInsuranceField::input(const QString& key) {
    auto* field = new QLineEdit(this);
    field->setObjectName(key);
    field->hide();
    // textEdited fires for the user's typing but not for setText, so the values refresh() writes
    // into the inputs do not come back to the controller as edits.
    connect(field, &QLineEdit::textEdited, this, [this] { pass(); });
    kept_.add(field);
    return field;
}

// Sends all four values together, whichever input changed. A typed percent sign is dropped, so
// "15%" is passed as "15"; nothing else is checked here, and refresh() shows what the controller
// still misses.
void CallCenterInsuranceField::pass() {
    QString copay = copay_->text();
    copay.remove(u'%');
    controller_.setInsuranceDetails({.copay = copay.toStdString(),
                                     .card = card_->text().toStdString(),
                                     .member = member_->text().toStdString(),
                                     .approval = approval_->text().toStdString()});
}

void CallCenterInsuranceField::refresh(bool wide) {
    // The inputs sit inside the labelled holders of the previous draw, so they are parked before
    // the layout is cleared.
    kept_.park();
    clearLayout(column_);
    const std::vector<CreditCompany>& companies = controller_.insuranceCompanies();
    setVisible(!companies.empty());
    if (companies.empty()) return;
    const bool arabic = L::isArabic();
    const bool busy = controller_.busy();
    const int gap = wide ? 12 : 16;
    column_->setSpacing(gap);
    for (const auto& [field, value] : {std::pair{copay_, &controller_.copay()}, std::pair{card_, &controller_.card()},
                                       std::pair{member_, &controller_.member()},
                                       std::pair{approval_, &controller_.approval()}}) {
        // setText moves the cursor to the end, so it is skipped when the text already matches;
        // otherwise a refresh during typing would move the cursor away from the middle of a word.
        if (field->text().toStdString() != *value) field->setText(q(*value));
        field->setEnabled(!busy);
    }

    auto* list = new QComboBox;
    list->setObjectName(QStringLiteral("cc-insurance"));
    // This item carries no id. Its data reads back as an empty string, which the handler below
    // turns into no insurance. It is also the item a combo box selects by itself when no company
    // matches.
    list->addItem(L::tr(QStringLiteral("None"), QStringLiteral("بدون")));
    const CreditCompany* chosen = controller_.insuranceCompany();
    for (const CreditCompany& company : companies) {
        list->addItem(q(company.name(arabic)), q(company.id));
        if (chosen != nullptr && chosen->id == company.id) list->setCurrentIndex(list->count() - 1);
    }
    list->setEnabled(!busy);
    connect(list, &QComboBox::activated, this, [this, list](int index) {
        const QString id = list->itemData(index).toString();
        controller_.chooseInsurance(id.isEmpty() ? std::nullopt : std::optional(id.toStdString()));
    });
    QWidget* company = labeledField(L::tr(QStringLiteral("Insurance"), QStringLiteral("التأمين")), list);
    if (chosen == nullptr) {
        column_->addWidget(company);
        return;
    }
    QWidget* copay = labeledField(L::tr(QStringLiteral("Co-pay %"), QStringLiteral("نسبة التحمل %")), copay_);
    if (wide) copay->setFixedWidth(140);
    column_->addWidget(side({company, copay}, wide, gap, {1, 0}));
    column_->addWidget(
        callCenterText(L::tr(QStringLiteral("The patient pays the co-pay %; the company pays the rest. Typed for this "
                                            "order, from the card."),
                             QStringLiteral("يدفع المريض نسبة التحمل، وتدفع الشركة الباقي. تُكتب لهذا الطلب من البطاقة.")),
                       13, &ToveraColors::mutedText));
    column_->addWidget(side({labeledField(L::tr(QStringLiteral("Card number"), QStringLiteral("رقم الكارت")), card_),
                             labeledField(L::tr(QStringLiteral("Member name"), QStringLiteral("اسم العضو")), member_)},
                            wide, gap));
    const QString approvalLabel = chosen->approvalRequired
                                      ? L::tr(QStringLiteral("Approval number"), QStringLiteral("رقم الموافقة"))
                                      : L::tr(QStringLiteral("Approval number (optional)"), QStringLiteral("رقم الموافقة (اختياري)"));
    approval_->setAccessibleName(approvalLabel);
    // The empty widget takes the second half of a wide row, so the approval input is as wide as
    // the card number above it.
    column_->addWidget(side({labeledField(approvalLabel, approval_, false), new QWidget}, wide, gap));

    const std::optional<std::string> missing = controller_.insuranceMissing();
    // Shown when nothing is missing. Otherwise one of the texts below replaces it, for the single
    // code the controller reports, and the note takes the accent colour.
    Words note{QStringLiteral("Market price rule applies only at co-pay 0%."),
               QStringLiteral("قاعدة سعر السوق تُطبق فقط عند نسبة تحمل 0%.")};
    if (missing == "COPAY") {
        note = {QStringLiteral("Type the co-pay: 0 to 100, with at most 2 decimals."),
                QStringLiteral("اكتب نسبة التحمل: من 0 إلى 100 وبرقمين عشريين على الأكثر.")};
    } else if (missing == "CARD") {
        note = {QStringLiteral("Type the card number and the member name."), QStringLiteral("اكتب رقم الكارت واسم العضو.")};
    } else if (missing == "APPROVAL") {
        note = {QStringLiteral("This company needs an approval number."), QStringLiteral("شركة التأمين هذه تتطلب رقم موافقة.")};
    }
    column_->addWidget(callCenterText(L::tr(note), 13, missing ? &ToveraColors::accent : &ToveraColors::mutedText,
                                      QFont::Normal, QStringLiteral("cc-insurance-note")));
    // Focus is restored last, once the inputs are back in the layout and visible.
    for (QLineEdit* field : {copay_, card_, member_, approval_}) field->show();
    kept_.restoreFocus();
}

}  // namespace tovera
