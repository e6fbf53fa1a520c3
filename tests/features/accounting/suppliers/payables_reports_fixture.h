#pragma once

#include <QDir>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/accounting_fixture.h"
#include "support/chosen_path.h"
#include "support/fake_accounting_answers.h"
#include "support/fake_accounting_banks.h"
#include "support/fake_accounting_payables_reports.h"
#include "support/fake_accounting_supplier_lists.h"
#include "support/fake_supplier_books.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {

// The supplier reports over the fake's books on 30 June 2026: Nile Pharma
// (30 days, supplies), Delta Services (no payment days, services) and Cairo
// Medical (60 days, no withholding), and the inventory's supplier rows with
// the change of their terms.
class PayablesReportsFixture : public AccountingFixture {
protected:
    static constexpr const char* kSuppliers = FakeAccountingSupplierLists::kSuppliers;

    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.addFamily(reports_);
        device_.files = &files_;
        accounting_.setSettings({{"mode", "SIMPLE"}, {"withholdingSupplies", "0.01"}, {"withholdingServices", "0.03"}});
        books_.addSupplier({.id = "sup-nile", .name = "Nile Pharma", .paymentDays = 30, .withholdingType = "SUPPLIES"});
        books_.addSupplier({.id = "sup-delta", .name = "Delta Services", .withholdingType = "SERVICES"});
        books_.addSupplier({.id = "sup-cairo", .name = "Cairo Medical", .paymentDays = 60});
    }

    Json& bill(const std::string& supplier, const std::string& date, const std::string& net,
               std::optional<std::string> invoice = std::nullopt) {
        return books_.addBill({.supplierId = supplier, .billDate = date, .net = net, .invoiceNumber = std::move(invoice)});
    }
    static void hold(Json& bill, const Json& reason) {
        bill["onHold"] = true;
        bill["holdReason"] = reason;
    }
    // A payment of the whole of a bill with money, in the payment answer's shape.
    Json& pay(const Json& bill, const std::string& date, const std::string& amount) {
        books_.payments.push_back({{"id", books_.nextId("pay")},
                                   {"number", books_.nextNumber("PAY")},
                                   {"kind", "BILLS"},
                                   {"status", "POSTED"},
                                   {"date", date},
                                   {"supplier", bill["supplier"]},
                                   {"gross", amount},
                                   {"withholding", "0.0000"},
                                   {"netPaid", amount},
                                   {"creditUsed", "0.0000"},
                                   {"bills", Json::array({{{"id", bill["id"]}, {"number", bill["number"]}, {"amount", amount}}})},
                                   {"creditNotes", Json::array()}});
        return books_.payments.back();
    }

    // The bodies of the terms changes received, in order.
    std::vector<Json> termsChanges() const {
        std::vector<Json> bodies;
        for (const RecordedRequest& request : cloud_.requests()) {
            if (request.method == "PATCH" && request.path().starts_with(std::string(kSuppliers) + "/")) bodies.push_back(*objectBody(request));
        }
        return bodies;
    }

    QString saved(const QString& name) const { return path(name); }
    // The texts shown under the key, in order, joined by "|".
    QString textsIn(const QString& key) const {
        QWidget* shown = find(key);
        if (shown == nullptr) return QStringLiteral("<missing %1>").arg(key);
        QStringList texts;
        for (const TextView* view : shown->findChildren<TextView*>()) texts << view->text();
        return texts.join(u'|');
    }
    // A tap on the row or card under the key, as a finger gives it.
    void tap(const QString& key) {
        QWidget* shown = find(key);
        ASSERT_NE(shown, nullptr) << key.toStdString();
        if (auto* row = qobject_cast<TvTableRowView*>(shown)) row->tap();
        else QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(8, 8));
        settle();
    }
    // A figure tile's value, and whether it is in the warn colour.
    QString figure(const QString& key) const {
        const auto* value = find<FittedText>(key);
        return value ? value->text() : QStringLiteral("<missing %1>").arg(key);
    }
    bool warns(const QString& key) const {
        const auto* value = find<FittedText>(key);
        return value != nullptr && value->textStyle().color == TvColor(&ToveraColors::accent);
    }
    void narrow() { ASSERT_TRUE(resizeForImage(*view_, QSize(420, 900))); }

    FakeSupplierBooks books_;
    FakeAccountingBanks banks_;
    FakeAccountingSupplierLists lists_{cloud_, humans_, books_, banks_};
    FakeAccountingPayablesReports reports_{books_};
    ChosenPath files_;
};

}  // namespace tovera::test
