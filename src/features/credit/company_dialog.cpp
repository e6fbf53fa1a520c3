/*
 * Builds the form that adds an insurance company or changes a listed one, and the dialog around
 * it. The constructor fills its fields from the record it was given, or with defaults when there
 * is none. Save runs check(), which returns the first problem found, then sends body() through the
 * credit service and sets saved_ on success. The dialog closes with true once saved_ is set and
 * with none on cancel. check() and body() trim the fields alike, so what is tested is what is
 * sent, and body() relies on check() having passed.
 */
#include "features/credit/company_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/submit_button.h"
#include "features/credit/claim_payment_figures.h"
#include "features/credit/credit_api.h"
#include "features/credit/credit_dialog.h"
#include "features/credit/credit_parts.h"
#include "features/credit/credit_scope.h"
#include "features/credit/credit_words.h"
#include "features/credit/insurance_parts.h"
#include "protocol/core/members.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;

QString listWords() { return L::tr(QStringLiteral("the insurance companies list"), QStringLiteral("قائمة شركات التأمين")); }

// The validator limits which characters can be typed, while ranges are left to check(). Both
// patterns in use end in a star, so a field can be emptied while editing. The keyboard hint
// follows the pattern itself: "[0-9.]*" contains a dot and asks for a decimal keypad, "[0-9]*"
// does not and asks for digits.
QLineEdit* typedField(const QString& key, int maxLength, const QString& allowed, const QString& text) {
    QLineEdit* field = creditField(key, maxLength);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(allowed), field));
    field->setLayoutDirection(Qt::LeftToRight);
    field->setInputMethodHints(allowed.contains(u'.') ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    field->setText(text);
    return field;
}

// Nine digits at most, so the conversion cannot overflow. "007" gives 7; an empty text, a sign or
// a decimal point gives none.
std::optional<long long> wholeNumber(const QString& text) {
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}")));
    if (!digits.match(text).hasMatch()) return std::nullopt;
    return text.toLongLong();
}

// The pattern fixes the shape and the comparison fixes the range: 999 matches the pattern but is
// above 100 and fails. "12.", ".5" and an empty text already fail the pattern.
bool percentOk(const QString& text) {
    static const QRegularExpression percent(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,3}(\\.[0-9]{1,4})?")));
    return percent.match(text).hasMatch() && creditUnits(text) <= creditUnits(QStringLiteral("100"));
}

// Two fields with equal stretch side by side, or one under the other on a phone. The bottom margin
// of 12 is what separates one pair from the next item in the dialog.
QWidget* pair(QWidget* first, QWidget* second, bool phone) {
    auto* row = new QWidget;
    // The two layout classes are different pointer types, so one branch is cast to their common
    // base for the conditional to have a type.
    QBoxLayout* layout = phone ? static_cast<QBoxLayout*>(new QVBoxLayout(row)) : new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(phone ? 12 : 24);
    layout->addWidget(first, 1, Qt::AlignTop);
    layout->addWidget(second, 1, Qt::AlignTop);
    return row;
}

QWidget* switchWith(QCheckBox* box, const QString& explanation) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(4);
    box->setMinimumHeight(40);
    layout->addWidget(box);
    layout->addWidget(mutedLine(explanation));
    return holder;
}

}  // namespace

