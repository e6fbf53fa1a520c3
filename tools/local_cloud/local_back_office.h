#pragma once

#include <QDate>

#include <map>
#include <string>

#include "local_cloud/local_purchases.h"
#include "protocol/sync/main_store_scope.h"
#include "support/fake_cloud.h"
#include "support/fake_payout_service.h"
#include "support/fake_report_service.h"
#include "support/fake_return_requests.h"
#include "support/fake_transfer_service.h"
#include "support/fake_waste_service.h"
#include "support/seeded_back_office.h"
#include "support/seeded_main_database.h"

namespace tovera::local {

// Hands the requests of the services set on the cloud since `below` was its
// handler to them only when a user account of `users` sends them; the others
// (the Main's own) skip them and go to `below`, as before those services came.
class UserAccountCalls {
public:
    UserAccountCalls(test::FakeCloud& cloud, const test::FakeHumanService& users, test::FakeCloud::Handler below);
    // Gives the cloud back the services' handler.
    ~UserAccountCalls();
    UserAccountCalls(const UserAccountCalls&) = delete;
    UserAccountCalls& operator=(const UserAccountCalls&) = delete;

private:
    test::FakeCloud& cloud_;
    test::FakeCloud::Handler services_;
};

// The services of the user account that answer without a Main, beside the
// seeded back office on its cloud, as the service answers a pharmacy whose
// Main has not signed in yet: the reports, worked out from the books' sales
// days; the waste of the retail branch's lots (a confirmed one waits for the
// Main); the catalogue the call centre finds medicines in, the central
// products the Main installs with their packaging and batches; the management
// payouts, under the books' expense categories, which the Main reads on its
// branch; the stock transfers between the branches; and the paid-return
// requests, which the seeded Main asks and the owner decides. The books'
// suppliers are the pharmacy's, the Main's among them.
class LocalBackOffice {
public:
    LocalBackOffice(test::FakeCloud& cloud, test::SeededBackOffice& office, const MainStoreScope& main,
                    const QDate& today, const test::SeededMainDatabase& installed);

    // The lots Waste and Change lot prices list hold what `held` holds: the branch's stock as the Main's uploads
    // left it.
    void followStock(const test::SeededMainDatabase& held);

    test::FakeWasteService& waste() { return waste_; }
    test::FakeTransferService& transfers() { return catalogue_; }
    test::FakeReturnRequests& returnRequests() { return returns_; }
    const PharmacySuppliers& suppliers() const { return suppliers_; }

private:
    test::SeededBackOffice& office_;
    test::FakeCloud::Handler below_;
    test::FakeReportService reports_;
    test::FakeWasteService waste_;
    test::FakeTransferService catalogue_;
    UserAccountCalls userCalls_;
    // Outside the user-account calls: the Main asks with its own token.
    test::FakePayoutService payouts_;
    test::FakeReturnRequests returns_;
    // Above the rest: it keeps what the Main's supplier creation below answers.
    PharmacySuppliers suppliers_;
    // Waste's lot of each lot of the Main, by the Main's id.
    std::map<std::string, std::string> wasteLots_;
};

}  // namespace tovera::local
