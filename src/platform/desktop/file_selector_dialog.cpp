#include "platform/desktop/file_selector_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

#include "platform/desktop/dialog_result.h"

namespace tovera {

namespace {

QCoro::Task<std::optional<QString>> runDialog(QFileDialog* shown) {
    const QPointer<QFileDialog> dialog = shown;
    dialog->open();
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    QCoro::Task<int> finished = dialogResult(shown);
    const int result = co_await std::move(finished);
    // A dialog destroyed before it finished is a cancel.
    if (!dialog) co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || files.isEmpty()) co_return std::nullopt;
    co_return files.front();
}

// The window the dialog is modal to. A dialog that has just closed can still
// be the active window until it is deleted, taking its children with it.
QWidget* dialogParent() {
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

QFileDialog* makeDialog(const QString& title, const QStringList& nameFilters) {
    auto* dialog = new QFileDialog(dialogParent(), title);
    if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
    return dialog;
}

}  // namespace

QCoro::Task<std::optional<QString>> DialogFileSelector::chooseFileToOpen(QString title, QStringList nameFilters) {
    QFileDialog* dialog = makeDialog(title, nameFilters);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return runDialog(dialog);
}

QCoro::Task<std::optional<QString>> DialogFileSelector::chooseFileToSave(QString title, QString suggestedName,
                                                                         QStringList nameFilters) {
    QFileDialog* dialog = makeDialog(title, nameFilters);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!suggestedName.isEmpty()) dialog->selectFile(suggestedName);
    return runDialog(dialog);
}

}  // namespace tovera
