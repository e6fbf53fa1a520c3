/*
 * Checks the pharmacy configuration page as a whole: who sees it, which reads a branch card
 * offers, where the panels appear after a read, and how the page looks in both languages, both
 * shades and two widths. The page follows the controller, while the setting panels inside it run
 * their own reads, so a test has to wait for both. A redraw replaces widgets and leaves the old
 * ones hidden until their deferred deletion, which is why the helpers search for visible widgets
 * and why kept pointers are used to prove that a panel survived. The look is shared by the whole
 * process and is put back after each image test.
 */
#include <QDialog>
#include <QLineEdit>

#include "features/auth/owner_flow_fixture.h"
#include "features/configuration/delivery_fees_panel.h"
#include "features/configuration/medical_features_panel.h"
#include "features/configuration/new_day_time_panel.h"
#include "features/configuration/payment_policy_panel.h"
#include "features/configuration/pharmacy_configuration_page.h"
#include "features/configuration/setting_switch_panels.h"
#include "features/counts/count_policy_panel.h"
#include "support/pending_layouts.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

// The refusal text shown in place of the settings; the access test expects it exactly when the
// controls are absent.
const QString kOwnerOnly = QStringLiteral("Only the pharmacy owner reads and changes the pharmacy configuration.");

class PharmacyConfigurationPageTest : public OwnerFlowFixture {
protected:
    static bool shows(QWidget& page, const QString& text) {
        // isVisibleTo() takes hidden parents between the text and the page into account, so a text
        // inside a replaced panel does not count, even though findChildren() still returns it.
        for (TextView* view : page.findChildren<TextView*>()) {
            if (view->text() == text && view->isVisibleTo(&page)) return true;
        }
        return false;
    }
    // The visible panel of its kind; a replaced one waits hidden for its deletion.
    template <typename Panel>
    static Panel* shownPanel(QWidget& page) {
        for (Panel* panel : page.findChildren<Panel*>()) {
            if (panel->isVisibleTo(&page)) return panel;
        }
        return nullptr;
    }
    // The shown control of the key; a redrawn one waits hidden for its deletion.
    static QWidget* shownKeyed(QWidget& page, const QString& key) {
        for (QWidget* widget : page.findChildren<QWidget*>(key)) {
            if (widget->isVisibleTo(&page)) return widget;
        }
        // Records a failure but cannot stop the test. Most callers use the result at once, so a
        // missing key is followed by a null dereference; the printed key tells which one it was.
        ADD_FAILURE() << key.toStdString();
        return nullptr;
    }
    // Panel is named by the caller, which lets a lambda without captures convert to the function
    // pointer. With no panel of the kind on the page the answer is true, so pages that show no
    // settings do not hold up the wait.
    template <typename Panel>
    static bool noneBusy(QWidget& page, bool (*busy)(const Panel&)) {
        const QList<Panel*> panels = page.findChildren<Panel*>();
        return std::none_of(panels.begin(), panels.end(), [busy](Panel* p) { return busy(*p); });
    }
    // Shows the page at a width and lets deferred deletions run, until the
    // setting panels' own reads ended and the layouts they grew settled.
    static void show(QWidget& page, int width = 1280) {
        showAt(page, width, 900);
        settle();
        // The condition looks the panels up again on every try, because a redraw during the wait
        // may replace them. The ASSERT ends this helper only, not the test that called it.
        ASSERT_TRUE(waitUntil([&] {
            return noneBusy<SettingSwitchPanel>(page, [](const SettingSwitchPanel& p) { return p.state().busy(); }) &&
                   noneBusy<NewDayTimePanel>(page, [](const NewDayTimePanel& p) { return p.state().busy(); }) &&
                   noneBusy<MedicalFeaturesPanel>(page, [](const MedicalFeaturesPanel& p) { return p.busy(); }) &&
                   noneBusy<DeliveryFeesPanel>(page, [](const DeliveryFeesPanel& p) { return p.busy(); });
        }));
        // Each layout above a grown panel runs on its own posted request.
        for (int pass = 0; pass < 3; ++pass) settle();
        layOutPending();
    }
    // Starts the read through the page's own button, not the controller, so the button's wiring is
    // tested too. settle() then lets the page redraw before the caller looks for the panel.
    std::string readCountPolicyOf(QWidget& page, const std::string& branchId) {
        press(page, QStringLiteral("read-count-policy-") + QString::fromStdString(branchId));
        settle();
        return branchId;
    }
};

