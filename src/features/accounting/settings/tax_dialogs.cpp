/*
 * Opens the dialog that adds a tax or edits one, and holds the rules that decide what it may save.
 * A change in a field reads the typed texts again, asks taxWhyNot whether Save is allowed and, on
 * an edit, asks rateChangeNote for the line about tomorrow. Pressing Save turns the same texts
 * into JSON through taxPatch. These rules share typedRate, so the message, the note and the saved
 * value agree on what counts as a rate. Rates are compared as fraction strings, which is why
 * stored ones are normalised first.
 */
#include "features/accounting/settings/tax_dialogs.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/settings/settings_api.h"
#include "features/accounting/settings/settings_parts.h"
#include "features/accounting/settings/settings_words.h"
#include "protocol/accounting/settings.h"
#include "protocol/core/failures.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {
namespace {

QString say(const char16_t* english, const char16_t* arabic) {
    return ToveraLanguage::tr(QString::fromUtf16(english), QString::fromUtf16(arabic));
}
QString text(const std::string& value) { return QString::fromStdString(value); }

// A fraction as one rate whatever its trailing zeros: "0.140" is "0.14".
std::string normalised(const std::string& fraction) {
    try {
        // The round trip gives a stored rate the spelling typedRate gives a typed one, so callers
        // can compare the two as strings. A percent that does not convert back leaves the fraction
        // as it came.
        return percentToFraction(fractionToPercent(fraction)).value_or(fraction);
    } catch (const FormatException&) {
        return fraction;
    }
}

// The Arabic text turns the arrow round because the line is read from right to left; the old rate
// still comes first in both languages.
QString rateArrow(const std::string& from, const std::string& to) {
    return ToveraLanguage::tr(QStringLiteral("%1 → %2 from tomorrow"), QStringLiteral("%1 ← %2 من الغد"))
        .arg(ratePercent(text(from)), ratePercent(text(to)));
}

}  // namespace

