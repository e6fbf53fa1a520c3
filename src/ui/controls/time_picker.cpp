#include "ui/controls/time_picker.h"

#include <QLocale>
#include <QPointer>
#include <QTimeEdit>

#include "platform/desktop/dialog_result.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

QTimeEdit* timeField(QTime initial, const QString& key, ClockFace face) {
    auto* edit = new QTimeEdit(initial);
    edit->setObjectName(key + QStringLiteral("-field"));
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setMinimumHeight(44);
    if (face == ClockFace::twelveHour) {
        // AM and PM in the app's language, with the Latin digits the pages show.
        edit->setLocale(ToveraLanguage::isArabic() ? QLocale(QLocale::Arabic, QLocale::Tunisia)
                                                   : QLocale(QLocale::English, QLocale::UnitedStates));
        edit->setDisplayFormat(QStringLiteral("h:mm AP"));
    } else {
        edit->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
    }
    // One digit typed into the minutes is those minutes, not the time before it.
    edit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return edit;
}

}  // namespace

QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial, QString title, QString key, ClockFace face) {
    const QPointer<QTimeEdit> edit = timeField(initial, key, face);
    const TvForm form{.title = title,
                      .submitLabel = ToveraLanguage::tr(QStringLiteral("OK"), QStringLiteral("موافق")),
                      .width = 280,
                      .submitKey = key + QStringLiteral("-ok")};
    QPointer<TvFormDialog> picker =
        new TvFormDialog(form, edit, [](TvFormDialog& shown) { shown.accept(); }, context->window());
    picker->setObjectName(key);
    picker->open();
    const int result = co_await dialogResult(picker);
    std::optional<QTime> chosen;
    if (picker && edit && result == QDialog::Accepted) {
        // What is still being typed in a section is taken before the time is read.
        edit->interpretText();
        chosen = edit->time();
    }
    if (picker) picker->deleteLater();
    co_return chosen;
}

}  // namespace tovera
