// The new-product popup over the real runtime, the fake service's GTIN lookup
// and product creations, and a Full Sync stand-in that puts rows on the Main.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "features/counter/payment_fixture.h"
#include "features/receiving/new_product_popup.h"
#include "features/receiving/receiving_fixture.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/event_loop_wait.h"
#include "support/fake_product_service.h"
#include "support/screen_images.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

const std::string kKnownGtin = "6221234567891";     // the adopted central product
const std::string kUnadoptedGtin = "6221234567808";  // a central product not on this Main
const std::string kUnadopted = countedId(0xc, 9);

class NewProductPopupTest : public PurchaseReceivingTest {
protected:
    void SetUp() override {
        PurchaseReceivingTest::SetUp();
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        service_ = std::make_unique<FakeProductService>(cloud_, scope(), activeLogin().token());
        // The service knows the number in its 14-digit form: the scanned 6221234567891 is
        // registered as 06221234567891. The tests scan the 13 digits, so a lookup succeeds only if
        // the missing zero is filled in on the way.
        service_->know("0" + kKnownGtin, Json{{"id", kCentralProduct}, {"name", "Calmol"}});
        service_->know("0" + kUnadoptedGtin, Json{{"id", kUnadopted}, {"name", "Rivo"}, {"name_ar", "ريفو"},
                                                  {"category", "VITAMIN"}, {"manufacturer_name", "Nile Labs"}});
        backend_ = std::make_unique<MainProductAddBackend>(*runtime_, [this] { return sync(); });
    }
    void TearDown() override {
        // The popup holds a plain pointer to the backend, and the backend refers to the runtime,
        // so they are released in that order before the base fixture ends.
        popup_.reset();
        backend_.reset();
        service_.reset();
        // The look is one instance shared by the whole process. Tests here switch it to Arabic or
        // dark, and a later test would inherit that without this reset.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        PurchaseReceivingTest::TearDown();
    }

    // The Full Sync stand-in: fails while told to, else puts the rows it was given on the Main.
    QCoro::Task<bool> sync() {
        ++syncs_;
        // The call is counted before it can fail, so syncs_ includes the syncs that stopped.
        if (syncFails_) throw StateError("Full Sync stopped");
        // Taking the rows empties the queue, so a row is written by one sync only and a later sync
        // with nothing queued succeeds without bringing anything.
        std::vector<Json> rows = std::exchange(bringsRows_, {});
        const std::string checkpoint = kCheckpoint;
        QCoro::Task<void> writing = runtime_->services().storage().serialized([rows, checkpoint](StorageTransaction& transaction) {
            auto insert = transaction.connection().prepare(
                "INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)");
            for (const Json& row : rows) {
                // The key is the hash of the row's content, so two queued rows that differ get
                // different record keys.
                insert.bindText(1, checkpoint).bindText(2, "catalog.pharmacy_products")
                    .bindText(3, WireJson::canonicalHash(row)).bindText(4, WireJson::javascript(row));
                insert.run();
                // The one prepared statement serves all the rows and must be reset after a run
                // before it can be bound again.
                insert.reset();
            }
        });
        co_await std::move(writing);
        co_return true;
    }
    // An active product of this pharmacy that the next sync brings.
    void nextSyncBrings(const std::string& id, std::optional<std::string> central) {
        // The presence of a central id decides the kind of row: with one it is a CENTRAL product
        // that points to it, without one a PHARMACY product whose product_id is null.
        bringsRows_.push_back({{"id", id}, {"pharmacy_id", scope().pharmacyId()}, {"product_id", textOrNull(central)},
                               {"catalog_scope", central ? "CENTRAL" : "PHARMACY"}, {"status", "ACTIVE"},
                               {"category", nullptr}, {"local_category", "MEDICINE"}, {"local_name", "Made here"}});
    }
    static Json textOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

