/*
 * Works the app's window as a person would, by typing, clicking and scanning, and compares what
 * the window then shows with the local cloud behind it. The steps return no value when they went
 * through, or one line naming the step that failed, and a caller passes the first such line
 * straight up. Steps wait by polling while the app's event loop runs, since the service answers on
 * that same loop. The first sale comes before the rest of the Main's checks: it signs the Main in,
 * installs the pharmacy and picks the printer, while the new-session check needs a sale already
 * paid. State is carried by the one LocalCloud and its window, so a step starts by routing to the
 * page it needs.
 */
#include "local_cloud/local_cloud_check.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

#include "features/accounting/common/money_text.h"
#include "protocol/accounting/withholding.h"
#include "protocol/core/exact_values.h"
#include "features/auth/auth_controller.h"
#include "features/main/main_auth_controller.h"
#include "local_cloud/local_cloud.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/rows_table_parts.h"
#include "support/seeded_back_office.h"
#include "support/seeded_pharmacy.h"
#include "support/window_driver.h"

namespace tovera::local {
namespace {

// Matches the object name of one order line on the counter: the prefix and then exactly 36 hex
// digits and dashes. visibleCount anchors it, so a part inside a line, named with something more
// after the id, is not counted as a second line.
const QString kLineKeys = QStringLiteral("counter-line-[0-9a-f-]{36}");

// Counts by object name, and leaves out widgets that exist but are not on screen. isVisible also
// needs the ancestors to be shown, so what sits on a hidden page does not count.
qsizetype visibleCount(QWidget* window, const QString& pattern) {
    // findChildren accepts a name when the expression matches somewhere inside it. The anchors
    // make the pattern cover the whole name.
    const QRegularExpression key(QRegularExpression::anchoredPattern(pattern));
    const QList<QWidget*> widgets = window->findChildren<QWidget*>(key);
    return std::count_if(widgets.begin(), widgets.end(), [](QWidget* widget) { return widget->isVisible(); });
}

bool hasVisible(QWidget* window, const QString& pattern) { return visibleCount(window, pattern) > 0; }

// The amount a shown money figure reads, in units of 1/10,000: its digits with the sign, without the currency and the grouping.
std::optional<BigInteger> shownUnits(const QWidget* figure) {
    // findChild looks at descendants and not at the figure itself, so `figure` has to be the
    // widget around the money text. A figure that is not on screen arrives as null and reads as no
    // amount.
    const MoneyText* money = figure != nullptr ? figure->findChild<MoneyText*>() : nullptr;
    if (money == nullptr) return std::nullopt;
    QString amount;
    // Keeps digits and the decimal point and moves a minus to the front wherever it stands, either
    // the ASCII hyphen or the typographic U+2212. "EGP −1,234.50" becomes "-1234.50", which is
    // 12,345,000 units.
    for (const QChar letter : money->text()) {
        if (letter.isDigit() || letter == QLatin1Char('.')) amount += letter;
        if (letter == QLatin1Char('-') || letter == QChar(0x2212)) amount.prepend(QLatin1Char('-'));
    }
    // A text with neither digits nor sign gives no amount instead of zero, so a caller that waits
    // for a figure goes on waiting.
    if (amount.isEmpty()) return std::nullopt;
    return amountUnits(amount.toStdString());
}

// The home's net profit of the month and what the bank holds, as the owner reads them.
struct HomeFigures {
    // Both are none while the home does not show the figure, which is different from a shown zero.
    std::optional<BigInteger> netProfit;
    std::optional<BigInteger> bank;
    // The comparison lets checkWorkspaces wait until the home shows other figures than it did
    // before the approval.
    bool operator==(const HomeFigures&) const = default;
};

// Reads what is on screen at this moment and does not wait, so callers poll it. The bank's widget
// is named after the account's id: for an id "b7" it is "money-b7".
HomeFigures homeFigures(const test::WindowDriver& window, const std::string& bankId) {
    return {shownUnits(window.visible<QWidget>(QStringLiteral("home-net-profit"))),
            shownUnits(window.visible<QWidget>(QStringLiteral("money-") + QString::fromStdString(bankId)))};
}

// The counter's first interaction warning names both medicines and the harm.
bool warns(const test::WindowDriver& window, const LocalCloud::CounterAdvice& advice) {
    // The line is null until the warning is shown, which counts as no warning yet. The three texts
    // are looked for separately, so neither the order of the medicines nor the words between them
    // matter.
    const TextView* line = window.visible<TextView>(QStringLiteral("interaction-line-0"));
    return line != nullptr && line->text().contains(QString::fromStdString(advice.first->name)) &&
           line->text().contains(QString::fromStdString(advice.second->name)) && line->text().contains(advice.effect);
}

// A shown table under `root` draws the text in a row (a page left behind keeps its tables, hidden).
bool shownTablesDraw(const QWidget& root, const QString& text) {
    // Table rows are drawn by the table and are not widgets of their own, so their text cannot be
    // found by object name. It is read row by row through the row's key, and a part that merely
    // contains the text is enough.
    for (const TvRowsTable* table : root.findChildren<TvRowsTable*>()) {
        if (!table->isVisibleTo(&root)) continue;
        for (int row = 0; row < table->model().rowCount(); ++row) {
            const QStringList parts = test::drawnRowTexts(root, table->model().row(row).key);
            if (std::any_of(parts.begin(), parts.end(), [&text](const QString& part) { return part.contains(text); })) return true;
        }
    }
    return false;
}

// The owner saves a new customer who buys on account on the Customers page and finds the account in Credit and
// insurance's customer accounts.
std::optional<QString> followCustomerIntoCredit(ToveraApp& app, test::WindowDriver& window) {
    // Both waits below look for this name, so it has to belong to no customer the pharmacy starts
    // with. Otherwise that customer's row would satisfy them without a save.
    const QString name = QStringLiteral("Hala Nabil");
    app.router().go(QStringLiteral("/human/customers"));
    // The chain runs in the written order and stops at the first step that fails, so the account
    // is switched on before its limit is typed and nothing is saved from a half-filled form.
    if (!window.click(QStringLiteral("customers-new")) || !window.typeInto(QStringLiteral("customer-form-name"), name) ||
        !window.typeInto(QStringLiteral("customer-form-phone"), QStringLiteral("01000000009")) ||
        !window.click(QStringLiteral("customer-form-on-account")) ||
        !window.typeInto(QStringLiteral("customer-form-credit-limit"), QStringLiteral("1500")) ||
        !window.click(QStringLiteral("customer-form-save")) ||
        // Saved once the customers list shows the customer, whose creation the service then holds.
        !test::waitUntil([&] { return !window.shown(QStringLiteral("customer-form-save")) && shownTablesDraw(*app.window(), name); })) {
        return QStringLiteral("the customer on account could not be saved");
    }
    app.router().go(QStringLiteral("/human/credit"));
    // The Customers page may still hold a table with this name, but hidden. shownTablesDraw passes
    // over hidden tables, so the name has to be drawn on the Credit page itself.
    if (!window.typeInto(QStringLiteral("credit-accounts-search"), name) ||
        !test::waitUntil([&] { return shownTablesDraw(*app.window(), name); })) {
        return QStringLiteral("the customer put on account is not among Credit and insurance's customer accounts");
    }
    return std::nullopt;
}

// The owner matches the bank's statement, books its charge, finishes it and finds the bank reconciled on Banks and cash.
std::optional<QString> followStatementIntoBanks(ToveraApp& app, test::WindowDriver& window) {
    const QString statement = QStringLiteral("/accounting/banks/statements/s1");
    app.router().go(statement);
    // Set inside the wait below, on the pass where a table draws line l3, and used right after it
    // to press that line's own part. The order of the chain guarantees that it is not null there.
    TvRowsTable* lines = nullptr;
    // The lines are pressed once the page has read them again after the automatic matching and says what it matched.
    if (!window.click(QStringLiteral("recon-auto")) || !test::waitUntil([&] { return window.shown(QStringLiteral("recon-message")); }) ||
        !test::waitUntil([&] { return (lines = test::tableDrawingRow(*app.window(), QStringLiteral("line-l3"))) != nullptr; }) ||
        !test::clickPart(*lines, QStringLiteral("line-find-l3")) || !window.click(QStringLiteral("bank-only-add")) ||
        !test::waitUntil([&] { return !window.shown(QStringLiteral("bank-only-add")); })) {
        return QStringLiteral("the bank statement's lines could not be matched");
    }
    // The statement opened again, with every line matched, as the owner comes back to finish it.
    app.router().go(QStringLiteral("/accounting/banks"));
    app.router().go(statement);
    // A finished statement opens its reconciliation report.
    if (!window.click(QStringLiteral("recon-finish")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("reconciliation-report-screen")); })) {
        return QStringLiteral("the bank statement could not be finished");
    }
    app.router().go(QStringLiteral("/accounting/banks"));
    // Only the beginning of the chip's words is compared, as more text follows it.
    const QString reconciled = QStringLiteral("Reconciled to ");
    if (!test::waitUntil([&] {
            // The account's widget is looked up again on each pass, because the page may build it
            // after the route has changed. While it is absent the list of chips is empty, any_of
            // gives false and the wait goes on.
            const QWidget* bank = window.visible<QWidget>(QStringLiteral("money-account-bank-1"));
            const QList<StatusChip*> chips = bank != nullptr ? bank->findChildren<StatusChip*>() : QList<StatusChip*>();
            return std::any_of(chips.begin(), chips.end(), [&](const StatusChip* chip) { return chip->label()->text().startsWith(reconciled); });
        })) {
        return QStringLiteral("the finished statement did not show the bank reconciled on Banks and cash");
    }
    return std::nullopt;
}

