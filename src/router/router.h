#pragma once

#include <QObject>
#include <QString>

#include <vector>

#include "router/route.h"

namespace tovera {

// The app's one router: the current location and the route that shows it.
// Entering a location follows its redirects, at most 5 in a row; a location
// that matches no route, or whose redirects do not settle, shows the error
// page. `refresh` evaluates the redirects of the current location again.
class Router : public QObject {
    Q_OBJECT
public:
    static constexpr int redirectLimit = 5;

    explicit Router(std::vector<Route> routes, QObject* parent = nullptr);

    // The location shown; for the error page, the location that failed.
    const QString& location() const noexcept { return location_; }
    // The route shown, or null while the error page shows.
    const Route* route() const noexcept { return route_; }

    void go(const QString& location);
    // Navigates after the current event, for listeners and builds that must not navigate inside themselves.
    void goLater(const QString& location);
    void refresh();

signals:
    void changed();

private:
    const Route* match(const QString& location) const;
    void enter(const QString& location);

    std::vector<Route> routes_;
    QString location_;
    const Route* route_ = nullptr;
};

}  // namespace tovera