TEST_F(PharmacyConfigurationPageTest, OnlyTheOwnerOrAnAccountOpeningTheSectionSeesTheSettings) {
    struct Row {
        const char* name;
        std::vector<std::string> sections;
        bool owner;
        bool shown;
    };
    // An empty section list is allowed for the owner row only, since the staff path below calls
    // front() on it.
    for (const Row& row : std::vector<Row>{{"owner", {}, true, true},
                                           {"staff with the section", {"configuration"}, false, true},
                                           {"staff without it", {"reports"}, false, false}}) {
        SCOPED_TRACE(row.name);
        if (!row.owner) {
            // The name is made from the length of the section word: \"configuration\" gives u13
            // and \"reports\" gives u7. A new staff row needs a word of another length to get its
            // own account.
            const std::string username = std::string("u") + std::to_string(row.sections.front().size());
            service_.addStaff(username, "pass-word-1", row.sections, {service_.branches().front().id});
            signIn(username, "pass-word-1");
        } else {
            signInOwner();
        }
        PharmacyConfigurationPage page(*controller_);
        show(page);
        EXPECT_EQ(shows(page, kOwnerOnly), !row.shown);
        // Looks for any such widget, hidden or not: without access the controls must not exist on
        // the page at all.
        EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("human-refresh-branches")) != nullptr, row.shown);
        EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("count-policy-default-read")) != nullptr, row.shown);
    }
}

TEST_F(PharmacyConfigurationPageTest, OnlyARetailBranchOffersItsReadsAndEveryCardNamesItsKindAndStatus) {
    struct Row {
        std::string type;
        std::string status;
        QString kind;
        QString chip;
        bool reads;
    };
    // The type decides the kind and whether reads are offered; the status decides the chip alone.
    // A closed retail branch therefore still offers its reads. KIOSK and ARCHIVED stand for values
    // without wording of their own and show the general words.
    const std::vector<Row> rows = {
        {"RETAIL_BRANCH", "ACTIVE", QStringLiteral("Retail branch"), QStringLiteral("Active"), true},
        {"WAREHOUSE", "INACTIVE", QStringLiteral("Warehouse"), QStringLiteral("Inactive"), false},
        {"KIOSK", "SUSPENDED", QStringLiteral("Other location"), QStringLiteral("Suspended"), false},
        {"RETAIL_BRANCH", "CLOSED", QStringLiteral("Retail branch"), QStringLiteral("Closed"), true},
        {"RETAIL_BRANCH", "ARCHIVED", QStringLiteral("Retail branch"), QStringLiteral("Not active"), true},
    };
    std::vector<std::string> ids;
    for (const Row& row : rows) ids.push_back(service_.addBranch("Site " + row.status, row.type, row.status));
    // The branches were added in the service after the controller got its list, so the list is
    // fetched again before the page is built.
    runTask(controller_->refreshBranches());
    PharmacyConfigurationPage page(*controller_);
    show(page);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].type + " " + rows[i].status);
        const QString id = QString::fromStdString(ids[i]);
        auto* card = keyed<ListItemCard>(page, QStringLiteral("branch-") + id);
        ASSERT_NE(card, nullptr);
        // Searched inside the card, since another card may carry the same kind: three of the five
        // rows are retail branches.
        EXPECT_TRUE(shows(*card, rows[i].kind));
        auto* chip = card->findChild<StatusChip*>();
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->label()->text(), rows[i].chip);
        EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("read-payment-") + id) != nullptr, rows[i].reads);
        EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("read-count-policy-") + id) != nullptr, rows[i].reads);
    }
}

TEST_F(PharmacyConfigurationPageTest, EveryReadIsDisabledWhileAControllerOperationRuns) {
    const QString branch = QString::fromStdString(service_.branches().front().id);
    PharmacyConfigurationPage page(*controller_);
    show(page);
    const std::vector<QString> reads = {QStringLiteral("human-refresh-branches"), QStringLiteral("count-policy-default-read"),
                                        QStringLiteral("read-payment-") + branch,
                                        QStringLiteral("read-count-policy-") + branch};
    // click() returns without the event loop having run, so the read it started is still open at
    // the busy check on the next line.
    keyed(page, QStringLiteral("count-policy-default-read"))->click();
    ASSERT_TRUE(controller_->busy());
    // A page drawn while the read runs; no answer arrives before the event loop runs.
    PharmacyConfigurationPage during(*controller_);
    // showAt() is used here instead of show(), which waits on the event loop and could let the
    // read finish before the buttons are checked.
    showAt(during, 1280, 900);
    for (const QString& key : reads) EXPECT_FALSE(keyed(during, key)->isEnabled()) << key.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !controller_->busy(); }));
    show(during);
    // The end of the read redraws the page, so the enabled button may be a new one beside a hidden
    // old one; shownKeyed() picks the visible one.
    for (const QString& key : reads) EXPECT_TRUE(shownKeyed(during, key)->isEnabled()) << key.toStdString();
}