// The words of a shown status chip.
QString chipText(const test::WindowDriver& window, const QString& key) {
    // A chip that is not shown reads as empty text, so a comparison with expected words fails and
    // the caller's wait simply continues.
    const auto* chip = window.visible<StatusChip>(key);
    return chip != nullptr ? chip->label()->text() : QString();
}

// The row's text under a part key of the Main's call-centre table, as it draws it.
QString mainCallCenterText(const test::WindowDriver& window, const QString& key) {
    const auto* table = window.visible<TvRowsTable>(QStringLiteral("main-call-center-table"));
    // The table test stands in the loop's condition, so without a shown table the loop does not
    // run and the result is empty. The key itself carries the request's index, and the first row
    // with text under it answers.
    for (int row = 0; table != nullptr && row < table->model().rowCount(); ++row) {
        if (QString text = table->model().textOf(row, key); !text.isEmpty()) return text;
    }
    return {};
}

// The owner takes a pick-up order for a seeded customer in the call centre, one box of a shelf medicine from the
// Main's stock, and sends it; the Main's call-centre page accepts it after "Sync now", and the call centre reads the
// Main's decision.
// Presses `button` whenever it can be pressed, at most every three seconds, until `done`: a pass that ran before the
// change reached the service is run again, as a pharmacist presses again.
bool pressUntil(test::WindowDriver& window, const QString& button, const std::function<bool()>& done) {
    // The timer is not valid until the first press, so that press happens as soon as the button is
    // enabled. After it the three seconds count from the latest press: one pressed at second 0 and
    // enabled again at second 1 is pressed next at second 3.
    QElapsedTimer pressed;
    return test::waitUntil([&] {
        // Asked before pressing, so that a state already reached does not start one more pass.
        if (done()) return true;
        const QWidget* shown = window.visible<QWidget>(button);
        // A disabled button is left alone until a later pass of the wait, however much time has
        // gone by. Pressing it then would do nothing and would still use up the three seconds.
        if (shown != nullptr && shown->isEnabled() && (!pressed.isValid() || pressed.hasExpired(3000))) {
            pressed.start();
            window.click(button);
        }
        // Asked again because the click may already have brought the awaited state, which saves
        // another round.
        return done();
    });
}

