/*
 * Downloads a report as a spreadsheet and hands the bytes to a file saver, with a button to start
 * it and a message line for the outcome. run() does the work in two waits, the download and then
 * the save, and after each it stops if the widget has gone. The report key, query and file name
 * come from setup_, which setRequest() may replace at any time. tell() is the one place that
 * changes the message.
 */
#include "features/accounting/journal/journal_export.h"

#include <QPointer>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/journal/journal_parts.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/file_saver.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QString exportLabel() { return ToveraLanguage::tr(QStringLiteral("Export"), QStringLiteral("تصدير")); }

}  // namespace

bool exportBusy(const AccountingFailure& failure) {
    // Other kinds of failure are not busy, whatever their code. A refusal counts with the code
    // EXPORT_RUNNING or with status 409, so a 409 carrying a different code is also read as busy.
    return failure.kind() == AccountingFailure::Kind::refused &&
           (failure.code() == "EXPORT_RUNNING" || failure.statusCode() == 409);
}

ExportSpreadsheet::ExportSpreadsheet(const AccountingScope& scope, Setup setup, QWidget* parent)
    : QWidget(parent), scope_(scope), setup_(std::move(setup)),
      button_(new BusyButton(exportLabel(), TvButtonKind::secondary)),
      message_(new TextView({}, {.size = 13, .color = &ToveraColors::mutedText})) {
    button_->setButtonKey(QStringLiteral("report-export-") + setup_.reportKey);
    button_->setButtonStyle(actionStyle(TvButtonKind::secondary, 48));
    // run() dereferences setup_.files, so it is connected only when a selector was given.
    if (setup_.files) button_->setOnPressed([this] { return run(); });
    message_->setObjectName(QStringLiteral("report-export-message"));
    message_->setMaximumWidth(360);
    message_->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(button_);
    column->addWidget(message_);
    // Must come after both widgets are in the layout, because setAlignment() finds only widgets
    // the layout already holds.
    align();
}

void ExportSpreadsheet::setRequest(AccountingQuery query, QString fileName, bool stretch) {
    setup_.query = std::move(query);
    setup_.fileName = std::move(fileName);
    setup_.stretch = stretch;
    align();
}

void ExportSpreadsheet::align() {
    // An empty alignment lets the button and message fill the width; the trailing one keeps them
    // at their own size at the end of the row.
    const Qt::Alignment side = setup_.stretch ? Qt::Alignment() : Qt::AlignTrailing;
    for (QWidget* part : {static_cast<QWidget*>(button_), static_cast<QWidget*>(message_)}) layout()->setAlignment(part, side);
}

QCoro::Task<void> ExportSpreadsheet::run() {
    QPointer<ExportSpreadsheet> self(this);
    button_->setLabel(ToveraLanguage::tr(QStringLiteral("Exporting…"), QStringLiteral("جارٍ التصدير…")));
    tell({}, false);
    const AccountingHttp client = scope_.workspace().client();
    // A copy held by the coroutine, so the query that is downloaded and the name suggested for
    // saving belong together even if setRequest() runs between the two waits.
    const Setup setup = setup_;
    FileSaver saver(*setup.files);
    try {
        QCoro::Task<std::string> downloading =
            client.download("/reports/" + setup.reportKey.toStdString() + "/export.xlsx", setup.query);
        const std::string bytes = co_await std::move(downloading);
        if (!self) co_return;
        QCoro::Task<std::optional<QString>> saving =
            saver.save(QByteArray::fromStdString(bytes), setup.fileName + QStringLiteral(".xlsx"));
        const std::optional<QString> path = co_await std::move(saving);
        if (!self) co_return;
        // No path means no file was written and no error was thrown; the empty text then hides the
        // message.
        tell(path ? ToveraLanguage::tr(QStringLiteral("Saved: ") + *path, QStringLiteral("تم الحفظ: ") + *path) : QString(), false);
    } catch (const AccountingFailure& failure) {
        if (!self) co_return;
        tell(exportBusy(failure) ? ToveraLanguage::tr(QStringLiteral("Another export is running. Try again in a moment."),
                                                      QStringLiteral("يوجد تصدير آخر قيد التنفيذ. حاول مرة أخرى بعد قليل."))
                                 : accountingFailureText(failure),
             true);
    } catch (const std::exception&) {
        // Any other standard exception is told as a failure to save on this device.
        if (!self) co_return;
        tell(ToveraLanguage::tr(QStringLiteral("The file could not be saved on this device."),
                                QStringLiteral("تعذر حفظ الملف على هذا الجهاز.")),
             true);
    }
    // Success, a save without a path and both handled failures all arrive here, so the label goes
    // back in each case. The early returns skip it because the button has gone with the widget.
    button_->setLabel(exportLabel());
}

void ExportSpreadsheet::tell(const QString& message, bool failed) {
    message_->setText(message);
    message_->setTextStyle(noteStyle(failed));
    // An empty message hides the label, so it takes up no room under the button.
    message_->setVisible(!message.isEmpty());
}

}  // namespace tovera