    // The popup inside a page of that width; `ended` is set when it ends.
    NewProductPopup& open(std::optional<QString> code, std::optional<QString> name = std::nullopt, int width = 400) {
        NewProductPopup::Setup setup;
        setup.backend = backend_.get();
        // Each call gives a fresh id, so two equal request ids in a test mean that the popup
        // reused one and did not ask again.
        setup.newId = [this] { return countedId(0x77, ++ids_); };
        setup.code = std::move(code);
        setup.name = std::move(name);
        setup.onDone = [this](std::optional<NewProductResult> result) { ended_ = std::move(result); };
        // This destroys the popup of an earlier call, so a reference returned by that call must
        // not be used afterwards. A second popup may be opened only while the first has not ended,
        // because ended_ keeps its value and would satisfy the wait below at once.
        popup_ = std::make_unique<NewProductPopup>(std::move(setup));
        showAt(*popup_, width, 900);
        // Either outcome has to stop the wait: a code that is already sold here ends the popup
        // without a form, while other codes lead to a stage that stays open.
        EXPECT_TRUE(waitUntil([this] { return ended_ || popup_->stage() != NewProductPopup::Stage::checking; }));
        settle();
        return *popup_;
    }
    bool addEnabled() const { return keyed<TvButton>(*popup_, "new-product-add")->isEnabled(); }
    void press(const QString& key) {
        auto* button = keyed<TvButton>(*popup_, key);
        // A failed assertion leaves only this helper, not the test that called it, so the test
        // goes on to its own checks.
        ASSERT_TRUE(button && button->isEnabled()) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return ended_ || !popup_->busy(); }));
        settle();
    }
    QString note() const {
        // More than one banner may carry this name, so the visible one is taken. An empty result
        // means that no note is shown.
        for (auto* banner : popup_->findChildren<NoticeBanner*>(QStringLiteral("new-product-note")))
            if (banner->isVisibleTo(popup_.get())) return banner->detail()->text();
        return {};
    }
    std::string lastRequestId() const {
        // The search runs from the newest request back, so it finds the latest creation even when
        // lookups or other calls surround it.
        for (auto request = cloud_.requests().rbegin(); request != cloud_.requests().rend(); ++request)
            if (request->path() == FakeProductService::kCreations) return Json::parse(request->body).at("id").get<std::string>();
        return {};
    }

    std::unique_ptr<FakeProductService> service_;
    std::unique_ptr<MainProductAddBackend> backend_;
    std::unique_ptr<NewProductPopup> popup_;
    // The two levels tell three cases apart: empty while the popup is open, set but holding
    // nothing after a cancel, and holding a result when a product was found or added. That is why
    // tests check both ended_ and *ended_.
    std::optional<std::optional<NewProductResult>> ended_;
    std::vector<Json> bringsRows_;
    bool syncFails_ = false;
    int syncs_ = 0;
    unsigned ids_ = 0;
};

TEST_F(NewProductPopupTest, ACodeSoldHereEndsAtOnceWithThatProduct) {
    open(QString::fromStdString(kKnownGtin));
    ASSERT_TRUE(ended_ && *ended_);
    // The result names this pharmacy's own product, not the central one that the lookup returned.
    EXPECT_EQ((*ended_)->productId, kAdoption);
    EXPECT_FALSE((*ended_)->created);
}

