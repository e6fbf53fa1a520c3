/*
 * Keeps the current location and its route in step, following redirects before either is stored.
 * go and refresh announce the result with changed; the constructor enters "/" without a signal, so
 * a listener has to read the first route itself.
 */
#include "router/router.h"

#include <QMetaObject>

namespace tovera {

Router::Router(std::vector<Route> routes, QObject* parent) : QObject(parent), routes_(std::move(routes)) {
    enter(QStringLiteral("/"));
}

const Route* Router::match(const QString& location) const {
    // A route of fixed segments goes before one that takes any segment there.
    for (const Route& route : routes_) {
        if (!route.path.contains(u':') && routeMatches(route.path, location)) return &route;
    }
    for (const Route& route : routes_) {
        if (route.path.contains(u':') && routeMatches(route.path, location)) return &route;
    }
    return nullptr;
}

void Router::enter(const QString& asked) {
    QString location = asked;
    const Route* route = match(location);
    for (int redirects = 0; route != nullptr && route->redirect;) {
        const std::optional<QString> target = route->redirect(location);
        if (!target) break;
        // Five redirects are followed; a sixth clears the route, and the location that asked for
        // it is kept for the error page.
        if (++redirects > redirectLimit) {
            route = nullptr;
            break;
        }
        location = *target;
        route = match(location);
    }
    location_ = location;
    route_ = route;
}

void Router::go(const QString& location) {
    // Asking again for a location that failed is not skipped, so it can succeed once the redirects
    // allow it.
    if (location == location_ && route_ != nullptr) return;
    enter(location);
    emit changed();
}

void Router::goLater(const QString& location) {
    // The location is captured by value because the call runs later from the event loop.
    QMetaObject::invokeMethod(this, [this, location] { go(location); }, Qt::QueuedConnection);
}

void Router::refresh() {
    // Does nothing while the current page may still show, so a refresh does not rebuild it.
    if (route_ == nullptr || !route_->redirect || !route_->redirect(location_)) return;
    enter(location_);
    emit changed();
}

}  // namespace tovera
