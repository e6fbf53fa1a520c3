/*
 * Shows the taxes tab: a banner on whether taxes are calculated, the pharmacy's taxes, the
 * recommended ones and a short explanation. taxesTab reads both lists and hands them to a
 * TaxesBody, whose show method builds the content for phone or wide layout. Button presses travel
 * back through callbacks made in show, which open the tax dialog or navigate to the assign page. A
 * finished dialog calls reload, the lists are read again and the same body shows the new ones. The
 * helpers keep no state, so what is on screen depends on the lists, the layout, the language and
 * the "setup" permission.
 */
#include "features/accounting/settings/taxes_tab.h"

#include <QBoxLayout>
#include <QPointer>

#include "features/accounting/common/form_parts.h"
#include "features/accounting/settings/settings_api.h"
#include "features/accounting/settings/settings_loaded.h"
#include "features/accounting/settings/settings_page.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/settings/settings_words.h"
#include "features/accounting/settings/tax_dialogs.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}
QString text(const std::string& value) { return QString::fromStdString(value); }
QString percentOf(const std::string& fraction) { return text(fractionToPercent(fraction)); }

// The button is also the context object of the connection, so the handler goes away together with
// it.
TvButton* smallButton(const QString& label, const QString& key, bool enabled, std::function<void()> onPress) {
    auto* button = new TvButton(actionStyle(TvButtonKind::secondary, 36, 13), label);
    button->setObjectName(key);
    button->setEnabled(enabled);
    QObject::connect(button, &QPushButton::clicked, button, std::move(onPress));
    return button;
}

// The name in the interface language comes first and larger; the other one follows in muted text,
// so both can be checked at a glance.
QWidget* namesCell(const TaxView& tax) {
    const bool arabic = ToveraLanguage::isArabic();
    return column({isolatedText(text(arabic ? tax.nameAr : tax.name), {.size = 14, .weight = QFont::DemiBold}),
                   isolatedText(text(arabic ? tax.name : tax.nameAr), {.size = 12, .color = &ToveraColors::mutedText})},
                  2);
}

// Its parts side by side, each widening by its stretch.
QWidget* stretchedLine(const std::vector<std::pair<QWidget*, int>>& parts) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (const auto& [part, stretch] : parts) {
        // A part with stretch 0 keeps its own size policy. The others must be allowed to grow, or
        // the share of width the layout gives them would not be filled.
        if (stretch > 0) part->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout->addWidget(part, stretch, Qt::AlignVCenter);
    }
    return line;
}

StatusChip* statusChip(const TaxView& tax, bool calculated) {
    // Archived is tested first, so an archived tax reads the same whether or not taxes are
    // calculated.
    if (tax.archived) return new StatusChip(say(u"Archived", u"مؤرشفة"), TvTone::neutral);
    if (!calculated) return new StatusChip(say(u"Active · kept, not calculated", u"نشطة · محفوظة ولا تُحسب"), TvTone::neutral);
    return new StatusChip(say(u"Active", u"نشطة"), TvTone::ok);
}

// The pieces of one tax's line that both layouts show.
struct TaxActions {
    // The callbacks receive the tax by reference for the length of the call; what they need later
    // they must copy.
    std::function<void(const TaxView&)> edit;
    std::function<void(const TaxView&)> assign;
    // False disables both buttons but leaves them visible.
    bool canChange;
};

// Each handler holds its own copy of the tax, since a press comes long after the loop that built
// the line. An archived tax can still be edited but takes no new products.
QWidget* actionsOf(const TaxView& tax, const TaxActions& actions) {
    QWidget* line = row({smallButton(say(u"Edit", u"تعديل"), QStringLiteral("tax-edit-") + text(tax.id), actions.canChange,
                                     [edit = actions.edit, tax] { edit(tax); }),
                         smallButton(say(u"Assign products", u"تعيين المنتجات"), QStringLiteral("tax-assign-") + text(tax.id),
                                     actions.canChange && !tax.archived, [assign = actions.assign, tax] { assign(tax); })},
                        8, Qt::AlignVCenter);
    return line;
}

