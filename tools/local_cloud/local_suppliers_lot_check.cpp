// A supplier's new batch at the Main, received, partly sent back and followed through the Full Count and the next
// business day's opening, through the window as the pharmacist works it.
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "features/main/main_auth_controller.h"
#include "local_cloud/local_cloud.h"
#include "local_cloud/local_cloud_check.h"
#include "local_cloud/local_purchases.h"
#include "protocol/core/exact_values.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/fake_branch_service.h"
#include "support/rows_table_parts.h"
#include "support/seeded_pharmacy.h"
#include "support/window_driver.h"
#include "ui/design/text_view.h"

namespace tovera::local {
namespace {

constexpr char kInvoice[] = "INV-7001";
constexpr char kBatch[] = "R-500";
// These numbers drive the whole check: 5 boxes at 15 make an invoice total of 75, and sending 2
// back leaves 3. Fewer must go back than came in, or no stock is left to follow through the count.
constexpr int kBoxesReceived = 5;
constexpr int kBoxesSentBack = 2;
constexpr int kBoxCost = 15;

// Types the text key by key, finding the field again before each: a page that makes its fields anew while one is
// typed must still end with the whole text in it.
bool typeWhole(const test::WindowDriver& window, const QString& key, const QString& text) {
    // The field may appear only after the page has reacted to an earlier choice, so its absence
    // counts as a failure only once the wait runs out.
    if (!test::waitUntil([&] { return window.visible<QLineEdit>(key) != nullptr; })) return false;
    window.visible<QLineEdit>(key)->clear();
    for (const QChar letter : text) {
        auto* field = window.visible<QLineEdit>(key);
        if (field == nullptr) return false;
        // A field made anew need not have its cursor after the text it already holds; moving to
        // the end without selecting keeps each key appended and overwrites nothing.
        field->end(false);
        QTest::keyClicks(field, QString(letter));
    }
    // Reads the text back from whichever field is there now. A page that drops a letter or
    // rewrites the text makes the typing fail here, not at a later step.
    return test::waitUntil([&] {
        const auto* field = window.visible<QLineEdit>(key);
        return field != nullptr && field->text() == text;
    });
}

// Picks the entry of the select keyed `key` whose words start with `words`, acting on it as a person does.
bool chooseWords(const test::WindowDriver& window, const QString& key, const QString& words) {
    QComboBox* box = nullptr;
    int index = -1;
    // Each try finds the select again and rereads its entries, because its list can depend on a
    // choice made just before. The first matching entry wins, and a disabled select counts as not
    // ready.
    if (!test::waitUntil([&] {
            box = window.visible<QComboBox>(key);
            if (box == nullptr || !box->isEnabled()) return false;
            for (int at = 0; at < box->count() && index < 0; ++at) {
                // The words as read, without the marks that keep a unit's direction.
                if (box->itemText(at).remove(QRegularExpression(QStringLiteral("[\u2066-\u2069]"))).startsWith(words)) index = at;
            }
            return index >= 0;
        })) {
        return false;
    }
    box->setCurrentIndex(index);
    // QComboBox sends activated only for a user's own choice, not for setCurrentIndex, so it is
    // sent by hand for pages that listen to that signal.
    emit box->activated(index);
    return true;
}

// The line of the supplier's receipt the Main uploaded for the batch, as the service took it in.
std::optional<Json> receivedLine(const test::FakeBranchService& branch) {
    // Searches the uploads the service has applied, so a receipt confirmed at the Main but not yet
    // uploaded is not found. A payload without lines, or a line without a batch number, is passed
    // over.
    for (const OperationEnvelope& envelope : branch.appliedEnvelopes()) {
        if (envelope.operation().operationType() != "PURCHASE_RECEIPT") continue;
        for (const Json& line : envelope.payload().value("lines", Json::array())) {
            if (line.value("batch_number", Json()) == kBatch) return line;
        }
    }
    return std::nullopt;
}

// The words Supplier returns shows on the row of the stock bought from the supplier, once its search lists it.
QStringList returnableRow(ToveraApp& app, test::WindowDriver& window, const test::ShelfProduct& product, const std::string& stockId) {
    // The row key joins the stock id and the supplier id, so stock bought from someone else does
    // not match.
    const QString row = QString::fromStdString("supplier-return-row-" + stockId + "/" + localSupplier().id);
    app.router().go(QStringLiteral("/main/supplier-returns"));
    // Each step must succeed before the next runs. An empty list means the row never appeared;
    // both callers treat that as a failure, one by testing for it and the other because its
    // expected words are missing.
    if (!window.typeInto(QStringLiteral("supplier-return-query"), QString::fromStdString(product.name)) ||
        !window.click(QStringLiteral("supplier-return-search-go")) || !test::waitUntil([&] { return window.shown(row); })) {
        return {};
    }
    QStringList texts;
    for (const TextView* text : window.visible(row)->findChildren<TextView*>()) texts << text->text();
    return texts;
}

}  // namespace

// Returns nothing on success and otherwise the words of the problem. The stock id and the
// remaining quantity are set along the way, so `lot` is complete only after a success.
std::optional<QString> receiveSuppliersLot(LocalCloud& cloud, SuppliersLot& lot) {
    ToveraApp& app = cloud.app();
    MainAuthController& main = app.mainController();
    test::WindowDriver window(app.window());
    // checkSuppliersLotKept() takes the front of the shelf too. Both must name the same medicine,
    // or the later check reads another product's rows.
    const test::ShelfProduct& product = test::pharmacyShelf().front();

    app.router().go(QStringLiteral("/main/receive"));
    // Only the year and month of this date are used. The typed expiry is the last day of that
    // month: a run on 10 May types 31 May two years on.
    const QDate expiry = QDate::currentDate().addYears(2);
    const QString problem = QStringLiteral("the new batch could not be put on Receive supplier goods: ");
    const auto typed = [&](const char* key, const QString& text) {
        // An empty optional means the field took the text, so callers can return a failure as it
        // is.
        return typeWhole(window, QString::fromLatin1(key), text) ? std::optional<QString>()
                                                                 : problem + QString::fromLatin1(key) + QStringLiteral(" did not take ") + text;
    };
    if (!chooseData(window, QStringLiteral("receive-supplier"), localSupplier().id)) return problem + QStringLiteral("no supplier");
    if (auto failed = typed("receive-number", QString::fromLatin1(kInvoice))) return failed;
    if (!chooseWords(window, QStringLiteral("receive-product"), QString::fromStdString(product.name))) {
        return problem + QStringLiteral("no medicine");
    }
    // The unit is chosen after the medicine, and chooseWords() waits for a matching entry, so the
    // units may arrive late.
    if (!chooseWords(window, QStringLiteral("receive-unit"), QStringLiteral("Box"))) {
        const auto* units = window.visible<QComboBox>(QStringLiteral("receive-unit"));
        QStringList offered;
        // The select may be gone by now, which the null test in the loop condition covers; the
        // message then lists no units.
        for (int at = 0; units != nullptr && at < units->count(); ++at) offered << units->itemText(at);
        return problem + QStringLiteral("no box among the units \"%1\"").arg(offered.join(QStringLiteral(", ")));
    }
    // Cost and price are per box, like the quantity, because the unit chosen above is the box. The
    // first field that does not take its text ends the check with its own key in the message.
    for (const auto& [key, text] : {std::pair{"receive-batch", QString::fromLatin1(kBatch)},
                                    {"receive-expiry", QDate(expiry.year(), expiry.month(), expiry.daysInMonth()).toString(Qt::ISODate)},
                                    {"receive-quantity", QString::number(kBoxesReceived)},
                                    {"receive-cost", QString::number(kBoxCost)},
                                    {"receive-box-price", QString::fromStdString(product.boxPrice)}}) {
        if (auto failed = typed(key, text)) return failed;
    }
    if (!window.click(QStringLiteral("receive-add-line")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("receive-line-0")); })) {
        // When the line is not added, the page's own words explain why. Only error texts now
        // visible are gathered, so those the page keeps hidden do not mislead the reader.
        QStringList said{shownText(window, QStringLiteral("receive-line-problem"))};
        for (const TextView* error : app.window()->findChildren<TextView*>(QRegularExpression(QStringLiteral("^receive-.*-error$")))) {
            if (error->isVisible()) said << error->objectName() + QStringLiteral(": ") + error->text();
        }
        return problem + said.join(QStringLiteral("; "));
    }
    // The total must be typed before the review: 5 boxes at 15 give 75. Confirmation is taken as
    // done once the draft line has left the page and the controller is idle; waiting for both
    // keeps the next step from leaving the page while work is still running.
    if (!typeWhole(window, QStringLiteral("receive-invoice-total"), QString::number(kBoxesReceived * kBoxCost)) ||
        !window.click(QStringLiteral("receive-review")) || !window.click(QStringLiteral("receive-confirm")) ||
        !test::waitUntil([&] { return !window.shown(QStringLiteral("receive-line-0")) && !main.busy(); })) {
        return QStringLiteral("the supplier's receipt was not confirmed: ") + shownText(window, QStringLiteral("receive-failure"));
    }
    app.router().go(QStringLiteral("/main"));
    // The receipt is confirmed at the Main first and reaches the service by upload. The check
    // therefore asks for a sync and waits until the service lists the receipt, as the stock id is
    // read from there.
    if (!window.click(QStringLiteral("main-sync-refresh")) ||
        !test::waitUntil([&] { return !main.busy() && receivedLine(cloud.branch()).has_value(); })) {
        return QStringLiteral("the service did not take in the supplier's receipt: ") + problemOf(main);
    }
    // The wait above ended with this line present, so the optional holds a value. The batch is new
    // and has no id in the seeded data, hence the stock id comes from the uploaded line.
    const Json line = *receivedLine(cloud.branch());
    lot.stockId = line.value("branch_batch_stock_id", "");

    // Two of the boxes go back to the supplier from the available stock.
    if (returnableRow(app, window, product, lot.stockId).isEmpty() ||
        !window.click(QString::fromStdString("supplier-return-pick-" + lot.stockId + "/" + localSupplier().id)) ||
        !chooseWords(window, QStringLiteral("supplier-return-unit-0"), QStringLiteral("Box")) ||
        !window.typeInto(QStringLiteral("supplier-return-quantity-0"), QString::number(kBoxesSentBack)) ||
        !window.click(QStringLiteral("supplier-return-confirm")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("supplier-return-done")); })) {
        return QStringLiteral("the boxes could not go back to the supplier: ") + shownText(window, QStringLiteral("supplier-return-problem"));
    }
    // Counted in base units, not boxes: with 10 units a box, (5 - 2) * 10 gives "30". The later
    // check looks for this text after the word Available.
    lot.left = QString::number((kBoxesReceived - kBoxesSentBack) * product.perBox);
    return std::nullopt;
}

