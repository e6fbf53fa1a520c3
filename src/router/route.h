#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tovera {

class Router;
class RouterSignIn;

// Where a route's redirect sends the location, or nothing when its page may show.
using RouteRedirect = std::function<std::optional<QString>()>;

// The frame a page sits in: its kind ("plain", "main", ...) and, for a
// workspace frame, the section the page belongs to. Moving between two routes
// of the same kind keeps the frame and only changes its section and page.
struct RouteFrame {
    QString kind = QStringLiteral("plain");
    QString section;
    friend bool operator==(const RouteFrame&, const RouteFrame&) = default;
};

// One row of the route table: a path, an optional redirect, the frame and the
// maker of the page (a new page on each visit). A path segment ":name" takes
// any one segment of the location; every other segment is matched exactly.
struct Route {
    QString path;
    RouteRedirect redirect;
    RouteFrame frame;
    std::function<QWidget*(Router&)> page;
};

// Whether a location, without its query, fits a route's path.
bool routeMatches(const QString& path, const QString& location);
// The location's segment in the place of the path's ":name", or empty.
QString routeParameter(const QString& path, const QString& location, const QString& name);

// The redirects of the route table.
// "/main" while no Main runtime is open.
RouteRedirect mainRedirect(const RouterSignIn& signIn);
// "/human" while no user account is signed in.
RouteRedirect userRedirect(const RouterSignIn& signIn);
// "/human" while no user account is signed in or the build has no user-account client.
RouteRedirect userWithClientRedirect(const RouterSignIn& signIn);
// "/warehouse" while no user account is signed in.
RouteRedirect warehouseRedirect(const RouterSignIn& signIn);

}  // namespace tovera
