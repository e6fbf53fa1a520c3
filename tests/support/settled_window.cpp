#include "support/settled_window.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "support/event_loop_wait.h"
#include "support/screen_presses.h"
#include "transport/cloud_transport.h"
#include "ui/controls/tv_spinner.h"

namespace tovera::test {
namespace {

std::vector<const CloudTransport*>& watched() {
    static std::vector<const CloudTransport*> transports;
    return transports;
}

// The widget by its class and key, inside the nearest keyed widget around it.
std::string named(const QWidget& widget) {
    std::string name = widget.metaObject()->className();
    if (!widget.objectName().isEmpty()) name += " \"" + widget.objectName().toStdString() + "\"";
    for (const QWidget* up = widget.parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (up->objectName().isEmpty()) continue;
        return name + " in \"" + up->objectName().toStdString() + "\"";
    }
    return name;
}

// Put into a shown layout, a widget shows on a later turn of the loop, unless it was hidden on purpose.
bool waitsForItsShow(const QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    return !widget.isWindow() && parent != nullptr && parent->isVisible() && widget.isHidden() &&
           !widget.testAttribute(Qt::WA_WState_ExplicitShowHide);
}

bool showsBusy(const QWidget& widget) {
    static const QRegularExpression busyLine(QStringLiteral("(^|-)busy(-bar)?$|-loading$"));
    return widget.isVisible() &&
           (qobject_cast<const TvSpinner*>(&widget) != nullptr || busyLine.match(widget.objectName()).hasMatch());
}

}  // namespace

WatchedReads::WatchedReads(const CloudTransport& transport) : transport_(transport) { watched().push_back(&transport_); }

WatchedReads::~WatchedReads() { std::erase(watched(), &transport_); }

std::string unsettledBy(QWidget& window, Shows shows) {
    const bool read = shows == Shows::whatItRead;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (waitsForItsShow(*widget)) return named(*widget) + " waits for its show";
        if (read && showsBusy(*widget)) return named(*widget) + " shows the page busy";
    }
    if (!read) return {};
    for (const CloudTransport* transport : watched()) {
        if (const std::vector<std::string> open = transport->openExchanges(); !open.empty()) {
            return open.front() + " waits for its answer";
        }
    }
    return {};
}

::testing::AssertionResult waitSettled(QWidget& window, Shows shows) {
    std::string unsettled;
    const bool settled = waitUntil([&] {
        if (!(unsettled = unsettledBy(window, shows)).empty()) return false;
        // An answer that came in the turn that settled it can still hide the page or load it again.
        QCoreApplication::processEvents();
        return (unsettled = unsettledBy(window, shows)).empty();
    });
    if (settled) expectPlacesKeptUnderPress(window);
    if (settled) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window never settles: " << unsettled;
}

}  // namespace tovera::test
