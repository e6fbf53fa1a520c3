/*
 * Shows a modal list of options and gives back the index of the chosen one. The constructor builds
 * a button for each option, and a press sends the index through chosen() before the dialog
 * accepts. showCounterChoice() opens the dialog, stores that index and waits for the dialog's
 * result, so a caller sees one awaited answer: an index or nothing.
 */
#include "features/counter/counter_choice_dialog.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "features/counter/dialog_scans.h"
#include "platform/desktop/dialog_result.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"

namespace tovera {

CounterChoiceDialog::CounterChoiceDialog(const QString& title, const QString& subtitle,
                                         const std::vector<CounterOption>& options, QWidget* parent,
                                         ScanWhileOpen onScan)
    : QDialog(parent) {
    setObjectName(QStringLiteral("counter-choice"));
    setWindowTitle(title);
    setModal(true);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addWidget(new TextView(title, {.size = 18, .weight = QFont::DemiBold}, this));
    if (!subtitle.isEmpty())
        column->addWidget(new TextView(subtitle, {.size = 14, .color = &ToveraColors::mutedText}, this));
    column->addSpacing(8);
    // The index is captured by value, so option 2 of 0 to 2 reports 2 whatever its text or key.
    // chosen() must go out before accept(): the waiting coroutine reads the stored index once the
    // result arrives.
    for (std::size_t index = 0; index < options.size(); ++index) {
        TvButtonStyle look = tvButton(TvButtonKind::secondary);
        look.maxLines = 3;
        auto* option = new TvButton(look, options[index].text, this);
        option->setObjectName(options[index].key);
        connect(option, &QPushButton::clicked, this, [this, index] {
            emit chosen(static_cast<int>(index));
            accept();
        });
        column->addWidget(option);
    }
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new TvButton(tvButton(TvButtonKind::ghost), cancelWords(), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    // The content has its own widget so that it can be wrapped whole when scans are handed on.
    frame->addWidget(onScan ? scansHandedOn(content, std::move(onScan)) : content);
    resize(420, frame->sizeHint().height());
}

QCoro::Task<std::optional<int>> showCounterChoice(QWidget* context, QString title, QString subtitle,
                                                  std::vector<CounterOption> options, QString key,
                                                  ScanWhileOpen onScan) {
    // `context` must not be null, as its window becomes the parent. The dialog deletes itself on
    // close, hence the QPointer.
    QPointer<CounterChoiceDialog> dialog =
        new CounterChoiceDialog(title, subtitle, options, context->window(), std::move(onScan));
    if (!key.isEmpty()) dialog->setObjectName(key);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    rejectWhenGone(dialog, context);
    // Shared by the slot and this coroutine, so the index can still be read after the dialog is
    // deleted.
    auto picked = std::make_shared<std::optional<int>>();
    QObject::connect(dialog, &CounterChoiceDialog::chosen, [picked](int index) { *picked = index; });
    dialog->open();
    const int result = co_await dialogResult(dialog);
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return *picked;
}

}  // namespace tovera
