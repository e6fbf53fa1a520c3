// A Full Count at the Main, followed through the window as the pharmacist and the owner work it.
#include <QLineEdit>
#include <QListView>

#include <algorithm>

#include "features/auth/auth_controller.h"
#include "features/main/count_lines_list.h"
#include "features/main/main_auth_controller.h"
#include "features/main/main_failure_words.h"
#include "local_cloud/local_cloud.h"
#include "local_cloud/local_cloud_check.h"
#include "protocol/core/exact_values.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/list_rows.h"
#include "support/seeded_pharmacy.h"
#include "support/window_driver.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/kpi_tile.h"
#include "ui/design/text_view.h"

namespace tovera::local {
namespace {

// A quantity as a pharmacist types it: "12.500000" as "12.5", "12.000000" as "12".
QString typedQuantity(const BigInteger& units) {
    QString text = QString::fromStdString(Quantity::fromUnits(units).toWire());
    if (!text.contains(QLatin1Char('.'))) return text;
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

// What the Count and day tile keyed `key` reads.
QString tileValue(const test::WindowDriver& window, const char* key) {
    const auto* tile = window.visible<KpiTile>(QString::fromLatin1(key));
    return tile != nullptr ? tile->value()->text() : QString();
}

// The service's line of the count for this stock, as it holds it now.
std::optional<Json> servedLine(LocalCloud& cloud, const std::string& countId, const std::string& stockId) {
    const std::optional<Json> count = cloud.mainWork().counts().count(countId);
    if (!count) return std::nullopt;
    for (const Json& line : count->at("lines")) {
        if (line.value("branch_batch_stock_id", "") == stockId) return line;
    }
    return std::nullopt;
}

// A lot of the stock holding at least one base unit, as the service holds it.
std::optional<std::string> lotWithStock(LocalCloud& cloud, const std::string& stockId) {
    for (const Json& lot : cloud.heldLots()) {
        if (lot.value("branch_batch_stock_id", "") != stockId) continue;
        if (Quantity(lot.value("physical_on_hand_projection", "0")).units() >= Quantity("1").units()) return lot.value("id", "");
    }
    return std::nullopt;
}

// On the count editor the pharmacist opens the line of this stock from the list, types what the shelf holds and, for
// a line short of what the Main expects, says which lot the missing unit came off; then presses "Record quantity".
std::optional<QString> recordLine(LocalCloud& cloud, test::WindowDriver& window, const std::string& countId,
                                  const std::string& stockId, const BigInteger& counted, const std::optional<std::string>& shortLot) {
    MainAuthController& main = cloud.app().mainController();
    const QString id = QString::fromStdString(stockId);
    const auto named = [&id](const char* step) { return std::optional<QString>(QString::fromLatin1(step) + QStringLiteral(": ") + id); };
    const QString row = QStringLiteral("count-line-") + id;
    // The editor is made again for every row version: the list is found afresh.
    QListView* lines = nullptr;
    if (!test::waitUntil([&] {
            lines = window.visible<QListView>(QStringLiteral("count-lines"));
            return lines != nullptr && !main.busy() && test::rowKeyed(*lines, CountLinesModel::kKeyRole, row).has_value();
        }) ||
        !test::clickRow(*lines, CountLinesModel::kKeyRole, row)) {
        return named("the count's list does not offer the line");
    }
    if (!window.typeInto(QStringLiteral("count-quantity-") + id, typedQuantity(counted))) return named("the line has no quantity field");
    if (shortLot) {
        const QString lot = QStringLiteral("allocation-lot-select-0");
        if (!window.click(QStringLiteral("allocation-add")) ||
            !test::waitUntil([&] { return window.shown(lot) && window.visible(lot)->isEnabled(); }) ||
            !chooseData(window, lot, *shortLot) || !window.typeInto(QStringLiteral("allocation-quantity-0"), QStringLiteral("1"))) {
            return named("the missing unit could not be taken off its lot");
        }
    }
    if (!window.click(QStringLiteral("count-record-") + id)) return named("\"Record quantity\" could not be pressed");
    if (!test::waitUntil([&] {
            const std::optional<Json> line = servedLine(cloud, countId, stockId);
            return (!main.busy() && main.failure()) ||
                   (line && line->value("line_status", "") != "UNCOUNTED" &&
                    Quantity(line->value("counted_base_quantity", "0")).units() == counted && !main.busy());
        }) ||
        main.failure()) {
        return QStringLiteral("the line of %1 was not recorded: %2").arg(id, problemOf(main));
    }
    return std::nullopt;
}

// The owner, signed in to the user account beside the Main, opens the Main's sealed count on the count review, finds
// the line of `shortName` among its lines (then `opened` is called), ticks that she reviewed it and approves it.
std::optional<QString> approveOnCountReview(LocalCloud& cloud, test::WindowDriver& window, const std::string& countId,
                                            const QString& shortName, const std::function<void()>& opened) {
    ToveraApp& app = cloud.app();
    HumanAuthController& human = app.humanController();
    if (!signInOwnerBesideMain(cloud, window)) return QStringLiteral("the owner could not sign in beside the Main");
    app.router().go(QStringLiteral("/human/count-review"));
    if (!window.click(QStringLiteral("count-review-pending-") + QString::fromStdString(countId)) ||
        !test::waitUntil([&] { return human.countReview() && human.countReview()->id() == countId && !human.busy(); })) {
        return QStringLiteral("the count review does not list the Main's sealed count");
    }
    // She tells the line counted short by its medicine's name.
    if (!test::waitUntil([&] {
            const QList<TextView*> texts = app.window()->findChildren<TextView*>();
            return std::any_of(texts.begin(), texts.end(),
                               [&](const TextView* text) { return text->isVisible() && text->text() == shortName; });
        })) {
        return QStringLiteral("the count review does not name the line of ") + shortName;
    }
    opened();
    if (!tick(window, QStringLiteral("count-review-checked")) || !window.click(QStringLiteral("count-review-approve")) ||
        !test::waitUntil([&] { return !window.shown(QStringLiteral("count-review-approve")) && !human.busy(); })) {
        return QStringLiteral("the owner could not approve the count");
    }
    const std::optional<Json> served = cloud.mainWork().counts().count(countId);
    if (!served || served->value("status", "") != "PENDING_TERMINAL_APPLY") {
        return QStringLiteral("the approved count reads %1 at the service")
            .arg(QString::fromStdString(served ? served->value("status", "") : "nothing"));
    }
    return std::nullopt;
}

}  // namespace

const test::ShelfProduct& countedShort() { return test::pharmacyShelf().at(2); }

std::optional<QString> countAndApprove(LocalCloud& cloud, ApprovedCount& approved,
                                       const std::function<void(const QString&)>& reached) {
    ToveraApp& app = cloud.app();
    MainAuthController& main = app.mainController();
    test::WindowDriver window(app.window());
    auto tell = [&reached](const char* step) {
        if (reached) reached(QString::fromLatin1(step));
    };
    const test::ShelfProduct& missing = countedShort();

    app.router().go(QStringLiteral("/main/count"));
    if (!window.click(QStringLiteral("count-start-FULL")) ||
        !test::waitUntil([&] { return !main.busy() && (main.failure() || (main.snapshot() && main.snapshot()->count)); }) ||
        !main.snapshot()->count) {
        return QStringLiteral("the Full Count did not start: ") + problemOf(main);
    }
    const std::string countId = main.snapshot()->count->id();
    if (!test::waitUntil([&] { return cloud.countDayLockRead(); })) {
        return QStringLiteral("the Main never read the day locked for its count");
    }
    // "Show the items to count" reads the lines the service made of the branch's stocks.
    if (!window.click(QStringLiteral("count-detail-read")) || !test::waitUntil([&] { return !main.busy(); }) || main.failure() ||
        !test::waitUntil([&] {
            auto* lines = window.visible<QListView>(QStringLiteral("count-lines"));
            return lines != nullptr && lines->model()->rowCount() > 0;
        })) {
        return QStringLiteral("the count's lines could not be shown: ") + problemOf(main);
    }
    tell("count");
    const std::optional<std::string> shortLot = lotWithStock(cloud, missing.stockId);
    if (!shortLot) return QStringLiteral("the product to count short holds no stock");
    const Json started = *cloud.mainWork().counts().count(countId);
    BigInteger shortCounted = -1;
    for (const Json& line : started.at("lines")) {
        const std::string stockId = line.value("branch_batch_stock_id", "");
        const bool isShort = stockId == missing.stockId;
        BigInteger counted = Quantity(line.value("expected_base_quantity_snapshot", "0")).units();
        if (isShort) shortCounted = counted -= Quantity("1").units();
        if (const std::optional<QString> problem =
                recordLine(cloud, window, countId, stockId, counted, isShort ? shortLot : std::nullopt)) {
            return problem;
        }
    }
    if (shortCounted < 0) return QStringLiteral("the count has no line of ") + QString::fromStdString(missing.name);
    const auto status = [&main] { return main.snapshot()->count ? main.snapshot()->count->status() : std::string(); };
    if (!window.click(QStringLiteral("count-seal")) ||
        !test::waitUntil([&] { return !main.busy() && (main.failure() || status() != "DRAFT"); }) ||
        status() != "PENDING_REVIEW") {
        return QStringLiteral("the count was not sent for review: ") + problemOf(main);
    }
    const QString shortName = QString::fromStdString(missing.name);
    if (const std::optional<QString> problem = approveOnCountReview(cloud, window, countId, shortName, [&] { tell("review"); })) {
        return problem;
    }

    // Back at the Main, the pharmacist reads the owner's decision.
    app.router().go(QStringLiteral("/main/count"));
    const QString read = QStringLiteral("Approved · applies at next sync");
    if (!window.click(QStringLiteral("count-detail-read")) ||
        !test::waitUntil([&] { return !main.busy() && (main.failure() || tileValue(window, "count-review-tile") == read); }) ||
        main.failure()) {
        return QStringLiteral("the Main did not read the owner's approval: ") + problemOf(main);
    }
    approved = {countId, shortCounted};
    return std::nullopt;
}

std::optional<QString> checkMainCount(LocalCloud& cloud, const std::function<void(const QString&)>& reached) {
    ToveraApp& app = cloud.app();
    MainAuthController& main = app.mainController();
    test::WindowDriver window(app.window());
    auto tell = [&reached](const char* step) {
        if (reached) reached(QString::fromLatin1(step));
    };
    const test::ShelfProduct& missing = countedShort();
    ApprovedCount approved;
    if (std::optional<QString> problem = countAndApprove(cloud, approved, reached)) return problem;
    const std::string& countId = approved.countId;
    const BigInteger shortCounted = approved.shortCounted;

    // The pharmacist opens the day, which applies the approved count.
    if (!window.click(QStringLiteral("main-open-day")) ||
        !test::waitUntil([&] { return !main.busy() && (main.failure() || main.snapshot()->businessDay); }) || main.failure()) {
        return QStringLiteral("the day did not open with the approved count: ") + problemOf(main);
    }
    const std::optional<Json> served = cloud.mainWork().counts().count(countId);
    if (!served || served->value("status", "") != "CONFIRMED") {
        return QStringLiteral("the service did not take in the Main's application of the count");
    }
    if (!test::waitUntil([&] {
            // The branch is no longer blocked, and the next count waits for the next business day.
            return !main.snapshot()->count && tileValue(window, "count-review-tile") == QStringLiteral("No Count") &&
                   tileValue(window, "count-blocked-tile") == QStringLiteral("Not ready");
        })) {
        return QStringLiteral("the finished count still reads %1 and the branch %2")
            .arg(tileValue(window, "count-review-tile"), tileValue(window, "count-blocked-tile"));
    }

    // Nothing of the count holds the Main's Full Sync and logout.
    app.router().go(QStringLiteral("/main"));
    const auto lastRun = [&main] {
        const auto& last = main.snapshot() ? main.snapshot()->lastFullSync : std::nullopt;
        return last ? last->context.runId() : std::string();
    };
    const std::string runBefore = lastRun();
    if (!window.click(QStringLiteral("main-full-sync")) ||
        !test::waitUntil([&] { return !main.busy() && (main.failure() || lastRun() != runBefore); }) || main.failure()) {
        return QStringLiteral("Full Sync is held after the count: ") + problemOf(main);
    }
    if (window.shown(QStringLiteral("main-refresh-held-proof")) ||
        !test::waitUntil([&] {
            const QWidget* logout = window.visible(QStringLiteral("main-logout"));
            return logout != nullptr && logout->isEnabled();
        })) {
        return QStringLiteral("the Main's logout is held after the count");
    }
    tell("applied");

    // The counter sells from the counted stock.
    const QString counted = typedQuantity(shortCounted);
    app.router().go(QStringLiteral("/main/sale"));
    if (!counterSearchShown(window)) return QStringLiteral("the counter does not show its catalogue");
    QStringList drawn;
    if (!test::waitUntil([&] {
            drawn = drawnStock(*app.window(), missing.stockId);
            return drawn.contains(counted);
        })) {
        return QStringLiteral("the counter lists %1 as \"%2\", not the counted %3")
            .arg(QString::fromStdString(missing.name), drawn.join(QStringLiteral(" | ")), counted);
    }
    tell("counter");
    return std::nullopt;
}

std::optional<QString> checkUnappliedCount(LocalCloud& cloud) {
    ToveraApp& app = cloud.app();
    MainAuthController& main = app.mainController();
    test::WindowDriver window(app.window());
    // The owner's decision leaves out the lot the pharmacist took the missing unit off, as an older service did.
    cloud.mainWork().counts().decideWith([](Json decision) {
        decision["allocations"] = Json::array();
        return decision;
    });
    ApprovedCount approved;
    if (std::optional<QString> problem = countAndApprove(cloud, approved)) return problem;

    // The day's opening cannot apply it: the page says which count and line, why, and what to press.
    if (!window.click(QStringLiteral("main-open-day")) || !test::waitUntil([&] { return !main.busy(); })) {
        return QStringLiteral("the day's opening did not end");
    }
    const std::optional<Words> said = mainFailureWords(main.failure(), main.snapshot() ? &*main.snapshot() : nullptr);
    const QString line = QString::fromStdString(countedShort().name);
    if (!said || !said->en.startsWith(QStringLiteral("Main cannot apply the Count of ")) || !said->en.contains(line) ||
        !said->en.contains(QStringLiteral("Press Synchronize and open business day"))) {
        return QStringLiteral("the refused count reads \"%1\"").arg(said ? said->en : problemOf(main));
    }
    if (!test::waitUntil([&] {
            const QList<TextView*> texts = app.window()->findChildren<TextView*>();
            return std::any_of(texts.begin(), texts.end(),
                               [&](const TextView* text) { return text->isVisible() && text->text().contains(said->en); });
        })) {
        return QStringLiteral("the page does not show why the count is not applied");
    }

    // Pressed as the words say, the day opens without the count, which the service cancelled.
    if (!window.click(QStringLiteral("main-open-day")) ||
        !test::waitUntil([&] { return !main.busy() && (main.failure() || main.snapshot()->businessDay); }) ||
        main.failure()) {
        return QStringLiteral("the day did not open without the count: ") + problemOf(main);
    }
    const std::optional<Json> served = cloud.mainWork().counts().count(approved.countId);
    if (!served || served->value("status", "") != "CANCELLED") return QStringLiteral("the service did not cancel the count");
    if (!test::waitUntil([&] {
            const auto& gates = main.snapshot()->gates;
            return !main.snapshot()->count && !gates.contains("COUNT") && !gates.contains("DAY");
        })) {
        return QStringLiteral("the cancelled count still holds the branch");
    }

    // And the counter sells, the first sale's paid order giving way to a new one.
    app.router().go(QStringLiteral("/main/sale"));
    if (!counterSearchShown(window)) return QStringLiteral("the counter does not show its catalogue");
    if (std::optional<QString> problem = openPickUpOrder(app)) return problem;
    return sellForCash(cloud, countedShort());
}

}  // namespace tovera::local

namespace tovera::local {

std::optional<QString> checkHeldDayOpening(LocalCloud& cloud) {
    ToveraApp& app = cloud.app();
    MainAuthController& main = app.mainController();
    test::WindowDriver window(app.window());
    ApprovedCount approved;
    if (std::optional<QString> problem = countAndApprove(cloud, approved)) return problem;

    // The service opens the day, but its answer is lost on the way: the day's proof stays held.
    cloud.fullSync().deliverNext("open-day", test::FakeAnswer::Delivery::closeAfterRequest);
    if (!window.click(QStringLiteral("main-open-day")) || !test::waitUntil([&] { return !main.busy(); }) || !main.failure()) {
        return QStringLiteral("the day's opening did not stop on its lost answer");
    }
    if (!main.snapshot()->gates.contains("DAY")) return QStringLiteral("the day's proof is not held after the lost answer");

    // The Main's page says what holds the branch and to press Resume / refresh status; pressed, the day opens.
    app.router().go(QStringLiteral("/main"));
    const QString press = QStringLiteral("Press Resume / refresh status.");
    if (!test::waitUntil([&] {
            const QList<TextView*> texts = app.window()->findChildren<TextView*>();
            return std::any_of(texts.begin(), texts.end(),
                               [&](const TextView* text) { return text->isVisible() && text->text().contains(press); });
        })) {
        return QStringLiteral("the Main's page does not name the press: ") + problemOf(main);
    }
    if (!test::waitUntil([&] {
            const QWidget* refresh = window.visible(QStringLiteral("main-blocked-refresh"));
            return refresh != nullptr && refresh->isEnabled();
        }) ||
        !window.click(QStringLiteral("main-blocked-refresh")) ||
        !test::waitUntil([&] {
            const auto& gates = main.snapshot()->gates;
            return !main.busy() && (main.failure() || (main.snapshot()->businessDay && !gates.contains("DAY") && !gates.contains("COUNT")));
        }) ||
        main.failure()) {
        return QStringLiteral("Resume / refresh status did not open the day: ") + problemOf(main);
    }
    const std::optional<Json> served = cloud.mainWork().counts().count(approved.countId);
    if (!served || served->value("status", "") != "CONFIRMED") return QStringLiteral("the count was not applied at the opening");

    // And the counter sells, the first sale's paid order giving way to a new one.
    app.router().go(QStringLiteral("/main/sale"));
    if (!counterSearchShown(window)) return QStringLiteral("the counter does not show its catalogue");
    if (std::optional<QString> problem = openPickUpOrder(app)) return problem;
    return sellForCash(cloud, countedShort());
}

}  // namespace tovera::local
