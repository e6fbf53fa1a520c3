/*
 * Builds a modal dialog around one FiscalYear: a summary of what the close does, a field for the
 * confirmation text and a button that stays disabled until the text matches. Each change of the
 * field runs a refresh that tests the text with closeConfirmed and sets the button. Field and
 * button reach each other through a small shared state, which must be filled before the first
 * refresh. Pressing the button sends the year's number through the settings API; on success the
 * dialog closes and the caller's onDone runs.
 */
#include "features/accounting/settings/close_year_dialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/submit_button.h"
#include "features/accounting/settings/fiscal_months.h"
#include "features/accounting/settings/period_lines.h"
#include "features/accounting/settings/settings_api.h"
#include "features/accounting/settings/settings_parts.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {
namespace {

QString say(const QString& english, const QString& arabic) { return ToveraLanguage::tr(english, arabic); }

}  // namespace

// The call returns as soon as the dialog is open, so what the callbacks need later is copied into
// them: the API object, the year and onDone. The caller's references may be gone by then.
void showCloseYear(QWidget* over, const AccountingScope& scope, std::function<void()> onDone,
                   const std::optional<std::string>& profit, const QString& period, const FiscalYear& year) {
    auto* dialog = new QDialog(over->window());
    dialog->setObjectName(QStringLiteral("year-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    const QString title = say(QStringLiteral("Close the year %1?"), QStringLiteral("إغلاق سنة %1؟")).arg(year.year);
    dialog->setWindowTitle(title);
    const int labelWidth = isPhone(over) ? 130 : 200;
    const auto line = [labelWidth](const QString& label, const QString& value, const QString& key) {
        return labelledValue(label, strongValue(value, key), labelWidth);
    };
    const QString confirmation = closeConfirmation(year);
    // Guards the success callback: the dialog deletes itself on closing, perhaps while the request
    // is still running, and this pointer then turns null.
    QPointer<QDialog> shown(dialog);
    const CloudSettingsApi api = settingsApiOf(scope);
    // Raw pointers to widgets that live in the dialog. The callbacks share this small record and
    // not the widgets, so it makes no ownership cycle with them.
    struct State {
        QLineEdit* typed = nullptr;
        SubmitButton* close = nullptr;
    };
    auto state = std::make_shared<State>();
    // An unconfirmed request runs onDone alone, without accepting the dialog; a successful one
    // does both.
    state->close = new SubmitButton({.label = say(QStringLiteral("Close the year"), QStringLiteral("إغلاق السنة")),
                                     .action = [api, number = year.year]() { return api.closeYear(number); },
                                     .list = monthsListWords(),
                                     .onUnconfirmed = onDone,
                                     .onDone =
                                         [shown, onDone] {
                                             // onDone runs even when the dialog is already gone,
                                             // since the year is closed and the caller's list must
                                             // still be read again.
                                             if (shown) shown->accept();
                                             onDone();
                                         },
                                     .key = QStringLiteral("year-confirm")});
    const auto refresh = [state, year] {
        state->close->button()->setEnabled(closeConfirmed(year, state->typed->text()));
    };
    SettingsField typed = settingsField(say(QStringLiteral("Type %1 to confirm"), QStringLiteral("اكتب %1 للتأكيد")).arg(confirmation),
                                        {}, {.key = QStringLiteral("year-confirm-text"), .leftToRight = true,
                                             .onChanged = [refresh](const QString&) { refresh(); }});
    // Must be set before refresh() runs, because refresh reads the text through this pointer. That
    // first run disables the button, as an empty field cannot equal a text like "CLOSE 2025".
    state->typed = typed.edit;
    refresh();
    auto* cancel = new TvButton(actionStyle(TvButtonKind::ghost), cancelWords());
    cancel->setObjectName(QStringLiteral("year-cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The count is of the year's months from the first one in the books: with a January start and
    // books from March it is 10, not 12. The Arabic list has separate words for one and two
    // months.
    const QString ask = counted(static_cast<std::int64_t>(year.months.size()),
                                {QStringLiteral("Possible only when its 1 month is locked · cannot be undone"),
                                 QStringLiteral("Possible only when all %1 months are locked · cannot be undone")},
                                {QStringLiteral("ممكن فقط عند قفل شهرها الوحيد · لا يمكن التراجع"),
                                 QStringLiteral("ممكن فقط عند قفل شهريها · لا يمكن التراجع"),
                                 QStringLiteral("ممكن فقط عند قفل الشهور الـ%1 · لا يمكن التراجع"),
                                 QStringLiteral("ممكن فقط عند قفل الشهور الـ%1 · لا يمكن التراجع"),
                                 QStringLiteral("ممكن فقط عند قفل الشهور الـ%1 · لا يمكن التراجع")});
    auto* subtitle = new TextView(ask, {.size = 14, .color = &ToveraColors::mutedText});
    auto* content = column(
        {new TextView(title, {.size = 20, .weight = QFont::DemiBold}), subtitle,
         line(say(QStringLiteral("Months locked"), QStringLiteral("الشهور المقفلة")), closeMonthsLine(year),
              QStringLiteral("year-months")),
         line(say(QStringLiteral("Profit so far"), QStringLiteral("الربح حتى الآن")),
              moneyOrNotShown(scope, profit) + QStringLiteral(" · ") + period, QStringLiteral("year-profit-line")),
         line(say(QStringLiteral("Moves to"), QStringLiteral("ينتقل إلى")),
              say(QStringLiteral("3201 Retained earnings"), QStringLiteral("3201 الأرباح المحتجزة")), {}),
         line(say(QStringLiteral("New year starts"), QStringLiteral("تبدأ السنة الجديدة")),
              say(QStringLiteral("%1 with zero profit"), QStringLiteral("%1 بربح صفري"))
                  .arg(showDate(QString::fromStdString(year.nextStart()))),
              QStringLiteral("year-new-start")),
         typed.view, row({cancel, state->close}, 8, Qt::AlignTop)},
        14);
    scrollingDialog(dialog, content, 572);
    dialog->open();
}

}  // namespace tovera::settings