TEST_F(NewProductPopupTest, WithoutACodeTheFormOpensAndWithoutTheServiceItCannotAdd) {
    NewProductPopup& popup = open(std::nullopt, QStringLiteral("  Calmol Plus "));
    EXPECT_EQ(popup.stage(), NewProductPopup::Stage::form);
    EXPECT_EQ(shownText(popup, "new-product-title"), "This product is not in your catalogue");
    EXPECT_EQ(shownText(popup, "new-product-subtitle"), "Add the product to keep receiving.");
    EXPECT_EQ(keyed<QLineEdit>(popup, "new-product-name")->text(), "Calmol Plus");
    EXPECT_FALSE(showing(popup, "new-product-offline"));
    EXPECT_TRUE(addEnabled());

    // The connection closes after the request without an answer, so the lookup made for the next
    // popup's code fails. The first popup had no code, and it showed no offline banner.
    cloud_.handleWith([](const RecordedRequest&) { return FakeAnswer::empty(200).delivered(FakeAnswer::Delivery::closeAfterRequest); });
    NewProductPopup& offline = open(QStringLiteral("ABC-1"), QStringLiteral("Calmol"));
    EXPECT_EQ(shownText(offline, "new-product-subtitle"), "Code ABC-1 was scanned. Add the product to keep receiving.");
    EXPECT_TRUE(showing(offline, "new-product-offline"));
    EXPECT_EQ(keyed<NoticeBanner>(offline, "new-product-offline")->detail()->text(), "No internet");
    EXPECT_FALSE(addEnabled()) << "for the life of the popup";
    // Editing the form must not enable adding again, since the popup found the service out of
    // reach when it opened.
    typeInto(keyed<QLineEdit>(offline, "new-product-name"), "Other name");
    EXPECT_FALSE(addEnabled());
    press("new-product-cancel");
    ASSERT_TRUE(ended_);
    EXPECT_FALSE(*ended_);
}

TEST_F(NewProductPopupTest, TheGtinNoteFollowsEveryKeystrokeAndStopsAddingOnlyWhenTheNumberIsWrong) {
    NewProductPopup& popup = open(std::nullopt, QStringLiteral("Calmol Plus"));
    struct Case {
        QString typed;
        QString note;
        bool canAdd;
    };
    // The weights 1 and 3 alternate over the first twelve digits of 6221234567891 and give 109, so
    // the last digit must be 1 to reach 110, and the same number ending in 2 is refused. 12345 is
    // refused for its length. AB-1234 and the in-shop number are no mistakes, only unfit for the
    // central catalogue, so they can still be added.
    const std::vector<Case> cases{
        {"", "", true},
        {"6221234567891", "Valid GTIN. The product goes into the central catalogue, so every pharmacy gets it.", true},
        {"6221234567892", "The last digit does not match this GTIN. Check the number on the box.", false},
        {"12345", "A GTIN has 8, 12, 13 or 14 digits. Check the number on the box.", false},
        {"AB-1234",
         "This code is not a GTIN, so it cannot go into the central catalogue. The product is added for this pharmacy only.",
         true},
        {"2000000000008",
         "This code is for use inside one shop, so it cannot go into the central catalogue. The product is added for this "
         "pharmacy only.",
         true},
    };
    // All cases run through one popup, so each also proves that the note and the button state of
    // the previous case were replaced.
    for (const Case& check : cases) {
        typeInto(keyed<QLineEdit>(popup, "new-product-gtin"), check.typed);
        EXPECT_EQ(shownText(popup, "new-product-gtin-note"), check.note) << check.typed.toStdString();
        EXPECT_EQ(addEnabled(), check.canAdd) << check.typed.toStdString();
    }
    // An empty GTIN is allowed, so clearing it leaves the blank name as the only thing that can
    // stop adding.
    typeInto(keyed<QLineEdit>(popup, "new-product-gtin"), "");
    typeInto(keyed<QLineEdit>(popup, "new-product-name"), "   ");
    EXPECT_FALSE(addEnabled()) << "a blank English name";
    EXPECT_EQ(keyed<QLineEdit>(popup, "new-product-name")->maxLength(), 200);
    EXPECT_EQ(keyed<QLineEdit>(popup, "new-product-name-ar")->maxLength(), 200);
}