// Switches between the two sides in one window. The Main's page is opened without signing in, so
// the Main has to be signed in and installed already, and the owner signed in to the user account.
// Lines and requests are addressed by index 0, the first one listed.
std::optional<QString> followCallCenterOrderToMain(ToveraApp& app, test::WindowDriver& window) {
    // The third product of the shelf. Its name is what gets typed into the search, and its product
    // id picks the result to click.
    const test::ShelfProduct& medicine = test::pharmacyShelf().at(2);
    const QString customer = QString::fromLatin1(test::SeededBackOffice::kFirstCustomer);
    const QString found = QStringLiteral("cc-found-") + QString::fromStdString(medicine.productId);
    app.router().go(QStringLiteral("/human/call-center"));
    if (!window.click(QStringLiteral("cc-check-stock")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("cc-stock-time")); })) {
        return QStringLiteral("the call centre could not check the Main's stock");
    }
    // The result is chosen by the customer's id and not by its place in the list, so the typed
    // text has to find the customer that kFirstCustomer identifies.
    if (!window.typeInto(QStringLiteral("cc-customer-search"), QStringLiteral("Mona")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("cc-customer-found-") + customer); }) ||
        !window.click(QStringLiteral("cc-customer-found-") + customer) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("cc-customer-selected")); })) {
        return QStringLiteral("the call centre could not pick the seeded customer");
    }
    if (!window.typeInto(QStringLiteral("cc-search"), QString::fromStdString(medicine.name))) {
        return QStringLiteral("the call centre has no medicine search");
    }
    // The search starts on Enter, not on typing. The field is looked up again without a null test
    // because typeInto has just succeeded on it.
    QTest::keyClick(window.visible<QLineEdit>(QStringLiteral("cc-search")), Qt::Key_Return);
    if (!test::waitUntil([&] { return window.shown(found); }) || !window.click(found) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("cc-choice-0")); }) ||
        !window.click(QStringLiteral("cc-choice-0"))) {
        return QStringLiteral("the call centre did not offer the Main's stock of ") + QString::fromStdString(medicine.name);
    }
    // Qt sends `activated` only for a choice made by the user, and setCurrentIndex does not count
    // as one. It is therefore emitted by hand, so that whatever listens for the user's choice
    // hears of the first unit. A form without a unit box, or with an empty one, skips this.
    if (auto* units = window.visible<QComboBox>(QStringLiteral("cc-unit")); units != nullptr && units->count() > 0) {
        units->setCurrentIndex(0);
        emit units->activated(0);
    }
    // The chip has to read "Waiting for Main" before the page is left. Going on earlier could let
    // the Main sync while the order is still on its way to the service.
    if (!window.typeInto(QStringLiteral("cc-quantity"), QStringLiteral("1")) || !window.click(QStringLiteral("cc-add-line")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("cc-line-0")); }) ||
        !window.click(QStringLiteral("order-type-PICK_UP")) || !window.click(QStringLiteral("cc-send")) ||
        !test::waitUntil([&] { return chipText(window, QStringLiteral("cc-request-0-state")) == QStringLiteral("Waiting for Main"); })) {
        return QStringLiteral("the call centre could not send the order");
    }
    app.router().go(QStringLiteral("/main/call-center"));
    const QString state = QStringLiteral("main-call-center-request-0-state");
    // One sync may run too early to see the order, so the button is pressed repeatedly. The state
    // is compared by its beginning, as the Main's text may go on after "Accepted".
    if (!pressUntil(window, QStringLiteral("main-call-center-sync"),
                    [&] { return mainCallCenterText(window, state).startsWith(QStringLiteral("Accepted")); })) {
        return QStringLiteral("the Main did not accept the call centre's order: ") + mainCallCenterText(window, state);
    }
    app.router().go(QStringLiteral("/human/call-center"));
    if (!pressUntil(window, QStringLiteral("cc-request-0-check"), [&] {
            return chipText(window, QStringLiteral("cc-request-0-state")) == QStringLiteral("Approved by Main");
        })) {
        // The state shown last goes into the message, so the line tells a refused order from one
        // still waiting.
        return QStringLiteral("the call centre did not read the Main's approval: ") + chipText(window, QStringLiteral("cc-request-0-state"));
    }
    return std::nullopt;
}


}  // namespace

// Gives the drawn texts of the first shown row that belongs to the stock, or an empty list while
// there is none, which callers take as not listed yet. The counter may draw a stock as a table row
// or as a card, so both key forms are accepted.
QStringList drawnStock(const QWidget& root, const std::string& stockId) {
    const QString id = QString::fromStdString(stockId);
    for (const TvRowsTable* table : root.findChildren<TvRowsTable*>()) {
        if (!table->isVisibleTo(&root)) continue;
        for (int row = 0; row < table->model().rowCount(); ++row) {
            const QString& key = table->model().row(row).key;
            // Compared by prefix, because the row's key may go on after the stock's id. This
            // relies on no stock id being the beginning of another: "stock-s1" would also match
            // the row "stock-s10".
            if (key.startsWith(QStringLiteral("stock-") + id) || key.startsWith(QStringLiteral("counter-card-") + id)) {
                return test::drawnRowTexts(root, key);
            }
        }
    }
    return {};
}

