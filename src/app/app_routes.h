#pragma once

#include <vector>

#include "router/route.h"

namespace tovera {

class AppPreferences;

// What the app's pages are given.
struct AppRouteInputs {
    AppPreferences& preferences;
};

// The app's route table, in the order the routes are registered. A workspace's
// page adds its row here once it exists; until then its path matches no route.
std::vector<Route> appRoutes(AppRouteInputs inputs);

}  // namespace tovera