TEST_F(NewProductPopupTest, ARetryOfUnchangedContentRepeatsTheRequestAndAChangeMakesANewOne) {
    NewProductPopup& popup = open(QStringLiteral("ab-77"), QStringLiteral("Calmol Plus"));
    service_->refuseNextCreation(FakeAnswer::problem(499, "TOO_LATE", "Closed today"));
    press("new-product-add");
    EXPECT_EQ(note(), "Closed today");
    const std::string first = lastRequestId();
    EXPECT_EQ(keyed<QLineEdit>(popup, "new-product-name")->text(), "Calmol Plus") << "the form keeps its content";

    // The answer is lost, so the popup cannot know whether the product was created. Sending the
    // same id again is what lets a service recognise a repeat instead of making a second product.
    service_->loseNextCreationAnswer();
    press("new-product-add");
    EXPECT_EQ(lastRequestId(), first) << "nothing changed";
    EXPECT_TRUE(showing(popup, "new-product-offline"));
    // The refusal note of the first try must not remain beside the offline banner of the second.
    EXPECT_EQ(note(), "");

    // Pressing again with the same content would send the first id once more. Unticking this box
    // changes the content, so the old id no longer fits.
    keyed<QCheckBox>(popup, "new-product-expires")->setChecked(false);
    press("new-product-add");
    ASSERT_TRUE(ended_ && *ended_);
    EXPECT_NE(lastRequestId(), first) << "a changed tick is another request";
    EXPECT_TRUE((*ended_)->created);
    // No row was queued for the sync, so the product counts as created but has no id on the Main
    // yet.
    EXPECT_EQ((*ended_)->productId, std::nullopt) << "the sync did not bring it";
    EXPECT_EQ(service_->creations().at(lastRequestId()).at("has_expiry"), false);
    EXPECT_EQ(service_->creations().at(lastRequestId()).at("local_code"), "ab-77");
}

TEST_F(NewProductPopupTest, AnAddedProductTheSyncBringsEndsThePopupWithItsId) {
    open(std::nullopt, QStringLiteral("Calmol Plus"));
    // The creation answers a pharmacy product id only the service knows until the sync.
    cloud_.handleWith([this, next = cloud_.handler()](const RecordedRequest& request) -> std::optional<FakeAnswer> {
        // The service answers first, because the id of the new pharmacy product can be asked for
        // only once the creation has been handled. The row is then queued before the popup gets
        // the answer, in time for the sync that follows.
        std::optional<FakeAnswer> answer = next(request);
        if (request.path() == FakeProductService::kCreations)
            nextSyncBrings(service_->pharmacyProductOf(Json::parse(request.body).at("id").get<std::string>()), std::nullopt);
        return answer;
    });
    press("new-product-add");
    ASSERT_TRUE(ended_ && *ended_);
    EXPECT_TRUE((*ended_)->created);
    EXPECT_EQ((*ended_)->productId, service_->pharmacyProductOf(lastRequestId()));
    EXPECT_EQ(syncs_, 1);
}

TEST_F(NewProductPopupTest, ACentralProductIsBroughtBySyncNowOrSaysWhatToDo) {
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    NewProductPopup& popup = open(QString::fromStdString(kUnadoptedGtin));
    ASSERT_EQ(popup.stage(), NewProductPopup::Stage::central);
    EXPECT_EQ(shownText(popup, "new-product-title"), QStringLiteral("هذا المنتج موجود في الكتالوج المركزي"));
    EXPECT_EQ(shownText(popup, "new-product-subtitle"), QStringLiteral("تم مسح الرمز 6221234567808."));
    EXPECT_EQ(shownText(popup, "new-product-central-name"), QStringLiteral("ريفو"));
    // The category is shown in the language of the look, while the manufacturer's name stays as
    // the service gave it.
    EXPECT_EQ(shownText(popup, "new-product-central-facts"), QStringLiteral("فيتامينات · Nile Labs"));

    // The sync succeeds with no rows, which is a different case from a sync that fails: the first
    // note tells the user to run a Full Sync, the later one to try again. Neither closes the popup
    // or blocks the button.
    press("new-product-sync-now");
    EXPECT_EQ(note(), QStringLiteral("لم يصل إلى هذه المحطة الرئيسية بعد. شغّل المزامنة الكاملة من «المزامنة والاسترداد» ثم امسحه مرة أخرى."));
    EXPECT_TRUE(keyed<TvButton>(popup, "new-product-sync-now")->isEnabled());
    syncFails_ = true;
    press("new-product-sync-now");
    EXPECT_EQ(note(), QStringLiteral("لم تكتمل المزامنة. حاول مرة أخرى."));
    EXPECT_EQ(popup.stage(), NewProductPopup::Stage::central);

    syncFails_ = false;
    const std::string copy = countedId(0xd, 9);
    // The row carries the central id in upper case while the service gave it as it stands in
    // kUnadopted, so finding the product must not depend on the case of letters.
    nextSyncBrings(copy, upperAscii(kUnadopted));
    press("new-product-sync-now");
    ASSERT_TRUE(ended_ && *ended_);
    EXPECT_EQ((*ended_)->productId, copy);
    EXPECT_FALSE((*ended_)->created);
}