TEST_F(PharmacyConfigurationPageTest, TheCountPolicyPanelMovesToTheBranchReadAndBack) {
    // A reference into the controller's list. Its last use comes before the refresh below, which
    // may replace the entries.
    const OwnerBranch& first = controller_->branches().front();
    PharmacyConfigurationPage page(*controller_);
    show(page);
    // This hint fills the place of the pharmacy default while no default policy is shown there. It
    // therefore stays after a branch read and goes once the default is read.
    EXPECT_TRUE(shows(page, QStringLiteral("Read the policy to review or change it.")));
    EXPECT_EQ(shownPanel<CountPolicyPanel>(page), nullptr);

    readCountPolicyOf(page, first.id());
    CountPolicyPanel* branchPanel = shownPanel<CountPolicyPanel>(page);
    ASSERT_NE(branchPanel, nullptr);
    // In the branch column, under a panel titled with the branch's name.
    EXPECT_TRUE(shows(page, QStringLiteral("Count policy")));
    EXPECT_TRUE(shows(page, QString::fromStdString(first.name())));
    EXPECT_TRUE(shows(page, QStringLiteral("Read the policy to review or change it.")));

    // A redraw that keeps the scope and the row version keeps the panel and its choice.
    press(page, QStringLiteral("human-refresh-branches"));
    settle();
    // The same pointer means that the panel was kept and not rebuilt, so a choice half made in it
    // is not lost by a refresh.
    EXPECT_EQ(shownPanel<CountPolicyPanel>(page), branchPanel);

    press(page, QStringLiteral("count-policy-default-read"));
    settle();
    CountPolicyPanel* defaultPanel = shownPanel<CountPolicyPanel>(page);
    ASSERT_NE(defaultPanel, nullptr);
    // branchPanel is compared but no longer dereferenced, as its widget may be gone by now.
    EXPECT_NE(defaultPanel, branchPanel);
    EXPECT_FALSE(shows(page, QStringLiteral("Read the policy to review or change it.")));
    // findChildren() counts hidden panels too, so one result shows that the replaced panel was
    // really deleted.
    EXPECT_EQ(page.findChildren<CountPolicyPanel*>().size(), 1u);
}

TEST_F(PharmacyConfigurationPageTest, ThePaymentPanelShowsTheBranchReadUnderItsName) {
    const OwnerBranch& first = controller_->branches().front();
    PharmacyConfigurationPage page(*controller_);
    show(page);
    // The hint and the panel take turns: the hint shows until a branch is read, then the panel
    // under that branch's name.
    const QString hint = QStringLiteral("Read it from a retail branch under Owner branches.");
    EXPECT_TRUE(shows(page, hint));
    EXPECT_EQ(shownPanel<PaymentPolicyPanel>(page), nullptr);
    press(page, QStringLiteral("read-payment-") + QString::fromStdString(first.id()));
    settle();
    EXPECT_NE(shownPanel<PaymentPolicyPanel>(page), nullptr);
    EXPECT_FALSE(shows(page, hint));
    EXPECT_TRUE(shows(page, QString::fromStdString(first.name())));
}

TEST_F(PharmacyConfigurationPageTest, AnEmptyBranchListIsExplainedOnlyWithoutAFailure) {
    // Created without any branch, so this account gets an empty list although it may open the
    // section.
    service_.addStaff("clerk", "pass-word-1", {"configuration"});
    signIn("clerk", "pass-word-1");
    PharmacyConfigurationPage page(*controller_);
    show(page);
    const QString none = QStringLiteral("No branches returned");
    EXPECT_TRUE(shows(page, none));
    EXPECT_TRUE(shows(page, QStringLiteral("Read it from a retail branch under Owner branches.")));

    QWidget* firstExpiry = shownKeyed(page, QStringLiteral("first-expiry-switch"));
    // Applies to the next request on the path, so it has to be set before the refresh is pressed.
    // The list stays empty, but now a failure explains it.
    service_.refuseNext(service_.pharmacyPath() + "/branches", FakeAnswer::problem(500, "BROKEN", "Broken"));
    press(page, QStringLiteral("human-refresh-branches"));
    show(page);
    // The failure line redraws the whole frame; the setting panels stay as they were.
    EXPECT_EQ(shownKeyed(page, QStringLiteral("first-expiry-switch")), firstExpiry);
    ASSERT_TRUE(controller_->failure());
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("auth-error")), nullptr);
    // \"No branches returned\" would be wrong after a failed request, since nothing is known about
    // the branches then.
    EXPECT_FALSE(shows(page, none));
}

