#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "features/lot_discounts/discounted_lot.h"
#include "features/main/main_runtime_host.h"

namespace tovera {

// "/main/lot-discounts": the lots the Main sells with a discount now, read
// from its own database; without an open runtime, "Main service unavailable.".
// A new runtime gets a fresh page.
class MainLotDiscountsHost : public MainRuntimeHost {
    Q_OBJECT
public:
    explicit MainLotDiscountsHost(MainAuthController& main, QWidget* parent = nullptr);
};

// What the page shows: the lots (none before the first good read), whether a
// read runs, and whether the last one failed.
class MainLotDiscountsPage : public QWidget {
    Q_OBJECT
public:
    MainLotDiscountsPage(const std::optional<std::vector<DiscountedLot>>& lots, bool loading, bool problem,
                         QWidget* parent = nullptr);
};

}  // namespace tovera
