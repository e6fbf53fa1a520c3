#include "app/router/app_routes.h"

#include <QVBoxLayout>

#include "app/router/router.h"
#include "app/ui/workspace_chooser.h"

namespace tovera {

namespace {

// The workspace chooser with its controller; its buttons go through the router.
QWidget* workspaceChooserPage(Router& router, AppPreferences& preferences) {
    auto* page = new QWidget;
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
    AppPreferences& preferences = inputs.preferences;
    return {
        {.path = QStringLiteral("/"), .page = [&preferences](Router& router) { return workspaceChooserPage(router, preferences); }},
    };
}

}  // namespace tovera
