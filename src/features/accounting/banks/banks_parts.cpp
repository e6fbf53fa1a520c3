/*
 * Supplies the small widgets, layout helpers and refusal handling that the banks pages and dialogs
 * are put together from. Most functions return a widget without a parent, which the caller must
 * place in a layout or give an owner. The object names set from `key` are how a widget can be
 * found later. PhoneSwitch ties a page part to the window width by rebuilding it through the
 * caller's function when the layout changes.
 */
#include "features/accounting/banks/banks_parts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>

#include "features/accounting/banks/banks_words.h"
#include "features/accounting/common/accounting_failure.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"
#include "ui/layout_helpers.h"

namespace tovera::banks {

// Measures the top-level window and not the widget itself, so the answer can change once the
// widget is placed in another window. A width of 640 is not phone.
bool phoneLayout(const QWidget* widget) { return widget->window()->width() < 640; }

TextView* subLine(const QString& text, const QString& key) {
    auto* line = new TextView(text, {.size = 13, .color = &ToveraColors::mutedText});
    line->setContentsMargins(0, 2, 0, 0);
    if (!key.isEmpty()) line->setObjectName(key);
    return line;
}

QWidget* twoLines(const QString& main, const QString& sub, bool strong) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* first = new TextView(main, {.size = 15, .weight = strong ? QFont::DemiBold : QFont::Normal});
    column->addWidget(first);
    if (!sub.isEmpty()) column->addWidget(subLine(sub));
    // Carries both lines as one name, such as "Main, sub", for assistive tools that read the
    // holder.
    holder->setAccessibleName(sub.isEmpty() ? main : main + QStringLiteral(", ") + sub);
    return holder;
}

TvButton* rowAction(const QString& label, std::function<void()> onTap, const QString& key) {
    TvButtonStyle style = tvButton(TvButtonKind::ghost);
    style.foreground = &ToveraColors::brand;
    style.fontSize = 14;
    style.fontWeight = QFont::DemiBold;
    style.paddingStart = 10;
    style.paddingEnd = 10;
    style.minimumHeight = 36;
    style.minimumWidth = 36;
    style.radius = 8;
    auto* action = new TvButton(style, label);
    action->setObjectName(key);
    QObject::connect(action, &QPushButton::clicked, action, [onTap = std::move(onTap)] { onTap(); });
    return action;
}

QWidget* tickTile(const QString& key, std::function<void(bool)> onChanged, const QString& title, bool ticked,
                  const std::optional<QString>& subtitle) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* box = new QCheckBox;
    box->setObjectName(key);
    // Set before the connection below, so the starting tick does not call onChanged.
    box->setChecked(ticked);
    box->setAccessibleName(title);
    QObject::connect(box, &QCheckBox::toggled, box, [onChanged = std::move(onChanged)](bool on) { onChanged(on); });
    line->addWidget(box, 0, Qt::AlignTop);
    line->addWidget(subtitle ? twoLines(title, *subtitle) : new TextView(title, {.size = 15}), 1);
    return holder;
}

QLineEdit* textField(const QString& key, const QString& value, const QString& hint, int maxLength) {
    auto* field = new QLineEdit(value);
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    // Also shortens a value that is already longer: with a limit of 5, "18:00:00" would become
    // "18:00".
    field->setMaxLength(maxLength);
    field->setMinimumHeight(48);
    return field;
}

TextView* noteLine(const QString& text, const QString& key) {
    auto* note = new TextView(text, {.size = 14, .color = &ToveraColors::mutedText});
    if (!key.isEmpty()) note->setObjectName(key);
    return note;
}

TextView* errorLine(const QString& text, const QString& key) {
    auto* line = new TextView(text, {.size = 14, .color = &ToveraColors::red});
    line->setObjectName(key);
    return line;
}

// The arguments are taken by value because they must last across the wait. `send` in particular
// holds the captures that the coroutine it started still reads.
QCoro::Task<void> wordRefusalUnder(QPointer<QWidget> open, TextView* refusal, AccountingScope scope,
                                   std::function<QCoro::Task<void>()> send) {
    // The words of the last refusal go as this attempt starts.
    refusal->hide();
    try {
        QCoro::Task<void> sending = send();
        co_await std::move(sending);
    } catch (const AccountingFailure& failure) {
        if (failure.kind() != AccountingFailure::Kind::refused) throw;
        // The refusal line belongs to the dialog and dies with it, so this check must come before
        // the line is touched.
        if (!open) co_return;
        refusal->setText(refusalWords(scope, failure, QString()));
        refusal->show();
    }
}

void holdPage(QWidget* screen, QWidget* page) {
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

void holdForm(QWidget* dialog, QWidget* form) {
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 24);
    // The dialog's minimum follows the form, so a refusal line that appears later makes room for
    // itself.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(form);
}

PhoneSwitch::PhoneSwitch(Build build, QWidget* parent)
    : QWidget(parent), build_(std::move(build)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    follow();
}

void PhoneSwitch::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    follow();
}

// The widget may have been built before it was placed in its window, so the width is checked again
// when it is shown.
void PhoneSwitch::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

void PhoneSwitch::follow() {
    const bool phone = phoneLayout(this);
    // phone_ is empty at first and equals neither value, so the first call always builds. Later,
    // going from 700 to 650 changes nothing, while 650 to 600 rebuilds.
    if (phone == phone_) return;
    // Stored before the rebuild, so a resize raised by the new page returns early and does not
    // build again.
    phone_ = phone;
    rebuildPage(layout_, held_, build_(phone));
}

}  // namespace tovera::banks
