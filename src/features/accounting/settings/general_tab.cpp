/*
 * Builds the General settings tab, where one GeneralForm holds the values and the controls mirror
 * it. A control's callback writes its value into the form and calls refreshLines, which sets
 * lines, visibility and the Save button from the form again. build() creates the controls for a
 * phone or a wide window and can run more than once, so it starts by clearing the pointers in
 * Shown. save() sends the form's patch, takes the answer back into the form and replaces the
 * controls. pickMode() and save() can wait, and both check afterwards that the view still exists.
 */
#include "features/accounting/settings/general_tab.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

#include <memory>

#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/settings/settings_api.h"
#include "features/accounting/settings/settings_loaded.h"
#include "features/accounting/settings/settings_page.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/settings/settings_words.h"
#include "platform/desktop/dialog_result.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}

// Side by side on a wide window, one under another on a phone.
QWidget* fieldsRow(std::vector<QWidget*> fields) {
    std::vector<std::pair<QWidget*, int>> items;
    for (QWidget* field : fields) items.emplace_back(field, 1);
    return new FlipRow(std::move(items), 16, 12);
}

QString modeLine(const std::optional<QString>& resetFrom) {
    if (!resetFrom) {
        return say(u"Automatic: the books post everything by themselves. Custom: an accountant chooses the accounts.",
                  u"تلقائي: الدفاتر تُقيّد كل شيء بنفسها. مخصص: يختار المحاسب الحسابات.");
    }
    return say(u"Back to Automatic: the default accounts apply again from %1.", u"العودة للتلقائي: تعود الحسابات الافتراضية من %1.")
        .arg(showDate(*resetFrom));
}

QString vatBasis(bool vat, const std::optional<QString>& since, const QString& number) {
    if (!vat) {
        return say(u"Not registered: your taxes are kept, not calculated, and supplier VAT is part of the cost.",
                  u"غير مسجلة: ضرائبك محفوظة ولا تُحسب، وضريبة المورد جزء من التكلفة.");
    }
    // Assembled from the parts that are known: with no date and the number 123 it reads "Yes ·
    // number 123. Sales carry VAT" and so on. A number made of spaces is left out.
    QString line = say(u"Yes", u"نعم");
    if (since) line += say(u" since ", u" منذ ") + showDate(*since);
    const QString typed = trimmed(number);
    if (!typed.isEmpty()) line += say(u" · number ", u" · الرقم ") + typed;
    return line + say(u". Sales carry VAT and supplier VAT is deductible with an e-invoice number.",
                     u". المبيعات تحمل الضريبة وضريبة المورد قابلة للخصم برقم الفاتورة الإلكترونية.");
}

QString salesLine(const AccountingSettings& saved) {
    // The sentence needs both the next value and its day. Without either, the empty text makes
    // generalPanel leave the line out.
    if (!saved.salesEntriesNext || !saved.salesEntriesNextFrom) return {};
    const QString next = *saved.salesEntriesNext == "PER_ORDER" ? say(u"one per order", u"قيد لكل طلب")
                                                               : say(u"one per business day", u"قيد لكل يوم عمل");
    return say(u"Changes to %1 from %2; days before keep their entries.", u"يتغير إلى %1 من %2؛ الأيام السابقة تبقى كما هي.")
        .arg(next, showDate(QString::fromStdString(*saved.salesEntriesNextFrom)));
}

