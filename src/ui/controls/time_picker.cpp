#include "ui/controls/time_picker.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QTimeEdit>

#include "platform/desktop/dialog_result.h"

namespace tovera {

namespace {

class TimePicker : public QDialog {
public:
    TimePicker(QWidget* parent, QTime initial, const QString& title, const QString& key)
        : QDialog(parent), edit_(new QTimeEdit(initial, this)) {
        setObjectName(key);
        setWindowTitle(title);
        edit_->setDisplayFormat(QStringLiteral("HH:mm"));
        edit_->setLayoutDirection(Qt::LeftToRight);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        auto* column = new QVBoxLayout(this);
        column->addWidget(edit_);
        column->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }

    QTime chosen() const { return edit_->time(); }

private:
    QTimeEdit* edit_;
};

}  // namespace

QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial, QString title, QString key) {
    QPointer<TimePicker> picker = new TimePicker(context->window(), initial, title, key);
    picker->open();
    const int result = co_await dialogResult(picker);
    const std::optional<QTime> chosen =
        picker && result == QDialog::Accepted ? std::optional<QTime>(picker->chosen()) : std::nullopt;
    if (picker) picker->deleteLater();
    co_return chosen;
}

}  // namespace tovera