namespace {

// The shelf's first product sold by its base unit alone that does not expire within the month.
const test::ShelfProduct* singleUnitProduct() {
    // checkFirstSale sells this product and checkNewSession looks for it again, so both must
    // arrive at the same one. Taking the first match in shelf order ensures that. It is null when
    // nothing on the shelf qualifies, which both callers test.
    const auto& shelf = test::pharmacyShelf();
    const auto product = std::find_if(shelf.begin(), shelf.end(),
                                      [](const test::ShelfProduct& each) { return each.singleUnit && !each.nearExpiry; });
    return product != shelf.end() ? &*product : nullptr;
}

// The order number after `number` on its day: the same prefix, the counter one higher.
QString nextOrderNumber(const QString& number) {
    // Splits at the last dash, so the prefix may contain dashes itself. "D-7-000041" gives the
    // prefix "D-7-" and the counter 41, and the result is "D-7-000042".
    const qsizetype dash = number.lastIndexOf(QLatin1Char('-'));
    bool counted = false;
    const qulonglong counter = number.mid(dash + 1).toULongLong(&counted);
    // A number without a dash, or with something other than digits after it, has no successor and
    // gives empty text.
    if (dash < 0 || !counted) return {};
    // Six digits are a minimum width: the zeros are put back after the parse dropped them, and
    // 999999 would go on as 1000000 without being cut.
    return number.left(dash + 1) + QStringLiteral("%1").arg(counter + 1, 6, 10, QLatin1Char('0'));
}

// The Main's sales report of the day as it reads: its total, its gross line and each share ("Cash", "Card", the
// delivery fees, ...) with its figure, in the order shown; empty while it shows none.
QStringList mainSalesReport(ToveraApp& app, const test::WindowDriver& window) {
    // Leaves the window on the reports page, so the caller has to route back to the page it needs
    // next.
    app.router().go(QStringLiteral("/main/reports"));
    QStringList reading;
    // The outcome of the wait is not looked at, because a report that did not show leaves
    // `reading` empty and that is what the caller tests. An empty total means the page is not
    // there yet.
    test::waitUntil([&] {
        const QString total = shownText(window, QStringLiteral("sales-total"));
        if (total.isEmpty()) return false;
        // Assigned instead of appended, so the list starts afresh with these two entries before
        // the shares are added.
        reading = {total, shownText(window, QStringLiteral("sales-gross"))};
        for (const QWidget* share : app.window()->findChildren<QWidget*>(
                 QRegularExpression(QStringLiteral("^sales-share-")))) {
            // Shares that are hidden at the moment stay out, as the list is meant to hold what a
            // person reads.
            if (!share->isVisible()) continue;
            QStringList texts;
            // The texts of one share become one entry, for instance "Cash" and "EGP 40.00" turn
            // into "Cash: EGP 40.00". A changed figure then shows up in the message beside its
            // name.
            for (const TextView* text : share->findChildren<TextView*>()) texts << text->text();
            reading << texts.join(QStringLiteral(": "));
        }
        return true;
    });
    return reading;
}

// The owner puts 20 % on Calmol's first batch on Lot discounts, where the Main's own 10 % is listed; after "Sync
// now" on the Main, its counter offers the box at the new discount.
std::optional<QString> followLotDiscountToCounter(ToveraApp& app, test::WindowDriver& window) {
    // The form carries the stock's id, so seeing it tells that the search for 1001 led to the
    // intended batch.
    const QString form = QStringLiteral("form-") + QString::fromStdString(test::kCentralStock);
    app.router().go(QStringLiteral("/human/lot-discounts"));
    if (!window.typeInto(QStringLiteral("lot-discounts-search"), QStringLiteral("1001"))) {
        return QStringLiteral("Lot discounts has no search");
    }
    QTest::keyClick(window.visible<QLineEdit>(QStringLiteral("lot-discounts-search")), Qt::Key_Return);
    // The old discount has to be seen before the new one is typed. That fixes the starting point,
    // so the offer read later on the counter comes from a real change.
    if (!test::waitUntil([&] { return window.shown(form) && shownText(window, QStringLiteral("lot-discount-now")) == QStringLiteral("10%"); })) {
        return QStringLiteral("Lot discounts does not list the Main's 10 % on Calmol 1001: ") +
               shownText(window, QStringLiteral("lot-discount-now"));
    }
    if (!window.typeInto(QStringLiteral("lot-discount-percent"), QStringLiteral("20")) ||
        !window.click(QStringLiteral("lot-discount-save")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("lot-discount-saved")); })) {
        return QStringLiteral("the lot discount could not be saved");
    }
    app.router().go(QStringLiteral("/main"));
    MainAuthController& main = app.mainController();
    // A pass that is already running must end before the button is pressed. Otherwise its end
    // could be taken for the end of the pass started here, and the counter would be read too
    // early.
    if (!test::waitUntil([&] { return window.shown(QStringLiteral("main-sync-refresh")) && !main.busy(); }) ||
        !window.click(QStringLiteral("main-sync-refresh")) || !test::waitUntil([&] { return !main.busy(); })) {
        return QStringLiteral("the Main could not sync");
    }
    const QString offer = firstBatchOffer(app, QStringLiteral("EGP 40.00"));
    // firstBatchOffer returns the last text it read even when the expected one did not come, so
    // the result is compared once more. The message then shows what the counter offers instead.
    if (!offer.startsWith(QStringLiteral("EGP 40.00"))) {
        return QStringLiteral("the Main's counter does not offer Calmol 1001 at 20 % off: ") + offer;
    }
    return std::nullopt;
}

}  // namespace

QString problemOf(const MainAuthController& main) {
    // A failure the controller holds itself goes first, then the one in its snapshot. The snapshot
    // may be missing, and with neither there is no failure to describe.
    const std::exception_ptr error = main.failure() ? main.failure() : main.snapshot() ? main.snapshot()->error : nullptr;
    if (!error) return QStringLiteral("no failure surfaced");
    try {
        // An exception_ptr cannot be asked for its text, so the exception is thrown again and
        // caught at once. One that does not derive from std::exception has no text to give and
        // gets fixed words.
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("an unknown failure");
    }
}

// Looks for a text view first and then for a button under the same key. Empty text stands both for
// a widget that is not shown and for one without words, and callers read both as not ready yet.
QString shownText(const test::WindowDriver& window, const QString& key) {
    if (auto* view = window.visible<TextView>(key)) return view->text();
    if (auto* button = window.visible<QAbstractButton>(key)) return button->text();
    return {};
}

// Types an account's sign-in into the chooser's user-account form and waits until it ended signed in.
bool signInHuman(test::WindowDriver& window, HumanAuthController& human, const LocalCloudAccount& account) {
    if (!test::waitUntil([&] { return window.shown(QStringLiteral("human-login-submit")); }) ||
        !window.typeInto(QStringLiteral("human-login-account"), account.accountNumber) ||
        !window.typeInto(QStringLiteral("human-login-username"), account.username) ||
        !window.typeInto(QStringLiteral("human-login-password"), account.password)) {
        return false;
    }
    QTest::keyClick(window.visible<QLineEdit>(QStringLiteral("human-login-password")), Qt::Key_Return);
    // Signed in alone is not enough, since the controller may still be busy finishing. A refused
    // sign-in does not end the wait early; it comes back as false once the wait runs out.
    return test::waitUntil([&] { return human.signedIn() && !human.busy(); });
}

bool signInOwnerBesideMain(LocalCloud& cloud, test::WindowDriver& window) {
    HumanAuthController& human = cloud.app().humanController();
    // Goes to the entry page even when nobody has to sign in, so the caller finds the window in
    // the same place either way.
    cloud.app().router().go(QStringLiteral("/"));
    // An account already signed in is accepted without comparing it with the owner's, so a staff
    // member's sign-in has to be ended before this is called.
    return human.signedIn() ||
           (test::waitUntil([&] { return window.shown(QStringLiteral("mode-human")); }) && window.click(QStringLiteral("mode-human")) &&
            signInHuman(window, human, cloud.owner()));
}

// After a paid sale the counter may stand at its result, with a button for the next sale where the
// search would be. Whichever of the two appears first decides: the button is pressed if it is
// there, and then the search has to show.
bool counterSearchShown(test::WindowDriver& window) {
    const QString search = QStringLiteral("counter-search");
    const QString nextSale = QStringLiteral("counter-next-sale");
    return test::waitUntil([&] { return window.shown(search) || window.shown(nextSale); }) &&
           (!window.shown(nextSale) || window.click(nextSale)) && test::waitUntil([&] { return window.shown(search); });
}

