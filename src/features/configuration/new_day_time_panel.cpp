/*
 * Shows the time at which the next business day opens and lets the user pick another. `state_`
 * does the reading and saving and holds the setting with its row version; its `changed` signal
 * leads to `refresh`, which rewrites every text from it. The first showing starts the read, and a
 * click runs `choose`, which opens the picker and hands the save to `state_`. A save carries the
 * version that belonged to the time on screen when the picker opened.
 */
#include "features/configuration/new_day_time_panel.h"

#include <QBoxLayout>
#include <QPointer>

#include "features/auth/user_account_parts.h"
#include "ui/controls/time_picker.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/layout_helpers.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

const Words kFailedText = {"The new-day time could not be read or saved.", "تعذر قراءة وقت اليوم الجديد أو حفظه."};
const Words kChangedFirstText = {"Someone changed it first. Here is the newer time; choose again.",
                                 "غيّره شخص آخر أولًا. هذا هو الوقت الأحدث؛ اختر مجددًا."};
const Words kSavedText = {"Saved. Main uses it from its next Full Sync.",
                          "تم الحفظ. تستخدمه المحطة الرئيسية من مزامنتها الكاملة التالية."};

}  // namespace

NewDayTimePanel::NewDayTimePanel(Read read, Save save, QWidget* parent)
    : QWidget(parent),
      save_(std::move(save)),
      state_(std::move(read), kFailedText, kChangedFirstText, this),
      time_(new TextView(QString(), {.size = 18, .weight = QFont::DemiBold})),
      change_(new TvButton(tvButton(TvButtonKind::secondary))),
      description_(userMuted({})),
      noticesLayout_(new QVBoxLayout) {
    // A time reads left to right on every page; the row puts it at the reading side.
    time_->setTextDirection(Qt::LeftToRight);
    time_->setObjectName(QStringLiteral("new-day-time-value"));
    change_->setObjectName(QStringLiteral("new-day-time-change"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(time_);
    row->addStretch(1);
    row->addWidget(change_);
    column->addLayout(row);
    column->addWidget(description_);
    noticesLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(noticesLayout_);
    connect(change_, &QPushButton::clicked, this, [this] { choose(); });
    connect(&state_, &VersionedSettingState::changed, this, &NewDayTimePanel::refresh);
    onLookChanged(this, [this] { refresh(); });
    // Gives the texts their first words before anything is read: the time is a dash and the button
    // is disabled.
    refresh();
}

// Pads both parts to two digits, so 7 and 5 give "07:05". `choose` compares this text with the
// stored one, so the two must keep the same form.
QString NewDayTimePanel::clockText(int hour, int minute) {
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

// Sets `started_` before `start`, so a `changed` signal sent from within it already finds the read
// counted as begun.
void NewDayTimePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    state_.start();
}

// Does nothing before the first read or while `state_` is busy. The panel may be destroyed while
// the picker is open, which is why `alive` is checked before any member is used again.
QCoro::Task<void> NewDayTimePanel::choose() {
    const std::optional<NewDayTime>& read = state_.setting();
    if (!read || state_.busy()) co_return;
    // The text and version are copied now because `read` refers into `state_`, whose setting may
    // change while the picker is open. The version then still matches the time the user saw.
    const QString shown = QString::fromStdString(read->newDayTime());
    const std::int64_t version = read->rowVersion();
    // Splits at the colon: "07:30" gives 7 and 30 for the picker to start at.
    const QTime initial(shown.section(u':', 0, 0).toInt(), shown.section(u':', 1, 1).toInt());
    const QPointer<NewDayTimePanel> alive(this);
    QCoro::Task<std::optional<QTime>> picking =
        pickTime(this, initial, L::tr(QStringLiteral("New-day time"), QStringLiteral("وقت بدء اليوم الجديد")),
                 QStringLiteral("new-day-time-picker"), ClockFace::twentyFourHour);
    const std::optional<QTime> chosen = co_await std::move(picking);
    if (!chosen || !alive) co_return;
    const QString time = clockText(chosen->hour(), chosen->minute());
    // Picking the time already shown sends no save.
    if (time == shown) co_return;
    Save save = save_;
    // The action owns copies of the save function, the time and the version, so it does not depend
    // on this coroutine's locals or on the panel.
    VersionedSettingPanel<NewDayTime>::Action saving = [save, time = time.toStdString(), version] {
        return save(time, version);
    };
    co_await state_.saveSetting(std::move(saving));
}

void NewDayTimePanel::refresh() {
    const std::optional<NewDayTime>& setting = state_.setting();
    time_->setText(setting ? QString::fromStdString(setting->newDayTime()) : QStringLiteral("—"));
    // Before the first read has started it is as good as running.
    const bool busy = state_.busy() || !started_;
    change_->setText(busy ? L::tr(QStringLiteral("Saving…"), QStringLiteral("جارٍ الحفظ…"))
                          : L::tr(QStringLiteral("Change"), QStringLiteral("تغيير")));
    // `started_` is not needed in this test, since there is no setting to change until the first
    // read has answered.
    change_->setEnabled(setting && !state_.busy());
    description_->setText(L::tr(QStringLiteral("Main opens the next business day by itself after this time."),
                                QStringLiteral("تفتح المحطة الرئيسية يوم العمل التالي تلقائيًا بعد هذا الوقت.")));
    replaceHeld(noticesLayout_, notices_, state_.settingNotices(kSavedText));
}

}  // namespace tovera
