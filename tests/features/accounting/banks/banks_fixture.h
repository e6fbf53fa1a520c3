/*
 * Gives screen tests a set of fake bank books and the gestures to work the screens by widget key.
 * The gesture helpers find a widget, act on it as a user would and then let the screen settle, so
 * a test can check the result on its next line. They are void because they use ASSERT, which
 * leaves only the helper: the test itself carries on after a failed lookup.
 */
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>

#include <string>

#include "features/accounting/accounting_fixture.h"
#include "support/fake_accounting_banks.h"
#include "support/screen_images.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {

// The accounting routes over the fake's banks books: a cash drawer holding
// 1,500.00, petty cash holding 200.00 and the Cairo Bank.
class BanksFixture : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.addFamily(banks_);
        // The base set-up runs first, then the accounts are stored. A derived fixture may call
        // setAccounts again to replace them.
        banks_.setAccounts({drawer(), place("bank-1", "BANK", "Cairo Bank", "بنك القاهرة", "8200.0000"),
                            place("petty-1", "PETTY_CASH", "Petty cash", "العهدة", "200.0000")});
    }

    static Json place(const std::string& id, const std::string& kind, const std::string& name, const std::string& nameAr,
                      const std::string& balance) {
        return {{"id", id}, {"kind", kind}, {"name", name}, {"nameAr", nameAr}, {"basis", ""}, {"balance", balance}, {"archived", false}};
    }
    static Json drawer() { return place("drawer-1", "DRAWER", "Main drawer", "الخزينة الرئيسية", "1500.0000"); }
    // Belongs to bank-1 whatever the id, and opens and closes at zero; a test that needs other
    // balances overwrites them in the returned JSON.
    static Json statement(const std::string& id, const std::string& status, const std::string& startsOn, const std::string& endsOn) {
        return {{"id", id},
                {"moneyAccount", {{"id", "bank-1"}, {"name", "Cairo Bank"}, {"nameAr", "بنك القاهرة"}}},
                {"startsOn", startsOn},
                {"endsOn", endsOn},
                {"openingBalance", "0.0000"},
                {"closingBalance", "0.0000"},
                {"status", status}};
    }

    void type(const QString& key, const QString& text) {
        auto* field = find<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        // Replaces the whole text rather than adding to it.
        field->setText(text);
        settle();
    }
    void pick(const QString& key, const QString& label) {
        auto* box = find<QComboBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        // findText gives -1 for a label that is not in the list, which the check below turns into
        // a failure naming the label.
        const int index = box->findText(label);
        ASSERT_GE(index, 0) << label.toStdString();
        box->setCurrentIndex(index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted
        // by hand for screens that listen to it.
        emit box->activated(index);
        settle();
    }
    bool enabled(const QString& key) {
        QWidget* widget = find(key);
        // A missing widget also gives false, so a test expecting false should know the widget
        // exists.
        return widget != nullptr && widget->isEnabled();
    }
    // Taps a table row or a list card as the user does.
    void tap(const QString& key) {
        QWidget* target = find(key);
        ASSERT_NE(target, nullptr) << key.toStdString();
        // A table row has its own tap method; other widgets get a real press and release 10 pixels
        // in from their top left corner.
        if (auto* row = qobject_cast<TvTableRowView*>(target)) {
            row->tap();
        } else {
            const QPointF at(10, 10);
            QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            // The button that caused the event is still the left one, but none is held any longer,
            // hence NoButton.
            QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            QCoreApplication::sendEvent(target, &release);
        }
        settle();
    }
    // The open dialog of that key, once it shows.
    QDialog* dialog(const QString& key) {
        QDialog* shown = nullptr;
        // Each try looks the dialog up again, so the result is what the last look found: null if
        // there was none. Callers check for null.
        waitUntil([&] {
            shown = find<QDialog>(key);
            return shown != nullptr && shown->isVisible();
        });
        return shown;
    }

    FakeAccountingBanks banks_;
};

}  // namespace tovera::test
