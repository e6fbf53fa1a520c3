#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include "app/human_window_fixture.h"
#include "features/transfers/transfer_list_view.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/fake_human_service.h"
#include "support/fake_transfer_service.h"
#include "support/list_rows.h"
#include "support/screen_images.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// The whole app in its real window against the user-account and transfer
// services: a staff member requests a transfer, the source approves and
// dispatches it and the warehouse receives it, each with an answer lost.
class TransferEndToEndTest : public HumanWindowTest {
protected:
    // Presses an enabled control once it was laid out.
    void click(const QString& key) {
        dropReplacedPages();
        ASSERT_TRUE(waitUntil([&] {
            dropReplacedPages();
            return shown(key) && visible(key)->isEnabled() && !visible(key)->size().isEmpty();
        })) << key.toStdString();
        QWidget* target = visible(key);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
        dropReplacedPages();
    }
    void pick(const QString& key, const std::string& value) {
        ASSERT_TRUE(waitUntil([&] {
            dropReplacedPages();
            return shown(key) && visible(key)->isEnabled();
        })) << key.toStdString();
        auto* box = visible<QComboBox>(key);
        const int index = box->findData(QString::fromStdString(value));
        ASSERT_GE(index, 0) << key.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
        dropReplacedPages();
    }
    // Waits until the text shows, the pages replaced meanwhile gone.
    void expectText(const QString& text) {
        EXPECT_TRUE(waitUntil([&] {
            dropReplacedPages();
            return showsText(text);
        })) << text.toStdString();
    }

    FakeHumanService service_{cloud_};
    FakeTransferService transfers_{cloud_, service_};
    const std::string downtown_ = service_.branches().front().id;
    const std::string warehouse_ = service_.addBranch("Central store", "WAREHOUSE");
};

TEST_F(TransferEndToEndTest, ARequestApprovalAndReceiptWithLostAnswersEachApplyOnce) {
    const std::string product = transfers_.addProduct("Panadol");
    transfers_.addUnit(product, "Box", "12");
    const std::string strip = transfers_.addUnit(product, "Strip", "3");
    const std::string batch = transfers_.addBatch(product, "LOT-7");
    service_.addStaff("sami", "sami-password", {"transfers"}, {downtown_, warehouse_});
    click("mode-human");
    signIn("sami", "sami-password");
    click("human-nav-transfers");
    click("transfer-management-open");
    ASSERT_TRUE(waitUntil([this] { return app_->router().location() == "/human/transfers/manage"; }));

    // A box line and a strip line with a batch.
    pick("transfer-source", downtown_);
    pick("transfer-destination", warehouse_);
    typeInto("transfer-search", "pana");
    click("transfer-search-submit");
    click("transfer-choose-" + QString::fromStdString(product));
    typeInto("transfer-quantity", "2");
    click("transfer-add-line");
    pick("transfer-unit", strip);
    pick("transfer-batch", batch);
    typeInto("transfer-quantity", "1.5");
    click("transfer-add-line");
    ASSERT_TRUE(waitUntil([this] { return shown("transfer-line-1"); }));
    typeInto("transfer-request-number", "TR-1");

    // The creation's answer is lost: editing stays closed until it is recovered.
    transfers_.deliverNext(FakeTransferService::kTransfers, FakeAnswer::Delivery::closeAfterRequest);
    click("transfer-create");
    ASSERT_TRUE(waitUntil([this] {
        dropReplacedPages();
        return shown("transfer-recover-create");
    }));
    EXPECT_FALSE(visible("transfer-add-line")->isEnabled());
    EXPECT_EQ(transfers_.applied("CREATE"), 1);
    EXPECT_TRUE(saveScreenImage(window_.get(), "transfers-e2e", "creation-in-doubt"));
    click("transfer-recover-create");
    expectText("Requested");
    ASSERT_EQ(transfers_.transferIds().size(), 1u);
    const std::string id = transfers_.transferIds().front();
    EXPECT_EQ(transfers_.applied("CREATE"), 1);
    EXPECT_EQ(transfers_.transfer(id)["lines"].size(), 2u);
    EXPECT_EQ(transfers_.transfer(id)["lines"][1]["requested_base_quantity"], "4.500000");

    // The source approves; the answer is lost and a refresh settles it.
    transfers_.deliverNext(FakeTransferService::path(id, "/approve"), FakeAnswer::Delivery::closeAfterRequest);
    click("transfer-approve");
    ASSERT_TRUE(waitUntil([this] {
        dropReplacedPages();
        return shown("transfer-unresolved");
    }));
    EXPECT_EQ(transfers_.transfer(id)["status"], "APPROVED");
    click("transfer-detail-refresh");
    ASSERT_TRUE(waitUntil([this] {
        dropReplacedPages();
        return !shown("transfer-unresolved") && shown("transfer-dispatch") && visible("transfer-dispatch")->isEnabled();
    }));
    click("transfer-dispatch");
    ASSERT_TRUE(waitUntil([&] { return transfers_.transfer(id)["status"] == "IN_TRANSIT"; }));

    // The warehouse receives part of it; the answer is lost and the activity page recovers it.
    go("/warehouse");
    go("/warehouse/transfers");
    ASSERT_TRUE(waitUntil([&] {
        dropReplacedPages();
        auto* list = visible<TransferListView>("warehouse-transfers");
        return list && rowKeyed(*list->view(), TransferListModel::kKeyRole, "warehouse-transfer-" + QString::fromStdString(id)) &&
               shown("transfer-receive-partial");
    }));
    visible<QAbstractButton>("transfer-receive-partial")->click();
    const std::string allocation = transfers_.transfer(id)["allocations"][0]["id"];
    typeInto("transfer-receive-quantity-" + QString::fromStdString(allocation), "1");
    typeInto("transfer-receipt-number", "WR-1");
    transfers_.deliverNext(FakeTransferService::path(id, "/receive"), FakeAnswer::Delivery::closeAfterRequest);
    click("transfer-warehouse-receive");
    ASSERT_TRUE(waitUntil([&] { return transfers_.applied("WAREHOUSE_RECEIVE") == 1; }));
    expectText("The action could not be confirmed. It is saved on this computer; recover it before trying again.");
    click("transfer-activity");
    ASSERT_TRUE(waitUntil([this] { return app_->router().location() == "/warehouse/transfers/activity"; }));
    expectText("Outcome not confirmed");
    EXPECT_TRUE(saveScreenImage(window_.get(), "transfers-e2e", "receipt-in-doubt"));
    dropReplacedPages();
    QString recover;
    for (QWidget* widget : app_->window()->findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->objectName().startsWith("recover-receipt-")) recover = widget->objectName();
    }
    ASSERT_FALSE(recover.isEmpty());
    click(recover);
    expectText("Receipt confirmed");
    EXPECT_EQ(transfers_.applied("WAREHOUSE_RECEIVE"), 1);
    EXPECT_EQ(transfers_.transfer(id)["status"], "PARTIALLY_RECEIVED");
    EXPECT_TRUE(saveScreenImage(window_.get(), "transfers-e2e", "receipt-recovered"));
}