QString supplierLine(const AccountingSettings& saved) {
    if (!ToveraLanguage::isArabic()) {
        QString line = QStringLiteral(
            "On: each supplier gets its own account under 2101 Suppliers. Off: all suppliers share 2101 Suppliers. "
            "Statements and what we owe stay per supplier either way. A change applies to new entries only");
        // The English line keeps the whole basis text with its dates made readable; the Arabic one
        // below takes just the first date out of it.
        if (saved.supplierAccountsBasis) {
            line += QStringLiteral(" (now: ") + readableDates(QString::fromStdString(*saved.supplierAccountsBasis)) + u')';
        }
        return line + u'.';
    }
    QString line = QStringLiteral(
        "تشغيل: لكل مورد حساب تحت 2101 الموردون. إيقاف: كل الموردين على 2101 الموردون. الكشوف والمستحق تبقى لكل مورد في "
        "الحالتين. التغيير ينطبق على القيود الجديدة فقط");
    if (saved.supplierAccountsBasis) {
        // Static, so the pattern is built once and not on each call.
        static const QRegularExpression date(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}"));
        const QRegularExpressionMatch found = date.match(QString::fromStdString(*saved.supplierAccountsBasis));
        // A basis without a date falls back to the day accounting started.
        const QString day = found.hasMatch() ? found.captured(0) : QString::fromStdString(saved.accountingStartDate);
        line += QStringLiteral(" (من ") + showDate(day) + u')';
    }
    return line + u'.';
}

std::vector<ValueChoice<bool>> onOffChoices() {
    return {{false, QStringLiteral("off"), {QStringLiteral("Off"), QStringLiteral("إيقاف")}},
            {true, QStringLiteral("on"), {QStringLiteral("On"), QStringLiteral("تشغيل")}}};
}

QWidget* recommendedPanel(const AccountingScope& scope, const AccountingLinks& links) {
    // A request of its own, separate from the settings request in generalTab. `scope` and `links`
    // are captured by value, because the callbacks can run after this function has returned.
    return loaded<RecommendedTaxes>(
        [scope]() { return settingsApiOf(scope).recommendedTaxes(); },
        [links](const RecommendedTaxes& taxes, Loaded::Reload) -> QWidget* {
            std::vector<QWidget*> lines;
            const bool arabic = ToveraLanguage::isArabic();
            for (const RecommendedTax& tax : taxes.items) {
                auto* line = new QWidget;
                auto* row = new QHBoxLayout(line);
                row->setContentsMargins(0, 0, 0, 0);
                auto* category = new TextView(categoryName(QString::fromStdString(tax.category)),
                                              {.size = 14, .color = &ToveraColors::mutedText});
                category->setFixedWidth(130);
                row->addWidget(category, 0, Qt::AlignTop);
                row->addWidget(new TextView(QString::fromStdString(arabic ? tax.taxNameAr : tax.taxName), {.size = 14}), 1);
                lines.push_back(line);
            }
            auto* open = new TvButton(actionStyle(TvButtonKind::secondary), say(u"Open Taxes", u"فتح الضرائب"));
            open->setObjectName(QStringLiteral("general-open-taxes"));
            const QString taxesPath = QStringLiteral("/accounting/settings/taxes");
            // Disabled when the links do not lead to the page, so a press cannot ask for a
            // navigation that is not offered.
            open->setEnabled(links.leadsTo(taxesPath));
            QObject::connect(open, &QPushButton::clicked, open, [links, taxesPath] { links.navigate(taxesPath); });
            lines.push_back(open);
            return settingsPanel(say(u"Recommended for Egypt", u"موصى به لمصر"),
                                 say(u"A hint only — your taxes are the ones you add in Settings › Taxes",
                                    u"تلميح فقط — ضرائبك هي التي تضيفها في الإعدادات › الضرائب"),
                                 std::move(lines));
        });
}

}  // namespace

// The controls the form refreshes in place as values change.
struct GeneralFormView::Shown {
    // None of these is owned here: they belong to the widget tree and are null until a build
    // creates them. A member that refreshLines uses must be created before build() calls it.
    ChoiceRow<QString>* mode = nullptr;
    TextView* modeLine = nullptr;
    ChoiceRow<QString>* sales = nullptr;
    ChoiceRow<bool>* vat = nullptr;
    QWidget* vatFields = nullptr;
    DateBox* vatSince = nullptr;
    TextView* vatBasis = nullptr;
    ChoiceRow<bool>* branch = nullptr;
    ChoiceRow<bool>* supplier = nullptr;
    TextView* approvalLine = nullptr;
    // Null for a user who may not change settings, as are the two below; refreshLines then stops
    // before it reaches them.
    SubmitButton* save = nullptr;
    TextView* invalid = nullptr;
    NoticeBanner* saved = nullptr;
};

