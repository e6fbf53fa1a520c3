/*
 * Shows the state of the update in an overlay over the window and turns its buttons into calls on
 * the engine. Each change of the engine or the look makes the panel ask for its texts again and
 * map the offered actions onto a fixed set of buttons; a press looks its action up in that map.
 * The panel does not close itself but emits closeRequested(), on which the overlay around it
 * closes and is deleted. showUpdatePanel() finishes when that overlay is destroyed.
 */
#include "updates/update_panel.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPromise>
#include <QStyle>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>

#include "ui/controls/filled_box.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/window_overlay.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/tovera_language.h"
#include "updates/app_updates.h"
#include "updates/update_icon.h"
#include "updates/update_progress_bar.h"

namespace tovera {
namespace {

constexpr int buttonGap = 10;
constexpr int cardWidth = 400;
constexpr int cardTop = 64;
constexpr int cardEnd = 24;
constexpr int cardInset = 20;
// A window of 599 px gets the sheet, one of 600 px the card.
constexpr int sheetFrom = 600;

// The keys of the panel's buttons, in the order they stand.
const QString keyOrder[] = {QStringLiteral("update-try-again"), QStringLiteral("update-apply"),
                            QStringLiteral("update-check"), QStringLiteral("update-later")};

// A space made as a widget, because spacing inside a layout cannot be hidden together with the
// part it stands before.
QWidget* gap(int height) {
    auto* space = new QWidget;
    space->setFixedHeight(height);
    return space;
}

// The note under the body: 12 px text in a soft neutral box.
class NoteBox : public FilledBox {
public:
    explicit NoteBox(TextView* text) : FilledBox(&ToveraColors::softNeutral, 8) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(text);
    }
};

}  // namespace

UpdatePanel::UpdatePanel(AppUpdates& updates, bool inSheet, QWidget* parent)
    : QWidget(parent), updates_(updates), inSheet_(inSheet), badge_(new UpdateBadge),
      title_(new TextView({}, {.size = 16, .weight = QFont::Bold})),
      body_(new TextView({}, {.size = 13, .color = &ToveraColors::mutedText})), bar_(new UpdateProgressBar),
      barGap_(gap(16)), noteText_(new TextView({}, {.size = 12})), noteGap_(gap(16)), buttons_(new QWidget),
      buttonsGap_(gap(16)) {
    setObjectName(QStringLiteral("update-panel"));
    title_->setObjectName(QStringLiteral("update-title"));
    note_ = new NoteBox(noteText_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(badge_, 0, Qt::AlignLeading);
    column->addSpacing(12);
    column->addWidget(title_);
    column->addSpacing(8);
    column->addWidget(body_);
    // Each gap comes right before its part, so refresh() can show or hide the two as a pair and a
    // hidden part leaves no empty space.
    for (QWidget* part : {barGap_, static_cast<QWidget*>(bar_), noteGap_, note_, buttonsGap_, buttons_}) {
        column->addWidget(part);
    }
    QBoxLayout* stack = nullptr;
    if (inSheet_) {
        stack = new QVBoxLayout(buttons_);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(buttonGap);
    } else {
        // The layout installs itself on buttons_, where addButton() finds it through layout().
        new WrapLayout(buttons_, buttonGap);
    }
    // The buttons are made once, after their layout and before the first refresh(), which from
    // then on only shows, hides and relabels them.
    for (const QString& key : keyOrder) addButton(key, stack);
    connect(&updates_, &AppUpdates::changed, this, [this] { refresh(); });
    onLookChanged(this, [this] { refresh(); });
    refresh();
}

// The key is the object name, the entry in buttonsByKey_ and what a click hands to press(). The
// action is not bound here, as refresh() may give the same key another one.
TvButton* UpdatePanel::addButton(const QString& key, QBoxLayout* stack) {
    auto* button = new TvButton(tvButton(TvButtonKind::secondary), {}, buttons_);
    button->setObjectName(key);
    if (stack != nullptr) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        stack->addWidget(button);
    } else {
        buttons_->layout()->addWidget(button);
    }
    connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
    buttonsByKey_[key] = button;
    return button;
}