QString firstBatchOffer(ToveraApp& app, const QString& expected) {
    test::WindowDriver window(app.window());
    app.router().go(QStringLiteral("/main/sale"));
    // Read off the catalogue, as a pharmacist looks up a price: a scan would open an order and leave its unit asked.
    if (!counterSearchShown(window)) return {};
    // The part is keyed by stock and unit together, so the offer read is the one for the box and
    // not for another unit of the same batch.
    const QString part = QStringLiteral("lot-discount-") + QString::fromStdString(test::kCentralStock + "-" + test::kBox);
    QString offer;
    test::waitUntil([&] {
        // Cleared on each pass, so that a text from an earlier pass does not outlive the row it
        // was read from. The loop below stops at the first row that has the part.
        offer.clear();
        const auto* table = window.visible<TvRowsTable>(QStringLiteral("counter-catalogue-table"));
        for (int row = 0; table != nullptr && row < table->model().rowCount() && offer.isEmpty(); ++row) {
            offer = table->model().textOf(row, part);
        }
        return offer.startsWith(expected);
    });
    // The last text read, whether or not it begins with `expected`. Empty means that the counter
    // was shown but listed no such offer.
    return offer;
}

// Needs an order that can take lines, and returns once the new line is shown and the counter is
// idle, so calls can follow one another directly.
std::optional<QString> addScannedLine(QWidget* top, const test::ShelfProduct& product) {
    test::WindowDriver window(top);
    const auto failed = [&product](const char* step) {
        return std::optional<QString>(QString::fromLatin1(step) + QStringLiteral(": ") + QString::fromStdString(product.name));
    };
    // Counted before the scan, since the order may already have lines. With two on it, a third one
    // visible is the sign that this product was added.
    const qsizetype before = visibleCount(top, kLineKeys);
    if (!window.wedgeScan(QString::fromStdString(product.barcode))) return failed("the scan could not be sent");
    // A scan may end in the quantity form or put the line on the order directly, so either counts
    // as the product having been taken.
    const auto offered = [&] { return window.shown(QStringLiteral("counter-quantity")) || visibleCount(top, kLineKeys) > before; };
    if (!test::waitUntil([&] { return offered() || window.shown(QStringLiteral("counter-choice")); })) {
        return failed("the scanned product was not offered");
    }
    // A product sold in more than one unit asks which, and then which batch when it has several: the first
    // offered each time, as a user would.
    while (auto* shownChoice = window.visible<QDialog>(QStringLiteral("counter-choice"))) {
        // The dialog may be deleted once it is answered. The QPointer then turns null, whereas a
        // plain pointer would keep the old address, and a next dialog created at that address
        // would look like the one already answered.
        const QPointer<QDialog> choice = shownChoice;
        // Restricted to the unit and batch buttons, so that a button such as one that closes the
        // dialog is not pressed as if it were an option.
        static const QRegularExpression option(QRegularExpression::anchoredPattern(QStringLiteral("counter-(unit|batch)-.+")));
        const QList<QPushButton*> options = choice->findChildren<QPushButton*>(option);
        if (options.isEmpty()) return failed("no unit to choose");
        // For a product with several units and several batches the loop runs twice: the first
        // button of the unit dialog, then the first of the batch dialog, after which the quantity
        // form or the line appears.
        options.front()->click();
        const auto answered = [&] {
            const auto* next = window.visible<QDialog>(QStringLiteral("counter-choice"));
            // Waits for progress and not merely for the click to return: either the product was
            // taken, or another dialog stands in place of this one. Without it the loop could
            // press the same dialog twice.
            return offered() || (next != nullptr && next != choice.data());
        };
        if (!test::waitUntil(answered)) return failed("the chosen unit was not offered");
    }
    // Skipped when the line went onto the order without asking for a quantity.
    if (window.shown(QStringLiteral("counter-quantity")) &&
        (!window.typeInto(QStringLiteral("counter-quantity"), QStringLiteral("1")) ||
         !window.click(QStringLiteral("counter-save-line")))) {
        return failed("the line could not be saved");
    }
    // The counter has to be idle as well, or a following scan or approval would meet it while it
    // is still saving this line.
    if (!test::waitUntil([&] { return visibleCount(top, kLineKeys) > before && !window.shown(QStringLiteral("counter-busy")); })) {
        return failed("no line was added");
    }
    return std::nullopt;
}

std::optional<QString> openPickUpOrder(ToveraApp& app) {
    test::WindowDriver window(app.window());
    auto failed = [](const char* step) { return std::optional<QString>(QString::fromLatin1(step)); };
    // Waits for the search without pressing the next-sale button as counterSearchShown does, so
    // callers come here with no paid sale left on the counter.
    app.router().go(QStringLiteral("/main/sale"));
    if (!test::waitUntil([&] { return window.shown(QStringLiteral("counter-search")); })) {
        return failed("the counter did not load");
    }
    // Tested after the counter has loaded, so that a blocked counter gets its own message and not
    // the one about a missing pick-up button.
    if (window.shown(QStringLiteral("counter-blocked"))) return failed("the counter is blocked");
    if (!window.click(QStringLiteral("order-type-PICK_UP"))) return failed("no pick-up order");
    if (!test::waitUntil([&] { return !window.shown(QStringLiteral("counter-busy")); })) return failed("the counter stays busy");
    return std::nullopt;
}