TEST_F(NewProductPopupTest, FromSixHundredPixelsItIsADialogThatCancelsToNothing) {
    QWidget window;
    showAt(window, 1000, 800);
    std::optional<std::optional<NewProductResult>> closed;
    // The coroutine reaches its captures through this lambda object, so the lambda has to stay
    // alive until the coroutine ends and cannot be a temporary.
    auto run = [&]() -> QCoro::Task<void> {
        QCoro::Task<std::optional<NewProductResult>> showing = showNewProductPopup(&window, *backend_, QStringLiteral("ab-1"), std::nullopt);
        closed = co_await std::move(showing);
    };
    // The coroutine runs at once up to the wait for the popup's answer, so the dialog can be
    // looked for on the next line while the task stays open.
    QCoro::Task<void> running = run();
    auto* dialog = openDialog<QDialog>("new-product-dialog");
    ASSERT_NE(dialog, nullptr);
    auto* popup = dialog->findChild<NewProductPopup*>();
    ASSERT_TRUE(waitUntil([&] { return popup->stage() == NewProductPopup::Stage::form; }));
    settle();
    EXPECT_TRUE(popup->wide());
    EXPECT_LE(dialog->width(), 720);
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    ASSERT_TRUE(closed);
    EXPECT_FALSE(*closed);
}

TEST_F(NewProductPopupTest, Images) {
    for (const char* locale : {"en", "ar"}) {
        for (bool dark : {false, true}) {
            ToveraLook::instance().apply(QLocale(QString::fromLatin1(locale)), dark);
            for (const auto& [width, variant] : {std::pair{400, "in-page"}, std::pair{720, "dialog"}}) {
                const bool dialog = width >= NewProductPopup::kWideFrom;
                NewProductPopup::Setup setup;
                setup.backend = backend_.get();
                // The wrong last digit opens the form with its error note, so the image and the
                // text checks cover that note too.
                setup.code = QStringLiteral("6221234567892");
                setup.name = QStringLiteral("Calmol Plus");
                setup.inDialog = dialog;
                // The setup is copied into the popup, so the same object can be changed below for
                // the second one.
                NewProductPopup form(setup);
                showAt(form, width, 900);
                ASSERT_TRUE(waitUntil([&] { return form.stage() == NewProductPopup::Stage::form; }));
                // A dialog takes the height that its content asks for at that width, while the
                // in-page form keeps the full 900 pixels.
                if (dialog) form.resize(width, form.preferredHeight(width));
                settle();
                EXPECT_EQ(form.wide(), dialog);
                expectButtonLabelsFit(form);
                expectTextsWhole(form);
                EXPECT_TRUE(saveScreenImage(&form, QStringLiteral("new-product-form"), QString::fromLatin1(variant)));

                setup.code = QString::fromStdString(kUnadoptedGtin);
                setup.name.reset();
                NewProductPopup central(setup);
                showAt(central, dialog ? 600 : width, 700);
                ASSERT_TRUE(waitUntil([&] { return central.stage() == NewProductPopup::Stage::central; }));
                if (dialog) central.resize(600, central.preferredHeight(600));
                settle();
                expectButtonLabelsFit(central);
                EXPECT_TRUE(saveScreenImage(&central, QStringLiteral("new-product-central"), QString::fromLatin1(variant)));
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
