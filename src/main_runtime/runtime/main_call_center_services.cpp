// The call-centre part of the Main's wiring.
#include "main_runtime/runtime/main_services.h"

namespace tovera {

void MainServices::wireCallCenter() {
    MainCallCenterOrderWorker& orders = callCenterOrders_.set(MainCallCenterOrderWorker::forMain(
        storage_, login_, client_, *execution_, *orders_, *routine_, environment_.newId));
    CallCenterRefreshCoordinator& refreshes = callCenterRefreshes_.set(
        CallCenterRefreshCoordinator::forMain(storage_, *execution_, login_, client_, *routine_));
    callCenter_.set(std::make_unique<MainCallCenterPass>(refreshes, orders));
}

}  // namespace tovera
