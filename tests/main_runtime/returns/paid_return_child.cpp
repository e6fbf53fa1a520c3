// A second process that takes back part of a closed sale through its runtime
// against the test's fake cloud, for the crash test of paid returns.
//
//   tovera_paid_return_child <file> <cloud origin> <cloud authority PEM> <sign-in answer JSON file>
//                            <now> <order id> <quantity> <authorization request id>
//       opens the Main's file at the Main time <now>, attaches a runtime from
//       the sign-in answer and prints "open"; drafts the return of <quantity>
//       of the order's line and prepares it ("prepared"), authorizes it under
//       the request id ("authorized"), claims its start ("claimed") and
//       records it ("executed"); then prints "done", or "failed <failure>" at
//       the first step that fails. It then waits to be killed.
//
// The database key arrives in TOVERA_TEST_DATABASE_KEY.

#include <QCoreApplication>

#include "main_runtime/returns/original_return_sale.h"
#include "main_runtime/returns/paid_return_service.h"
#include "main_runtime/returns/paid_return_workflow.h"
#include "main_runtime/returns/return_drafts.h"
#include "main_runtime/runtime/cloud_child_runtime.h"
#include "main_runtime/storage_child.h"
#include "protocol/core/failure_log.h"
#include "protocol/returns/paid_return_intent.h"

using namespace tovera;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 9) return 64;
    const std::string now = argv[5];
    const std::string orderId = argv[6];
    const std::string quantity = argv[7];
    const std::string requestId = argv[8];

    test::CloudChildRuntime child(argv, now);
    MainRuntime& runtime = child.runtime();
    MainServices& services = runtime.services();
    PaidReturnWorkflow& workflow = services.paidReturnWorkflow();
    test::tellParent("open");
    const auto drive = [&] {
        const OriginalReturnSale sale = test::runTask(services.returnSales().loadOrder(orderId));
        const MainSaleContext context = test::runTask(runtime.mainSaleContext());
        const PaidReturnIntent intent = ReturnDraftBuilder::build(test::returnDraftOf(sale, quantity), context, sale);
        const std::string id = intent.toJson().at("id");
        test::runTask(workflow.prepare(intent));
        test::tellParent("prepared");
        test::runTask(workflow.authorize(id, requestId));
        test::tellParent("authorized");
        test::runTask(workflow.claim(id, requestId, now, [now] { return now; }));
        test::tellParent("claimed");
        test::runTask(services.paidReturns().execute(id, true));
        test::tellParent("executed");
    };
    try {
        drive();
        test::tellParent("done");
    } catch (...) {
        test::tellParent("failed " + failureSummary(std::current_exception()));
    }
    // Every run ends in the parent's kill, at a step or after the last.
    return application.exec();
}
