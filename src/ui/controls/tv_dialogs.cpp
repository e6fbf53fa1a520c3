#include "ui/controls/tv_dialogs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/desktop/dialog_result.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr int dialogPadding = 24;
constexpr int narrowest = 320;
constexpr int widest = 480;

// The frame both dialogs share: heading, body, then the buttons at the end.
QVBoxLayout* dialogFrame(QDialog* dialog, const QString& title) {
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(dialogPadding, dialogPadding, dialogPadding, dialogPadding);
    column->setSpacing(16);
    column->addWidget(new TextView(title, {.size = 18, .weight = QFont::DemiBold}, dialog));
    return column;
}

void addButtons(QVBoxLayout* column, TvButton* cancel, TvButton* accept) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(accept);
    column->addLayout(buttons);
}

// Cancel buttons without a label of their own follow the language.
TvButton* makeCancelButton(QDialog* dialog, const std::optional<QString>& label, const QString& key) {
    auto* button = new TvButton(tvButton(TvButtonKind::ghost), label.value_or(cancelWords()), dialog);
    button->setObjectName(key);
    if (!label) onLookChanged(button, [button] { button->setText(cancelWords()); });
    return button;
}

// The height the dialog's content needs at `width`.
int contentHeight(const QDialog* dialog, int width) {
    // The larger of the two: a field's preferred height counts where the wrapped texts' do not.
    const QLayout* layout = dialog->layout();
    const int preferred = layout->totalSizeHint().height();
    return layout->hasHeightForWidth() ? std::max(layout->totalHeightForWidth(width), preferred) : preferred;
}

// Keeps a dialog as tall as what it shows needs: words that come under a
// field grow it rather than squash the fields. A shown dialog grows and
// shrinks at its top, so its buttons stay under the pointer that pressed one.
class ContentFit : public QObject {
public:
    explicit ContentFit(QDialog* dialog) : QObject(dialog), dialog_(dialog) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_) {
            // Words that wrap to another line inside a part reach the dialog's layout only an event later:
            // measured again now, the dialog grows with them before its fields are laid out squashed.
            if (event->type() == QEvent::LayoutRequest && dialog_->isVisible()) {
                dialog_->layout()->invalidate();
                fit(true);
            }
            return false;
        }
        // Shown, it is measured with its styles in force; its layout has run by the time a layout request reaches it.
        if (event->type() == QEvent::Show) {
            watchParts();
            fit(false);
        }
        if (event->type() == QEvent::LayoutRequest) fit(dialog_->isVisible());
        return false;
    }

private:
    void watchParts() {
        for (QWidget* part : dialog_->findChildren<QWidget*>()) {
            if (part->layout() != nullptr) part->installEventFilter(this);
        }
    }

    void fit(bool keepBottom) {
        const int height = contentHeight(dialog_, dialog_->width());
        if (height == dialog_->height()) return;
        const QRect was = dialog_->geometry();
        dialog_->setGeometry(was.x(), keepBottom ? was.bottom() + 1 - height : was.y(), was.width(), height);
    }

    QDialog* dialog_;
};

// Wide enough for the buttons, at most `widest` unless the content is wider,
// and as tall as the content needs at that width, now and as it changes.
void fitToContent(QDialog* dialog, int width) {
    const int chosen = std::max(width, dialog->layout()->minimumSize().width());
    // The height is the content's at this width, not the least its texts take at their narrowest, which
    // would stretch the fields.
    dialog->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    dialog->setMinimumWidth(chosen);
    dialog->resize(chosen, contentHeight(dialog, chosen));
    new ContentFit(dialog);
}

}  // namespace

TvConfirmDialog::TvConfirmDialog(const TvConfirm& confirm, QWidget* parent) : QDialog(parent) {
    setObjectName(confirm.key);
    QVBoxLayout* column = dialogFrame(this, confirm.title);
    auto* message = new TextView(confirm.message, confirm.messageStyle.value_or(TvTextStyle{}), this);
    column->addWidget(message);
    cancel_ = makeCancelButton(this, confirm.cancelLabel, confirm.cancelKey);
    confirm_ = new TvButton(confirm.confirmStyle.value_or(tvButton(TvButtonKind::primary)), confirm.confirmLabel, this);
    confirm_->setObjectName(confirm.confirmKey);
    addButtons(column, cancel_, confirm_);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    fitToContent(this, std::clamp(message->sizeHint().width() + 2 * dialogPadding, narrowest, widest));
}

QCoro::Task<bool> showTvConfirm(QWidget* context, TvConfirm confirm) {
    QPointer<TvConfirmDialog> dialog = new TvConfirmDialog(confirm, context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    rejectWhenGone(dialog, context);
    dialog->open();
    const int result = co_await dialogResult(dialog);
    co_return result == QDialog::Accepted;
}

TvFormDialog::TvFormDialog(const TvForm& form, QWidget* content, Submit onSubmit, QWidget* parent)
    : QDialog(parent) {
    QVBoxLayout* column = dialogFrame(this, form.title);
    content->setParent(this);
    content->setFixedWidth(form.width);
    column->addWidget(content);
    cancel_ = makeCancelButton(this, form.cancelLabel, {});
    submit_ = new TvButton(form.submitStyle.value_or(tvButton(TvButtonKind::primary)), form.submitLabel, this);
    submit_->setObjectName(form.submitKey);
    addButtons(column, cancel_, submit_);
    // Enter in the form runs its main action; left alone, the dialog would give it to the first button, Cancel.
    submit_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(submit_, &QPushButton::clicked, this, [this] {
        if (onSubmit_) onSubmit_(*this);
    });
    setOnSubmit(std::move(onSubmit));
    fitToContent(this, form.width + 2 * dialogPadding);
}

void TvFormDialog::setOnSubmit(Submit onSubmit) {
    onSubmit_ = std::move(onSubmit);
    submit_->setEnabled(static_cast<bool>(onSubmit_));
}

}  // namespace tovera
