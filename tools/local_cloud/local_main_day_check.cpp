// The Main's day beyond the sale, followed through the window as a pharmacist and the owner work it.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimeEdit>

#include "features/auth/auth_controller.h"
#include "features/main/main_auth_controller.h"
#include "features/printing/code128.h"
#include "features/reports/closing_shift_view.h"
#include "features/reports/filter_button.h"
#include "local_cloud/local_cloud.h"
#include "local_cloud/local_cloud_check.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/write/main_clock.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/reports/report_amount.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "support/seeded_pharmacy.h"
#include "support/window_driver.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::local {
namespace {

std::optional<QString> failed(const char* step) { return QString::fromLatin1(step); }

// The first shown control whose key matches `pattern`.
template <typename T = QWidget>
T* firstShown(QWidget* window, const QString& pattern) {
    const QRegularExpression key(QRegularExpression::anchoredPattern(pattern));
    for (T* widget : window->findChildren<T*>(key)) {
        if (widget->isVisible()) return widget;
    }
    return nullptr;
}

// Picks the item at `index` of the select with this key with the arrow keys, as a person does; the page may be
// rebuilt on each pick, so the select is found again after every key.
bool chooseIndex(const test::WindowDriver& window, const QString& key, int wanted) {
    for (int step = 0; step < 20; ++step) {
        QComboBox* box = nullptr;
        if (!test::waitUntil([&] { return (box = window.visible<QComboBox>(key)) != nullptr; }) || wanted >= box->count()) {
            return false;
        }
        const int at = box->currentIndex();
        if (at == wanted) return true;
        box->setFocus();
        QTest::keyClick(box, at < wanted ? Qt::Key_Down : Qt::Key_Up);
        const int next = at < wanted ? at + 1 : at - 1;
        if (!test::waitUntil([&] {
                auto* shown = window.visible<QComboBox>(key);
                return shown != nullptr && shown->currentIndex() == next;
            })) {
            return false;
        }
    }
    return false;
}

bool chooseText(const test::WindowDriver& window, const QString& key, const QString& text) {
    auto* box = window.visible<QComboBox>(key);
    return box != nullptr && chooseIndex(window, key, box->findText(text));
}

}  // namespace

bool chooseData(const test::WindowDriver& window, const QString& key, const std::string& data) {
    QComboBox* box = nullptr;
    if (!test::waitUntil([&] { return (box = window.visible<QComboBox>(key)) != nullptr && box->isEnabled(); })) return false;
    const int index = box->findData(QString::fromStdString(data));
    if (index < 0) return false;
    box->setCurrentIndex(index);
    emit box->activated(index);
    return true;
}

bool tick(const test::WindowDriver& window, const QString& key) {
    QCheckBox* box = nullptr;
    if (!test::waitUntil([&] { return (box = window.visible<QCheckBox>(key)) != nullptr && box->isEnabled(); })) return false;
    if (!box->isChecked()) box->click();
    return box->isChecked();
}

namespace {

// The pharmacist opens the return page, scans the sold order's receipt and asks the owner's approval for one of
// its boxes, unopened, back as the wrong medicine. Answers the approval request's id.
std::variant<std::string, QString> askReturnApproval(LocalCloud& cloud, test::WindowDriver& window) {
    std::optional<std::string> number;
    if (!test::waitUntil([&] { return (number = lastOrderNumber(cloud.branch())).has_value(); })) {
        return QStringLiteral("the sold order never reached the service");
    }
    cloud.app().router().go(QStringLiteral("/main/returns"));
    if (!test::waitUntil([&] { return window.shown(QStringLiteral("return-order")); })) return QStringLiteral("the return page did not load");
    if (window.shown(QStringLiteral("return-blocked"))) return QStringLiteral("the return page is blocked");
    const QString orderNumber = QString::fromStdString(*number);
    if (!window.wedgeScan(receiptCode(orderNumber)) || !test::waitUntil([&] {
            auto* order = window.visible<QComboBox>(QStringLiteral("return-order"));
            return order != nullptr && order->currentText().contains(orderNumber);
        })) {
        return QStringLiteral("the receipt's scan did not open the sold order");
    }
    if (!chooseIndex(window, QStringLiteral("return-line"), 0) || !chooseIndex(window, QStringLiteral("return-allocation"), 0) ||
        !window.typeInto(QStringLiteral("return-quantity"), QStringLiteral("1")) || !window.click(QStringLiteral("return-add-portion")) ||
        !test::waitUntil([&] { return firstShown(cloud.app().window(), QStringLiteral("return-remove-.+")) != nullptr; }) ||
        !chooseText(window, QStringLiteral("return-reason"), QStringLiteral("Wrong medicine")) ||
        !window.click(QStringLiteral("return-pack-SEALED"))) {
        return QStringLiteral("one box of the sale could not be drafted back");
    }
    if (!window.click(QStringLiteral("return-ask-approval")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("return-approval-WAITING")); })) {
        return QStringLiteral("the return was not sent for approval");
    }
    const std::optional<std::string> request = cloud.waitingReturnRequest();
    if (!request) return QStringLiteral("the service holds no return waiting for approval");
    return *request;
}

