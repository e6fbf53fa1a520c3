#include "support/screen_presses.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

bool isControl(const QWidget& widget) {
    return qobject_cast<const QAbstractButton*>(&widget) != nullptr || qobject_cast<const QLineEdit*>(&widget) != nullptr ||
           qobject_cast<const QComboBox*>(&widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(&widget) != nullptr || qobject_cast<const QTabBar*>(&widget) != nullptr ||
           qobject_cast<const QTextEdit*>(&widget) != nullptr || qobject_cast<const QPlainTextEdit*>(&widget) != nullptr;
}

// The outermost control holding `widget` inside its window: a combo box rather than its line edit.
QWidget* controlHolding(QWidget* widget) {
    QWidget* found = nullptr;
    for (QWidget* up = widget; up != nullptr && !up->isWindow(); up = up->parentWidget()) {
        if (isControl(*up)) found = up;
    }
    return found;
}

QRect placeIn(const QWidget& window, const QWidget& widget) {
    return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
}

std::string describe(const QWidget& widget) {
    std::string name = widget.metaObject()->className();
    if (!widget.objectName().isEmpty()) name += " \"" + widget.objectName().toStdString() + "\"";
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget); button && !button->text().isEmpty()) {
        name += " (" + button->text().toStdString() + ")";
    }
    return name;
}

std::string describe(const QRect& rect) {
    return "(" + std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width()) + "x" +
           std::to_string(rect.height()) + ")";
}

struct Place {
    QPointer<QWidget> control;
    QString key;
    QRect rect;
};

struct Press {
    QPointer<QWidget> window;
    QPoint point;
    QSize size;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool dark = false;
    QPointer<QWidget> pressed;
    QString pressedKey;
    QRect pressedRect;
    std::vector<Place> controls;
    std::vector<QPointer<QWidget>> shown;
    ulong timestamp = 0;
    bool failed = false;

    bool sameLook(const QWidget& now) const {
        return now.size() == size && QGuiApplication::layoutDirection() == direction &&
               ToveraLook::instance().theme().dark == dark;
    }
};

// The person's last press; whatever they do next lets it go, so there is never more than one.
std::optional<Press>& lastPress() {
    static std::optional<Press> last;
    return last;
}

// A key names a control only when no other visible control of the window carries it.
QString uniqueKey(const std::vector<Place>& controls, const QWidget& control) {
    const QString key = control.objectName();
    if (key.isEmpty()) return {};
    const auto same = std::count_if(controls.begin(), controls.end(), [&](const Place& place) { return place.key == key; });
    return same == 1 ? key : QString();
}

std::vector<Place> visibleControls(QWidget& window) {
    std::vector<Place> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->window() == &window && isControl(*widget) && controlHolding(widget) == widget) {
            controls.push_back({widget, widget->objectName(), placeIn(window, *widget)});
        }
    }
    return controls;
}

// The control that was at `control`'s place before, found by itself or by its key.
const Place* before(const Press& press, const QWidget& control) {
    for (const Place& place : press.controls) {
        if (place.control == &control) return &place;
    }
    const QString key = uniqueKey(press.controls, control);
    if (key.isEmpty()) return nullptr;
    for (const Place& place : press.controls) {
        if (place.key == key) return &place;
    }
    return nullptr;
}

bool shownBefore(const Press& press, const QWidget* widget) {
    return std::any_of(press.shown.begin(), press.shown.end(), [&](const QPointer<QWidget>& w) { return w == widget; });
}

// The control pressed as it shows now: itself, or the one built again under its key.
QWidget* pressedNow(const Press& press, QWidget& window) {
    if (press.pressed && press.pressed->isVisible() && press.pressed->window() == &window) return press.pressed;
    if (press.pressedKey.isEmpty()) return nullptr;
    QWidget* found = nullptr;
    for (const Place& place : visibleControls(window)) {
        if (place.key != press.pressedKey) continue;
        if (found != nullptr) return nullptr;
        found = place.control;
    }
    return found;
}

