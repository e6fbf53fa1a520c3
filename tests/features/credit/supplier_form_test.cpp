#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "features/counter/payment_fixture.h"
#include "features/credit/supplier_form_dialog.h"
#include "support/screen_images.h"

namespace tovera {
namespace {

using namespace test;

class SupplierFormTest : public LookTest {
protected:
    // Opens the form over a window; `closed` is set once it closes.
    SupplierFormDialog* open() {
        showAt(window_, 1000, 700);
        running_.emplace(wait());
        return openDialog<SupplierFormDialog>("supplier-form-dialog");
    }

    QCoro::Task<void> wait() {
        QCoro::Task<std::optional<SupplierFormResult>> showing = showSupplierForm(&window_);
        closed_ = co_await std::move(showing);
    }

    QWidget window_;
    std::optional<QCoro::Task<void>> running_;
    std::optional<std::optional<SupplierFormResult>> closed_;
};

TEST_F(SupplierFormTest, ABlankNameSavesNothingAndTheTrimmedTextsCloseIt) {
    SupplierFormDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    settle();
    EXPECT_TRUE(keyed<QLineEdit>(*dialog, "supplier-form-name")->hasFocus());
    typeInto(keyed<QLineEdit>(*dialog, "supplier-form-name"), "   ");
    QTest::mouseClick(keyed<TvButton>(*dialog, "supplier-form-save"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(closed_) << "a blank name keeps the form open without a message";
    typeInto(keyed<QLineEdit>(*dialog, "supplier-form-name"), "  Nile Pharma ");
    typeInto(keyed<QLineEdit>(*dialog, "supplier-form-phone"), " not a phone ");
    QTest::keyClick(keyed<QLineEdit>(*dialog, "supplier-form-phone"), Qt::Key_Return);
    settle();
    ASSERT_TRUE(closed_ && *closed_) << "Enter in the phone field saves";
    EXPECT_EQ((*closed_)->name, "Nile Pharma");
    EXPECT_EQ((*closed_)->phone, "not a phone");
}

TEST_F(SupplierFormTest, CancelClosesWithNothing) {
    SupplierFormDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    typeInto(keyed<QLineEdit>(*dialog, "supplier-form-name"), "Nile Pharma");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(closed_);
    EXPECT_FALSE(*closed_);
}

TEST_F(SupplierFormTest, Images) {
    for (const char* locale : {"en", "ar"}) {
        for (bool dark : {false, true}) {
            show(locale, dark);
            SupplierFormDialog dialog(&window_);
            dialog.show();
            settle();
            expectButtonLabelsFit(dialog);
            EXPECT_TRUE(saveScreenImage(&dialog, QStringLiteral("supplier-form")));
        }
    }
}

}  // namespace
}  // namespace tovera
