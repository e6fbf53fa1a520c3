/*
 * Downloads a report's spreadsheet and saves it on the device, showing the progress on the button
 * and the outcome in a line below it. A press goes through BusyButton to run(), which fetches the
 * bytes, hands them to saveOnDevice() and turns the path or the failure into one message. The
 * widget can be destroyed while run() waits, so run() works on local copies and checks a QPointer
 * before it touches a member again. setRequest() may replace the filters at any time and affects
 * the next run only.
 */
#include "features/accounting/reports/export_button.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <optional>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/reports/reports_api.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_tone.h"
#include "ui/file_saver.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

QString exportWords() { return ToveraLanguage::tr(QStringLiteral("Export"), QStringLiteral("تصدير")); }

// Saving needs the device's file picker; without one it fails like a file that cannot be written.
QCoro::Task<std::optional<QString>> saveOnDevice(FileSelector* files, QByteArray bytes, QString name) {
    // This is a coroutine, so the exception reaches run() at its co_await, inside the try block
    // there.
    if (files == nullptr) throw std::runtime_error("no file picker on this device");
    FileSaver saver(*files);
    QCoro::Task<std::optional<QString>> saving = saver.save(std::move(bytes), std::move(name));
    // Awaited here rather than returned as a task, because saver is a local of this coroutine and
    // has to live until the saving has ended.
    co_return co_await std::move(saving);
}

}  // namespace

bool exportBusy(const AccountingFailure& failure) {
    // Both signs count only for a refusal: a refused request with status 409 and another code is
    // busy, while a failure of another kind with status 409 is not. run() uses this to choose its
    // wording.
    return failure.kind() == AccountingFailure::Kind::refused &&
           (failure.code() == "EXPORT_RUNNING" || failure.statusCode() == 409);
}

ExportButton::ExportButton(const AccountingScope& scope, Setup setup, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      setup_(std::move(setup)),
      button_(new BusyButton(exportWords(), TvButtonKind::secondary)),
      message_(new TextView({}, {.size = 13})) {
    button_->setButtonStyle(actionStyle(TvButtonKind::secondary, 48));
    button_->setButtonKey(QStringLiteral("report-export-") + setup_.reportKey);
    button_->setOnPressed([this] { return run(); });
    message_->setObjectName(QStringLiteral("report-export-message"));
    message_->setMaximumWidth(360);
    message_->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(button_);
    column->addWidget(message_);
    // Comes last because align() works through layout() and can only align widgets already added
    // to it.
    align();
}

bool ExportButton::busy() const { return button_->isBusy(); }

void ExportButton::setRequest(AccountingQuery query, QString fileName, bool stretch) {
    // The report key is left alone, as the button's own key was built from it in the constructor.
    setup_.query = std::move(query);
    setup_.fileName = std::move(fileName);
    setup_.stretch = stretch;
    align();
}

void ExportButton::align() {
    // An empty alignment lets a widget fill the width of the column; the trailing side follows the
    // layout direction, so it is the left in Arabic.
    const Qt::Alignment side = setup_.stretch ? Qt::Alignment() : Qt::AlignTrailing;
    for (QWidget* part : {static_cast<QWidget*>(button_), static_cast<QWidget*>(message_)}) layout()->setAlignment(part, side);
}

QCoro::Task<void> ExportButton::press() {
    // Goes through the button instead of calling run() directly, since busy() reads its state from
    // the button.
    QCoro::Task<void> pressed = button_->press();
    co_await std::move(pressed);
}

QCoro::Task<void> ExportButton::run() {
    // Everything needed after a wait is copied before the first one: members may be gone by then,
    // and setRequest() may have changed the query or file name in the meantime.
    QPointer<ExportButton> self(this);
    const Setup setup = setup_;
    FileSelector* files = scope_.workspace().device().files;
    const CloudReportsApi api = reportsApiOf(scope_);
    message_->hide();
    button_->setLabel(ToveraLanguage::tr(QStringLiteral("Exporting…"), QStringLiteral("جارٍ التصدير…")));
    std::optional<QString> text;
    bool failed = false;
    try {
        QCoro::Task<std::string> downloading = api.exportSheet(setup.reportKey.toStdString(), setup.query);
        const std::string bytes = co_await std::move(downloading);
        // A page left while the sheet came asks nobody where to save it.
        if (!self) co_return;
        // The sheet is binary data held in a std::string; fromStdString copies it by length, so
        // zero bytes inside it do not cut it short.
        QCoro::Task<std::optional<QString>> saving =
            saveOnDevice(files, QByteArray::fromStdString(bytes), setup.fileName + QStringLiteral(".xlsx"));
        const std::optional<QString> path = co_await std::move(saving);
        // Without a path text stays empty, so the message hidden at the start stays hidden and no
        // failure is reported.
        if (path) text = ToveraLanguage::tr(QStringLiteral("Saved: "), QStringLiteral("تم الحفظ: ")) + *path;
    } catch (const AccountingFailure& failure) {
        // The handlers fill only locals, because the widget may already be gone when a failure
        // arrives; the check after them covers success and failure alike.
        failed = true;
        text = exportBusy(failure) ? ToveraLanguage::tr(QStringLiteral("Another export is running. Try again in a moment."),
                                                        QStringLiteral("يوجد تصدير آخر قيد التنفيذ. حاول مرة أخرى بعد قليل."))
                                   : accountingFailureText(failure);
    } catch (const std::exception&) {
        failed = true;
        text = ToveraLanguage::tr(QStringLiteral("The file could not be saved on this device."),
                                  QStringLiteral("تعذر حفظ الملف على هذا الجهاز."));
    }
    if (!self) co_return;
    // Reached on every outcome while the widget exists, so the progress label does not outlast the
    // run.
    button_->setLabel(exportWords());
    if (text) showMessage(*text, failed);
}

void ExportButton::showMessage(const QString& text, bool failed) {
    message_->setTextStyle({.size = 13, .color = failed ? toneRoles(TvTone::error).foreground : &ToveraColors::mutedText});
    message_->setText(text);
    message_->show();
}

}  // namespace tovera::accounting