// Bad input shows up in two ways, as an empty result or as a FormatException, and both become none
// here, so callers need a single check.
std::optional<std::string> typedRate(const QString& percent) {
    try {
        std::optional<std::string> fraction = percentToFraction(trimmed(percent).toStdString());
        // Zero converts without an error, so it has to be refused separately.
        if (!fraction || *fraction == "0") return std::nullopt;
        return fraction;
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

// For an edit, an empty object means that nothing changed, and taxWhyNot relies on that. Names are
// compared after trimming, so added outer spaces alone do not count as a change.
Json taxPatch(const TaxTyped& typed, const TaxView* editing) {
    const std::string name = trimmed(typed.name).toStdString();
    const std::string nameAr = trimmed(typed.nameAr).toStdString();
    const std::optional<std::string> rate = typedRate(typed.rate);
    // A new tax carries all three keys whatever was typed, because the save action reads each of
    // them by name. An unusable rate goes in as an empty string, and taxWhyNot keeps Save disabled
    // in that case.
    if (editing == nullptr) return {{"name", name}, {"nameAr", nameAr}, {"rate", rate.value_or("")}};
    Json patch = Json::object();
    if (name != editing->name) patch["name"] = name;
    if (nameAr != editing->nameAr) patch["nameAr"] = nameAr;
    // The typed rate is measured against the pending rate when there is one. With 0.14 in force
    // and 0.15 pending, typing 15 sends no rate, while typing 14 sends "0.14".
    if (rate && *rate != normalised(editing->nextRate.value_or(editing->rate))) patch["rate"] = *rate;
    return patch;
}

// Gives the first reason that applies, from missing names to a bad rate to an unchanged edit.
std::optional<QString> taxWhyNot(const TaxTyped& typed, const TaxView* editing) {
    if (trimmed(typed.name).isEmpty() || trimmed(typed.nameAr).isEmpty()) {
        return say(u"Type the name in English and in Arabic.", u"اكتب الاسم بالإنجليزية والعربية.");
    }
    if (!typedRate(typed.rate)) {
        return say(u"Type the rate as a percent above 0 and below 100, such as 14.",
                   u"اكتب النسبة كنسبة مئوية أكبر من 0 وأقل من 100، مثل 14.");
    }
    // This check must stay after the rate check. taxPatch leaves an unusable rate out, so "abc"
    // with unchanged names would otherwise be reported as nothing changed.
    if (editing != nullptr && taxPatch(typed, editing).empty()) return say(u"Nothing changed yet.", u"لم يتغير شيء بعد.");
    return std::nullopt;
}

// Compares with the rate in force, where taxPatch compares with the pending one. With 0.14 in
// force and 0.15 pending, an edit opens on 15 and shows the note although there is nothing to save
// yet.
std::optional<QString> rateChangeNote(const TaxTyped& typed, const TaxView& editing) {
    const std::optional<std::string> rate = typedRate(typed.rate);
    if (!rate || *rate == normalised(editing.rate)) return std::nullopt;
    return rateArrow(editing.rate, *rate);
}

// Without a pending rate both sides of the arrow would show the same value, so callers check
// nextRate first.
QString pendingRateLine(const TaxView& tax) { return rateArrow(tax.rate, tax.nextRate.value_or(tax.rate)); }

// Builds the dialog, opens it and returns at once; the outcome arrives later through onDone. `tax`
// and `hint` are read before the return, so they need to live just as long as the call.
void showTaxDialog(QWidget* over, const AccountingScope& scope, std::function<void()> onDone, const RecommendedTax* hint,
                   const TaxView* tax) {
    auto* dialog = new QDialog(over->window());
    dialog->setObjectName(QStringLiteral("tax-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    const bool phone = isPhone(over);
    std::optional<TaxView> editing;
    // The callbacks below run after this function has returned, so they work on a copy and not on
    // the caller's pointer.
    if (tax != nullptr) editing = *tax;
    QString name;
    QString nameAr;
    QString rate;
    // An edit wins over a hint when both are given. The rate field starts from the pending rate if
    // there is one, since that is the value a save would replace.
    if (editing) {
        name = text(editing->name);
        nameAr = text(editing->nameAr);
        rate = text(fractionToPercent(editing->nextRate.value_or(editing->rate)));
    } else if (hint != nullptr) {
        name = text(hint->taxName);
        nameAr = text(hint->taxNameAr);
        if (hint->rate) rate = text(fractionToPercent(*hint->rate));
    }
    // Pointers to the widgets that the callbacks share, filled in while the dialog is built. It
    // owns none of them.
    struct State {
        QLineEdit* name = nullptr;
        QLineEdit* nameAr = nullptr;
        QLineEdit* rate = nullptr;
        TextView* note = nullptr;
        TextView* why = nullptr;
        SubmitButton* save = nullptr;
        TaxTyped typed() const { return {name->text(), nameAr->text(), rate->text()}; }
    };
    auto state = std::make_shared<State>();
    const auto refresh = [state, editing] {
        // The save button is set last, so once it exists the fields and both lines exist too. A
        // change reported earlier, while the fields are being made, is ignored.
        if (state->save == nullptr) return;
        const TaxTyped typed = state->typed();
        const std::optional<QString> reason = taxWhyNot(typed, editing ? &*editing : nullptr);
        state->save->button()->setEnabled(!reason);
        state->why->setVisible(reason.has_value());
        state->why->setText(reason.value_or(QString()));
        const std::optional<QString> note = editing ? rateChangeNote(typed, *editing) : std::nullopt;
        state->note->setVisible(note.has_value());
        state->note->setText(note.value_or(QString()));
    };
    const auto changed = [refresh](const QString&) { refresh(); };
    SettingsField english = settingsField(say(u"Name (English)", u"الاسم (بالإنجليزية)"), name,
                                          {.key = QStringLiteral("tax-name"), .hint = QStringLiteral("For example VAT 14%"),
                                           .leftToRight = true, .onChanged = changed});
    SettingsField arabic = settingsField(say(u"Name (Arabic)", u"الاسم (بالعربية)"), nameAr,
                                         {.key = QStringLiteral("tax-name-ar"),
                                          .hint = QStringLiteral("مثال: ضريبة القيمة المضافة 14%"), .onChanged = changed});
    // Arabic is typed from right to left here even when the interface is in English.
    arabic.edit->setLayoutDirection(Qt::RightToLeft);
    SettingsField percent = settingsField(say(u"Rate %", u"النسبة %"), rate,
                                          {.key = QStringLiteral("tax-rate"), .suffix = QStringLiteral("%"),
                                           .leftToRight = true, .onChanged = changed});
    // This suggests a numeric keyboard and does not restrict the text, so typedRate still has to
    // judge what was entered.
    percent.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    percent.view->setFixedWidth(200);
    state->name = english.edit;
    state->nameAr = arabic.edit;
    state->rate = percent.edit;
    state->note = new TextView({}, {.size = 14, .weight = QFont::DemiBold});
    state->note->setObjectName(QStringLiteral("tax-rate-change"));
    state->why = errorLine({}, QStringLiteral("tax-why"));
    // The dialog deletes itself on closing, so the done callback needs a pointer that turns null
    // when that happens.
    QPointer<QDialog> shown(dialog);
    const CloudSettingsApi api = settingsApiOf(scope);
    const std::string id = editing ? editing->id : std::string();
    state->save = new SubmitButton({.label = say(u"Save", u"حفظ"),
                                    .action = [api, state, editing, id]() -> QCoro::Task<void> {
                                        // The patch is made when Save is pressed, from the texts
                                        // as they are then.
                                        const Json patch = taxPatch(state->typed(), editing ? &*editing : nullptr);
                                        if (editing) return api.changeTax(id, patch);
                                        return api.addTax(patch["name"].get<std::string>(), patch["nameAr"].get<std::string>(),
                                                          patch["rate"].get<std::string>());
                                    },
                                    .list = say(u"the taxes list", u"قائمة الضرائب"),
                                    .onUnconfirmed = onDone,
                                    .onDone =
                                        [shown, onDone] {
                                            // A save may finish after the dialog has been closed.
                                            // The caller is told in either case, so its list can
                                            // catch up.
                                            if (shown) shown->accept();
                                            onDone();
                                        },
                                    .key = QStringLiteral("tax-save")});
    auto* cancel = new TvButton(actionStyle(TvButtonKind::ghost), cancelWords());
    cancel->setObjectName(QStringLiteral("tax-cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    const QString subtitle =
        editing ? ToveraLanguage::tr(QStringLiteral("%1 · used by %2 products"), QStringLiteral("%1 · تستخدمها %2 منتجات"))
                      .arg(text(ToveraLanguage::isArabic() ? editing->nameAr : editing->name))
                      .arg(editing->productsCount)
                : say(u"Assign products to it after saving", u"عيّن المنتجات لها بعد الحفظ");
    const QString muted =
        editing ? ToveraLanguage::tr(QStringLiteral("Changing the names changes them on every screen. The %1 products keep this tax."),
                                     QStringLiteral("تغيير الأسماء يغيرها في كل الشاشات. المنتجات الـ%1 تحتفظ بهذه الضريبة."))
                      .arg(editing->productsCount)
                : say(u"Tax is worked out only while the pharmacy is VAT-registered.",
                      u"تُحسب الضريبة فقط أثناء تسجيل الصيدلية في ضريبة القيمة المضافة.");
    // The phone check is made once, on opening: the two names are stacked on a phone and side by
    // side elsewhere.
    QWidget* names = phone ? column({english.view, arabic.view}, 12) : row({english.view, arabic.view}, 12, Qt::AlignTop);
    auto* content = column({new TextView(editing ? say(u"Edit tax", u"تعديل الضريبة") : say(u"Add tax", u"إضافة ضريبة"),
                                         {.size = 20, .weight = QFont::Bold}),
                            new TextView(subtitle, {.size = 14, .color = &ToveraColors::mutedText}), names, percent.view,
                            state->note,
                            basisLine(say(u"A changed rate applies from tomorrow. Past sales keep the rate they charged.",
                                          u"النسبة المعدلة تنطبق من الغد. المبيعات السابقة تحتفظ بالنسبة التي حُسبت بها.")),
                            noteText(muted), row({cancel, column({state->save, state->why}, 6)}, 8, Qt::AlignTop)},
                           14);
    // The first run disables Save for an empty or unchanged form and hides unused lines. It waits
    // until the widgets sit in the content, because showing a widget without a parent would open
    // it as a window of its own.
    refresh();
    scrollingDialog(dialog, content, 612 + 48);
    dialog->open();
}

}  // namespace tovera::settings