TEST_F(PharmacyConfigurationPageTest, WideShowsTheColumnsSideBySideAndNarrowStacksThem) {
    service_.addPaymentTerminal(controller_->branches().front().id());
    // Read before the pages are built, so both widths are laid out with the payment panel filled
    // in.
    runTask(controller_->readPaymentConfiguration(controller_->branches().front().id()));
    for (const auto& [width, sideBySide] : {std::pair{1400, true}, std::pair{700, false}}) {
        PharmacyConfigurationPage page(*controller_);
        show(page, width);
        QWidget* refresh = keyed<QWidget>(page, QStringLiteral("human-refresh-branches"));
        QWidget* defaultRead = keyed<QWidget>(page, QStringLiteral("count-policy-default-read"));
        // Maps both buttons' top left corners into page coordinates; their own positions are
        // relative to different parents and could not be compared.
        const QPoint a = refresh->mapTo(&page, QPoint());
        const QPoint b = defaultRead->mapTo(&page, QPoint());
        // Less than 300 pixels further down counts as side by side. With the refresh button at y
        // 100, a default button at 120 is beside it and one at 400 is below it.
        EXPECT_EQ(b.y() < a.y() + 300, sideBySide) << width;
    }
}

TEST_F(PharmacyConfigurationPageTest, ThePharmacyWideSwitchesReadTheirSettingsAndKeepThemAcrossRedraws) {
    PharmacyConfigurationPage page(*controller_);
    show(page);
    auto* firstExpiry = shownKeyed(page, QStringLiteral("first-expiry-switch"));
    // The cast gives null when the widget is not a button, and the ASSERT then stops the test
    // before it is used.
    auto* box = qobject_cast<QAbstractButton*>(firstExpiry);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(shownKeyed(page, QStringLiteral("delivery-fee-refund-switch")))->isChecked());
    box->click();
    // Also waits for the save to end, since the panel is busy until its answer is in.
    show(page);
    const std::string path = service_.pharmacyPath() + "/first-expiry-first-out";
    // Compared as raw text, so the order of the fields matters as well. Version 1 is the one the
    // panel got from its read.
    EXPECT_EQ(bodiesTo(path, "PATCH"), std::vector<std::string>{R"({"force_first_expiry_first_out":false,"expected_row_version":1})"});

    // A redraw of the controller keeps the panel, so nothing is read again.
    const std::size_t reads = cloud_.requests().size();
    press(page, QStringLiteral("count-policy-default-read"));
    show(page);
    EXPECT_EQ(shownKeyed(page, QStringLiteral("first-expiry-switch")), firstExpiry);
    EXPECT_FALSE(box->isChecked());
    for (std::size_t i = reads; i < cloud_.requests().size(); ++i) EXPECT_NE(cloud_.requests()[i].path(), path);
}

TEST_F(PharmacyConfigurationPageTest, FeeAmountsAreInTheFirstBranchCurrencyElseInPounds) {
    service_.addDeliveryFee("Near", "15.0000");
    // The two branches get different currencies, so SAR 15.00 shows that the first one decides.
    // The stored 15.0000 is cut to two decimals on screen.
    service_.setBranchCountry(service_.branches().front().id, "SA");
    const std::string second = service_.addBranch("Gulf");
    service_.setBranchCountry(second, "AE");
    runTask(controller_->refreshBranches());
    {
        // This page lives in its own block and is gone before the other account signs in.
        PharmacyConfigurationPage page(*controller_);
        show(page);
        ASSERT_TRUE(waitUntil([&] { return shows(page, QStringLiteral("SAR 15.00")); }));
    }
    service_.addStaff("clerk", "pass-word-1", {"configuration"});
    signIn("clerk", "pass-word-1");
    // Without this the pounds below could come from a branch instead of the fallback for an empty
    // list.
    ASSERT_TRUE(controller_->branches().empty());
    PharmacyConfigurationPage page(*controller_);
    show(page);
    ASSERT_TRUE(waitUntil([&] { return shows(page, QStringLiteral("EGP 15.00")); }));
}