// The owner, in the user account, approves the waiting return.
std::optional<QString> approveReturn(ToveraApp& app, test::WindowDriver& window, const std::string& requestId) {
    app.router().go(QStringLiteral("/human/returns"));
    const QString approve = QStringLiteral("return-approve-") + QString::fromStdString(requestId);
    if (!window.click(approve) || !test::waitUntil([&] { return !window.shown(approve); })) {
        return failed("the owner could not approve the return");
    }
    return std::nullopt;
}

// Back at the Main, the pharmacist reads the approval and records the return, which syncs.
std::optional<QString> recordApprovedReturn(ToveraApp& app, test::WindowDriver& window) {
    app.router().go(QStringLiteral("/main/returns"));
    if (!window.click(QStringLiteral("return-check-approval")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("return-approval-APPROVED")); })) {
        return failed("the Main did not read the owner's approval");
    }
    if (!window.click(QStringLiteral("return-prepare-approved")) || !window.click(QStringLiteral("return-confirm-record"))) {
        return failed("the approved return could not be recorded");
    }
    if (!test::waitUntil([&] { return window.shown(QStringLiteral("return-state-APPLIED")); })) {
        const QWidget* stage = firstShown(app.window(), QStringLiteral("return-state-.+"));
        return QStringLiteral("the recorded return did not sync: ") + (stage ? stage->objectName() : QStringLiteral("no stage shown")) +
               (window.shown(QStringLiteral("return-confirm-refund")) ? QStringLiteral(", its confirmation still open") : QString()) +
               (window.shown(QStringLiteral("return-failure")) ? QStringLiteral(", with a failure shown") : QString());
    }
    return std::nullopt;
}

// The owner writes off a box of a shelf product at the retail branch on the user account's Waste page.
std::optional<QString> wasteFromUserAccount(ToveraApp& app, test::WindowDriver& window, const test::ShelfProduct& product) {
    app.router().go(QStringLiteral("/human/waste"));
    if (!window.typeInto(QStringLiteral("waste-lot-search"), QString::fromStdString(product.name)) ||
        !window.click(QStringLiteral("waste-lot-search-submit")) ||
        !test::waitUntil([&] { return firstShown(app.window(), QStringLiteral("waste-lot-.{36}")) != nullptr ||
                                      window.shown(QStringLiteral("waste-lot-chosen")); })) {
        return failed("the user account's Waste found no lot of the product");
    }
    if (!window.shown(QStringLiteral("waste-lot-chosen"))) firstShown<QAbstractButton>(app.window(), QStringLiteral("waste-lot-.{36}"))->click();
    if (!window.typeInto(QStringLiteral("waste-reason"), QStringLiteral("DAMAGED")) ||
        !window.typeInto(QStringLiteral("waste-quantity"), QString::number(product.perBox)) ||
        !tick(window, QStringLiteral("waste-create-review")) || !window.click(QStringLiteral("waste-create")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("waste-decision-review")); }) ||
        !tick(window, QStringLiteral("waste-decision-review")) || !window.click(QStringLiteral("waste-confirm")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("waste-pending")); })) {
        return failed("the Waste could not be confirmed in the user account");
    }
    return std::nullopt;
}

