/*
 * Builds ready payment methods, credit and points data for the payment tests, and finds, reads and
 * operates a step's widgets by object name. The reading helpers settle pending events first and
 * treat a missing widget like a hidden one, while typeInto and choose need a widget that exists.
 * Sums given as integers are in units of 0.0001, so 1000000 is 100.00.
 */
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "protocol/sales/credit_context.h"
#include "protocol/sales/loyalty_pay.h"
#include "protocol/sales/payment_method_ref.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_button.h"

// Payment methods, credit sides and the hands that type into a payment step.
namespace tovera::test {

// The result of tryParse is dereferenced at once, so the values passed in must form a method that
// parses.
inline PaymentMethodRef methodOf(const char* id, const char* name, bool givesChange = false,
                                 std::optional<const char*> systemKey = std::nullopt, bool deferred = false) {
    Json value = {{"id", id},
                  {"name", name},
                  {"kind", deferred ? "DEFERRED_COLLECTION" : "IMMEDIATE_DISBURSEMENT"},
                  {"gives_change", givesChange}};
    if (systemKey) value["system_key"] = *systemKey;
    return *PaymentMethodRef::tryParse(value);
}

inline PaymentMethodRef cash() { return methodOf("m-cash", "Cash", true); }
inline PaymentMethodRef card() { return methodOf("m-card", "Card"); }
inline PaymentMethodRef onAccountMethod() { return methodOf("m-account", "Account", false, "ON_ACCOUNT", true); }
inline PaymentMethodRef insuranceMethod() { return methodOf("m-insurance", "Insurance", false, "INSURANCE", true); }
inline PaymentMethodRef pointsMethod() { return methodOf("m-points", "Points", false, "POINTS"); }

inline CreditCompany companyOf(const char* id, const char* nameEn, const char* nameAr, const char* discount,
                               bool approval = false, bool market = false) {
    CreditCompany company;
    company.id = id;
    company.nameEn = nameEn;
    company.nameAr = nameAr;
    company.discountPercent = discount;
    company.approvalRequired = approval;
    company.chargesMarketPrice = market;
    company.active = true;
    return company;
}

// With a quantity of one, the unit, box and line prices are all the same total. The name doubles
// as the line id, so lines of one order need different names.
inline InsuranceOrderLine insuredLine(const char* name, BigInteger total) {
    InsuranceOrderLine line;
    line.lineId = name;
    line.name = name;
    line.quantity = "1.000000";
    line.unitPrice = total;
    line.lineTotal = total;
    line.boxPrice = total;
    line.discount = 0;
    return line;
}

// An order of 150.00 with an insurance method and one company.
inline CreditContext insuredCredit() {
    // No choice, card or priced company is set; a test adds what its case needs. The lines are
    // 100.00 and 50.00.
    CreditContext credit;
    credit.syncedTime = "14:30";
    credit.insurance = insuranceMethod();
    credit.companies = {companyOf("c0000000-0000-4000-8000-000000000001", "Misr Health", "مصر للصحة", "10")};
    credit.lines = {insuredLine("Panadol", 1000000), insuredLine("Brufen", 500000)};
    return credit;
}

// A point is worth 0.50 here (5000 units), so the 400 points come to 200.00 and the least spend is
// 20 points.
inline PointsPay pointsOffer() {
    return PointsPay({pointsMethod(), "Mona", 400, 400, 20, 5000, 1000000, "2025-03-05T10:00:00Z"});
}

// Types into a field as a user does: the old text selected and replaced.
inline void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    // Typing an empty string sends no key and would leave the selected text in place, so Backspace
    // removes it.
    if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
    else QTest::keyClicks(field, text);
}

inline void choose(QComboBox* box, const QString& shown) {
    const int index = box->findText(shown);
    box->setCurrentIndex(index);
    // Qt emits `activated` for a user's choice but not for setCurrentIndex, so it is sent by hand.
    emit box->activated(index);
}

template <class T = QWidget>
T* keyed(QWidget& root, const QString& key) {
    return root.findChild<T*>(key);
}

inline QString shownText(QWidget& root, const QString& key) {
    settle();  // widgets added to a shown layout show after the event
    auto* view = root.findChild<TextView*>(key);
    // Visibility is judged relative to the root, so a widget scrolled out of view still counts as
    // shown. Hidden and missing views both give an empty string.
    return view && view->isVisibleTo(&root) ? view->text() : QString();
}

inline bool showing(QWidget& root, const QString& key) {
    settle();
    auto* widget = root.findChild<QWidget*>(key);
    return widget && widget->isVisibleTo(&root);
}

// The modal dialog of that key open over any window.
template <class T = QWidget>
T* openDialog(const QString& key) {
    // A dialog is a window of its own, so the search runs over the top-level widgets. The
    // visibility test passes over a closed dialog of the same name that still exists.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == key && top->isVisible()) return qobject_cast<T*>(top);
    return nullptr;
}

}  // namespace tovera::test
