/*
 * Builds a phone page as a fixed heading, a scrolling middle and a fixed bar of buttons, and shows
 * such pages in a dialog that can lie over the whole window. The host takes its page through
 * setPage, which hands the widget to the host's layout. When it covers, it also watches the window
 * of its context and copies that window's place and size on a move or resize. Dismissal runs
 * through reject, which a caller can redirect.
 */
#include "features/credit/credit_phone_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"

namespace tovera {

CreditPhonePage::CreditPhonePage(const QString& title, const std::optional<QString>& subtitle,
                                 const std::optional<QString>& synced, QWidget* body,
                                 const std::vector<QWidget*>& actions, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* head = new QVBoxLayout;
    head->setContentsMargins(16, 16, 16, 8);
    head->setSpacing(4);
    head->addWidget(new TextView(title, TvTextStyle{28, QFont::Bold}, this));
    if (subtitle) head->addWidget(new TextView(*subtitle, TvTextStyle{14, QFont::Normal, &ToveraColors::mutedText}, this));
    if (synced) {
        auto* chip = new StatusChip(*synced, TvTone::ok, false, this);
        chip->setObjectName(QStringLiteral("credit-phone-synced"));
        auto* row = new QHBoxLayout;
        row->addWidget(chip);
        row->addStretch(1);
        head->addLayout(row);
    }
    column->addLayout(head);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The holder follows the width of the scroll area, so the body is laid out to the phone's
    // width; what is still too wide is cut off, since the horizontal bar is off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    auto* inner = new QVBoxLayout(holder);
    inner->setContentsMargins(16, 8, 16, 16);
    inner->addWidget(body);
    inner->addStretch(1);
    scroll->setWidget(holder);
    // The stretch gives the spare height to the middle, which keeps the bar at the bottom edge.
    column->addWidget(scroll, 1);
    auto* barHolder = new QWidget(this);
    barHolder->setObjectName(QStringLiteral("credit-phone-bar"));
    auto* bar = new QVBoxLayout(barHolder);
    bar->setContentsMargins(16, 8, 16, 16);
    bar->setSpacing(8);
    for (QWidget* action : actions) bar->addWidget(action);
    column->addWidget(barHolder);
}

void CreditPhonePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToveraColors::of().background);
}

CreditPhonePageHost::CreditPhonePageHost(QWidget* context, bool cover)
    : QDialog(context->window()), column_(new QVBoxLayout(this)), cover_(cover) {
    // Closing deletes the host, so it has to be made with new, and a caller that waits on it
    // should hold a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    column_->setContentsMargins(0, 0, 0, 0);
    if (!cover_) return;
    setWindowFlag(Qt::FramelessWindowHint);
    QWidget* window = context->window();
    setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    window->installEventFilter(this);
}

void CreditPhonePageHost::setPage(QWidget* page) { column_->addWidget(page); }

void CreditPhonePageHost::reject() {
    // With a dismiss function set, the dialog stays open until that function closes it itself.
    if (dismiss_) dismiss_();
    else QDialog::reject();
}

// The page keeps covering the window as it is resized.
bool CreditPhonePageHost::eventFilter(QObject* watched, QEvent* event) {
    if (cover_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // The filter is installed on the window alone, which is a QWidget, so the cast holds.
        auto* window = static_cast<QWidget*>(watched);
        setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tovera
