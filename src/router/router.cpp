#include "router/router.h"

#include <QMetaObject>

namespace tovera {
namespace {

QStringList segments(const QString& location) {
    return location.section(QLatin1Char('?'), 0, 0).split(QLatin1Char('/'));
}

}  // namespace

bool routeMatches(const QString& path, const QString& location) {
    if (path == location) return true;
    const QStringList wanted = segments(path);
    const QStringList given = segments(location);
    if (wanted.size() != given.size()) return false;
    for (qsizetype at = 0; at < wanted.size(); ++at) {
        const bool any = wanted[at].startsWith(QLatin1Char(':')) && !given[at].isEmpty();
        if (!any && wanted[at] != given[at]) return false;
    }
    return true;
}

QString routeParameter(const QString& path, const QString& location, const QString& name) {
    if (!routeMatches(path, location)) return {};
    const qsizetype at = segments(path).indexOf(QLatin1Char(':') + name);
    return at < 0 ? QString() : segments(location).at(at);
}

Router::Router(std::vector<Route> routes, QObject* parent) : QObject(parent), routes_(std::move(routes)) {
    enter(QStringLiteral("/"));
}

const Route* Router::match(const QString& path) const {
    for (const Route& route : routes_) {
        if (routeMatches(route.path, path)) return &route;
    }
    return nullptr;
}

void Router::enter(const QString& asked) {
    QString location = asked;
    const Route* route = match(location);
    for (int redirects = 0; route != nullptr && route->redirect;) {
        const std::optional<QString> target = route->redirect();
        if (!target) break;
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
    if (location == location_ && route_ != nullptr) return;
    enter(location);
    emit changed();
}

void Router::goLater(const QString& location) {
    QMetaObject::invokeMethod(this, [this, location] { go(location); }, Qt::QueuedConnection);
}

void Router::refresh() {
    if (route_ == nullptr || !route_->redirect || !route_->redirect()) return;
    enter(location_);
    emit changed();
}

}  // namespace tovera