// The owner requests two boxes of a shelf product from the warehouse for the branch, approves and dispatches them.
std::optional<QString> requestTransfer(LocalCloud& cloud, test::WindowDriver& window, const test::ShelfProduct& product,
                                       const QString& number) {
    ToveraApp& app = cloud.app();
    app.router().go(QStringLiteral("/human/transfers/manage"));
    if (!chooseData(window, QStringLiteral("transfer-source"), cloud.warehouseId()) ||
        !chooseData(window, QStringLiteral("transfer-destination"), cloud.scope().branchId()) ||
        !window.typeInto(QStringLiteral("transfer-search"), QString::fromStdString(product.name)) ||
        !window.click(QStringLiteral("transfer-search-submit")) ||
        !window.click(QStringLiteral("transfer-choose-") + QString::fromStdString(product.productId)) ||
        !window.typeInto(QStringLiteral("transfer-quantity"), QStringLiteral("2")) || !window.click(QStringLiteral("transfer-add-line")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("transfer-line-0")); }) ||
        !window.typeInto(QStringLiteral("transfer-request-number"), number) || !window.click(QStringLiteral("transfer-create"))) {
        return failed("the transfer could not be requested");
    }
    if (!window.click(QStringLiteral("transfer-approve")) || !window.click(QStringLiteral("transfer-dispatch")) ||
        !test::waitUntil([&] { return cloud.transferStatus(number.toStdString()) == "IN_TRANSIT"; })) {
        return failed("the requested transfer was not approved and dispatched");
    }
    return std::nullopt;
}

// At the Main's Receive transfer the pharmacist picks the transfer on its way, takes in all of it and confirms.
std::optional<QString> receiveTransfer(LocalCloud& cloud, test::WindowDriver& window, const QString& number) {
    ToveraApp& app = cloud.app();
    app.router().go(QStringLiteral("/main/transfers/receive"));
    QComboBox* pick = nullptr;
    if (!test::waitUntil([&] {
            pick = window.visible<QComboBox>(QStringLiteral("transfer-pick"));
            return pick != nullptr && pick->findText(number, Qt::MatchStartsWith) >= 0;
        })) {
        return failed("Receive transfer did not list the transfer on its way");
    }
    const int index = pick->findText(number, Qt::MatchStartsWith);
    pick->setCurrentIndex(index);
    emit pick->activated(index);
    QLineEdit* portion = nullptr;
    if (!test::waitUntil([&] { return (portion = firstShown<QLineEdit>(app.window(), QStringLiteral("transfer-portion-.+"))) != nullptr; })) {
        return failed("the transfer's lines did not load");
    }
    QTest::keyClicks(portion, QStringLiteral("2"));
    if (!window.typeInto(QStringLiteral("transfer-number"), number + QStringLiteral("-R")) ||
        !window.click(QStringLiteral("transfer-review")) || !tick(window, QStringLiteral("transfer-physical")) ||
        !window.click(QStringLiteral("transfer-confirm"))) {
        return failed("the transfer's receipt could not be confirmed");
    }
    if (!test::waitUntil([&] { return cloud.transferStatus(number.toStdString()) == "RECEIVED"; })) {
        return failed("the received transfer is not received in the user account");
    }
    return std::nullopt;
}

// The pharmacist syncs after the receipt, on Sync and recovery: the Main takes in what the service echoed of it and
// the feed goes on.
std::optional<QString> syncAfterReceipt(LocalCloud& cloud, test::WindowDriver& window) {
    MainAuthController& main = cloud.app().mainController();
    cloud.app().router().go(QStringLiteral("/main"));
    if (!window.click(QStringLiteral("main-sync-refresh")) || !test::waitUntil([&] { return !main.busy(); })) {
        return failed("the sync after the receipt did not end");
    }
    if (main.failure()) return QStringLiteral("the sync after the receipt stopped: ") + problemOf(main);
    if (main.snapshot() && main.snapshot()->feedRefusal) {
        return QStringLiteral("the Main refused the receipt's echo: ") + QString::fromStdString(main.snapshot()->feedRefusal->reason);
    }
    return std::nullopt;
}

// Drawer cash as the service holds it: when it moved and how much, negative when it was paid out.
struct DrawerCash {
    ProtocolInstant at;
    ReportAmount amount;
};

