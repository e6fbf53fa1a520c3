/*
 * Builds the controls and date texts of the settings tabs. Layout follows the window: isPhone
 * measures the top-level window, and the resize handlers of ChoiceButtons, FlipRow and PhoneSwitch
 * ask it again whenever their own size changes. ChoiceButtons and PhoneSwitch remember the last
 * answer in an optional that starts empty, so their first arrange builds a layout and later ones
 * act only on a change. DateBox keeps its day as ISO text, which showDate turns into the shown
 * text and parseIso into the picker's starting day.
 */
#include "features/accounting/settings/settings_parts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>

#include "protocol/core/text.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/date_field.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_tone.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/widget_stacks.h"

namespace tovera::settings {

QString trimmed(const QString& text) {
    // The temporary UTF-8 string lives to the end of this expression, so the trimmed part is
    // copied before its source goes.
    return QString::fromStdString(std::string(trimWhiteSpace(text.toStdString())));
}

// 599 is a phone and 600 is not. A widget without a parent is its own window, so the answer can
// change once it is placed in a page.
bool isPhone(const QWidget* widget) { return widget->window()->width() < 600; }

std::optional<QDate> parseIso(const std::optional<QString>& text) {
    // Anchored at the start only, so a timestamp such as "2024-03-05T10:00" gives its day too.
    static const QRegularExpression leading(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})"));
    if (!text) return std::nullopt;
    const QRegularExpressionMatch match = leading.match(*text);
    if (!match.hasMatch()) return std::nullopt;
    // Days and months past their range roll over, as a calendar date does.
    const QDate first(match.captured(1).toInt(), 1, 1);
    // Starting from 1 January keeps every step a valid date: "2023-13-05" goes 12 months on to
    // 2024-01-01, then 4 days on to 2024-01-05.
    return first.addMonths(match.captured(2).toInt() - 1).addDays(match.captured(3).toInt() - 1);
}

QString showDate(const QString& iso) { return formatBusinessDate(iso.left(10), ToveraLanguage::isArabic()); }

QString readableDates(const QString& text) {
    static const QRegularExpression date(QStringLiteral("\\b([0-9]{4}-[0-9]{2}-[0-9]{2})\\b"));
    QString shown;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator found = date.globalMatch(text); found.hasNext();) {
        const QRegularExpressionMatch match = found.next();
        // `from` is the end of the last match, so the text between dates is copied unchanged. In
        // "Due 2024-03-05." the match starts at 4: "Due " is copied, the date is rewritten, and
        // the "." from 14 on is added after the loop.
        shown += text.mid(from, match.capturedStart() - from) + showDate(match.captured(1));
        from = match.capturedEnd();
    }
    return shown + text.mid(from);
}

TextView* basisLine(const QString& text, const QString& key) { return noteText(text, key); }

TextView* errorLine(const QString& text, const QString& key) {
    auto* line = new TextView(text, {.size = 13, .color = toneRoles(TvTone::error).foreground});
    line->setObjectName(key);
    return line;
}

QWidget* plainField(const QString& label, QWidget* field) { return labeledField(label, field, false); }

SettingsField settingsField(const QString& label, const QString& text, FieldSetup setup) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(setup.key);
    edit->setPlaceholderText(setup.hint);
    edit->setEnabled(setup.enabled);
    edit->setMinimumHeight(48);
    if (setup.leftToRight) edit->setLayoutDirection(Qt::LeftToRight);
    if (!setup.suffix.isEmpty()) fieldEndMark(edit, setup.suffix, {.size = 14, .color = &ToveraColors::mutedText});
    // Connected after the text is set, so the initial text does not call onChanged. A later
    // setText from code does, because textChanged does not tell typing from setting.
    if (setup.onChanged) QObject::connect(edit, &QLineEdit::textChanged, edit, std::move(setup.onChanged));
    return {labeledField(label, edit, setup.suffix.isEmpty()), edit};
}