// A new company starts with the approval number required. For a listed one the stored flag
// decides, and a record without it opens as not needed.
CompanyForm::CompanyForm(const CreditScope& scope, bool fullScreen, std::optional<Json> company, Close close,
                         QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      company_(std::move(company)),
      close_(std::move(close)),
      approval_(company_ ? memberIsTrue(*company_, "approvalRequired") : true),
      problemLine_(creditErrorLine(QStringLiteral("company-problem"))) {
    // An empty object takes the place of the record for a new company, so the fields below read
    // their members in the same way in both cases.
    const Json none = Json::object();
    const Json& known = company_ ? *company_ : none;
    const auto field = [&known](const QString& key, const char* member, int maxLength) {
        QLineEdit* made = creditField(key, maxLength);
        made->setText(creditText(known, member));
        return made;
    };
    // The stored names go in with no limit of their own yet, because QLineEdit cuts its text when
    // a shorter maximum is set; the limit is worked out from the text just below.
    nameEn_ = field(QStringLiteral("company-name-en"), "nameEn", 0);
    nameAr_ = field(QStringLiteral("company-name-ar"), "nameAr", 0);
    // A stored name longer than the limit opens whole; the limit stops typing only.
    nameEn_->setMaxLength(std::max(120, static_cast<int>(nameEn_->text().size())));
    // A stored name of 150 characters gets a limit of 150 here, but check() still refuses to save
    // it until it is cut to 120.
    nameAr_->setMaxLength(std::max(120, static_cast<int>(nameAr_->text().size())));
    note_ = field(QStringLiteral("company-note"), "note", 500);
    sentBy_ = field(QStringLiteral("company-sent-by"), "claimsSentBy", 200);
    // Day 1 is the start value for a new company and also for a listed one whose record gives no
    // claim day.
    claimDay_ = typedField(QStringLiteral("company-claim-day"), 5, QStringLiteral("[0-9]*"),
                           company_ && creditGiven(known, "claimDay") ? creditText(known, "claimDay") : QStringLiteral("1"));
    // Unlike the claim day this field may stay empty, and body() then sends null.
    paymentDays_ = typedField(QStringLiteral("company-payment-days"), 5, QStringLiteral("[0-9]*"), creditText(known, "paymentDays"));
    discount_ = typedField(QStringLiteral("company-discount"), 8, QStringLiteral("[0-9.]*"),
                           company_ ? percentText(creditText(known, "discountPercent")) : QStringLiteral("0"));
    withholding_ = typedField(QStringLiteral("company-withholding"), 8, QStringLiteral("[0-9.]*"),
                              company_ ? percentText(creditText(known, "withholdingPercent")) : QStringLiteral("0"));
    // The direction is set up for the fields that hold words; the number fields were fixed left to
    // right in typedField().
    for (QLineEdit* words : {nameEn_, nameAr_, note_, sentBy_}) wordsDirection(words);
    // The picker reports each choice into approval_, so body() reads the member and needs no
    // pointer to the control.
    auto* approval = new PickField<bool>(approval_,
                                         {{true, L::tr(QStringLiteral("Required"), QStringLiteral("مطلوب"))},
                                          {false, L::tr(QStringLiteral("Not needed"), QStringLiteral("غير مطلوب"))}},
                                         [this](const bool& required) { approval_ = required; }, QStringLiteral("company-approval"));
    market_ = new QCheckBox(L::tr(QStringLiteral("Charge the latest market price"), QStringLiteral("المحاسبة بأحدث سعر في السوق")));
    market_->setObjectName(QStringLiteral("company-market-price"));
    market_->setChecked(memberIsTrue(known, "chargesMarketPrice"));
    // The order in which parts are appended is the order they take in the dialog.
    std::vector<QWidget*> body;
    if (company_) {
        body.push_back(new TextView(companyName(known), {.size = 15, .color = &ToveraColors::mutedText}));
    }
    const auto labelled = [](const char* english, const char* arabic, QWidget* child) {
        return labeledField(L::tr(QString::fromUtf8(english), QString::fromUtf8(arabic)), child);
    };
    body.push_back(pair(labelled("Name in English", "الاسم بالإنجليزية", nameEn_),
                        labelled("Name in Arabic", "الاسم بالعربية", nameAr_), fullScreen));
    body.push_back(pair(labelled("Note (optional)", "ملاحظة (اختياري)", note_),
                        labelled("How claims are sent", "طريقة إرسال المطالبات", sentBy_), fullScreen));
    body.push_back(pair(labelled("Claim day (day of the month)", "يوم المطالبة (يوم في الشهر)", claimDay_),
                        labelled("Days to pay after the claim is sent", "أيام السداد بعد إرسال المطالبة", paymentDays_),
                        fullScreen));
    body.push_back(pair(labelled("Pharmacy discount on the company share (%)", "خصم الصيدلية على حصة الشركة (%)", discount_),
                        labelled("Withholding the company deducts (%)", "الخصم تحت حساب الضريبة الذي تخصمه الشركة (%)",
                                 withholding_),
                        fullScreen));
    auto* approvalField = labelled("Approval number at payment", "رقم الموافقة عند الدفع", approval);
    // The field stands alone, so it gets the bottom margin of 12 that pair() gives to the others.
    approvalField->setContentsMargins(0, 0, 0, 12);
    body.push_back(approvalField);
    body.push_back(switchWith(market_, L::tr(QStringLiteral("Only when the co-pay is 0%. A line uses the product's latest market price "
                                                            "when it is set and above the last batch price; otherwise the last batch price."),
                                             QStringLiteral("فقط عندما يكون التحمل 0%. يستخدم السطر أحدث سعر للمنتج في السوق إذا كان "
                                                            "مُدخلاً وأعلى من سعر آخر تشغيلة؛ وإلا فسعر آخر تشغيلة."))));
    // active_ stays null for a new company. body() reads it under the same condition on company_,
    // and the two must stay in step.
    if (company_) {
        active_ = new QCheckBox(L::tr(QStringLiteral("In use"), QStringLiteral("مستخدمة")));
        active_->setObjectName(QStringLiteral("company-active"));
        // A record without a status counts as in use; with one, the box is ticked for ACTIVE
        // alone.
        active_->setChecked(!creditGiven(known, "status") || creditText(known, "status") == u"ACTIVE");
        body.push_back(switchWith(active_, L::tr(QStringLiteral("A stopped company cannot be picked at payment; its open claims stay."),
                                                 QStringLiteral("الشركة الموقوفة لا تُختار عند الدفع؛ وتبقى مطالباتها المفتوحة."))));
    }
    body.push_back(mutedLine(L::tr(QStringLiteral("Egypt: companies usually deduct 1% withholding on supplies; the hint fills in "
                                                  "their payment, you can change it."),
                                   QStringLiteral("مصر: الشركات عادةً تخصم 1% تحت حساب الضريبة على التوريدات؛ الاقتراح يملأ "
                                                  "سدادها ويمكنك تغييره."))));
    body.push_back(problemLine_);
    QWidget* frame = creditDialogFrame(
        {.title = company_ ? L::tr(QStringLiteral("Change company"), QStringLiteral("تعديل الشركة"))
                           : L::tr(QStringLiteral("Add company"), QStringLiteral("إضافة شركة")),
         .body = body,
         .action = [this](bool phone) -> QWidget* {
             // The button runs save() and turns an accounting failure into words about the
             // companies list.
             return new SubmitButton({.label = L::tr(QStringLiteral("Save"), QStringLiteral("حفظ")),
                                      .action = [this] { return save(); },
                                      .list = listWords(),
                                      .onDone = [this] {
                                          // save() also ends normally when check() found a
                                          // problem, so the end of the action is no proof of
                                          // success. saved_ tells the two apart and keeps the
                                          // dialog open on a problem.
                                          if (saved_) close_(true);
                                      },
                                      .stretch = phone,
                                      .failureText = [](const AccountingFailure& failure) -> std::optional<QString> {
                                          return creditFailureText(failure, listWords());
                                      },
                                      .key = QStringLiteral("company-save")});
         },
         .width = 720},
        fullScreen, [this] { close_(std::nullopt); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}

// Tests run from the top of the form down and stop at the first failure, so one message is shown
// at a time.
std::optional<QString> CompanyForm::check() const {
    const QString english = trimmedText(nameEn_->text());
    const QString arabic = trimmedText(nameAr_->text());
    if (english.isEmpty() || arabic.isEmpty()) {
        return L::tr(QStringLiteral("Enter the name in English and in Arabic."), QStringLiteral("أدخل الاسم بالإنجليزية وبالعربية."));
    }
    // Needed besides the fields' own limit, which is wider than 120 when a longer stored name was
    // opened.
    if (english.size() > 120 || arabic.size() > 120) {
        return L::tr(QStringLiteral("A name is at most 120 characters."), QStringLiteral("الاسم 120 حرفًا على الأكثر."));
    }
    // wholeNumber() gives none for an empty field, so the claim day is mandatory; 0 and 32 fail on
    // the range.
    const std::optional<long long> day = wholeNumber(trimmedText(claimDay_->text()));
    if (!day || *day < 1 || *day > 31) {
        return L::tr(QStringLiteral("The claim day is a day of the month, 1 to 31."),
                     QStringLiteral("يوم المطالبة يوم من الشهر، من 1 إلى 31."));
    }
    const QString payment = trimmedText(paymentDays_->text());
    const std::optional<long long> days = wholeNumber(payment);
    // Empty is accepted before the number is looked at. The field holds five digits, so 99999 can
    // be typed and is refused here.
    if (!payment.isEmpty() && (!days || *days > 3650)) {
        return L::tr(QStringLiteral("Days to pay are from 0 to 3650, or empty."), QStringLiteral("أيام السداد من 0 إلى 3650، أو فارغة."));
    }
    // An empty percent does not match the pattern, so zero has to be typed as 0.
    if (!percentOk(trimmedText(discount_->text())) || !percentOk(trimmedText(withholding_->text()))) {
        return L::tr(QStringLiteral("A percent is from 0 to 100, with up to 4 decimals."),
                     QStringLiteral("النسبة من 0 إلى 100، بحد أقصى 4 منازل عشرية."));
    }
    return std::nullopt;
}

// Call it after check() returned none: toLongLong() turns an unreadable text into 0, so an empty
// claim day would go out as day 0 instead of being refused.
Json CompanyForm::body() const {
    // An emptied optional text is sent as null, which differs from leaving the member out.
    const auto orNull = [](const QLineEdit* field) {
        const QString text = trimmedText(field->text());
        return text.isEmpty() ? Json(nullptr) : Json(text.toStdString());
    };
    const QString payment = trimmedText(paymentDays_->text());
    Json body = Json::object();
    body["nameEn"] = trimmedText(nameEn_->text()).toStdString();
    body["nameAr"] = trimmedText(nameAr_->text()).toStdString();
    body["note"] = orNull(note_);
    body["claimsSentBy"] = orNull(sentBy_);
    body["claimDay"] = trimmedText(claimDay_->text()).toLongLong();
    body["paymentDays"] = payment.isEmpty() ? Json(nullptr) : Json(payment.toLongLong());
    // The percents travel as the typed text, so a value such as 2.5 passes through no floating
    // point number; the day counts are sent as numbers.
    body["discountPercent"] = trimmedText(discount_->text()).toStdString();
    body["withholdingPercent"] = trimmedText(withholding_->text()).toStdString();
    body["approvalRequired"] = approval_;
    body["chargesMarketPrice"] = market_->isChecked();
    if (company_) {
        body["status"] = active_->isChecked() ? "ACTIVE" : "STOPPED";
        // The version is passed back exactly as it was read, and is left out when the record
        // carried none.
        if (company_->contains("rowVersion")) body["expectedRowVersion"] = (*company_)["rowVersion"];
    }
    return body;
}

// A problem ends the coroutine before anything is sent. A failed request leaves it as an
// exception, so saved_ stays false and the button handles the failure.
QCoro::Task<void> CompanyForm::save() {
    const std::optional<QString> problem = check();
    problemLine_->setText(problem.value_or(QString()));
    problemLine_->setVisible(problem.has_value());
    if (problem) co_return;
    // The form can be destroyed while the request is out. The weak pointer detects that, and the
    // shared copy keeps the service object alive until the reply without going through scope_.
    QPointer<CompanyForm> self(this);
    std::shared_ptr<CreditApi> api = scope_.api;
    if (company_) {
        QCoro::Task<Json> sent = api->changeCompany(creditText(*company_, "id").toStdString(), body());
        co_await std::move(sent);
    } else {
        QCoro::Task<Json> sent = api->addCompany(body());
        co_await std::move(sent);
    }
    if (self) self->saved_ = true;
}

// The builder keeps the record and copies it into the form it creates, so calling it again would
// start from the same stored values. The form reports through close, whose value becomes the
// result of this coroutine.
QCoro::Task<std::optional<bool>> showCompanyDialog(QWidget* opener, const CreditScope& scope, std::optional<Json> company) {
    QCoro::Task<std::optional<bool>> shown = showCreditDialog<bool>(
        opener, scope,
        [company = std::move(company)](const CreditScope& inner, bool fullScreen, std::function<void(std::optional<bool>)> close) -> QWidget* {
            return new CompanyForm(inner, fullScreen, company, std::move(close));
        });
    co_return co_await std::move(shown);
}

}  // namespace tovera