// The Main's cash captures, at what they kept of the money handed over (the change went back), and its cash
// refunds of returns, in the order they were uploaded.
std::vector<DrawerCash> drawerCash(const test::FakeBranchService& branch) {
    std::vector<DrawerCash> moved;
    for (const OperationEnvelope& envelope : branch.appliedEnvelopes()) {
        const std::string& type = envelope.operation().operationType();
        const Json payload = envelope.payload();
        if (type == "ORDER_PAYMENT") {
            for (const Json& capture : payload.value("payments", Json::array())) {
                if (!memberIs(capture, "method", "CASH")) continue;
                // A plain cash capture takes the exact amount and names no share of it.
                const std::string* kept = textMember(objectField(capture, "request_snapshot"), "allocated_amount");
                moved.push_back({ProtocolInstant::parse(stringField(capture, "captured_at")),
                                 ReportAmount::parse(kept != nullptr ? *kept : stringField(capture, "amount"))});
            }
        } else if (type == "SALE_RETURN" && memberIs(objectField(payload, "intent"), "refund_method", "CASH")) {
            moved.push_back({ProtocolInstant::parse(stringField(payload, "confirmed_at")),
                             ReportAmount::zero() - ReportAmount::parse(stringField(objectField(payload, "quote"), "grand_total"))});
        }
    }
    return moved;
}

// The shift a pharmacist closes after the day's cash sale: its business day from the day start to the minute after
// now, or to the day start again (the whole day) once that day is over, as it is just after the day start.
struct ShiftTimes {
    std::string day;
    std::string from;
    std::string to;
};

ShiftTimes shiftUntilNow(const MainPharmacyClock& clock, const ProtocolInstant& sale) {
    const QDateTime next = QDateTime::currentDateTimeUtc().addSecs(60);
    const ProtocolInstant nextMinute = ProtocolInstant::parse(next.toString(Qt::ISODate).toStdString());
    std::string day = clock.businessDate(sale);
    std::string to = clock.businessDate(nextMinute) == day ? clock.clockTimeOf(nextMinute) : clock.dayStart();
    return {std::move(day), clock.dayStart(), std::move(to)};
}

// What the shift's filter keyed `key` reads; empty while none shows.
QString filterLabel(const test::WindowDriver& window, const QString& key) {
    const auto* filter = window.visible<FilterButton>(key);
    return filter != nullptr ? filter->label() : QString();
}

// Picks `time` ("HH:MM") on the shift's time field keyed `key` in its time picker, and waits until the field reads it:
// the page takes the picked time a moment after the picker closes.
bool pickShiftTime(test::WindowDriver& window, const QString& key, const std::string& time) {
    const QString shown = shiftTimeText(QString::fromStdString(time));
    if (!test::waitUntil([&] { return window.shown(key); })) return false;
    if (filterLabel(window, key) == shown) return true;
    const auto picker = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->objectName() == QStringLiteral("shift-time-picker")) return top->findChild<QTimeEdit*>();
        }
        return static_cast<QTimeEdit*>(nullptr);
    };
    if (!window.click(key) || !test::waitUntil([&] { return picker() != nullptr; })) return false;
    QTimeEdit* edit = picker();
    edit->setTime(QTime::fromString(QString::fromStdString(time), QStringLiteral("HH:mm")));
    auto* dialog = qobject_cast<QDialog*>(edit->window());
    if (dialog == nullptr) return false;
    dialog->accept();
    return test::waitUntil([&] { return filterLabel(window, key) == shown; });
}

// Picks the business day `day` on the shift's day field, once the page has read its days, and waits until it reads it.
bool pickShiftDay(test::WindowDriver& window, const std::string& day) {
    const QString key = QStringLiteral("shift-day");
    const QString shown = formatBusinessDate(QString::fromStdString(day), ToveraLanguage::isArabic());
    if (!test::waitUntil([&] { return window.shown(key) && window.visible(key)->isEnabled(); })) return false;
    if (filterLabel(window, key) == shown) return true;
    return window.click(key) && window.click(key + QLatin1Char('-') + QString::fromStdString(day)) &&
           test::waitUntil([&] { return filterLabel(window, key) == shown; });
}