// The wording follows taxes.calculated. The button to the general settings appears just when taxes
// are not calculated, because that is where VAT registration is turned on.
QWidget* banner(const TaxList& taxes, bool phone, const AccountingLinks& links) {
    const auto openGeneral = [links] { links.navigate(QStringLiteral("/accounting/settings/general")); };
    NoticeBanner* notice = nullptr;
    if (taxes.calculated) {
        QString basis = readableDates(text(taxes.calculatedBasis));
        // The place of the setting is added to the basis text in English only; the Arabic
        // interface shows the basis without it.
        if (!ToveraLanguage::isArabic()) basis += QStringLiteral(" (Settings › General)");
        notice = new NoticeBanner(TvTone::ok, say(u"Taxes are calculated", u"الضرائب تُحسب"), basis);
    } else {
        auto* button = new TvButton(actionStyle(TvButtonKind::secondary), say(u"Open General settings", u"فتح الإعدادات العامة"));
        button->setObjectName(QStringLiteral("taxes-open-general"));
        QObject::connect(button, &QPushButton::clicked, button, openGeneral);
        notice = new NoticeBanner(TvTone::warn, say(u"Taxes are kept but not calculated", u"الضرائب محفوظة ولا تُحسب"),
                                  say(u"This pharmacy is not VAT-registered. Taxes are worked out only after VAT registration "
                                      u"is turned on in Settings › General.",
                                      u"هذه الصيدلية غير مسجلة في ضريبة القيمة المضافة. تُحسب الضرائب فقط بعد تشغيل التسجيل في "
                                      u"الإعدادات › عام."),
                                  phone ? nullptr : button);
        // On a phone the button was not given to the banner and goes below it instead. The
        // returned widget is then the column, so the object name has to be set on the notice
        // before this early return.
        if (phone) {
            notice->setObjectName(QStringLiteral("taxes-banner"));
            return column({notice, button}, 10);
        }
    }
    notice->setObjectName(QStringLiteral("taxes-banner"));
    return notice;
}

// Builds the same facts in two shapes: a stack of panels on a phone, a table elsewhere. `add` is
// created by the caller and placed exactly once, at the end of the stack or in the table's panel.
QWidget* taxList(const TaxList& taxes, bool phone, QWidget* add, const TaxActions& actions) {
    const QString title = say(u"%1 taxes", u"%1 ضرائب").arg(taxes.items.size());
    const QString sentence = say(u"A product has one tax at a time. A changed rate applies from tomorrow.",
                                 u"للمنتج ضريبة واحدة في كل وقت. النسبة المعدلة تنطبق من الغد.");
    if (phone) {
        std::vector<QWidget*> parts{subheading(title), noteText(sentence)};
        for (const TaxView& tax : taxes.items) {
            // Names and status share the top line; rate, pending rate, product count and buttons
            // follow below, one under the other.
            std::vector<QWidget*> lines{row({namesCell(tax), statusChip(tax, taxes.calculated)}, 8, Qt::AlignTop),
                                        noteText(say(u"Rate %1%", u"النسبة %1%").arg(percentOf(tax.rate)))};
            if (tax.nextRate) lines.push_back(new TextView(pendingRateLine(tax), {.size = 12, .weight = QFont::DemiBold}));
            lines.push_back(noteText(say(u"%1 products assigned", u"%1 منتج معيّن").arg(tax.productsCount)));
            lines.push_back(actionsOf(tax, actions));
            auto* panel = new TitledPanel({.child = column(lines, 8), .phone = true});
            panel->setObjectName(QStringLiteral("tax-row-") + text(tax.id));
            parts.push_back(panel);
        }
        parts.push_back(add);
        return column(parts, 10);
    }
    std::vector<TvTableRow> rows;
    for (const TaxView& tax : taxes.items) {
        std::vector<QWidget*> rate{new TextView(percentOf(tax.rate) + u'%', {.size = 14, .weight = QFont::DemiBold})};
        // The pending rate is a second line in the same cell, so a tax without one keeps a single
        // line.
        if (tax.nextRate) rate.push_back(new TextView(pendingRateLine(tax), {.size = 12, .color = &ToveraColors::mutedText}));
        // The cast holds because both pushes above put a TextView in the vector. A widget of
        // another type added to it would break this line.
        for (QWidget* part : rate) static_cast<TextView*>(part)->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        auto* count = new TextView(QString::number(tax.productsCount), {.size = 14});
        count->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        // The explanation of how the count was reached is available as a tooltip here; the phone
        // layout does not show it.
        count->setToolTip(text(tax.productsCountBasis));
        // The holder's trailing stretch takes up the spare width of the cell, so the chip keeps
        // its natural size at the start.
        auto* chip = new QWidget;
        auto* chipLine = new QHBoxLayout(chip);
        chipLine->setContentsMargins(0, 0, 0, 0);
        chipLine->addWidget(statusChip(tax, taxes.calculated));
        chipLine->addStretch(1);
        // The stretch comes first here, which pushes the buttons to the far end of the row in
        // either reading direction.
        auto* end = new QWidget;
        auto* endLine = new QHBoxLayout(end);
        endLine->setContentsMargins(0, 0, 0, 0);
        endLine->addStretch(1);
        endLine->addWidget(actionsOf(tax, actions));
        // The cells must keep the order of the column headings below: name, rate, count, status,
        // buttons.
        rows.push_back({QStringLiteral("tax-row-") + text(tax.id), {namesCell(tax), column(rate, 2), count, chip, end}});
    }
    auto* table = new TvTable({{say(u"Name", u"الاسم"), 30},
                               {say(u"Rate", u"النسبة"), 20, true},
                               {say(u"Products assigned", u"المنتجات المعيّنة"), 16, true},
                               {say(u"Status", u"الحالة"), 22},
                               {QString(), 36, true}},
                              std::move(rows));
    return tablePanel(title, sentence, add, table);
}

