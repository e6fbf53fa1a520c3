#pragma once

#include "features/accounting/accounting_fixture.h"
#include "features/credit/credit_host.h"
#include "features/credit/credit_routes.h"
#include "features/credit/credit_days.h"
#include "features/credit/credit_parts.h"
#include "support/fake_accounting_credit.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {

// The credit routes under a router, each page below a CreditHost over the
// stub session, against the fake accounting service's credit family.
class CreditFixture : public AccountingFixture {
protected:
    void SetUp() override {
        AccountingFixture::SetUp();
        accounting_.addFamily(credit_);
        credit_.setToday("2025-06-15");
        credit_.setMoneyPlaces({{"accounting", false},
                                {"cash", {{{"branchId", humans_.branches().front().id}, {"label", "Cash at Main street"}}}},
                                {"bankNameTyped", true},
                                {"basis", "Accounting is not set up: cash or a bank"}});
        credit_.setPaymentMethods({{{"id", "m-cash"}, {"name", "Cash"}, {"status", "ACTIVE"}, {"system_key", nullptr}},
                                   {{"id", "m-account"}, {"name", "On account"}, {"status", "ACTIVE"}, {"system_key", "ON_ACCOUNT"}}});
    }

    void openCredit(const QString& location, QSize size = {1280, 720}) {
        if (!router_) {
            router_ = std::make_unique<Router>(creditRoutes(
                [this](Router& router, CreditHost::Page page) -> QWidget* {
                    Router* shown = &router;
                    return new CreditHost(session_, device_, [this, shown](const QString& route) {
                        navigated_.push_back(route);
                        shown->goLater(route);
                    }, std::move(page));
                },
                {}));
            view_ = std::make_unique<RouterView>(*router_, std::map<QString, RouterView::FrameMaker>{});
            view_->resize(size);
            static_cast<QWidget*>(view_.get())->show();
        }
        router_->go(location);
        settle();
    }

    // A customer owing 1,250.50 of a 2,000 limit, and one owing nothing.
    void seedCustomers() {
        credit_.addCustomer("c-1", "Mona Adel", "01012345678", "2000", "1250.50", 75);
        credit_.addCustomer("c-2", "Karim Said", "01198765432", "500", "0");
    }

    // Runs `each` at 1280 x 720 and at a phone's 420 x 900, in English and
    // Arabic, light and dark, with a fresh router each time.
    template <class Each>
    void everyLook(const Each& each) {
        for (const QSize size : {QSize(1280, 720), QSize(420, 900)}) {
            for (const char* language : {"en", "ar"}) {
                for (const bool dark : {false, true}) {
                    SCOPED_TRACE(std::string(language) + (dark ? " dark" : " light") + (size.width() < 640 ? " narrow" : ""));
                    ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
                    each(size, size.width() < 640 ? QStringLiteral("narrow") : QString());
                    router_.reset();
                    view_.reset();
                    settle();
                }
            }
        }
    }

    // The keys of the table rows shown that begin with `prefix`.
    QStringList rowsOf(const QString& prefix) const {
        QStringList keys;
        for (const TvRowsTable* table : view_->findChildren<TvRowsTable*>()) {
            for (int row = 0; row < table->model().rowCount(); ++row) {
                if (table->model().row(row).key.startsWith(prefix)) keys << table->model().row(row).key;
            }
        }
        return keys;
    }

    FakeAccountingCredit credit_;
    std::vector<QString> navigated_;
};

}  // namespace tovera::test