// Needs a lot filled by a successful receiveSuppliersLot(), and the count and the day's opening
// already done. It looks for the lot in three places in turn: the count's lines, the counter and
// Supplier returns.
std::optional<QString> checkSuppliersLotKept(LocalCloud& cloud, const SuppliersLot& lot) {
    ToveraApp& app = cloud.app();
    test::WindowDriver window(app.window());
    const test::ShelfProduct& product = test::pharmacyShelf().front();
    const std::vector<std::string> counts = cloud.mainWork().counts().countIds();
    // The last id in the list is taken as the count to inspect. With no counts the optional stays
    // empty, counted() finds no line, and the problem below is reported instead of a failed
    // access.
    const std::optional<Json> count = counts.empty() ? std::nullopt : cloud.mainWork().counts().count(counts.back());
    const auto counted = [&] {
        for (const Json& line : count ? count->at("lines") : Json::array()) {
            if (line.value("branch_batch_stock_id", "") == lot.stockId) return true;
        }
        return false;
    };
    if (!counted()) return QStringLiteral("the Full Count has no line of the supplier's batch ") + QString::fromLatin1(kBatch);

    app.router().go(QStringLiteral("/main/sale"));
    if (!counterSearchShown(window)) return QStringLiteral("the counter does not show its catalogue");
    // The medicine's row on the counter sells its first batch and names the supplier's as its second.
    QStringList drawn;
    // The row is found by the medicine's seeded stock id, so the new batch shows up only through
    // the batch count. `drawn` lives outside the wait so that the message can quote the last words
    // seen.
    if (!test::waitUntil([&] {
            drawn = drawnStock(*app.window(), product.stockId);
            return drawn.join(u' ').contains(QStringLiteral("2 batches"));
        })) {
        return QStringLiteral("after the day's opening the counter lists %1 as \"%2\", without the supplier's batch %3")
            .arg(QString::fromStdString(product.name), drawn.join(QStringLiteral(" | ")), QString::fromLatin1(kBatch));
    }
    const QStringList returnable = returnableRow(app, window, product, lot.stockId);
    // An absent row gives an empty list, which fails this test as well, and the message then
    // quotes nothing between its marks.
    if (!returnable.join(u' ').contains(QStringLiteral("Available ") + lot.left)) {
        return QStringLiteral("after the day's opening Supplier returns lists the supplier's batch %1 as \"%2\", not its %3 left")
            .arg(QString::fromLatin1(kBatch), returnable.join(QStringLiteral(" | ")), lot.left);
    }
    return std::nullopt;
}

// The order matters: the count can only include a lot that was already received, and the last step
// compares with the id and quantity the first one stored. The first problem ends the run, so a
// name is passed to `reached` only for a stage that succeeded.
std::optional<QString> checkSuppliersLotThroughCount(LocalCloud& cloud, const std::function<void(const QString&)>& reached) {
    SuppliersLot lot;
    if (std::optional<QString> problem = receiveSuppliersLot(cloud, lot)) return problem;
    // An empty std::function throws when called, so callers that want no progress may pass one and
    // it is skipped.
    if (reached) reached(QStringLiteral("received"));
    if (std::optional<QString> problem = checkMainCount(cloud, reached)) return problem;
    if (std::optional<QString> problem = checkSuppliersLotKept(cloud, lot)) return problem;
    if (reached) reached(QStringLiteral("kept"));
    return std::nullopt;
}

}  // namespace tovera::local