// Lists what may be copied into the pharmacy's own taxes. Pressing a button here saves nothing; it
// calls addHint, which opens the add dialog filled in from the item.
QWidget* recommendedPanel(const RecommendedTaxes& recommended, bool canChange,
                          const std::function<void(const RecommendedTax&)>& addHint) {
    const bool arabic = ToveraLanguage::isArabic();
    std::vector<QWidget*> lines;
    for (const RecommendedTax& item : recommended.items) {
        auto* category = new TextView(categoryName(text(item.category)), {.size = 14, .color = &ToveraColors::mutedText});
        // An item without a rate is exempt. It keeps this text and gets no button, as there is no
        // tax to add.
        QString value = say(u"Exempt", u"معفاة");
        if (item.rate) {
            const QString percent = percentOf(*item.rate) + u'%';
            value = text(arabic ? item.taxNameAr : item.taxName);
            // The percent is added just when the name does not already carry it. With a rate of
            // 0.14, "VAT 14%" stays as it is, while a plain "VAT" becomes "VAT · 14%".
            if (!value.contains(percent)) value += QStringLiteral(" · ") + percent;
        }
        std::vector<std::pair<QWidget*, int>> parts{{category, 2},
                                                    {isolatedText(value, {.size = 14, .weight = QFont::DemiBold}), 3}};
        if (item.rate) {
            // The handler keeps copies of the item and the callback, because both are used after
            // this function has returned.
            parts.emplace_back(smallButton(say(u"Add as my tax", u"أضفها كضريبة لي"),
                                           QStringLiteral("recommended-add-") + text(item.category), canChange,
                                           [addHint, item] { addHint(item); }),
                               0);
        }
        lines.push_back(stretchedLine(parts));
    }
    std::optional<QString> subtitle;
    // An empty basis leaves the panel without a subtitle in both languages. Otherwise English
    // shows the text that came with the list and Arabic shows a fixed sentence.
    if (!recommended.basis.empty()) {
        subtitle = arabic ? QStringLiteral("تلميح فقط. ضرائبك هي التي تضيفها هنا. لا يُطبَّق شيء من هذه القائمة.")
                          : text(recommended.basis);
    }
    QWidget* panel = settingsPanel(say(u"Recommended for Egypt", u"موصى به لمصر"), subtitle, std::move(lines));
    panel->setObjectName(QStringLiteral("taxes-recommended"));
    return panel;
}

// The sentences are held in both languages and chosen when the panel is built, so a language
// change shows after the next build.
QWidget* howTaxesWork() {
    const std::vector<std::pair<const char16_t*, const char16_t*>> lines{
        {u"Prices stay VAT-inclusive: the till, the receipt and the price on the shelf do not change.",
         u"الأسعار تبقى شاملة الضريبة: لا يتغير الدفع ولا الإيصال ولا سعر الرف."},
        {u"Tax is worked out inside the price only while VAT registration is on in Settings › General.",
         u"تُحسب الضريبة داخل السعر فقط أثناء تشغيل التسجيل في الإعدادات › عام."},
        {u"A product has one tax at a time. Assigning another tax replaces it from tomorrow.",
         u"للمنتج ضريبة واحدة في كل وقت. تعيين ضريبة أخرى يستبدلها من الغد."},
        {u"Products with no tax, such as most medicines, carry no VAT. Past sales keep the rate of their day.",
         u"المنتجات بلا ضريبة، مثل معظم الأدوية، لا تحمل ضريبة. المبيعات السابقة تحتفظ بنسبة يومها."}};
    std::vector<QWidget*> shown;
    for (const auto& [english, arabic] : lines) {
        // The bullet has stretch 0 and the sentence 1, so wrapped text stays in its own column
        // beside the bullet.
        shown.push_back(stretchedLine({{new TextView(QStringLiteral("•"), {.size = 14, .color = &ToveraColors::mutedText}), 0},
                                       {new TextView(say(english, arabic), {.size = 14}), 1}}));
    }
    return settingsPanel(say(u"How taxes work", u"كيف تعمل الضرائب"), std::nullopt, std::move(shown));
}

}  // namespace