// The user account's transfers page in the real window at 1280x720, once a transfer is open: the detail panel
// has the height its parts need, the chooser its field's height, and every button its label whole, Cancel source
// reservation too.
TEST_F(TransferEndToEndTest, AnOpenTransferHasItsPanelsHeightAndItsButtonsLabelsWhole) {
    const std::string id = transfers_.addTransfer(downtown_, warehouse_, "DRAFT", {"2.000000"});
    service_.addStaff("sami", "sami-password", {"transfers"}, {downtown_, warehouse_});
    click("mode-human");
    signIn("sami", "sami-password");
    click("human-nav-transfers");
    click("transfer-management-open");
    pick("transfer-detail-reference", id);
    click("transfer-detail-read");
    ASSERT_TRUE(waitUntil([this] {
        dropReplacedPages();
        return shown("transfer-cancel") && !human().busy();
    }));
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            ASSERT_TRUE(useLook(*preferences_, arabic, dark));
            ASSERT_TRUE(resizeForImage(*window_, QSize(1280, 720)));
            dropReplacedPages();
            SCOPED_TRACE(arabic ? "ar" : "en");
            auto* chooser = visible<QComboBox>("transfer-detail-reference");
            ASSERT_NE(chooser, nullptr);
            EXPECT_GE(chooser->height(), 44) << "the chooser shrinks";
            EXPECT_GE(chooser->width(), chooser->minimumSizeHint().width());
            for (const char* key : {"transfer-detail-read", "transfer-list-refresh", "transfer-cancel"}) {
                EXPECT_TRUE(shown(key)) << key;
            }
            expectButtonLabelsFit(*window_);
            expectWordsWhole(*window_);
            // Scrolled to the chooser's column, which the image shows with the open transfer under it.
            QWidget* field = chooser->parentWidget();
            QWidget* column = field->parentWidget();
            for (QWidget* up = column; up != nullptr; up = up->parentWidget()) {
                if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(column, 0, 60);
            }
            QCoreApplication::processEvents();
            // The chooser's column and its labelled field get the height their width needs: squeezed, the label
            // lay over the box and "Refresh list" was cut off below.
            for (QWidget* part : {column, field}) {
                const int needed = part->hasHeightForWidth() ? part->heightForWidth(part->width()) : part->sizeHint().height();
                EXPECT_GE(part->height(), needed) << "the chooser's column is squeezed";
            }
            auto* label = field->findChild<TextView*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_NE(label, nullptr);
            EXPECT_LE(label->geometry().bottom(), chooser->geometry().top()) << "the label lies over the chooser";
            EXPECT_TRUE(inView(visible("transfer-list-refresh")));
            QWidget* detail = visible("transfer-detail");
            ASSERT_NE(detail, nullptr);
            EXPECT_GE(detail->height(), detail->heightForWidth(detail->width())) << "the open transfer squeezes its panel";
            expectTextsApart(*window_);
            EXPECT_TRUE(saveScreenImage(window_.get(), "transfers-e2e", "chooser-open"));
        }
    }
    ASSERT_TRUE(useLook(*preferences_, false, false));
}

}  // namespace
}  // namespace tovera::test
