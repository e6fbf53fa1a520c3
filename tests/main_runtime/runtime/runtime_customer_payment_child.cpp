// A second process that takes customer payments on account through its
// runtime against the test's fake cloud, for the crash test of the payments.
//
//   tovera_customer_payment_child <file> <cloud origin> <cloud authority PEM> <sign-in answer JSON file> <now> <round>
//       opens the Main's file at the Main time <now>, attaches a runtime from
//       the sign-in answer and prints "open"; then records the round's
//       payments 1, 2, ... in turn, printing "paid <n> <payment id>" once one
//       is recorded (or "failed <n> <failure>") and "uploaded <n>" once the
//       upload that follows it has ended, until it is killed.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include <string>

#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/runtime/cloud_child_runtime.h"
#include "main_runtime/runtime/customer_payment_requests.h"
#include "main_runtime/runtime/main_services.h"
#include "main_runtime/storage_child.h"
#include "protocol/core/failure_log.h"

using namespace tovera;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 7) return 64;
    const int round = std::stoi(argv[6]);
    test::CloudChildRuntime child(argv, argv[5], {}, test::stagingSchemas());
    MainServices& services = child.runtime().services();
    test::tellParent("open");
    for (int n = 1;; ++n) {
        const std::string number = std::to_string(n);
        try {
            const CustomerPaymentRecord paid =
                test::runTask(services.customerPayments().record(test::paymentAmount(n), test::kCustomer, "Mona",
                                                                 test::paymentCash(), std::nullopt,
                                                                 test::paymentRequest(round, n)));
            test::tellParent("paid " + number + " " + paid.id);
        } catch (...) {
            test::tellParent("failed " + number + " " + failureSummary(std::current_exception()));
            continue;
        }
        try {
            test::runTask(services.uploader().drain());
        } catch (...) {
            // A lost answer: the next drain sends the payment again.
        }
        test::tellParent("uploaded " + number);
    }
}