::testing::AssertionResult judge(const Press& press, QWidget& window) {
    const std::string pressed = "after the press at " + std::to_string(press.point.x()) + "," +
                                std::to_string(press.point.y()) +
                                (press.pressed || !press.pressedKey.isEmpty()
                                     ? " on " + (press.pressed ? describe(*press.pressed) : press.pressedKey.toStdString())
                                     : std::string());
    QWidget* kept = pressedNow(press, window);
    // Turned off by its press, the control has started a step it cannot start again: it may stand elsewhere now.
    const bool done = kept != nullptr && !kept->isEnabled();
    if (kept != nullptr && !done && !placeIn(window, *kept).contains(press.point)) {
        return ::testing::AssertionFailure() << pressed << ", it moved from " << describe(press.pressedRect) << " to "
                                             << describe(placeIn(window, *kept)) << ", off the point pressed";
    }
    QWidget* under = window.childAt(press.point);
    QWidget* control = under != nullptr ? controlHolding(under) : nullptr;
    if (control == nullptr || control == kept) return ::testing::AssertionSuccess();
    const QRect now = placeIn(window, *control);
    if (const Place* was = before(press, *control)) {
        if (was->rect.contains(press.point)) return ::testing::AssertionSuccess();
        // The control pressed went, and what stood under it closes up over its room, as a list does over a line removed.
        if (kept == nullptr && was->rect.top() > press.pressedRect.top()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << pressed << ", " << describe(*control) << " moved under the point, from "
                                             << describe(was->rect) << " to " << describe(now);
    }
    if (!shownBefore(press, control->parentWidget())) return ::testing::AssertionSuccess();
    // A step that swaps the control pressed for the next one puts that one in its place.
    if (kept == nullptr && now.top() == press.pressedRect.top() && now.height() == press.pressedRect.height()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << pressed << ", " << describe(*control) << " appeared under the point at "
                                         << describe(now);
}

Press* pendingFor(const QWidget& window) {
    std::optional<Press>& last = lastPress();
    return last && last->window == &window ? &*last : nullptr;
}

// The press is looked at only while the window shows it as it was pressed.
Press* comparable(QWidget& window) {
    Press* press = pendingFor(window);
    if (press == nullptr) return nullptr;
    if (!window.isVisible() || !press->sameLook(window)) {
        lastPress().reset();
        return nullptr;
    }
    return press;
}

void expectKept(Press& press, QWidget& window) {
    if (press.failed) return;
    ::testing::AssertionResult kept = judge(press, window);
    if (kept) return;
    press.failed = true;
    ADD_FAILURE() << kept.message();
}

Press take(QWidget& window, QPoint point, QWidget* receiver, ulong timestamp) {
    Press press{.window = &window,
                .point = point,
                .size = window.size(),
                .direction = QGuiApplication::layoutDirection(),
                .dark = ToveraLook::instance().theme().dark,
                .timestamp = timestamp};
    press.controls = visibleControls(window);
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isVisible()) press.shown.emplace_back(widget);
    }
    press.shown.emplace_back(&window);
    if (QWidget* control = controlHolding(receiver)) {
        press.pressed = control;
        press.pressedKey = uniqueKey(press.controls, *control);
        press.pressedRect = placeIn(window, *control);
    }
    return press;
}

// Whatever the person does next, in any window, they have moved on from the press before it.
void letGoOfLastPress() { lastPress().reset(); }

class PressWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* window = widget->window();
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::Wheel) {
            letGoOfLastPress();
            return false;
        }
        if (event->type() != QEvent::MouseButtonPress) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = widget->mapTo(window, mouse->position().toPoint());
        // A press a child left unhandled comes again to each widget around it.
        if (Press* last = pendingFor(*window); last && last->timestamp == mouse->timestamp() && last->point == point) {
            return false;
        }
        // Only a press that lands where the control shows is a person's: one scrolled out of sight or not yet
        // laid out is pressed by the test alone.
        QWidget* shown = window->childAt(point);
        if (shown != widget && !widget->isAncestorOf(shown)) {
            letGoOfLastPress();
            return false;
        }
        expectPlacesKeptUnderPress(*window);
        letGoOfLastPress();
        lastPress() = take(*window, point, widget, mouse->timestamp());
        return false;
    }
};

void watchPresses() { QCoreApplication::instance()->installEventFilter(new PressWatch(QCoreApplication::instance())); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watchPresses)

::testing::AssertionResult placesKeptUnderPress(QWidget& window) {
    Press* press = pendingFor(window);
    if (press == nullptr) return ::testing::AssertionFailure() << "no press was made in " << describe(window);
    if (!press->sameLook(window)) return ::testing::AssertionFailure() << "the window changed its size or look since the press";
    return judge(*press, window);
}

void expectPlacesKeptUnderPress(QWidget& window) {
    QWidget* top = window.window();
    if (Press* press = comparable(*top)) expectKept(*press, *top);
}

}  // namespace tovera::test