void UpdatePanel::refresh() {
    const UpdatePanelText text = updatePanelText(updates_);
    badge_->setAttention(text.attention);
    title_->setText(ToveraLanguage::tr(text.title));
    body_->setText(ToveraLanguage::tr(text.body));
    const bool barShown = text.bar != UpdatePanelBar::none;
    barGap_->setVisible(barShown);
    bar_->setVisible(barShown);
    // Only the progress kind passes a number. Another kind gets an empty value rather than 0,
    // which would read as a download that has just begun.
    bar_->setValue(text.bar == UpdatePanelBar::progress ? std::optional<double>(updates_.progress()) : std::nullopt);
    noteGap_->setVisible(text.note.has_value());
    note_->setVisible(text.note.has_value());
    noteText_->setText(text.note ? ToveraLanguage::tr(*text.note) : QString());
    buttonsGap_->setVisible(!text.actions.empty());
    buttons_->setVisible(!text.actions.empty());

    // Built anew each time, so an action no longer offered is gone from the map and press()
    // ignores its key.
    actionsByKey_.clear();
    // Two offered actions with the same key would share one button, and the later in the list
    // would win.
    for (UpdatePanelAction action : text.actions) actionsByKey_[actionKey(action)] = action;
    for (const auto& [key, button] : buttonsByKey_) {
        const auto action = actionsByKey_.find(key);
        button->setVisible(action != actionsByKey_.end());
        // A hidden button keeps its old style and words; they are set again in the pass that
        // brings it back.
        if (action == actionsByKey_.end()) continue;
        TvButtonStyle style = tvButton(actionIsPrimary(action->second) ? TvButtonKind::primary : TvButtonKind::secondary);
        style.minimumHeight = inSheet_ ? 48 : 44;
        button->setButtonStyle(style);
        button->setText(ToveraLanguage::tr(actionWords(action->second)));
        // Only checkNow can be disabled, and only while a check runs; for another action the first
        // test is already true.
        button->setEnabled(action->second != UpdatePanelAction::checkNow || !updates_.checking());
    }
    // Buttons that come or go change the height of the wrapped rows, so the sizes cached by the
    // layout are dropped before the new geometry is announced.
    buttons_->layout()->invalidate();
    updateGeometry();
}

void UpdatePanel::press(const QString& key) {
    const auto found = actionsByKey_.find(key);
    if (found == actionsByKey_.end()) return;
    // A change of the engine leads to refresh(), which clears the map, so `found` must not be read
    // after a call on the engine.
    switch (found->second) {
        // These four are one call: the action decides the button's words, while apply() is told
        // nothing of it.
        case UpdatePanelAction::tryAgain:
        case UpdatePanelAction::fullSyncAndRestart:
        case UpdatePanelAction::restartNow:
        case UpdatePanelAction::downloadAndInstall:
            runDetached(updates_.apply());
            break;
        case UpdatePanelAction::checkNow:
            runDetached(updates_.check());
            break;
        case UpdatePanelAction::laterDismissing:
            updates_.dismissFailure();
            emit closeRequested();
            break;
        case UpdatePanelAction::later:
            emit closeRequested();
            break;
    }
}