// Expects a freshly started cloud: a Main that is not signed in and has no pharmacy installed.
// `reached` is told "main", "advice" and "sale" as those points are passed, while the window still
// shows them, and may be empty.
std::optional<QString> checkFirstSale(LocalCloud& cloud, const std::function<void(const QString&)>& reached) {
    ToveraApp& app = cloud.app();
    MainAuthController& main = app.mainController();
    test::WindowDriver window(app.window());
    auto failed = [](const char* step) { return std::optional<QString>(QString::fromLatin1(step)); };

    if (!test::waitUntil([&] { return !main.busy(); })) return failed("the app did not start");
    app.router().go(QStringLiteral("/main"));
    if (!window.typeInto(QStringLiteral("main-login-account"), cloud.account().accountNumber) ||
        !window.typeInto(QStringLiteral("main-login-username"), cloud.account().username) ||
        !window.typeInto(QStringLiteral("main-login-password"), cloud.account().password)) {
        return failed("no sign-in fields");
    }
    QTest::keyClick(window.visible<QLineEdit>(QStringLiteral("main-login-password")), Qt::Key_Return);
    if (!test::waitUntil([&] { return window.shown(QStringLiteral("main-full-sync")) && !main.busy(); })) {
        return failed("the sign-in did not end on the Main's page");
    }
    // As the console and the Main's page tell a new user.
    if (!window.click(QStringLiteral("main-full-sync"))) return failed("no Full Sync to install the pharmacy");
    // Until the setup ends, installed or failed, however long a loaded machine takes.
    const auto installed = [&] { return main.snapshot() && main.snapshot()->bootstrapReady; };
    // Ends on success or on a failure the controller reports, so a failed setup does not have to
    // run out the wait. The result is ignored because the next line tells the two apart.
    test::waitUntil([&] { return !main.busy() && (installed() || main.failure()); });
    if (!installed()) return QStringLiteral("the pharmacy was not installed: ") + problemOf(main);
    if (!test::waitUntil([&] { return window.shown(QStringLiteral("main-open-printer")); })) {
        return failed("the Main's page did not come back after the setup");
    }
    if (reached) reached(QStringLiteral("main"));

    // The printer is entered by its address and has to appear under a key made of that address,
    // which shows that this printer was taken up and not another one.
    if (!window.click(QStringLiteral("main-open-printer")) ||
        !window.typeInto(QStringLiteral("printer-lan-address"), cloud.printerAddress()) ||
        !window.click(QStringLiteral("printer-lan-use")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("printer-") + cloud.printerAddress()); })) {
        return failed("the receipt printer could not be picked");
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Dialogs still open, the printer's included, are accepted before the counter is used. A
        // modal dialog left standing would keep clicks and scans from reaching the page below it.
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->accept();
    }

    if (const std::optional<QString> problem = openPickUpOrder(app)) return problem;

    // The counter warns of the two medicines the medical data says are harmful together, once it has the data.
    if (!test::waitUntil([&] { return main.medicalStatus() && main.medicalStatus()->products > 0; })) {
        return failed("the medical data was not downloaded");
    }
    const LocalCloud::CounterAdvice advice = LocalCloud::counterAdvice();
    // Both medicines go onto the same order one after the other, because the warning is about the
    // two together.
    for (const test::ShelfProduct* medicine : {advice.first, advice.second}) {
        if (const std::optional<QString> problem = addScannedLine(app.window(), *medicine)) return problem;
    }
    if (!test::waitUntil([&] { return warns(window, advice); })) return failed("the counter did not warn of the interaction");
    if (reached) reached(QStringLiteral("advice"));

    const test::ShelfProduct* product = singleUnitProduct();
    if (product == nullptr) return failed("no product to scan");
    // The product is scanned onto the order that already holds the two medicines, so one payment
    // covers them all. Being sold in one unit, it raises no question about the unit.
    if (const std::optional<QString> problem = sellForCash(cloud, *product)) return problem;
    // sellForCash succeeds only after the list of receipts has grown, so there is a first entry to
    // take here. What remains to be seen is that the picture was really written to disk.
    if (!QFileInfo(cloud.receipts().front()).isFile()) return failed("no receipt picture");
    if (reached) reached(QStringLiteral("sale"));
    return std::nullopt;
}

// Adds to the order open on the counter and does not open one itself, so an order has to be there,
// as openPickUpOrder leaves it.
std::optional<QString> sellForCash(LocalCloud& cloud, const test::ShelfProduct& product) {
    ToveraApp& app = cloud.app();
    test::WindowDriver window(app.window());
    auto failed = [](const char* step) { return std::optional<QString>(QString::fromLatin1(step)); };
    // Remembered before the sale, as earlier receipts stay in the list. With one receipt already
    // there, the sale counts as printed when the list reaches two.
    const qsizetype printed = cloud.receipts().size();
    if (const std::optional<QString> problem = addScannedLine(app.window(), product)) return problem;
    if (!window.click(QStringLiteral("counter-approve")) || !window.click(QStringLiteral("counter-approve-confirm")) ||
        !test::waitUntil([&] { return hasVisible(app.window(), QStringLiteral("counter-review-[0-9a-f-]{36}")); })) {
        return failed("the order was not approved");
    }
    if (!test::waitUntil([&] { return !window.shown(QStringLiteral("counter-busy")); })) return failed("the counter stays busy");
    if (!window.click(QStringLiteral("counter-take-payment")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("payment-method-0")); })) {
        return failed("no payment form");
    }
    auto* method = window.visible<QComboBox>(QStringLiteral("payment-method-0"));
    // The method is picked by its words, so the order of the entries does not matter. findText
    // gives -1 when "Cash" is not offered, and that leaves the box without a choice.
    method->setCurrentIndex(method->findText(QStringLiteral("Cash")));
    // A fixed amount of cash handed over, not the order's total. The order has to stay within
    // 500.00 to be paid in full by it.
    if (!window.typeInto(QStringLiteral("payment-received-0"), QStringLiteral("500.00")) ||
        !window.click(QStringLiteral("payment-review")) || !window.click(QStringLiteral("payment-summary-confirm"))) {
        return failed("the cash payment could not be confirmed");
    }
    // The paid state and the receipt are awaited together, since printing may finish after the
    // counter has already shown the order as paid.
    if (!test::waitUntil([&] { return window.shown(QStringLiteral("counter-paid")) && cloud.receipts().size() > printed; })) {
        return failed("the order was not paid and printed");
    }
    return std::nullopt;
}

