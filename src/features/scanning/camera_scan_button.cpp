/*
 * Runs a camera scan from a click to the delivered code. The button starts scanFromClick(), which
 * awaits showCameraScan(); that puts a CameraScanPage in a modal dialog, and the page's closedWith
 * signal both stores the code and ends the dialog. Everything is asynchronous, so the button or
 * the dialog may be gone when a coroutine resumes.
 */
#include "features/scanning/camera_scan_button.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>

#include "features/scanning/camera_scan_page.h"
#include "features/scanning/qt_camera_scanner.h"
#include "platform/desktop/dialog_result.h"
#include "ui/controls/icon_glyph.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr int kDialogShortestSide = 600;
constexpr QSize kDialogSize(560, 640);

// A click has nobody to hand a failure to; it is reported, not shown.
QCoro::Task<void> scanFromClick(QPointer<CameraScanButton> button, CameraScanButton::OnScan onScan,
                                CameraScannerFactory scanner) {
    try {
        if (!button) co_return;
        // The callback and the factory are parameters taken by value, so they live in the
        // coroutine and outlast the button during this wait.
        const std::optional<QString> code = co_await showCameraScan(button, std::move(scanner));
        // The button may have been destroyed while the dialog was open; then the code is dropped
        // and onScan is not called.
        if (button && code) onScan(*code);
    } catch (const std::exception& failure) {
        qWarning("The camera scan failed: %s", failure.what());
    }
}

}  // namespace

CameraScanner* makeQtCameraScanner() { return new QtCameraScanner; }

QCoro::Task<std::optional<QString>> showCameraScan(QWidget* context, CameraScannerFactory scanner) {
    QWidget* window = context->window();
    // The dialog deletes itself on closing, hence the guarded pointer.
    QPointer<QDialog> dialog = new QDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new CameraScanPage(scanner(), dialog);
    layout->addWidget(page);
    // Shared by the handler and this coroutine, so the result can still be read after the dialog
    // is deleted. It stays empty when the dialog ends without closedWith.
    auto code = std::make_shared<std::optional<QString>>();
    QObject::connect(page, &CameraScanPage::closedWith, dialog, [dialog = dialog.data(), code](const auto& closed) {
        *code = closed;
        dialog->done(closed ? QDialog::Accepted : QDialog::Rejected);
    });
    // A 1024 by 600 window gets the dialog; a 1024 by 599 one is covered whole.
    if (std::min(window->width(), window->height()) >= kDialogShortestSide) {
        dialog->resize(kDialogSize);
    } else {
        // Set before open(), because changing window flags hides a widget that is already visible.
        dialog->setWindowFlag(Qt::FramelessWindowHint);
        dialog->setGeometry(window->geometry());
    }
    dialog->open();
    co_await dialogResult(dialog);
    co_return *code;
}

CameraScanButton::CameraScanButton(OnScan onScan, std::optional<bool> enabled, QWidget* parent,
                                   CameraScannerFactory scanner)
    : QWidget(parent),
      onScan_(std::move(onScan)),
      scanner_(std::move(scanner)),
      button_(new TvButton(tvButton(TvButtonKind::secondary), {}, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    button_->setObjectName(QStringLiteral("camera-scan"));
    button_->setLeading(new IconGlyph(QStringLiteral("qr_code_scanner"), 20, &ToveraColors::text));
    button_->setMinimumSize(48, 48);
    connect(button_, &QPushButton::clicked, this,
            [this] { static_cast<void>(scanFromClick(this, onScan_, scanner_)); });
    onLookChanged(this, [this] { refresh(); });
    refresh();
    // An unset `enabled` counts as false.
    if (!enabled.value_or(false)) hide();
}

void CameraScanButton::refresh() {
    const QString label = ToveraLanguage::tr(QStringLiteral("Scan with camera"), QStringLiteral("المسح بالكاميرا"));
    button_->setText(label);
    button_->setToolTip(label);
}

}  // namespace tovera