namespace {

// Covers the window: a clear barrier around a card at the top end corner, or
// a dimmed one above a bottom sheet below 600 px. A tap on the barrier, a
// downward drag of the sheet or Escape closes it.
class UpdatePanelOverlay : public QWidget {
public:
    // The form is chosen once, from the width at opening. A window resized across 600 px later
    // keeps the form it has, and place() only fits it in again.
    UpdatePanelOverlay(QWidget* window, AppUpdates& updates)
        : QWidget(window), sheet_(window->width() < sheetFrom) {
        setObjectName(QStringLiteral("update-panel-barrier"));
        markWindowOverlay(*this);
        auto* panel = new UpdatePanel(updates, sheet_);
        connect(panel, &UpdatePanel::closeRequested, this, [this] { close(); });
        if (sheet_) {
            holder_ = new Sheet(panel, this);
        } else {
            auto* card = new ToveraPanel(panel, EdgeInsets::all(cardInset), 12, this);
            card->setFixedWidth(cardWidth);
            holder_ = card;
        }
        holder_->setObjectName(QStringLiteral("update-panel-card"));
        // Closing has to destroy the overlay: showUpdatePanel() waits for destroyed, and a mere
        // hide would leave its caller waiting.
        setAttribute(Qt::WA_DeleteOnClose);
        setFocusPolicy(Qt::StrongFocus);
        onLookChanged(this, [this] {
            setAccessibleName(ToveraLanguage::tr(QStringLiteral("Close"), QStringLiteral("إغلاق")));
            place();
            update();
        });
        setAccessibleName(ToveraLanguage::tr(QStringLiteral("Close"), QStringLiteral("إغلاق")));
        // Qt does not resize a child along with its parent, so the overlay watches the window to
        // keep covering it.
        window->installEventFilter(this);
        place();
        show();
        raise();
        // Escape reaches keyPressEvent() only while the focus is in the overlay, so it is taken at
        // once.
        setFocus(Qt::PopupFocusReason);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) place();
        return false;
    }
    bool event(QEvent* event) override {
        // The overlay has no layout, so Qt reports a changed size hint of the card or sheet here.
        // Without this, a panel whose texts grew would keep its old height.
        if (event->type() == QEvent::LayoutRequest) place();
        return QWidget::event(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A press that no child accepts comes up here too, even from inside the card, so its place
        // is tested before closing.
        if (!holder_->geometry().contains(event->position().toPoint())) close();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        if (!sheet_) return;
        QColor scrim = ToveraLook::instance().theme().shadow;
        scrim.setAlphaF(0.4);
        QPainter(this).fillRect(rect(), scrim);
    }

private:
    // The bottom sheet: the surface colour with a drag handle, its top
    // corners rounded.
    class Sheet : public QWidget {
    public:
        Sheet(UpdatePanel* panel, UpdatePanelOverlay* overlay) : QWidget(overlay), overlay_(overlay) {
            auto* column = new QVBoxLayout(this);
            column->setContentsMargins(24, 12, 24, 24);
            column->setSpacing(0);
            // An empty widget that only reserves the space; paintEvent() draws the grip at its
            // geometry.
            auto* handle = new QWidget;
            handle->setObjectName(QStringLiteral("update-panel-handle"));
            handle->setFixedSize(32, 4);
            column->addWidget(handle, 0, Qt::AlignHCenter);
            column->addSpacing(20);
            column->addWidget(panel);
            handle_ = handle;
            onLookChanged(this, [this] { update(); });
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            const ToveraColors& colours = ToveraColors::of();
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            // The shape runs 16 px past the bottom edge, where the widget clips it, so only the
            // top corners look round.
            shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 16), 16, 16);
            painter.fillPath(shape, colours.surface);
            QPainterPath grip;
            grip.addRoundedRect(QRectF(handle_->geometry()), 2, 2);
            painter.fillPath(grip, colours.line);
        }
        // The event stays accepted, so the press does not go on to the overlay and the release
        // comes to this sheet.
        void mousePressEvent(QMouseEvent* event) override { dragFrom_ = event->position().y(); }
        void mouseReleaseEvent(QMouseEvent* event) override {
            // Judged on release alone: pressed at y 10, letting go at 59 closes the overlay and at
            // 58 does not.
            if (dragFrom_ && event->position().y() - *dragFrom_ > 48) overlay_->close();
            dragFrom_.reset();
        }

    private:
        UpdatePanelOverlay* overlay_;
        QWidget* handle_ = nullptr;
        std::optional<qreal> dragFrom_;
    };

    void place() {
        QWidget* window = parentWidget();
        setGeometry(window->rect());
        if (sheet_) {
            // heightForWidth() is not positive for a widget that has none, and then the size hint
            // counts. The window's height is the limit: a sheet of 700 px in a window of 640 px
            // gets 640 and starts at 0, so its handle stays in view.
            const int height = std::min(holder_->heightForWidth(width()) > 0 ? holder_->heightForWidth(width())
                                                                             : holder_->sizeHint().height(),
                                        this->height());
            holder_->setGeometry(0, this->height() - height, width(), height);
            return;
        }
        const int height = holder_->heightForWidth(cardWidth) > 0 ? holder_->heightForWidth(cardWidth)
                                                                   : holder_->sizeHint().height();
        // In a window 1000 px wide the card starts at 1000 - 24 - 400 = 576, or at 24 when the
        // layout runs right to left.
        const int x = layoutDirection() == Qt::RightToLeft ? cardEnd : width() - cardEnd - cardWidth;
        holder_->setGeometry(x, cardTop, cardWidth, height);
    }

    bool sheet_;
    // The sheet or the card, whichever was built; place() and the press test use it without a
    // cast.
    QWidget* holder_ = nullptr;
};

}  // namespace

QCoro::Task<void> showUpdatePanel(QWidget* context, AppUpdates& updates) {
    QPointer<QWidget> overlay = new UpdatePanelOverlay(context->window(), updates);
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> closed = promise->future();
    promise->start();
    // The handler shares ownership of the promise. destroyed also comes when the window deletes
    // its children, so the wait ends then as well.
    QObject::connect(overlay, &QObject::destroyed, [promise] { promise->finish(); });
    co_await closed;
}

}  // namespace tovera
