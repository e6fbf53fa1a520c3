#pragma once

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "support/checkpoint_pages.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

class FakeBranchService;
class FakeFullSyncService;
class FakeMainLogin;
class FakeProductService;

// The seed product's code, its second batch "2002" (expiring after every lot
// of the first) and the back office's discount of its first batch.
inline const std::string kGtin = "06221234567891";
inline const std::string kLaterBatch = countedId(0xe, 3);
inline const std::string kLaterStock = countedId(0xa, 3);
inline const std::string kLaterLot = countedId(9, 4);
inline const std::string kCash = countedId(3, 1);
inline const std::string kCard = countedId(3, 2);
inline const std::string kPharmacyDiscount = countedId(5, 1);
// The percent the branch sells Calmol's first batch off.
inline constexpr const char* kPharmacyDiscountPercent = "10";
inline const std::string kWalkIn = countedId(6, 2);
inline const std::string kSecondCustomer = countedId(6, 3);

// The pharmacy sells on the computer's clock: the seed's lots, in their
// order, expire this many years after their seeded dates.
int pharmacyYearsAhead();

// The pharmacy's business date at `now`: its day starts at 06:00 in UTC+2, so
// before 04:00 UTC it is still the day before.
QDate pharmacyBusinessDate(const QDateTime& now = QDateTime::currentDateTimeUtc());

// One lot of a shelf product as the Main holds it: its expiry day and what it holds in base units.
struct ShelfLot {
    std::string expiry;
    int baseQuantity = 0;
};

// One product of the pharmacy's shelf, beside the seed's own.
struct ShelfProduct {
    std::string name;
    std::string barcode;  // EAN-13
    bool nearExpiry;  // its one lot expires within the month
    bool singleUnit;  // sold only by its base unit, so a scan asks for no unit
    std::string productId;  // the central product
    std::string boxPrice;   // its printed price, four decimals
    std::string batch;      // its one batch's number
    std::string stockId;    // the branch's stock of that batch
    int perBox = 1;         // base units in a box
    std::string baseUnit;   // the unit code its quantities count
    std::vector<ShelfLot> lots;  // of its one batch, soonest expiry first
};
// The shelf's products in the order they were seeded.
const std::vector<ShelfProduct>& pharmacyShelf();

// The pharmacy a Main installs from its checkpoint: the seed's product with
// its code, its first batch "1001" in three lots and its later batch "2002",
// the shelf (about thirty products with boxes, their base units, barcodes and
// lots of different expiries, one within the month), a walk-in and two named
// customers.
SeededMainDatabase seededPharmacy();

// The branch's display document: Cash (gives change) and Card, a delivery fee
// and first-expiry-first-out forced.
Json pharmacyDisplay();

// What the fakes serve the seed's Main for a day of selling on the computer's
// clock: no required work, a first setup to run, today's Full Sync and server
// time, the branch's display, and sign-ins that carry what the branch holds of
// the Main. `branch` outlives `login`.
void serveSellingDay(FakeBranchService& branch, FakeMainLogin& login, FakeFullSyncService& fullSync,
                     FakeProductService& products);

// The feed change with which the back office gives the seed product's first
// batch 10 % off.
Json pharmacyLotDiscount();

// The branch's open day of `now` as the service first holds it: its day control and the opening that opened it.
Json pharmacyDayControl(const QDateTime& now = QDateTime::currentDateTimeUtc());
Json pharmacyDayOpening(const QDateTime& now = QDateTime::currentDateTimeUtc());

// The pharmacy as the cloud captures it for the seed's Main: the seed's rows
// with every dataset field, the pharmacy and branch with their names, the Main
// with its tills, payments under the branch policy (on a Payment terminal when
// one is named) and the open day of `now` (by default the computer's clock), or the day
// the seed holds (its "inventory.branch_day_controls" and "inventory.business_day_openings").
CheckpointPages pharmacyCheckpoint(const CheckpointContext& context, const SeededMainDatabase& seed,
                                   std::int64_t branchRevision, const std::vector<Json>& tills = {},
                                   const std::optional<std::string>& paymentTerminal = std::nullopt,
                                   const QDateTime& now = QDateTime::currentDateTimeUtc());

// The context of the checkpoint a capture is answering, read from the pages it made.
CheckpointContext capturedContext(const MainStoreScope& scope, const CheckpointPages& pages);

// A checkpoint captured now holds every envelope the service's checkpoints have
// taken in from the Main, whatever sequence the Main said it had incorporated when it asked.
void holdAppliedEnvelopes(CheckpointPages& pages, const FakeBranchService& branch);

}  // namespace tovera::test
