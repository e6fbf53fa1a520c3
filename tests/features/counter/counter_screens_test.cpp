/*
 * Renders counter and credit widgets in English and Arabic, light and dark, and saves an image of
 * each state they are brought to. The test bodies run inside inEveryLook, which sets the look
 * before the widgets are built. A widget is then sized, driven by clicks and typed text, and
 * handed to save, which lets it settle, checks its button labels and writes the image. Input adds
 * up on a widget, so the order of steps within a test decides what the later images show. A few
 * expectations confirm that a state was reached before it is saved.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFuture>
#include <QLineEdit>
#include <QPromise>
#include <QVBoxLayout>

#include <QCoro/QCoroFuture>

#include "features/counter/alternatives_sheet.h"
#include "features/counter/counter_fields_dialog.h"
#include "features/counter/interaction_banner.h"
#include "features/counter/order_type_fields.h"
#include "features/counter/order_words.h"
#include "features/counter/payment_step.h"
#include "features/counter/payment_summary.h"
#include "features/counter/product_medical_sheet.h"
#include "features/counter/sheet_overlay.h"
#include "features/credit/customer_form_dialog.h"
#include "features/credit/insurance_dialog.h"
#include "payment_fixture.h"
#include "support/screen_images.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using namespace test;

// Every screen in English and Arabic, light and dark.
class CounterScreens : public LookTest {
protected:
    // Runs build four times: English light, Arabic light, English dark, Arabic dark. The callback
    // has to make its widgets afresh on each pass, because text taken from ToveraLanguage::tr is
    // picked when the widget is built.
    template <class Build>
    void inEveryLook(Build build) {
        for (const bool dark : {false, true})
            for (const char* locale : {"en", "ar"}) {
                // Must come before build, whose code reads the current language while it puts the
                // widgets together.
                show(locale, dark);
                // The same expectations run in four looks, so a failure message needs the look to
                // tell them apart.
                SCOPED_TRACE(std::string(locale) + (dark ? " dark" : " light"));
                build();
            }
    }
    // Settles three times, as work done in one round, such as a rebuild after a click, can queue
    // more for the next.
    static void settled(QWidget& widget) {
        widget.show();
        for (int i = 0; i < 3; ++i) settle();
    }
    // A part alone is shown as tall as it needs at its width; a window as it is.
    static void save(QWidget& widget, const QString& name, const QString& variant, bool fit = true) {
        // Size hints are read just below, so the layout has to be done first.
        settled(widget);
        if (fit) {
            // Wrapped text makes the height depend on the width, so heightForWidth is asked where
            // the widget has it. The width stays as the test set it, and the minimum height wins
            // when larger: a needed 700 with a minimum of 740 gives 740.
            const int height = widget.hasHeightForWidth() ? widget.heightForWidth(widget.width()) : widget.sizeHint().height();
            widget.resize(widget.width(), std::max(height, widget.minimumSizeHint().height()));
            // The resize lays the widget out again, which must finish before the image is taken.
            settled(widget);
        }
        expectButtonLabelsFit(widget);
        // A fatal failure leaves only this function, so the calling test goes on to its next
        // state.
        ASSERT_TRUE(saveScreenImage(&widget, name, variant));
    }
};

TEST_F(CounterScreens, QuantityDialogAndOrderFields) {
    inEveryLook([&] {
        // The dialog gets no parent, so the unique_ptr is its owner.
        std::unique_ptr<TvFormDialog> dialog(counterFieldsDialog({QStringLiteral("Panadol Extra"), QStringLiteral("2"), QStringLiteral("0"),
                                                                   unitWord(ToveraLanguage::isArabic(), "BOX")},
                                                                  nullptr));
        EXPECT_NE(dialog->findChild<QLineEdit*>("counter-quantity"), nullptr);
        save(*dialog, "counter-quantity", {});

        // One width lies on each side of the 640 that picks the image name below. The fields are
        // rebuilt for each width, and the layout set on the stack widget makes that widget their
        // owner.
        for (const int width : {360, 720}) {
            QWidget fields;
            auto* column = new QVBoxLayout(&fields);
            column->setContentsMargins(16, 16, 16, 16);
            column->setSpacing(20);
            // Three starting points: no type given, a type with a callback, and a type with an
            // empty callback.
            column->addWidget(new OrderTypeField(std::nullopt, [](const QString&) {}));
            column->addWidget(new OrderTypeField(QStringLiteral("DELIVERY"), [](const QString&) {}));
            column->addWidget(new OrderTypeField(QStringLiteral("ONLINE"), {}));
            const std::vector<DeliveryFee> fees = {
                DeliveryFee::fromJson({{"id", "f1"}, {"name", "Near"}, {"price", "15"}, {"from_km", "0"}, {"to_km", "5"}}),
                DeliveryFee::fromJson({{"id", "f2"}, {"name", "City"}, {"price", "30.5"}, {"from_km", "5"}, {"to_km", "15"}})};
            const auto money = [](const QString& price) { return displayMoney("EGP", price, ToveraLanguage::isArabic()); };
            // The fee fields cover a chosen fee, no choice, an empty list of fees, and a chosen
            // fee with an empty callback.
            column->addWidget(new DeliveryFeeField(fees, fees[1], money, [](const DeliveryFee&) {}));
            column->addWidget(new DeliveryFeeField(fees, std::nullopt, money, [](const DeliveryFee&) {}));
            column->addWidget(new DeliveryFeeField({}, std::nullopt, money, [](const DeliveryFee&) {}));
            column->addWidget(new DeliveryFeeField(fees, fees[0], money, {}));
            showAt(fields, width, 900);
            EXPECT_EQ(fields.findChildren<QWidget*>("order-type").size(), 3);
            // One of the three type fields was given no order type, so the notice keyed
            // order-type-needed has to be visible.
            EXPECT_TRUE(showing(fields, "order-type-needed"));
            save(fields, "counter-order-fields", width < 640 ? "narrow" : "wide");
        }
    });
}

// One step is carried through five saved states at each width, each building on the lines typed
// before it. The page form and the summary dialog follow, built on their own.
TEST_F(CounterScreens, PaymentStepInEachStatusAndItsSummary) {
    inEveryLook([&] {
        for (const int width : {380, 560}) {
            const QString size = width < 500 ? QStringLiteral("narrow") : QStringLiteral("wide");
            PaymentStepConfig config;
            config.methods = {cash(), card()};
            config.due = "150.0000";
            config.currency = "EGP";
            config.customerName = QStringLiteral("Mona");
            config.points = pointsOffer();
            CreditContext credit = insuredCredit();
            credit.onAccount = onAccountMethod();
            CreditAccount account;
            account.limit = 1000000;
            // Read with four decimals, like the due text, a limit of 100 less a balance of 90
            // leaves 10 before the other sales are counted. The 30 put on account later is
            // therefore over the limit.
            account.balance = 900000;
            account.unsyncedSales = 20000;
            account.refusedSales = 10000;
            // Assigned once its figures are filled in, as credit takes a copy. The same holds for
            // config.credit below, and both must be done before the step is built.
            credit.account = account;
            config.credit = credit;
            PaymentStep step(config);
            showAt(step, width, 1800);
            // Saved before any typing, with the full 150 still as the step set it up.
            save(step, "payment-step", "exact-" + size);

            // Taking 120 of the 150 leaves 30 open, while the 200 received is 80 more than this
            // line's amount.
            typeInto(keyed<QLineEdit>(step, "payment-amount-0"), "120");
            typeInto(keyed<QLineEdit>(step, "payment-received-0"), "200");
            save(step, "payment-step", "left-" + size);

            // Field keys end in the line's index, so the second line has to exist before
            // payment-method-1 can be looked up.
            QTest::mouseClick(keyed<TvButton>(step, "payment-add"), Qt::LeftButton);
            // The choice is made by the text on screen, so it has to be given in the language of
            // the look.
            choose(keyed<QComboBox>(step, "payment-method-1"), ToveraLanguage::tr("On account", "على الحساب"));
            // 30 is what the first line left of the due: 150 - 120.
            typeInto(keyed<QLineEdit>(step, "payment-amount-1"), "30");
            EXPECT_TRUE(showing(step, "payment-over-limit"));
            save(step, "payment-step", "over-limit-" + size);

            // Switches the method of the same second line rather than adding a third.
            choose(keyed<QComboBox>(step, "payment-method-1"), "Points");
            typeInto(keyed<QLineEdit>(step, "payment-amount-1"), "12.5");
            save(step, "payment-step", "points-" + size);

            // Only the method changes here; no new amount is typed after the 12.5.
            choose(keyed<QComboBox>(step, "payment-method-1"), ToveraLanguage::tr("Insurance", "التأمين"));
            save(step, "payment-step", "insurance-" + size);
        }

        // The full-page form has a subtitle, and is given no customer name and no points.
        PaymentStepConfig page;
        page.asPage = true;
        page.subtitle = ToveraLanguage::tr("Order 1042 · Mona", "طلب 1042 · منى");
        page.methods = {cash(), card()};
        page.due = "1234.5000";
        page.currency = "EGP";
        page.credit = insuredCredit();
        QWidget window;
        auto* step = new PaymentStep(page, &window);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(step);
        showAt(window, 390, 844);
        // Saved without fitting, so the image keeps the 390 by 844 window and shows how the page
        // fills it.
        save(window, "payment-page", {}, false);

        // Mixes a fixed amount with a percentage that does not come out even: 33.3333% of 150 is
        // 49.99995, more places than four decimals can hold.
        const PaymentSplit split = PaymentSplit::of(1500000, {PaymentLine::fromJson({{"method_id", "m-cash"}, {"amount", "100"}, {"received", "150"}}),
                                                              PaymentLine::fromJson({{"method_id", "m-card"}, {"percent", "33.3333"}})},
                                                    {cash(), card()});
        std::unique_ptr<TvFormDialog> summary(paymentSummary(split, "EGP", nullptr));
        save(*summary, "payment-summary", {});
    });
}

TEST_F(CounterScreens, CustomerFormsAndTheInsuranceDialog) {
    inEveryLook([&] {
        CustomerForm added(CustomerFormUse{});
        showAt(added, 420, 1000);
        // Fills in no more than a two-digit phone and an added address, so the image shows the
        // form after a save attempt with little in it.
        QTest::mouseClick(keyed<TvButton>(added, "customer-form-add-address"), Qt::LeftButton);
        typeInto(keyed<QLineEdit>(added, "customer-form-phone"), "12");
        // This is the form's own save, while the call on the next line is the fixture's, which
        // writes the image. Swapping them would picture the form before the attempt.
        added.save();
        save(added, "customer-form", "new");
        // The customer has a phone and a null id number, so both the filled and the empty case are
        // pictured.
        CustomerForm changed(CustomerFormUse{
            .customer = Json{{"name", "Mona Adel"}, {"phone_normalized", "01012345678"}, {"id_number", nullptr}},
            .phoneAndIdOnly = true});
        showAt(changed, 420, 400);
        save(changed, "customer-form", "phone-and-id");

        CreditContext credit = insuredCredit();
        // Added last, so that companies.back() below is this company.
        credit.companies.push_back(companyOf("c0000000-0000-4000-8000-000000000002", "City Care", "سيتي كير", "5", true, true));
        // The first line gets both prices and the last line only a last batch price. The fixture
        // must supply at least two lines: with one, front and back would be the same line and
        // 480000 would replace 1000000.
        credit.lines.front().lastBatchPrice = 1000000;
        credit.lines.front().marketPrice = 1100000;
        credit.lines.back().lastBatchPrice = 480000;
        for (const char* form : {"plain", "market", "locked"}) {
            // Each form works on its own copy, so the locked company and rules do not reach
            // another form.
            CreditContext shown = credit;
            if (std::string(form) == "locked") {
                shown.pricedCompany = credit.companies.back();
                shown.lines.front().rule = "MARKET";
                shown.lines.back().rule = "LAST_BATCH_NO_MARKET";
            }
            // Built after the copy is complete, since the locked form differs only in the data
            // handed in and gets no input.
            InsuranceDialog dialog({shown, "EGP", std::nullopt, QStringLiteral("Mona Adel"), false, {}}, {});
            showAt(dialog, 572, 1200);
            // Presses use after typing a copay and without the test picking a company, and the
            // image shows what the dialog looks like then.
            if (std::string(form) == "plain") {
                typeInto(keyed<QLineEdit>(dialog, "insurance-copay"), "20");
                QTest::mouseClick(keyed<TvButton>(dialog, "insurance-use"), Qt::LeftButton);
            }
            // Types a copay of zero, which is not the same input as a field left empty.
            if (std::string(form) == "market") {
                choose(keyed<QComboBox>(dialog, "insurance-company"), ToveraLanguage::tr("City Care", "سيتي كير"));
                typeInto(keyed<QLineEdit>(dialog, "insurance-copay"), "0");
            }
            save(dialog, "insurance-dialog", form);
        }
    });
}

// Makes a warning with texts in both languages. The product names are the same for every caller,
// so a and b, the ids of the pair, are what tells warnings apart. The details come by value and
// are moved on, which leaves the caller's own list usable for the next width.
InteractionWarning bannerWarning(const char* severity, const char* a, const char* b, std::vector<WarningText> details = {}) {
    return InteractionWarning(WarningText(severity, "PD", std::nullopt, "Raises the risk of bleeding", std::string("يزيد خطر النزيف"),
                                          std::string("Avoid together; choose acetaminophen for pain."), std::string("تجنب الجمع؛ اختر الباراسيتامول للألم.")),
                              {a, b}, {WarningName("Aspirin 100", std::string("أسبرين 100")), WarningName("Marevan 5", std::string("ماريفان 5"))},
                              {WarningName("Acetylsalicylic acid", std::string("حمض أسيتيل الساليسيليك"))}, std::move(details));
}

TEST_F(CounterScreens, InteractionBannerCollapsedOpenAndNeedingData) {
    inEveryLook([&] {
        // The first detail has no Arabic advice, and the second has neither an Arabic effect nor
        // any advice, so the Arabic look is pictured with translations absent.
        const std::vector<WarningText> details = {
            WarningText("WATCH", "PK", std::nullopt, "Levels of warfarin rise", std::string("ترتفع مستويات الوارفارين"), std::string("Check INR"), std::nullopt),
            WarningText("CAUTION", "PD", std::nullopt, "Stomach bleeding", std::nullopt, std::nullopt, std::nullopt)};
        for (const int width : {380, 900}) {
            const QString size = width < 640 ? "narrow" : "wide";
            QWidget window;
            // Only the AVOID warning carries details. It ranks first, which is why the click below
            // goes to index 0.
            auto* banner = new InteractionBanner({bannerWarning("AVOID", "p1", "p2", details), bannerWarning("CAUTION", "p3", "p4"),
                                                  bannerWarning("OTHER", "p5", "p6")},
                                                 false, true, &window);
            showAt(window, width, 900);
            // The window has no layout, so the banner has to be sized by hand.
            banner->resize(width, 900);
            settled(window);
            QTest::mouseClick(banner->findChild<QWidget*>("interaction-more-0"), Qt::LeftButton);
            settled(window);
            // Index 0-1 is the second detail of the first warning, so seeing it shows that the
            // list opened past its first entry.
            EXPECT_TRUE(showing(*banner, "interaction-detail-0-1"));
            save(*banner, "interaction-banner", "open-" + size);
            // Collapses the banner while the findings are still open. The toggle is looked up at
            // this point because the click before may have rebuilt the banner.
            QTest::mouseClick(banner->findChild<TvButton*>("interaction-banner-toggle"), Qt::LeftButton);
            settled(window);
            save(*banner, "interaction-banner", "collapsed-" + size);
        }
        InteractionBanner needs({}, true, false);
        showAt(needs, 600, 80);
        save(needs, "interaction-banner", "needs-data");
    });
}

// Turns a plain function into a load that has its answer at once. If the function throws, the task
// carries the exception to whoever awaits it.
MedicalLoad loaded(std::function<ProductMedical()> answer) {
    return [answer]() -> QCoro::Task<ProductMedical> { co_return answer(); };
}

// Waits until the gate opens, then fails as the test has ended.
MedicalLoad waiting(std::shared_ptr<QPromise<void>> gate) {
    return [gate]() -> QCoro::Task<ProductMedical> {
        // The captured gate belongs to the lambda object and not to the coroutine, so it is read
        // before the first wait. After resuming, the coroutine uses nothing captured.
        QFuture<void> open = gate->future();
        co_await open;
        throw MainNotSelling();
    };
}

// Caffeine has no Arabic name and no side effects, so one card shows both a complete and a sparse
// ingredient.
ProductMedical fullCard() {
    return ProductMedical::fromJson(
        {{"productId", "a0000000-0000-4000-8000-00000000000b"}, {"nameEn", "Panadol Extra"}, {"nameAr", "بنادول إكسترا"},
         {"usageType", {{"nameEn", "Tablets"}, {"nameAr", "أقراص"}}},
         {"ingredients", {{{"nameEn", "Paracetamol"}, {"nameAr", "باراسيتامول"}, {"strengthText", "500 mg"}, {"sideEffectsEn", "Rare skin rash"}, {"sideEffectsAr", "طفح جلدي نادر"}},
                          {{"nameEn", "Caffeine"}, {"strengthText", "65 mg"}}}},
         {"effects", {{{"nameEn", "Pain relief"}, {"nameAr", "مسكن"}}, {{"nameEn", "Fever"}, {"nameAr", "خافض للحرارة"}}}},
         {"descriptionEn", "For headache, toothache and fever."}, {"descriptionAr", "للصداع وألم الأسنان والحمى."}});
}

// All four looks share one gate, made outside the callback. It stays shut until the end, so the
// loading state cannot move on while its image is taken.
TEST_F(CounterScreens, MedicalSheetStatesAsPopoverAndBottomSheet) {
    auto gate = std::make_shared<QPromise<void>>();
    // Started but not finished, which keeps a load awaiting its future pending.
    gate->start();
    inEveryLook([&] {
        // The lambdas that only throw spell out their return type; it would otherwise be deduced
        // as void and not fit the function type of loaded. The not-downloaded state is an ordinary
        // answer with a reason, not an exception.
        const std::vector<std::pair<QString, MedicalLoad>> states = {
            {"loading", waiting(gate)},
            {"unknown", loaded([]() -> ProductMedical { throw UnknownMedicalProduct(); })},
            {"card", loaded(fullCard)},
            {"not-downloaded", loaded([] { return ProductMedical::fromJson({{"productId", "a0000000-0000-4000-8000-00000000000b"}, {"nameEn", "Panadol"},
                                                                          {"ingredients", Json::array()}, {"effects", Json::array()}, {"reason", "NOT_DOWNLOADED"}}); })},
            {"failed", loaded([]() -> ProductMedical { throw MainNotSelling(); })},
        };
        for (const auto& [state, load] : states) {
            ProductMedicalSheet sheet(load, QStringLiteral("Panadol Extra"), false, false);
            showAt(sheet, 560, 520);
            save(sheet, "medical-sheet", state);
        }
        for (const int width : {390, 1000}) {
            QWidget window;
            showAt(window, width, 760);
            // The task is held and not awaited, so the test keeps control to picture the sheet and
            // close it.
            QCoro::Task<void> open = showProductMedical(&window, QRectF(40, 120, 220, 40), loaded(fullCard), QStringLiteral("Panadol Extra"));
            settled(window);
            EXPECT_NE(window.findChild<ProductMedicalSheet*>("product-medical-sheet"), nullptr);
            // The image shows the popover once it has faded in.
            if (QAbstractAnimation* entrance = window.findChild<SheetOverlay*>()->entrance())
                entrance->setCurrentTime(entrance->duration());
            // Not fitted, because the place of the sheet inside its window is part of what the
            // image shows.
            save(window, "medical-sheet", width < 640 ? "bottom-sheet" : "popover", false);
            // Closed and settled while the window still exists, as both go out of scope right
            // after.
            window.findChild<SheetOverlay*>()->close();
            settle();
        }
    });
    // Lets the loads left waiting resume and end with their exception. The sheets built on them
    // are gone by now, and the settle gives that work time to run before the test returns.
    gate->finish();
    settle();
}

TEST_F(CounterScreens, AlternativesSheet) {
    inEveryLook([&] {
        // Products made here share their usage type, ingredient and effect, and differ in id,
        // names and the other places that have them.
        const auto product = [](const char* id, const char* en, const char* ar, std::vector<AlternativeAlsoAt> alsoAt = {}) {
            return AlternativeProduct(id, en, std::string(ar), AlternativeUsageType("Tablets", std::string("أقراص")),
                                      {AlternativeIngredient("Paracetamol", std::string("باراسيتامول"), std::string("500 mg"))},
                                      {AlternativeEffect("Pain relief", std::string("مسكن"))}, std::move(alsoAt));
        };
        const AlternativeItem adol(product("a0000000-0000-4000-8000-0000000000c1", "Adol 500", "أدول 500", {AlternativeAlsoAt("Dokki", "4.000000")}),
                                   "12.000000", "BOX", std::string("35.5000"), std::string("Shelf B3"),
                                   {AlternativeSell("a0000000-0000-4000-8000-0000000000d1", "a0000000-0000-4000-8000-0000000000e1")});
        // One group has an alternative and two are empty, so a single image shows both kinds.
        const AlternativesAnswer answer(product("a0000000-0000-4000-8000-0000000000c0", "Panadol 500", "بنادول 500",
                                                {AlternativeAlsoAt("Dokki", "3.000000"), AlternativeAlsoAt("Maadi", "1.500000")}),
                                        {AlternativeGroup("SAME_INGREDIENTS_SAME_CONCENTRATION", {adol}),
                                         AlternativeGroup("SAME_INGREDIENTS_OTHER_CONCENTRATION", {}), AlternativeGroup("SAME_EFFECT", {})});
        for (const bool blocked : {false, true}) {
            // An empty result means picking is allowed, and a text is the reason it is not. The
            // text is chosen when the callback runs, in the language of the current look.
            AlternativesSheet sheet({[blocked]() -> std::optional<QString> {
                                         if (!blocked) return std::nullopt;
                                         return ToveraLanguage::tr("Finish the payment first.", "أكمل الدفع أولاً.");
                                     },
                                     nullptr, QStringLiteral("EGP"), [answer]() -> QCoro::Task<AlternativesAnswer> { co_return answer; },
                                     ToveraLanguage::tr("Add to order", "أضف إلى الطلب"), {}},
                                    false);
            showAt(sheet, 480, 1100);
            save(sheet, "alternatives-sheet", blocked ? "cannot-pick" : "loaded", false);
        }
    });
}

}  // namespace
}  // namespace tovera