// Leaves the body empty; content appears with the first call of show. The reload callback is kept
// to be handed to each dialog as its onDone.
TaxesBody::TaxesBody(const AccountingScope& scope, const AccountingLinks& links, std::function<void()> reload, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(links), reload_(std::move(reload)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
}

// Replaces the whole content and may be called again on the same body after a reload. The name
// hides QWidget::show() for callers that hold a TaxesBody, who need the base class to reach it.
void TaxesBody::show(const TaxLists& lists) {
    // The callbacks below can be called later than this method, so they check that the body still
    // exists before they use its members.
    QPointer<TaxesBody> self(this);
    const auto dialog = [self](const RecommendedTax* hint, const TaxView* tax) {
        // The dialog gets its own copy of reload_, and its parent is the window and not this
        // body's content, so replacing the content leaves an open dialog alone.
        if (self) showTaxDialog(self, self->scope_, self->reload_, hint, tax);
    };
    // The permission is read once per show; a change to it reaches the buttons with the next one.
    const bool canChange = scope_.workspace().can("setup");
    const AccountingLinks links = links_;
    // The address of the argument is valid just during the call, which is enough because
    // showTaxDialog copies the tax before it returns.
    const TaxActions actions{.edit = [dialog](const TaxView& tax) { dialog(nullptr, &tax); },
                             .assign =
                                 [links](const TaxView& tax) {
                                     links.navigate(QStringLiteral("/accounting/settings/taxes/%1/assign").arg(text(tax.id)));
                                 },
                             .canChange = canChange};
    // The builder owns copies of the lists and callbacks, so it can make either layout again
    // without a new read.
    replaceHeld(layout_, held_, new PhoneSwitch([lists, links, actions, dialog, canChange](bool phone) -> QWidget* {
                    auto* add = new TvButton(actionStyle(TvButtonKind::primary), say(u"Add tax", u"إضافة ضريبة"));
                    add->setObjectName(QStringLiteral("taxes-add"));
                    add->setEnabled(canChange);
                    // Two null pointers ask for an empty add dialog; a hint would fill it in and a
                    // tax would turn it into an edit.
                    QObject::connect(add, &QPushButton::clicked, add, [dialog] { dialog(nullptr, nullptr); });
                    return column({banner(lists.taxes, phone, links), taxList(lists.taxes, phone, add, actions),
                                   recommendedPanel(lists.recommended, canChange,
                                                    [dialog](const RecommendedTax& hint) { dialog(&hint, nullptr); }),
                                   howTaxesWork()},
                                  20);
                }));
}

// Joins three steps for loaded: read the lists, build the body the first time, and pass later
// results to the existing body. The cast in the last step depends on the second one returning a
// TaxesBody.
QWidget* taxesTab(const AccountingScope& scope, const AccountingLinks& links) {
    QWidget* body = loaded<TaxLists>(
        [scope]() -> QCoro::Task<TaxLists> {
            // The captures of a coroutine lambda live in the lambda and not in the coroutine.
            // After the first co_await just local variables are used, so the captured scope is not
            // needed from there on.
            const CloudSettingsApi api = settingsApiOf(scope);
            QCoro::Task<TaxList> reading = api.taxes();
            TaxList taxes = co_await std::move(reading);
            // The hints are requested after the taxes have arrived. If either read throws, no
            // TaxLists is produced, so the body never gets one list without the other.
            QCoro::Task<RecommendedTaxes> hints = api.recommendedTaxes();
            RecommendedTaxes recommended = co_await std::move(hints);
            co_return TaxLists{std::move(taxes), std::move(recommended)};
        },
        [scope, links](const TaxLists& lists, Loaded::Reload reload) -> QWidget* {
            // The reload result is dropped because TaxesBody expects a callback that returns
            // nothing.
            auto* taxes = new TaxesBody(scope, links, [reload] { static_cast<void>(reload()); });
            taxes->show(lists);
            return taxes;
        },
        [](QWidget* content, const TaxLists& lists) { static_cast<TaxesBody*>(content)->show(lists); });
    return settingsPage(scope, links, SettingsTab::taxes, body);
}

}  // namespace tovera::settings