// The dialog must not have a layout yet, since a widget takes only one. The scroll area takes
// ownership of the content.
void scrollingDialog(QDialog* dialog, QWidget* content, int width) {
    content->setContentsMargins(24, 24, 24, 24);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    const QWidget* window = dialog->parentWidget() ? dialog->parentWidget()->window() : dialog;
    // With a width of 560 in a window 400 wide, the dialog is 376 wide.
    const int shownWidth = std::min(width, window->width() - 24);
    dialog->setMinimumWidth(shownWidth);
    // heightForWidth is -1 for content whose height does not depend on its width; the size hint
    // serves then. The margins set above are already part of either height.
    dialog->resize(shownWidth, std::min(content->heightForWidth(shownWidth) > 0 ? content->heightForWidth(shownWidth)
                                                                                : content->sizeHint().height(),
                                        window->height() - 24));
}

QWidget* settingsPanel(const QString& title, const std::optional<QString>& subtitle, std::vector<QWidget*> children) {
    children.insert(children.begin(), new PanelHeading(title, subtitle.value_or(QString())));
    return new ToveraPanel(column(children, 12));
}

// The panel has no side insets, so that the table reaches its edges; the heading and the notes
// bring their own 24 instead. Without notes a null goes into the column, so this relies on column
// accepting one.
QWidget* tablePanel(const QString& title, const std::optional<QString>& subtitle, QWidget* action, QWidget* table,
                    std::vector<QWidget*> notes) {
    auto* heading = new PanelHeading(title, subtitle.value_or(QString()), action);
    heading->setContentsMargins(24, 0, 24, 0);
    QWidget* noteColumn = notes.empty() ? nullptr : column(notes, 8);
    if (noteColumn != nullptr) noteColumn->setContentsMargins(24, 0, 24, 0);
    return new ToveraPanel(column({heading, table, noteColumn}, 12), EdgeInsets{0, 24, 0, 24});
}

ChoiceButtons::ChoiceButtons(const QString& prefix, std::vector<Choice> choices, std::optional<std::size_t> chosen,
                             std::function<void(std::size_t)> onPick, QWidget* parent)
    : QWidget(parent) {
    for (std::size_t at = 0; at < choices.size(); ++at) {
        std::function<void()> press;
        if (onPick) press = [onPick, at] { onPick(at); };
        // An empty `chosen` equals no index, so no button starts selected. A press only reports
        // its index; this class does not call choose itself.
        auto* button = toggleButton(chosen == at, prefix + u'-' + choices[at].suffix, ToveraLanguage::tr(choices[at].label),
                                    press, 120, this);
        button->setEnabled(static_cast<bool>(onPick));
        buttons_.push_back(button);
    }
    // The window's width means little before the row is placed, so it starts in the wrapping
    // layout and resizeEvent corrects it.
    arrange(false);
}

// Selects one button and clears the others; none, or an index past the end, clears them all.
void ChoiceButtons::choose(std::optional<std::size_t> index) {
    for (std::size_t at = 0; at < buttons_.size(); ++at) buttons_[at]->setSelected(index == at);
}

void ChoiceButtons::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(isPhone(this));
}

void ChoiceButtons::arrange(bool phone) {
    if (phone_ == phone) return;
    phone_ = phone;
    // The old layout must go first, because a widget that has a layout does not take another. The
    // buttons survive this: they are children of the row, not of the layout.
    delete layout();
    QLayout* layout = phone ? static_cast<QLayout*>(new QHBoxLayout(this)) : new WrapLayout(this, 8);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (ToggleButton* button : buttons_) {
        button->setMinimumWidth(phone ? 0 : 220);
        if (phone) static_cast<QHBoxLayout*>(layout)->addWidget(button, 1);
        else layout->addWidget(button);
    }
}