// Notes the sold product's stock and the day's report, logs the Main out, signs in anew, installs
// again and expects to read the same. It needs a signed-in Main that has sold singleUnitProduct,
// as checkFirstSale leaves it.
std::optional<QString> checkNewSession(LocalCloud& cloud) {
    ToveraApp& app = cloud.app();
    MainAuthController& main = app.mainController();
    test::WindowDriver window(app.window());
    auto failed = [](const char* step) { return std::optional<QString>(QString::fromLatin1(step)); };
    // A button that is shown but greyed out counts as not ready, because pressing it would have no
    // effect.
    const auto enabled = [&window](const char* key) {
        const QWidget* button = window.visible<QWidget>(QString::fromLatin1(key));
        return button != nullptr && button->isEnabled();
    };

    // The stock the Main holds of a product it sold.
    const test::ShelfProduct* product = singleUnitProduct();
    if (product == nullptr) return failed("no product to find on the counter");
    app.router().go(QStringLiteral("/main/sale"));
    if (!counterSearchShown(window)) return failed("the paid sale did not give way to the next one");
    QStringList stockBefore;
    // Filled inside the condition on the pass that first finds the row, and kept for the
    // comparison after the new install.
    if (!test::waitUntil([&] { return !(stockBefore = drawnStock(*app.window(), product->stockId)).isEmpty(); })) {
        return failed("the counter does not list the sold product");
    }
    const QStringList reported = mainSalesReport(app, window);
    if (reported.isEmpty()) return failed("the Main's sales report did not show");

    app.router().go(QStringLiteral("/main"));
    if (!test::waitUntil([&] { return enabled("main-sync-refresh"); })) return failed("the Main cannot sync");
    window.click(QStringLiteral("main-sync-refresh"));
    // Nothing may be left to upload before the session is given up. The new session installs the
    // pharmacy from the service, so a sale that had not arrived there would be missing from both
    // comparisons below.
    if (!test::waitUntil([&] { return !main.busy() && main.snapshot() && main.snapshot()->pendingUploads == 0; })) {
        return QStringLiteral("the sale was not uploaded: ") + problemOf(main);
    }
    // The day's last order, as the service took it in.
    const std::optional<std::string> last = lastOrderNumber(cloud.branch());
    // Read from the service's side, so it also shows that the upload contained the sold order. The
    // number is used at the end to work out the one that has to follow.
    if (!last) return failed("the Main uploaded no sold order");
    const QString sold = QString::fromStdString(*last);
    // Logging out is finished when the controller is idle, its runtime is gone and the snapshot
    // says released. Stopping at the first of these could start the new sign-in while the old
    // session is still closing.
    if (!test::waitUntil([&] { return enabled("main-logout"); }) || !window.click(QStringLiteral("main-logout")) ||
        !test::waitUntil([&] { return !main.busy() && main.runtime() == nullptr && main.snapshot() && main.snapshot()->released; })) {
        return QStringLiteral("the Main session was not released: ") + problemOf(main);
    }
    if (!test::waitUntil([&] { return enabled("main-reauthenticate"); }) || !window.click(QStringLiteral("main-reauthenticate")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("main-login-password")); }) ||
        !window.typeInto(QStringLiteral("main-login-account"), cloud.account().accountNumber) ||
        !window.typeInto(QStringLiteral("main-login-username"), cloud.account().username) ||
        !window.typeInto(QStringLiteral("main-login-password"), cloud.account().password)) {
        return failed("no sign-in for a new Main session");
    }
    QTest::keyClick(window.visible<QLineEdit>(QStringLiteral("main-login-password")), Qt::Key_Return);
    if (!test::waitUntil([&] { return main.runtime() != nullptr && !main.busy() && enabled("main-full-sync"); })) {
        return QStringLiteral("the new Main session did not sign in: ") + problemOf(main);
    }
    // Signed in, the new session has nothing to say of a step that failed.
    const auto saidFailure = [&main](const char* when) -> std::optional<QString> {
        // Asks for the words the user would be shown, which is what must be absent here. problemOf
        // adds the underlying error for the console.
        const std::optional<Words> said = main.localizedFailure();
        if (!said) return std::nullopt;
        return QStringLiteral("the new session says \"%1\" %2: %3").arg(said->en, QString::fromLatin1(when), problemOf(main));
    };
    // Its status pass before the install takes in none of the earlier session's work from the branch's feed.
    if (!window.click(QStringLiteral("main-sync-refresh"))) return failed("no Resume / refresh status before the Full Sync");
    // The outcome is judged by what the session says of itself on the next line, so the result of
    // the wait is not needed.
    test::waitUntil([&] { return !main.busy(); });
    if (const std::optional<QString> said = saidFailure("before its Full Sync")) return said;
    window.click(QStringLiteral("main-full-sync"));
    const auto installed = [&] { return main.snapshot() && main.snapshot()->bootstrapReady; };
    // As in checkFirstSale, ends either with the pharmacy installed or with a failure, and the
    // next line decides which it was.
    test::waitUntil([&] { return !main.busy() && (installed() || main.failure()); });
    if (!installed()) return QStringLiteral("the new session did not install the pharmacy: ") + problemOf(main);
    if (const std::optional<QString> said = saidFailure("after its Full Sync went through")) return said;
    // Its routine sync goes on from the installed pharmacy, so the page gives the last sync's time.
    if (!test::waitUntil([&] { return main.snapshot() && main.snapshot()->lastCleanSync; })) {
        return QStringLiteral("the new session's routine sync did not end clean after its Full Sync: ") + problemOf(main);
    }

    // The same day reads the same, line by line.
    const QStringList reportedAgain = mainSalesReport(app, window);
    // Compares the lists entry by entry, so a share that is missing, added, moved or changed by
    // one digit is enough to fail.
    if (reportedAgain != reported) {
        return QStringLiteral("the Main's sales report reads \"%1\" in the new session, \"%2\" before it")
            .arg(reportedAgain.join(QStringLiteral(" | ")), reported.join(QStringLiteral(" | ")));
    }
    if (const std::optional<QString> problem = openPickUpOrder(app)) return problem;
    const QStringList stock = drawnStock(*app.window(), product->stockId);
    // The row is compared as drawn. A sale lost on the way through the service, or taken off the
    // stock twice, would give the row another stock figure.
    if (stock != stockBefore) {
        return QStringLiteral("the counter lists %1 as \"%2\" in the new session, \"%3\" before the logout")
            .arg(QString::fromStdString(product->name), stock.join(QStringLiteral(" | ")), stockBefore.join(QStringLiteral(" | ")));
    }
    // The order is opened, and numbered, with its first line.
    if (const std::optional<QString> problem = addScannedLine(app.window(), *product)) return problem;
    QString next;
    test::waitUntil([&] {
        const auto* number = window.visible<QLabel>(QStringLiteral("counter-order-number"));
        return number != nullptr && !(next = number->text()).isEmpty();
    });
    // The numbering has to go on from the day's last order and not start again with the session:
    // after "…-000002" the new order must read "…-000003".
    if (next != nextOrderNumber(sold)) {
        return QStringLiteral("the new session's order is numbered %1 after the day's last %2").arg(next, sold);
    }
    return std::nullopt;
}

