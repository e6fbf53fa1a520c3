/*
 * Provides a text field for a day with a calendar button inside it, and the dialog that button
 * opens. Typed text is handed out as it stands; the picker reads it only to choose its starting
 * day and writes the chosen day back in ISO form. Both ways end in changed(). The button lies
 * outside any layout, so placePick() positions it again after a resize or a change of direction.
 */
#include "ui/controls/date_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

#include "ui/controls/action_styles.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/tv_calendar.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// Side of the square calendar button and the text margin kept free for it.
constexpr int pickSize = 40;
constexpr int pickInset = 4;

// The kit's calendar with a confirm and a cancel button; choosing a day
// with a double tap or Enter confirms it too.
class DatePicker : public TvFormDialog {
public:
    DatePicker(QWidget* parent, QDate first, QDate last, QDate initial)
        : TvFormDialog(pickerForm(), new TvCalendar, [](TvFormDialog& dialog) { dialog.accept(); }, parent),
          calendar_(findChild<TvCalendar*>()) {
        setWindowTitle(pickerForm().title);
        calendar_->setDateRange(first, last);
        calendar_->setSelectedDate(initial);
        calendar_->setToday(QDate::currentDate());
        connect(calendar_, &TvCalendar::activated, this, &QDialog::accept);
        // Lets the arrow keys and Enter work in the calendar as soon as the dialog opens.
        calendar_->setFocus();
    }

    QDate chosen() const { return calendar_->selectedDate(); }

private:
    // Static because the base class needs the form before this object is built. Each call reads
    // the language anew.
    static TvForm pickerForm() {
        return {.title = ToveraLanguage::tr(QStringLiteral("Choose the date"), QStringLiteral("اختر التاريخ")),
                .submitLabel = ToveraLanguage::tr(QStringLiteral("Done"), QStringLiteral("تم")),
                .width = 320};
    }

    TvCalendar* calendar_;
};

}  // namespace

// Returns at once; `picked` runs later and only if the dialog is accepted, so cancelling calls
// nothing.
void pickDate(QWidget* over, QDate first, QDate last, QDate initial, std::function<void(QDate)> picked) {
    auto* picker = new DatePicker(over->window(), first, last, initial);
    // Nobody else holds the picker, so it deletes itself when closed.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(picker, &QDialog::accepted, picker,
                     [picker, picked = std::move(picked)] { picked(picker->chosen()); });
    picker->open();
}

TvDateField::TvDateField(const QString& key, std::optional<QDate> lastDate, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), pick_(new TvButton(iconButtonStyle(pickSize), {}, edit_)), lastDate_(lastDate) {
    // A day reads left to right on every page; the calendar button stays at
    // the end of the page's writing direction.
    edit_->setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    edit_->setObjectName(key);
    edit_->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    edit_->setInputMethodHints(Qt::ImhDate | Qt::ImhTime);
    // A field named "due" gets a button named "due-pick"; without a key the button stays unnamed.
    if (!key.isEmpty()) pick_->setObjectName(key + QStringLiteral("-pick"));
    pick_->setLeading(new IconGlyph(QStringLiteral("calendar_today"), 20, &ToveraColors::mutedText));
    // The button is a child of the edit, whose resizes are seen only through this filter.
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, &TvDateField::changed);
    connect(pick_, &QPushButton::clicked, this, &TvDateField::openPicker);
    onLookChanged(this, [this] { retranslate(); });
    retranslate();
    placePick();
}

QString TvDateField::text() const { return edit_->text(); }

void TvDateField::setText(const QString& text) { edit_->setText(text); }

void TvDateField::openPicker() {
    const QDate today = QDate::currentDate();
    // In 2030 the range starts on 2020-01-01 and, without a last date, ends on 2040-01-01.
    const QDate first(today.year() - 10, 1, 1);
    const QDate last = lastDate_.value_or(QDate(today.year() + 10, 1, 1));
    const QDate typed = QDate::fromString(edit_->text().trimmed(), Qt::ISODate);
    // Text that is not a valid day falls back to today. The inner max covers a last date before
    // `first`, since std::clamp is undefined when its lower bound exceeds the upper.
    const QDate initial = std::clamp(typed.isValid() ? typed : today, first, std::max(first, last));

    // The dialog belongs to the window, not to this field, and can outlive it; hence the guarded
    // pointer.
    pickDate(this, first, last, initial, [self = QPointer<TvDateField>(this)](QDate chosen) {
        if (!self) return;
        const QString day = chosen.toString(Qt::ISODate);
        // Picking the day already shown is still a change the owner hears of.
        const bool same = day == self->edit_->text();
        self->edit_->setText(day);
        self->edit_->deselect();
        // QLineEdit emits textChanged only when the text differs, so the signal is sent by hand in
        // the other case and the owner hears one either way.
        if (same) emit self->changed();
    });
}

bool TvDateField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::Resize) placePick();
    // Passing the event on lets the edit handle its own resize as well.
    return QWidget::eventFilter(watched, event);
}

void TvDateField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) placePick();
}

void TvDateField::placePick() {
    // The field itself is always left to right, so its margins and the
    // button's place are worked out from the page's direction here.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    edit_->setTextMargins(rightToLeft ? pickSize : 0, 0, rightToLeft ? 0 : pickSize, 0);
    // In a field 200 wide the button starts at 156, or at 4 on a right-to-left page.
    const int x = rightToLeft ? pickInset : edit_->width() - pickSize - pickInset;
    pick_->setGeometry(x, (edit_->height() - pickSize) / 2, pickSize, pickSize);
}

// The tooltip is the field's only translated text; the placeholder is the same in both languages.
void TvDateField::retranslate() {
    pick_->setToolTip(ToveraLanguage::tr(QStringLiteral("Choose the date"), QStringLiteral("اختر التاريخ")));
}

}  // namespace tovera