GeneralFormView::GeneralFormView(const AccountingScope& scope, AccountingLinks links, AccountingSettings settings,
                                 std::function<QCoro::Task<void>()> reload, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(std::move(links)), form_(std::move(settings)), reload_(std::move(reload)),
      shown_(std::make_unique<Shown>()), lock_(new SubmitLock(this)) {
    // PhoneSwitch gets its content from build(). The lock is a child of this view and not of one
    // build, so each rebuilt Save button is given the same one.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PhoneSwitch([this](bool phone) { return build(phone); }));
}

// Defined here because destroying the unique_ptr needs the complete Shown, which is defined in
// this file.
GeneralFormView::~GeneralFormView() = default;

// The pointers are cleared first, so none left from an earlier build is used. The panels and the
// save block then fill them again.
QWidget* GeneralFormView::build(bool phone) {
    *shown_ = {};
    const bool canChange = scope_.workspace().can("setup");
    std::vector<QWidget*> parts;
    if (!canChange) {
        auto* notice = new NoticeBanner(
            TvTone::info, say(u"You see the values only", u"ترى القيم فقط"),
            say(u"Changing settings needs the \"Settings and opening balances\" permission. Ask the owner.",
               u"تغيير الإعدادات يحتاج إلى صلاحية \"الإعدادات والأرصدة الافتتاحية\". اسأل المالك."));
        notice->setObjectName(QStringLiteral("general-read-only"));
        parts.push_back(notice);
    }
    QWidget* general = generalPanel(phone, canChange);
    QWidget* side = column({recommendedPanel(scope_, links_), withholdingPanel(canChange)}, 20);
    if (phone) {
        // On a phone the save block follows the side panels, at the very end; on a wide window
        // generalPanel puts it below its own fields. A read-only user gets neither.
        parts.push_back(column({general, side, canChange ? saveBlock(phone) : nullptr}, 20));
    } else {
        parts.push_back(panelColumns({{820, general}, {388, side}}, true, 0));
    }
    // Must follow the panels and the save block: the basis lines are created empty, and the
    // visibility of the VAT fields and the state of Save are decided there.
    refreshLines();
    return column(std::move(parts), 20);
}

QWidget* GeneralFormView::generalPanel(bool phone, bool canChange) {
    Shown& shown = *shown_;
    // Passes the callback through, or an empty std::function of the same type for a read-only
    // user, whose rows then have nothing to call.
    const auto when = [canChange](auto change) { return canChange ? change : decltype(change){}; };
    shown.mode = new ChoiceRow<QString>(QStringLiteral("general-mode"), modeChoices(), form_.mode,
                                        when(std::function<void(const QString&)>([this](const QString& mode) {
                                            // pickMode may wait for a dialog, so the form's mode
                                            // is not set here. The dropped task still runs to its
                                            // end, as a QCoro::Task starts at once and does not
                                            // stop when its object goes.
                                            static_cast<void>(pickMode(mode));
                                        })));
    shown.modeLine = basisLine({});
    shown.sales = new ChoiceRow<QString>(QStringLiteral("general-sales"), salesChoices(), form_.salesEntries,
                                         when(std::function<void(const QString&)>([this](const QString& value) {
                                             form_.salesEntries = value;
                                             refreshLines();
                                         })));
    // Read from the saved settings and not from the form, so the line names what the service has
    // scheduled and does not follow unsaved picks.
    const QString pending = salesLine(form_.saved);
    shown.vat = new ChoiceRow<bool>(QStringLiteral("general-vat"), vatChoices(), form_.vat,
                                    when(std::function<void(const bool&)>([this](const bool& vat) {
                                        form_.vat = vat;
                                        refreshLines();
                                    })));
    const SettingsField number =
        settingsField(vatNumberLabel(), form_.vatNumber,
                      {.key = QStringLiteral("general-vat-number"), .enabled = canChange, .leftToRight = true,
                       .onChanged = [this](const QString& text) {
                           form_.vatNumber = text;
                           refreshLines();
                       }});
    std::function<void(const QString&)> pickSince;
    if (canChange) {
        pickSince = [this](const QString& day) {
            form_.vatSince = day;
            refreshLines();
        };
    }
    shown.vatSince = new DateBox({.label = vatSinceLabel(),
                                  .key = QStringLiteral("general-vat-since"),
                                  .value = form_.vatSince,
                                  .onPick = pickSince,
                                  .placeholder = chooseDateWords()});
    // Grouped in one widget so refreshLines can hide the number and the date together.
    shown.vatFields = fieldsRow({number.view, shown.vatSince});
    shown.vatBasis = basisLine({}, QStringLiteral("general-vat-basis"));
    // Captures by reference, which holds because it is called just inside this function; the
    // callbacks it passes on capture `this` by value.
    const auto onOff = [&](const QString& prefix, bool value, std::function<void(const bool&)> change) {
        return new ChoiceRow<bool>(prefix, onOffChoices(), value, when(std::move(change)));
    };
    shown.branch = onOff(QStringLiteral("general-branch"), form_.branchAccounts, [this](const bool& on) {
        form_.branchAccounts = on;
        refreshLines();
    });
    shown.supplier = onOff(QStringLiteral("general-supplier"), form_.supplierAccounts, [this](const bool& on) {
        form_.supplierAccounts = on;
        refreshLines();
    });

    PickField<int>::Choices months;
    // The stored value is the month number, 1 to 12, while the names count from 0: July is 7 and
    // takes name 6.
    for (int month = 1; month <= 12; ++month) months.emplace_back(month, ToveraLanguage::tr(monthNames()[month - 1]));
    std::function<void(const int&)> pickMonth;
    if (canChange) pickMonth = [this](const int& month) { form_.fiscalMonth = month; refreshLines(); };
    auto* fiscal = new PickField<int>(form_.fiscalMonth, std::move(months), pickMonth, QStringLiteral("general-fiscal-month"));
    // The text goes into the form as typed. Reading it as money is left to patch(), so half-typed
    // text is kept and disables Save while it cannot be read.
    const SettingsField approval = settingsField(
        say(u"Approval needed above", u"تحتاج موافقة فوق"), form_.approvalLimit,
        {.key = QStringLiteral("general-approval-limit"), .hint = say(u"No approval", u"بلا موافقة"), .enabled = canChange,
         .onChanged = [this](const QString& text) {
             form_.approvalLimit = text;
             refreshLines();
         }});
    // Disabled for everybody: the field has no callback, and patch() has no key for the day. No
    // start date gives an empty field.
    const SettingsField started = settingsField(
        say(u"Started · locked after the opening entry", u"البدء · يُقفل بعد قيد الافتتاح"),
        form_.saved.accountingStartDate.empty() ? QString() : showDate(QString::fromStdString(form_.saved.accountingStartDate)),
        {.key = QStringLiteral("general-start-date"), .suffix = lockedWords(), .enabled = false});
    shown.approvalLine = basisLine({}, QStringLiteral("general-approval-basis"));

    auto* stock = new TextView(stockCostLine(), {.size = 14, .weight = QFont::DemiBold, .color = &ToveraColors::mutedText});
    // Null entries stand for what this build leaves out: the sales line without a scheduled
    // change, and the save block on a phone or for a read-only user.
    std::vector<QWidget*> children{
        subheading(say(u"Mode", u"الوضع")),
        shown.mode,
        shown.modeLine,
        subheading(say(u"Sales entries", u"قيود المبيعات")),
        shown.sales,
        pending.isEmpty() ? nullptr : basisLine(pending, QStringLiteral("general-sales-basis")),
        subheading(say(u"VAT-registered", u"مسجلة في ضريبة القيمة المضافة")),
        shown.vat,
        shown.vatFields,
        shown.vatBasis,
        subheading(say(u"Separate accounts per branch", u"حسابات منفصلة لكل فرع")),
        shown.branch,
        basisLine(say(u"Sales, inventory, COGS and cash get one account per branch.",
                     u"المبيعات والمخزون وتكلفة المبيعات والنقدية لها حساب لكل فرع.")),
        subheading(say(u"Separate payable account per supplier", u"حساب دائن منفصل لكل مورد")),
        shown.supplier,
        basisLine(supplierLine(form_.saved), QStringLiteral("general-supplier-basis")),
        stock,
        fieldsRow({plainField(say(u"Fiscal year starts", u"تبدأ السنة المالية"), fiscal), approval.view, started.view}),
        shown.approvalLine,
        canChange && !phone ? saveBlock(phone) : nullptr,
    };
    return settingsPanel(say(u"General", u"عام"), std::nullopt, std::move(children));
}

QWidget* GeneralFormView::withholdingPanel(bool canChange) {
    // `text` points to the form member to edit, so one helper serves the three rates. The inner
    // callback copies that pointer because it outlives this function, while `rate` itself may hold
    // references.
    const auto rate = [&](const char16_t* en, const char16_t* ar, const QString& key, QString GeneralForm::*text) {
        return settingsField(say(en, ar), form_.*text,
                             {.key = key, .enabled = canChange, .onChanged = [this, text](const QString& typed) {
                                  form_.*text = typed;
                                  refreshLines();
                              }})
            .view;
    };
    const QString currency = scope_.workspace().currency();
    QWidget* rates = fieldsRow({rate(u"Supplies %", u"التوريدات %", QStringLiteral("general-wh-supplies"), &GeneralForm::supplies),
                                rate(u"Services %", u"الخدمات %", QStringLiteral("general-wh-services"), &GeneralForm::services),
                                rate(u"Commissions %", u"العمولات %", QStringLiteral("general-wh-commissions"),
                                     &GeneralForm::commissions)});
    QWidget* floor = settingsField(say(u"Minimum amount per payment (%1)", u"الحد الأدنى للدفعة (%1)").arg(currency), form_.floor,
                                   {.key = QStringLiteral("general-wh-floor"), .enabled = canChange,
                                    .onChanged = [this](const QString& typed) {
                                        form_.floor = typed;
                                        refreshLines();
                                    }})
                         .view;
    // The rates in the sentence about Egypt are fixed words: they fill no field and are not
    // compared with what the user types.
    return settingsPanel(
        say(u"Withholding on supplier payments", u"الخصم تحت حساب الضريبة على مدفوعات الموردين"), std::nullopt,
        {rates, floor,
         basisLine(say(u"Egypt today: 1% / 3% / 5% above EGP\u00A0300 — check with your accountant",
                      u"مصر اليوم: 1% / 3% / 5% فوق 300\u00A0ج.م — راجع محاسبك")),
         new TextView(say(u"Empty means no withholding is taken.", u"الخانة الفارغة تعني عدم الخصم."),
                      {.size = 14, .weight = QFont::DemiBold})});
}

QWidget* GeneralFormView::saveBlock(bool phone) {
    // The button's callbacks may run when the view is already gone, so they hold this guarded
    // pointer and not `this`.
    QPointer<GeneralFormView> self(this);
    shown_->save = new SubmitButton({.label = say(u"Save", u"حفظ"),
                                     .action = [self]() -> QCoro::Task<void> {
                                         if (!self) co_return;
                                         QCoro::Task<void> saving = self->save();
                                         co_await std::move(saving);
                                     },
                                     .list = settingsListWords(),
                                     .onUnconfirmed =
                                         [self] {
                                             // When it is not known whether the save arrived, the
                                             // settings are read again, so the form does not have
                                             // to guess.
                                             if (self) static_cast<void>(self->reload_());
                                         },
                                     .stretch = phone,
                                     .key = QStringLiteral("general-save"),
                                     .lock = lock_});
    shown_->invalid = errorLine({}, QStringLiteral("general-invalid"));
    shown_->saved = new NoticeBanner(TvTone::ok, say(u"Saved.", u"تم الحفظ."));
    shown_->saved->setObjectName(QStringLiteral("general-saved"));
    return column({shown_->save, shown_->invalid, shown_->saved}, 8);
}

void GeneralFormView::refreshLines() {
    const Shown& shown = *shown_;
    // Nothing has been built yet, so there is nothing to set.
    if (shown.mode == nullptr) return;
    // Setting the row from the form also undoes a press that did not go through, such as a
    // cancelled return to Automatic.
    shown.mode->setValue(form_.mode);
    shown.modeLine->setText(modeLine(form_.resetFrom));
    shown.sales->setValue(form_.salesEntries);
    shown.vat->setValue(form_.vat);
    // Hiding the fields does not clear them: the date and number stay in the form, return when VAT
    // is switched on again, and are still compared by patch().
    shown.vatFields->setVisible(form_.vat);
    shown.vatSince->setValue(form_.vatSince);
    shown.vatBasis->setText(vatBasis(form_.vat, form_.vatSince, form_.vatNumber));
    shown.branch->setValue(form_.branchAccounts);
    shown.supplier->setValue(form_.supplierAccounts);
    // A blank limit means no approval is needed, so there is no amount to name.
    shown.approvalLine->setVisible(!trimmed(form_.approvalLimit).isEmpty());
    shown.approvalLine->setText(
        say(u"Bills and expenses above %1 wait for the owner or someone with the \"Approve above the limit\" permission.",
           u"الفواتير والمصروفات فوق %1 تنتظر المالك أو من لديه صلاحية \"الموافقة فوق الحد\".")
            .arg(accountingMoney(scope_.workspace().currency(), typedMoneyOr(form_.approvalLimit), ToveraLanguage::isArabic())));
    // A read-only user has no save block, so the three controls used below are null.
    if (shown.save == nullptr) return;
    const std::optional<Words> invalid = form_.invalid();
    shown.save->button()->setEnabled(!invalid);
    shown.invalid->setVisible(invalid.has_value());
    shown.invalid->setText(invalid ? ToveraLanguage::tr(*invalid) : QString());
    // Confirmed until the form differs from what was saved again.
    shown.saved->setVisible(saved_ && !invalid && form_.patch().empty());
}

// Takes the text by value: the coroutine still needs it after the dialog, when the string of the
// pressed row may be gone.
QCoro::Task<void> GeneralFormView::pickMode(QString mode) {
    if (mode == form_.mode) co_return;
    // Both sides are the form's values, so the question comes whenever the pick goes from CUSTOM
    // to AUTOMATIC, saved or not. Other changes apply at once.
    if (mode == u"AUTOMATIC" && form_.mode == u"CUSTOM") {
        QPointer<GeneralFormView> self(this);
        QCoro::Task<std::optional<QString>> asking = askResetFrom(this);
        const std::optional<QString> day = co_await std::move(asking);
        // A cancelled dialog leaves the form at CUSTOM, and refreshLines moves the row back to it.
        // If the view is gone, none of its members may be touched.
        if (!self || !day) {
            if (self) refreshLines();
            co_return;
        }
        // Stored before the refresh below, which puts the day into the mode line.
        form_.resetFrom = day;
    }
    form_.mode = mode;
    refreshLines();
}

QCoro::Task<void> GeneralFormView::save() {
    const Json patch = form_.patch();
    // No difference means no request; the user still gets the "Saved." notice.
    if (patch.empty()) {
        saved_ = true;
        refreshLines();
        co_return;
    }
    QPointer<GeneralFormView> self(this);
    AccountingWorkspace* workspace = &scope_.workspace();
    QCoro::Task<AccountingSettings> saving = settingsApiOf(scope_).saveSettings(patch);
    // An exception from this wait leaves the function here, so the form keeps what the user typed
    // and still compares with the older settings.
    AccountingSettings answered = co_await std::move(saving);
    if (!self) co_return;
    // Copied here and moved into the workspace below, in that order, because the moved-from answer
    // can no longer fill the form.
    form_.take(answered);
    saved_ = true;
    workspace->started(std::move(answered));
    if (shown_->mode != nullptr) {
        // The fields show the answered values as the service now holds them.
        QWidget* rebuilt = new PhoneSwitch([this](bool phone) { return build(phone); });
        QLayoutItem* old = layout()->takeAt(0);
        // Deleted later and not at once, because the Save button whose action is still waiting on
        // this coroutine sits inside the old widget.
        old->widget()->deleteLater();
        // takeAt hands the layout item to the caller, and deleting the item leaves its widget
        // alone.
        delete old;
        layout()->addWidget(rebuilt);
    }
}

QWidget* generalTab(const AccountingScope& scope, const AccountingLinks& links) {
    QWidget* body = loaded<std::optional<AccountingSettings>>(
        [scope]() { return settingsApiOf(scope).settings(); },
        [scope, links](const std::optional<AccountingSettings>& settings, Loaded::Reload reload) -> QWidget* {
            // Without settings the page body stays empty, as a form would have nothing to compare
            // with.
            if (!settings) return new QWidget;
            return new GeneralFormView(scope, links, *settings, std::move(reload));
        });
    return settingsPage(scope, links, SettingsTab::general, body);
}

QCoro::Task<std::optional<QString>> askResetFrom(QWidget* over) {
    const QDate today = QDate::currentDate();
    // Shared by the date callback and this coroutine, so the day can be read after the dialog and
    // its widgets are deleted. It starts as today, which is the answer if no other day is picked.
    auto chosen = std::make_shared<QString>(today.toString(Qt::ISODate));
    auto* dialogBody = new QWidget;
    auto* layout = new QVBoxLayout(dialogBody);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new TextView(say(u"Your mapping rules stop and the default accounts apply again. Entries dated before "
                                      u"that day keep the accounts they posted to.",
                                      u"تتوقف قواعد الربط وتعود الحسابات الافتراضية. القيود المؤرخة قبل ذلك اليوم تبقى على "
                                      u"حساباتها."),
                                   {.size = 14}));
    const auto confirmLabel = [](const QString& day) {
        return say(u"Reset the mapping from %1", u"إعادة الضبط من %1").arg(showDate(day));
    };
    // The date is in the body before the dialog sizes itself to it, so nothing of the body is cut.
    auto shown = std::make_shared<QPointer<TvFormDialog>>();
    // The date box is made before the dialog, so its callback gets a slot that is filled further
    // down; the null test covers a pick before that or after the dialog is gone. Days run from
    // today to 1 January five years on, so in 2025 the last one is 2030-01-01.
    layout->addWidget(new DateBox({.label = say(u"Reset the mapping from", u"إعادة ضبط الربط من"),
                                   .key = QStringLiteral("mapping-reset-from"),
                                   .value = *chosen,
                                   .onPick = [chosen, shown, confirmLabel](const QString& day) {
                                       *chosen = day;
                                       if (*shown) (*shown)->submitButton()->setText(confirmLabel(day));
                                   },
                                   .first = today,
                                   .last = QDate(today.year() + 5, 1, 1)}));
    auto* dialog = new TvFormDialog({.title = say(u"Back to Automatic", u"العودة إلى الوضع التلقائي"),
                                     .submitLabel = confirmLabel(*chosen),
                                     .cancelLabel = say(u"Keep Custom", u"الإبقاء على المخصص"),
                                     .submitKey = QStringLiteral("mapping-reset-confirm")},
                                    dialogBody, [](TvFormDialog& shown) { shown.accept(); }, over->window());
    *shown = dialog;
    dialog->setObjectName(QStringLiteral("mapping-reset-dialog"));
    dialog->cancelButton()->setObjectName(QStringLiteral("mapping-reset-cancel"));
    // Once closed, the dialog may be deleted, so after the wait only the result and `chosen` are
    // read.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once. The wait is set up before control goes back to the event loop, so a
    // quick close is not missed.
    dialog->open();
    QCoro::Task<int> closing = dialogResult(dialog);
    const int result = co_await std::move(closing);
    // Anything but acceptance counts as no answer, which pickMode treats as staying on Custom.
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return *chosen;
}

}  // namespace tovera::settings
