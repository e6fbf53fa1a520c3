/*
 * Starts the app's route table with the page at /, held as a lambda that builds the workspace
 * chooser when called with a router.
 */
#include "app/app_routes.h"

#include <QVBoxLayout>

#include "app/workspace_chooser.h"
#include "router/router.h"

namespace tovera {

namespace {

// The workspace chooser with its controller; its buttons go through the router.
QWidget* workspaceChooserPage(Router& router, AppPreferences& preferences) {
    auto* page = new QWidget;
    // The page is the controller's parent, so the controller is deleted along with it.
    auto* controller = new WorkspaceChooserController(preferences, page);
    QObject::connect(controller, &WorkspaceChooserController::changed, &router,
                     [&router, controller] { router.goLater(controller->requestedLocation()); });
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WorkspaceChooser(*controller));
    return page;
}

}  // namespace

std::vector<Route> appRoutes(AppRouteInputs inputs) {
    // Binding to the preferences object itself lets the route lambda outlive inputs, which ends
    // with this call.
    AppPreferences& preferences = inputs.preferences;
    return {
        {.path = QStringLiteral("/"), .page = [&preferences](Router& router) { return workspaceChooserPage(router, preferences); }},
    };
}

}  // namespace tovera