TEST_F(PharmacyConfigurationPageTest, ImagesOfThePharmacySettings) {
    service_.setMedicalFeature("warnings", true, true);
    // The range 0 to 5 is what the dialog further down runs into when it asks for 4 to 12.
    service_.addDeliveryFee("Near", "15.0000", "0", "5");
    service_.addDeliveryFee("Across the city", "40.0000", std::nullopt, std::nullopt, "STOPPED");
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            // The narrow form is given more height because its columns are stacked.
            for (const auto& [width, height, form] : {std::tuple{520, 2300, "narrow"}, std::tuple{1400, 2000, "wide"}}) {
                SCOPED_TRACE(std::string(form) + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                PharmacyConfigurationPage page(*controller_);
                showAt(page, width, height);
                settle();
                // These three controls are enabled once their panels have read their settings; an
                // image taken earlier would show them disabled.
                ASSERT_TRUE(waitUntil([&] {
                    return shownKeyed(page, QStringLiteral("delivery-fee-add"))->isEnabled() &&
                           shownKeyed(page, QStringLiteral("medical-alternatives-switch"))->isEnabled() &&
                           shownKeyed(page, QStringLiteral("new-day-time-change"))->isEnabled();
                }));
                // The rows that arrived last grow the panels; their layouts settle level by level.
                ASSERT_TRUE(resizeForImage(page, QSize(width, height)));
                expectButtonLabelsFit(page);
                expectTextsWhole(page);
                EXPECT_TRUE(shownKeyed(page, QStringLiteral("medical-warnings-locked")) != nullptr);
                EXPECT_TRUE(saveScreenImage(&page, QStringLiteral("pharmacy-settings"), QString::fromLatin1(form)));
                // The dialog is taken with the narrow page only, which gives one image for each
                // language and shade, four in all.
                if (width != 520) continue;
                // The fee dialog meeting a fee in use.
                qobject_cast<QAbstractButton*>(shownKeyed(page, QStringLiteral("delivery-fee-add")))->click();
                settle();
                auto* dialog = page.findChild<QDialog*>(QStringLiteral("delivery-fee-dialog"));
                ASSERT_NE(dialog, nullptr);
                // The fields are filled but never submitted; the overlap shows while typing, and
                // reject() closes the dialog without a save.
                dialog->findChild<QLineEdit*>(QStringLiteral("delivery-fee-name"))->setText(QStringLiteral("Far"));
                dialog->findChild<QLineEdit*>(QStringLiteral("delivery-fee-price"))->setText(QStringLiteral("25"));
                dialog->findChild<QLineEdit*>(QStringLiteral("delivery-fee-from"))->setText(QStringLiteral("4"));
                dialog->findChild<QLineEdit*>(QStringLiteral("delivery-fee-to"))->setText(QStringLiteral("12"));
                settle();
                expectButtonLabelsFit(*dialog);
                expectTextsWhole(*dialog);
                EXPECT_TRUE(saveScreenImage(dialog, QStringLiteral("delivery-fee-dialog-overlap")));
                dialog->reject();
                settle();
            }
        }
    }
    // The look belongs to a shared instance, so without this the tests that follow would run in
    // Arabic and dark, the last look applied.
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

TEST_F(PharmacyConfigurationPageTest, ImagesOfTheOwnerPage) {
    const std::string branch = controller_->branches().front().id();
    service_.addBranch("North store", "WAREHOUSE", "INACTIVE");
    runTask(controller_->refreshBranches());
    // The terminal has to exist before the payment read, or the panel would show the hint to add
    // one. Both reads run before the loop, so all eight pages are drawn from the same controller
    // state.
    service_.addPaymentTerminal(branch);
    runTask(controller_->readPaymentConfiguration(branch));
    runTask(controller_->readCountPolicy(branch));
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(arabic ? QStringLiteral("ar") : QStringLiteral("en")), dark);
            for (const auto& [width, form] : {std::pair{520, "narrow"}, std::pair{1400, "wide"}}) {
                SCOPED_TRACE(std::string(form) + (arabic ? " ar" : " en") + (dark ? " dark" : " light"));
                PharmacyConfigurationPage page(*controller_);
                // A new page is built after each change of look, so nothing drawn in the former
                // language or shade can remain in the image.
                show(page, width);
                expectButtonLabelsFit(page);
                expectTextsWhole(page);
                EXPECT_TRUE(saveScreenImage(&page, QStringLiteral("pharmacy-configuration"), QString::fromLatin1(form)));
            }
        }
    }
    ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
}

}  // namespace
}  // namespace tovera::test