// On the Main's reports the pharmacist closes the shift of the day's cash sale from the day's start to now, whatever
// the hour: the cash taken is the sale's cash less the refund of its return, as the service holds them; the cash is
// counted as expected and saved, and the service holds the count.
std::optional<QString> countShiftCash(LocalCloud& cloud, test::WindowDriver& window) {
    MainRuntime* runtime = cloud.app().mainController().runtime();
    if (runtime == nullptr) return failed("the Main is not running");
    const MainPharmacyClock clock = test::runTask(runtime->services().pharmacyClock());
    const std::vector<DrawerCash> moved = drawerCash(cloud.branch());
    if (moved.empty() || moved.front().amount <= ReportAmount::zero()) return failed("the service holds no cash sale");
    const ShiftTimes shift = shiftUntilNow(clock, moved.front().at);
    ReportAmount taken = ReportAmount::zero();
    for (const DrawerCash& cash : moved) {
        if (clock.businessDate(cash.at) == shift.day) taken = taken + cash.amount;
    }

    cloud.app().router().go(QStringLiteral("/main/reports"));
    if (!window.click(QStringLiteral("report-kind-closingShift")) || !pickShiftDay(window, shift.day) ||
        !pickShiftTime(window, QStringLiteral("shift-from"), shift.from) ||
        !pickShiftTime(window, QStringLiteral("shift-to"), shift.to)) {
        return QStringLiteral("the shift of %1 from %2 to %3 could not be chosen")
            .arg(QString::fromStdString(shift.day), QString::fromStdString(shift.from), QString::fromStdString(shift.to));
    }
    if (!window.click(QStringLiteral("shift-show")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("count-field")) && window.visible(QStringLiteral("count-field"))->isEnabled(); })) {
        return failed("Counted cash could not be entered");
    }
    // "Expected cash EGP 1,234.50 = taken 1,300.00 − payouts 65.50": the amounts, without their grouping.
    static const QRegularExpression figures(QStringLiteral("Expected cash EGP ([0-9,]+\\.[0-9]{2}) = taken ([0-9,]+\\.[0-9]{2})"));
    const QString line = shownText(window, QStringLiteral("count-expected"));
    const QRegularExpressionMatch read = figures.match(line);
    const QString expected = read.captured(1).remove(QLatin1Char(','));
    if (!read.hasMatch() || read.captured(2) != QString::fromStdString(taken.show()) ||
        compareDecimals(expected.toStdString(), "0") <= 0) {
        return QStringLiteral("the shift's cash taken is not the day's cash sale less its refund, EGP %1: %2")
            .arg(QString::fromStdString(taken.show()), line);
    }
    if (!window.typeInto(QStringLiteral("count-field"), expected) || !window.click(QStringLiteral("count-save")) ||
        !test::waitUntil([&] { return !cloud.mainWork().shiftCounts().applied().empty(); })) {
        return failed("the shift's count did not reach the service");
    }
    const Json& count = cloud.mainWork().shiftCounts().applied().back();
    if (count.value("counted_cash", "") != count.value("expected_cash", "-")) {
        return QStringLiteral("the shift's counted cash %1 is not its expected %2")
            .arg(QString::fromStdString(count.value("counted_cash", "")), QString::fromStdString(count.value("expected_cash", "")));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> lastOrderNumber(const test::FakeBranchService& branch) {
    std::optional<std::string> number;
    for (const OperationEnvelope& envelope : branch.appliedEnvelopes()) {
        if (envelope.operation().operationType() != "ORDER_APPROVAL") continue;
        const Json payload = envelope.payload();
        const Json* order = findMember(payload, "order");
        if (const std::string* text = order != nullptr ? textMember(*order, "order_number") : nullptr) number = *text;
    }
    return number;
}

std::optional<QString> checkReturnBeforeCount(LocalCloud& cloud) {
    ToveraApp& app = cloud.app();
    MainAuthController& main = app.mainController();
    test::WindowDriver window(app.window());
    const std::variant<std::string, QString> asked = askReturnApproval(cloud, window);
    if (const QString* problem = std::get_if<QString>(&asked)) return *problem;
    if (!signInOwnerBesideMain(cloud, window)) return failed("the owner could not sign in beside the Main");
    if (const std::optional<QString> problem = approveReturn(app, window, std::get<std::string>(asked))) return problem;

    // The pharmacist prepares the approved return, then answers its confirmation "Not now".
    app.router().go(QStringLiteral("/main/returns"));
    if (!window.click(QStringLiteral("return-check-approval")) ||
        !test::waitUntil([&] { return window.shown(QStringLiteral("return-approval-APPROVED")); }) ||
        !window.click(QStringLiteral("return-prepare-approved")) || !window.click(QStringLiteral("return-confirm-cancel")) ||
        !test::waitUntil([&] { return !window.shown(QStringLiteral("return-confirm-refund")) && main.snapshot() &&
                                      main.snapshot()->unresolvedPaidReturn; })) {
        return failed("the approved return was not left prepared");
    }

    // The Count cannot start past the open return: its checks say so, and where to finish it.
    app.router().go(QStringLiteral("/main/count"));
    const QString check = QStringLiteral("Paid return not recorded · finish it on Paid returns");
    QStringList shown;
    if (!test::waitUntil([&] {
            shown.clear();
            for (const StatusChip* chip : app.window()->findChildren<StatusChip*>()) {
                if (chip->isVisible()) shown << chip->label()->text();
            }
            return shown.contains(check);
        })) {
        return QStringLiteral("the Count's checks read \"%1\"").arg(shown.join(QStringLiteral(" | ")));
    }
    const QWidget* start = window.visible(QStringLiteral("count-start-FULL"));
    if (start == nullptr || start->isEnabled()) return failed("the Count can be started past the open return");

    // Finished on Paid returns as the words say, here by cancelling it before it is saved.
    app.router().go(QStringLiteral("/main/returns"));
    if (!window.click(QStringLiteral("return-cancel")) ||
        !test::waitUntil([&] { return !main.busy() && main.snapshot() && !main.snapshot()->unresolvedPaidReturn; })) {
        return failed("the open return could not be cancelled");
    }

    // Back on Count and day the Count starts, is approved and applied at the day's opening, and the counter sells.
    if (const std::optional<QString> problem = checkMainCount(cloud)) return problem;
    if (const std::optional<QString> problem = openPickUpOrder(app)) return problem;
    return sellForCash(cloud, countedShort());
}

std::optional<QString> checkMainDay(LocalCloud& cloud, const std::function<void(const QString&)>& reached) {
    ToveraApp& app = cloud.app();
    test::WindowDriver window(app.window());
    auto tell = [&reached](const char* step) {
        if (reached) reached(QString::fromLatin1(step));
    };
    const std::variant<std::string, QString> asked = askReturnApproval(cloud, window);
    if (const QString* problem = std::get_if<QString>(&asked)) return *problem;

    if (!signInOwnerBesideMain(cloud, window)) return failed("the owner could not sign in beside the Main");
    if (const std::optional<QString> problem = approveReturn(app, window, std::get<std::string>(asked))) return problem;
    const std::vector<test::ShelfProduct>& shelf = test::pharmacyShelf();
    const test::ShelfProduct& wasted = shelf.at(3);
    if (const std::optional<QString> problem = wasteFromUserAccount(app, window, wasted)) return problem;
    const QString number = QStringLiteral("TR-0002");
    // Of the batch the first sale sold from: the receipt moves on from the stock the sale left.
    if (const std::optional<QString> problem = requestTransfer(cloud, window, *LocalCloud::counterAdvice().first, number)) {
        return problem;
    }

    if (const std::optional<QString> problem = recordApprovedReturn(app, window)) return problem;
    tell("return");
    if (!test::waitUntil([&] { return cloud.wasteConfirmedOnMain(); })) return failed("the user account's Waste never reached the Main");
    tell("waste");
    if (const std::optional<QString> problem = receiveTransfer(cloud, window, number)) return problem;
    if (const std::optional<QString> problem = syncAfterReceipt(cloud, window)) return problem;
    tell("transfer");
    if (const std::optional<QString> problem = countShiftCash(cloud, window)) return problem;
    tell("shift");
    return std::nullopt;
}

}  // namespace tovera::local