FlipRow::FlipRow(std::vector<std::pair<QWidget*, int>> items, int wideGap, int phoneGap, QWidget* parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)), wideGap_(wideGap), phoneGap_(phoneGap) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(wideGap_);
    for (const auto& [item, stretch] : items) layout_->addWidget(item, stretch, Qt::AlignTop);
}

void FlipRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Squeezed side by side, their labels would break inside words.
    int asked = wideGap_ * (layout_->count() - 1);
    // The widths are summed with the wide gap even while the items are stacked, so the result does
    // not depend on the present direction. Items asking 200 and 300 with a gap of 16 need 516, and
    // stack at 500 even in a wide window. Every layout item must be a widget, as the constructor
    // ensures.
    for (int at = 0; at < layout_->count(); ++at) asked += layout_->itemAt(at)->widget()->sizeHint().width();
    const bool phone = isPhone(this) || event->size().width() < asked;
    layout_->setDirection(phone ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layout_->setSpacing(phone ? phoneGap_ : wideGap_);
}

DateBox::DateBox(Setup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)), button_(new TvButton(tvButton(TvButtonKind::secondary))),
      text_(new TextView) {
    button_->setObjectName(setup_.key);
    button_->setFixedHeight(48);
    button_->setEnabled(static_cast<bool>(setup_.onPick));
    auto* inside = new QHBoxLayout(button_);
    inside->setContentsMargins(16, 0, 12, 0);
    inside->addWidget(text_, 1, Qt::AlignVCenter);
    inside->addWidget(new IconGlyph(QStringLiteral("expand_more"), 20, &ToveraColors::mutedText));
    // The text lies over the button and would otherwise take the clicks meant for it.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QObject::connect(button_, &QPushButton::clicked, this, [this] { open(); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(plainField(setup_.label, button_));
    refresh();
}

// Changes what is shown without calling onPick.
void DateBox::setValue(std::optional<QString> value) {
    setup_.value = std::move(value);
    refresh();
}

QString DateBox::shownText() const { return text_->text(); }

void DateBox::open() {
    if (!setup_.onPick) return;
    const QDate first = setup_.first.value_or(QDate(2000, 1, 1));
    const QDate last = setup_.last.value_or(QDate(QDate::currentDate().year() + 5, 1, 1));
    const QDate initial = parseIso(setup_.value).value_or(QDate::currentDate());
    // The box may be gone by the time a day is picked, hence the guarded pointer. The new value is
    // stored and shown before onPick runs, so the callback already finds the box up to date.
    pickDate(this, first, last, initial, [self = QPointer<DateBox>(this)](QDate day) {
        if (!self) return;
        const QString iso = day.toString(Qt::ISODate);
        self->setValue(iso);
        self->setup_.onPick(iso);
    });
}

void DateBox::refresh() {
    if (setup_.value) {
        text_->setText(showDate(*setup_.value));
        text_->setTextStyle({.size = 15});
    } else {
        text_->setText(setup_.placeholder);
        text_->setTextStyle({.size = 15, .color = &ToveraColors::mutedText});
    }
}

}  // namespace tovera::settings

namespace tovera::settings {

PhoneSwitch::PhoneSwitch(std::function<QWidget*(bool phone)> make, QWidget* parent)
    : QWidget(parent), make_(std::move(make)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Makes the first content at once, by the window known so far.
    arrange();
}

void PhoneSwitch::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Being placed in another window need not resize this widget, so the width is checked again when
// it is shown.
void PhoneSwitch::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    arrange();
}

void PhoneSwitch::arrange() {
    const bool phone = isPhone(this);
    if (phone_ == phone) return;
    // Set before `make_` runs, so a resize caused by the new content does not start a second
    // build. Nothing is carried over from the old content: whatever must survive the change has to
    // be kept outside it, where `make_` can reach it.
    phone_ = phone;
    replaceHeld(static_cast<QBoxLayout*>(layout()), held_, make_(phone));
}

}  // namespace tovera::settings
