#include "platform/desktop/file_selector_dialog.h"

#include <QApplication>
#include <QFileDialog>

#include <QCoro/QCoroSignal>

namespace tovera {

namespace {

QCoro::Task<std::optional<QString>> runDialog(QFileDialog* dialog) {
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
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
