/*
 * Drives the supplier form with typed text, clicks and keys, and checks what it refuses, what it
 * closes with and how it looks. In the first two tests open() starts wait(), which stays suspended
 * on showSupplierForm while the test works the dialog; once the form closes, its outcome lands in
 * closed_. The image test builds the dialog itself and leaves that coroutine out.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "features/counter/payment_fixture.h"
#include "features/credit/supplier_form_dialog.h"
#include "support/screen_images.h"
#include "ui/design/text_view.h"

namespace tovera {
namespace {

using namespace test;

class SupplierFormTest : public LookTest {
protected:
    // Opens the form over a window; `closed` is set once it closes.
    SupplierFormDialog* open() {
        showAt(window_, 1000, 700);
        // The task is kept in the fixture because wait() is still suspended when open() returns,
        // and the dialog looked up next exists only once the task has started.
        running_.emplace(wait());
        return openDialog<SupplierFormDialog>("supplier-form-dialog");
    }

    QCoro::Task<void> wait() {
        // The one name already on the list; the " delta PHARMA " case below collides with it.
        QCoro::Task<std::optional<SupplierFormResult>> showing = showSupplierForm(&window_, {QStringLiteral("Delta Pharma")});
        closed_ = co_await std::move(showing);
    }

    // Members are destroyed in reverse order, so the parent window outlives the task that shows a
    // form over it.
    QWidget window_;
    std::optional<QCoro::Task<void>> running_;
    // Outer empty: the form is still open. Outer set but inner empty: it closed without a result.
    // Both set: it was saved.
    std::optional<std::optional<SupplierFormResult>> closed_;
};

TEST_F(SupplierFormTest, WhatKeepsTheFormOpenIsSaidUnderItsFieldAndTheTrimmedTextsCloseIt) {
    SupplierFormDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    settle();
    EXPECT_EQ(dialog->focusWidget(), keyed<QLineEdit>(*dialog, "supplier-form-name"));
    // A missing or hidden text gives an empty string, so a case that expects no words also passes
    // when the error is hidden.
    const auto words = [dialog](const char* key) {
        auto* shown = keyed<TextView>(*dialog, key);
        return shown != nullptr && shown->isVisible() ? shown->text() : QString();
    };
    struct Case {
        const char* name;
        const char* phone;
        QString nameWords;
        QString phoneWords;
    };
    const QString phoneWords = QStringLiteral("Type the phone in digits, with + at the start if needed.");
    // Spaces alone count as no name, and a taken name is found despite outer spaces and letter
    // case. "+20 1x" starts well, so one letter among the digits must be enough to refuse the
    // phone.
    const Case cases[] = {
        {"   ", "", QStringLiteral("Type the supplier's name."), {}},
        {" delta PHARMA ", "", QStringLiteral("A supplier with this name is already on the list. Choose it there, or type "
                                             "another name."),
         {}},
        {"Nile Pharma", " not a phone ", {}, phoneWords},
        {"Nile Pharma", "+20 1x", {}, phoneWords},
    };
    // The dialog grows with its words: the fields keep their height, the words show whole and Save stays
    // under the pointer that pressed it.
    auto* save = keyed<TvButton>(*dialog, "supplier-form-save");
    // All cases run on the same dialog, so each also checks that the words of the case before it
    // are gone: the third must clear the name error left by the second.
    for (const Case& c : cases) {
        typeInto(keyed<QLineEdit>(*dialog, "supplier-form-name"), c.name);
        typeInto(keyed<QLineEdit>(*dialog, "supplier-form-phone"), c.phone);
        // Taken in screen coordinates before the click, so a dialog that moves while it grows is
        // caught as well as a button that moves inside it.
        const QRect pressed(save->mapToGlobal(QPoint()), save->size());
        QTest::mouseClick(save, Qt::LeftButton);
        settle();
        EXPECT_FALSE(closed_) << c.name << " / " << c.phone;
        EXPECT_EQ(words("supplier-form-name-error"), c.nameWords) << c.name;
        EXPECT_EQ(words("supplier-form-phone-error"), c.phoneWords) << c.phone;
        for (const char* field : {"supplier-form-name", "supplier-form-phone"}) {
            auto* edit = keyed<QLineEdit>(*dialog, field);
            EXPECT_GE(edit->height(), edit->sizeHint().height()) << field << " squashed after " << c.name;
        }
        for (TextView* text : dialog->findChildren<TextView*>()) {
            // heightForWidth gives the height the wrapped text needs at its present width;
            // anything lower would cut off lines.
            if (text->isVisible()) EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
        }
        EXPECT_EQ(QRect(save->mapToGlobal(QPoint()), save->size()), pressed) << c.name;
    }
    typeInto(keyed<QLineEdit>(*dialog, "supplier-form-name"), "  Nile Pharma ");
    typeInto(keyed<QLineEdit>(*dialog, "supplier-form-phone"), " +20 100-123 4567 ");
    QTest::keyClick(keyed<QLineEdit>(*dialog, "supplier-form-phone"), Qt::Key_Return);
    settle();
    // Both layers are checked before the result is read through them below.
    ASSERT_TRUE(closed_ && *closed_) << "Enter in the phone field saves";
    EXPECT_EQ((*closed_)->name, "Nile Pharma");
    // Only the outer spaces go; the spaces and the hyphen inside the phone stay as typed.
    EXPECT_EQ((*closed_)->phone, "+20 100-123 4567");
}

TEST_F(SupplierFormTest, CancelClosesWithNothing) {
    SupplierFormDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // A name the form would accept, so the empty result comes from Cancel and not from a refusal.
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
            // show() does not block, so the dialog can live on the stack; it is destroyed at the
            // end of each pass, before its parent window_.
            SupplierFormDialog dialog({QStringLiteral("Delta Pharma")}, &window_);
            dialog.show();
            settle();
            expectButtonLabelsFit(dialog);
            EXPECT_TRUE(saveScreenImage(&dialog, QStringLiteral("supplier-form")));
            // Both refusals at once: the form grown to hold them.
            typeInto(keyed<QLineEdit>(dialog, "supplier-form-name"), "Delta Pharma");
            typeInto(keyed<QLineEdit>(dialog, "supplier-form-phone"), "not a phone");
            QTest::mouseClick(keyed<TvButton>(dialog, "supplier-form-save"), Qt::LeftButton);
            settle();
            expectTextsWhole(dialog);
            expectFieldsShowText(dialog);
            EXPECT_TRUE(saveScreenImage(&dialog, QStringLiteral("supplier-form"), QStringLiteral("refused")));
        }
    }
}

}  // namespace
}  // namespace tovera
