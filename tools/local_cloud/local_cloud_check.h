#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

#include "protocol/core/exact_values.h"

class QWidget;

namespace tovera {
class HumanAuthController;
class MainAuthController;
class ToveraApp;
}

namespace tovera::test {
class FakeBranchService;
struct ShelfProduct;
class WindowDriver;
}

namespace tovera::local {

class LocalCloud;
struct LocalCloudAccount;

// Types an account's sign-in into the chooser's user-account form and waits until it ended signed in.
bool signInHuman(test::WindowDriver& window, HumanAuthController& human, const LocalCloudAccount& account);
// Signs the owner in to the user account from the workspace chooser, unless she is signed in already.
bool signInOwnerBesideMain(LocalCloud& cloud, test::WindowDriver& window);
// The Main's surfaced failure, for the line that says why a step did not end.
QString problemOf(const MainAuthController& main);
// What the shown text view or button keyed `key` reads; empty while none shows.
QString shownText(const test::WindowDriver& window, const QString& key);

// Picks the item holding `data` in the select keyed `key`, which acts on activation, once it is enabled.
bool chooseData(const test::WindowDriver& window, const QString& key, const std::string& data);
// Ticks the box keyed `key` once it is enabled; false when it never is or stays unticked.
bool tick(const test::WindowDriver& window, const QString& key);
// The texts the counter's catalogue draws of a branch stock, in its first row, as a table row or a card.
QStringList drawnStock(const QWidget& root, const std::string& stockId);

// The number of the last order the Main uploaded as approved, as the service holds it.
std::optional<std::string> lastOrderNumber(const test::FakeBranchService& branch);

// The counter, on screen, shows its search: a paid sale still on it, which shows none, gives way to the next one.
bool counterSearchShown(test::WindowDriver& window);
// Opens the Main's counter on a new pick-up order. Answers the step that failed, or none.
std::optional<QString> openPickUpOrder(ToveraApp& app);

// What the Main's counter offers a box of the seed's medicine's first batch at, as its catalogue lists it (after a
// paid sale too): the catalogue's lot discount text, or empty. No order is opened for it. Read until it starts with
// `expected`, as the counter re-reads its view a moment after a sync; else the last read.
QString firstBatchOffer(ToveraApp& app, const QString& expected);

// Scans a product at the open counter, answers its quantity when asked (and
// its unit, the first offered) and waits for its line. Answers the step that
// failed, or none.
std::optional<QString> addScannedLine(QWidget* top, const test::ShelfProduct& product);
// At the open counter: scans `product` (addScannedLine), approves the order, takes cash for it and waits for it paid
// and its receipt printed. Answers the step that failed, or none.
std::optional<QString> sellForCash(LocalCloud& cloud, const test::ShelfProduct& product);

// What a new user does first, done by the window's controls: signs in with the
// console's credentials, installs the pharmacy, picks the fake printer, scans
// the two medicines that interact and finds the counter's warning, scans one
// more line, sells the order for cash and finds the receipt's picture.
// `reached` is told "main" at the signed-in Main, "advice" at the warning and
// "sale" at the paid sale. Answers the step that failed, or none.
std::optional<QString> checkFirstSale(LocalCloud& cloud, const std::function<void(const QString&)>& reached = {});

// What a new user does next, from the workspace chooser: signs in as the
// owner, finds the user account's home, the accounting home and the income
// statement, whose sales for the month to date are the home's, approves the
// expense waiting for approval and finds the home's net profit and bank
// balance down by its amount, saves a customer who buys on account and finds
// the account in Credit and insurance, reconciles the bank's statement and
// finds the bank reconciled on Banks and cash, signs out and signs in to
// accounting as the staff member, who finds it closed. `reached` is told
// "owner-home", "accounting-home", "report", "expense", "credit", "banks" and
// "staff" at each. Answers the step that failed, or none.
// What the pharmacist does at the end of a shift, after the first sale and
// whatever else of the day, by the window's controls: logs the Main out,
// starts a new Main session, signs in and installs the pharmacy again with no
// failure to tell, and finds the day where it was: the Main's sales report
// reading line by line as before the logout,
// the counter's stock of the sold product as the Main held it before the
// logout, and the next order numbered after the day's last. Answers the step
// that failed, or none.
std::optional<QString> checkNewSession(LocalCloud& cloud);

std::optional<QString> checkWorkspaces(LocalCloud& cloud, const std::function<void(const QString&)>& reached = {});

// What the owner's user account sends to the Main, once the Main sells: signs in beside the Main, takes a call-centre
// order from the Main's stock, finds the Main accept it on its call-centre page after "Sync now" and the call centre
// read the approval; finds the Main's lot discount on Lot discounts, raises it and finds the Main's counter offer
// the lot at the new discount after "Sync now". `reached` is told "call-center" and "lot-discount". Answers the step
// that failed, or none.
std::optional<QString> checkUserAccountReachesMain(LocalCloud& cloud, const std::function<void(const QString&)>& reached = {});

// The Main's day beyond the sale, after the first sale: the pharmacist asks the owner's approval of a
// box of the sold order back, found by its receipt; the owner, in the user account beside the Main,
// approves it, writes a box off on Waste and requests a transfer from the warehouse of the batch the sale
// sold from, which she approves and dispatches; the Main records the approved return and finds it synced,
// applies the Waste, receives the transfer at Receive transfer and takes in its echo at the next sync, and
// counts the shift's cash as expected. `reached` is told "return",
// "waste", "transfer" and "shift" at each.
// Answers the step that failed, or none.
std::optional<QString> checkMainDay(LocalCloud& cloud, const std::function<void(const QString&)>& reached = {});

// A Full Count at the Main, by the window's controls: on Count and day the pharmacist starts it, records every line
// from the list with "Record quantity", as expected but one a base unit short taken off one of its lots, and sends it
// for review; the owner, signed in to the user account beside the Main, opens it on the count review, finds the line
// counted short by its medicine's name and approves it; the Main reads the decision and opens the day, which applies it: the count is finished, Full Sync and logout
// are not held and the counter lists the counted stock. `reached` is told "count" when the count's lines show on
// Count and day, "review" when the count shows on the count review, "applied" and "counter". Answers the step that
// failed, or none.
std::optional<QString> checkMainCount(LocalCloud& cloud, const std::function<void(const QString&)>& reached = {});

// The shelf product checkMainCount counts a base unit short.
const test::ShelfProduct& countedShort();
// A Full Count the owner approved, as the Main read the approval.
struct ApprovedCount {
    std::string countId;
    // The base units counted of countedShort().
    BigInteger shortCounted = -1;
};
// checkMainCount up to the Main reading the owner's approval, the day not opened yet. Fills `approved`; `reached` is
// told "count" and "review". Answers the step that failed, or none.
std::optional<QString> countAndApprove(LocalCloud& cloud, ApprovedCount& approved,
                                       const std::function<void(const QString&)>& reached = {});
// A Full Count approved as an older service decided it, without the lot the missing unit came off: the day's
// opening refuses it, saying the count, its line and to press "Synchronize and open business day" again; pressed, the
// day opens with the count cancelled, nothing holds the branch and the counter sells. Answers the step that failed,
// or none.
std::optional<QString> checkUnappliedCount(LocalCloud& cloud);

// A paid return the owner approved, prepared and left unrecorded ("Not now" at its confirmation), holds the Count, as
// it holds a new day and logout: on Count and day the Count's checks say to finish it on Paid returns and its start
// is not offered; cancelled there, the Count starts and is walked as checkMainCount does, the day opens and the
// counter sells. Answers the step that failed, or none.
std::optional<QString> checkReturnBeforeCount(LocalCloud& cloud);

// A supplier's new batch the Main received: its branch stock, and the base units of it left after what went back to
// the supplier, as the Main's pages write them.
struct SuppliersLot {
    std::string stockId;
    QString left;
};

// By the window's controls: on Receive supplier goods the pharmacist receives 5 boxes of a new batch "R-500" of the
// shelf's first medicine from the seeded supplier, finds the receipt taken in by the service after "Sync now", and
// sends 2 of the boxes back on Supplier returns. Fills `lot`. Answers the step that failed, or none.
std::optional<QString> receiveSuppliersLot(LocalCloud& cloud, SuppliersLot& lot);
// After the Full Count and the day's opening that applied it: the count had a line of the batch's stock, the
// counter's row of the medicine names a second batch, and Supplier returns lists what is left of the batch. Answers
// the step that failed, or none.
std::optional<QString> checkSuppliersLotKept(LocalCloud& cloud, const SuppliersLot& lot);
// The supplier's lot followed through the day's Full Count: receiveSuppliersLot, checkMainCount, then
// checkSuppliersLotKept. `reached` is told "received", then checkMainCount's steps, then "kept". Answers the step that
// failed, or none.
std::optional<QString> checkSuppliersLotThroughCount(LocalCloud& cloud, const std::function<void(const QString&)>& reached = {});

// The owner's books after the day's work (after checkWorkspaces, which finishes the bank's statement), by the window's
// controls: signed in beside the Main, she dismisses the attention item with a reason and finds Periods letting the
// month at stake be locked, and posts a manual cash entry. Books begun last year: the trial balance of the year to
// date opens sales with last year's and retained earnings at nothing until she locks December and closes the year in
// Periods, then sales at nothing and retained earnings at last year's result, as the chart holds it. `reached` is
// told "lock", "manual-entry", "year-start" and "year-close". Answers the step that failed, or none.
std::optional<QString> checkBooks(LocalCloud& cloud, const std::function<void(const QString&)>& reached = {});

}  // namespace tovera::local