// Uses user accounts alone and does not touch the Main. Starts with nobody signed in to the user
// account, works as the owner first and the staff member second, and leaves nobody signed in.
std::optional<QString> checkWorkspaces(LocalCloud& cloud, const std::function<void(const QString&)>& reached) {
    ToveraApp& app = cloud.app();
    HumanAuthController& human = app.humanController();
    test::WindowDriver window(app.window());
    auto failed = [](const char* step) { return std::optional<QString>(QString::fromLatin1(step)); };
    auto tell = [&reached](const char* step) {
        if (reached) reached(QString::fromLatin1(step));
    };

    app.router().go(QStringLiteral("/"));
    if (!test::waitUntil([&] { return window.shown(QStringLiteral("mode-human")); }) ||
        !window.click(QStringLiteral("mode-human"))) {
        return failed("no user-account workspace to choose");
    }
    if (!signInHuman(window, human, cloud.owner())) return failed("the owner could not sign in");
    if (!test::waitUntil([&] {
            return window.shown(QStringLiteral("human-nav-user-accounts")) && window.shown(QStringLiteral("overview-net-sales"));
        })) {
        return failed("the owner's home did not show every section and the week's sales");
    }
    tell("owner-home");

    app.router().go(QStringLiteral("/accounting"));
    if (!test::waitUntil([&] { return window.shown(QStringLiteral("home-sales")) && window.shown(QStringLiteral("attention-item-att-1")); })) {
        return failed("the accounting home did not show the books");
    }
    // The widget is used without a null test because the wait above ended with it on screen. If it
    // holds no money text, `sales` stays empty and is refused below.
    const MoneyText* homeSales = window.visible<QWidget>(QStringLiteral("home-sales"))->findChild<MoneyText*>();
    const QString sales = homeSales != nullptr ? homeSales->text() : QString();
    tell("accounting-home");
    // The income statement opens on the month to date, the home's month.
    app.router().go(QStringLiteral("/accounting/reports/profit-and-loss"));
    // Its lines are rows drawn by a table.
    if (!test::waitUntil([&] { return test::tableDrawingRow(*app.window(), QStringLiteral("pl-net-profit")) != nullptr; })) {
        return failed("the income statement did not load");
    }
    const QString revenue = test::drawnRowTexts(*app.window(), QStringLiteral("pl-total-sales")).join(QLatin1Char(' '));
    // The empty case is tested first because every text contains the empty one, and a figure that
    // was not read would pass. The figures are compared as text, so the home and the report have
    // to write the amount alike.
    if (sales.isEmpty() || !revenue.contains(sales)) {
        return QStringLiteral("the home's sales (%1) are not the income statement's (%2)").arg(sales, revenue);
    }
    tell("report");

    // The owner approves the expense waiting for approval: the month's net profit and the bank it is paid from fall by its amount.
    const Json& waiting = cloud.backOffice().waitingExpense();
    const std::string bankId = waiting["moneyAccount"].value("id", "");
    // An exact whole number of 1/10,000 units, like the figures shownUnits reads, so the
    // subtraction below involves no rounding. A total of "120.50" is 1,205,000. Amount and account
    // are copied here, before the approval changes the expense.
    const BigInteger amount = amountUnits(waiting.value("total", ""));
    app.router().go(QStringLiteral("/accounting"));
    HomeFigures before;
    // Waits for both figures, since the two may be filled in at different moments and a missing
    // one could not be subtracted later.
    if (!test::waitUntil([&] {
            before = homeFigures(window, bankId);
            return before.netProfit && before.bank;
        })) {
        return failed("the accounting home did not show the net profit and the bank");
    }
    app.router().go(QStringLiteral("/accounting/expenses/") + QString::fromStdString(waiting.value("id", "")));
    // The button's disappearance alone could also mean that the page went away or is loading. The
    // title has to be shown with it, so the expense is on screen and no longer asks for approval.
    if (!test::waitUntil([&] { return window.shown(QStringLiteral("expense-approve")); }) || !window.click(QStringLiteral("expense-approve")) ||
        !test::waitUntil([&] { return !window.shown(QStringLiteral("expense-approve")) && window.shown(QStringLiteral("expense-title")); })) {
        return failed("the waiting expense could not be approved");
    }
    app.router().go(QStringLiteral("/accounting"));
    HomeFigures after;
    // The home may first draw the figures it already had, so the wait asks for figures that differ
    // from those before. Which way they moved, and by how much, is left to the comparison that
    // follows.
    if (!test::waitUntil([&] {
            after = homeFigures(window, bankId);
            return after.netProfit && after.bank && after != before;
        })) {
        return failed("the approved expense did not reach the accounting home");
    }
    // Both have to fall by exactly the expense. For one of 120.00, a profit going from 1,000.00 to
    // 880.00 is 10,000,000 − 8,800,000 = 1,200,000 units, and the bank has to move by the same.
    if (*before.netProfit - *after.netProfit != amount || *before.bank - *after.bank != amount) {
        return QStringLiteral("the approved expense of %1 moved the net profit by %2 and the bank by %3")
            .arg(QString::fromStdString(moneyText(amount)), QString::fromStdString(moneyText(*before.netProfit - *after.netProfit)),
                 QString::fromStdString(moneyText(*before.bank - *after.bank)));
    }
    tell("expense");
    if (const std::optional<QString> problem = followCustomerIntoCredit(app, window)) return problem;
    tell("credit");
    if (const std::optional<QString> problem = followStatementIntoBanks(app, window)) return problem;
    tell("banks");

    // The sign-out has to be complete, with the entry page back, before the staff member signs in
    // on the same window and the same controller.
    if (!window.click(QStringLiteral("return-to-entry")) ||
        !test::waitUntil([&] { return !human.signedIn() && window.shown(QStringLiteral("mode-accounting")); })) {
        return failed("the owner could not sign out");
    }
    // Enters through Accounting and not through the user-account workspace as the owner did,
    // because the closed page is shown to someone who signed in for Accounting.
    if (!window.click(QStringLiteral("mode-accounting")) || !signInHuman(window, human, cloud.staff())) {
        return failed("the staff member could not sign in");
    }
    if (!test::waitUntil([&] { return window.shown(QStringLiteral("accounting-closed")); })) {
        return failed("accounting did not stay closed to the staff member");
    }
    // She signed in for Accounting only: going back to the workspaces ends that sign-in.
    if (!window.click(QStringLiteral("accounting-closed-back")) ||
        !test::waitUntil([&] { return !human.signedIn() && window.shown(QStringLiteral("mode-accounting")); })) {
        return failed("the staff member stayed signed in after leaving the closed Accounting");
    }
    tell("staff");
    return std::nullopt;
}

// Needs the Main signed in and installed, as both parts end on the Main's own pages. The owner
// stays signed in afterwards. `reached` may be empty and hears of a part once it has gone through.
std::optional<QString> checkUserAccountReachesMain(LocalCloud& cloud, const std::function<void(const QString&)>& reached) {
    ToveraApp& app = cloud.app();
    test::WindowDriver window(app.window());
    // The owner may be signed in already, from the Main's day.
    if (!signInOwnerBesideMain(cloud, window)) return QStringLiteral("the owner could not sign in to the user account beside the Main");
    if (const std::optional<QString> problem = followCallCenterOrderToMain(app, window)) return problem;
    if (reached) reached(QStringLiteral("call-center"));
    if (const std::optional<QString> problem = followLotDiscountToCounter(app, window)) return problem;
    if (reached) reached(QStringLiteral("lot-discount"));
    return std::nullopt;
}

}  // namespace tovera::local
