/*
 * Builds the call centre's pages and hands them to LoginBoundHost, the base that ties them to a
 * login. callCenterPages describes them as a BoundWorkflow: the notice in English and Arabic, the
 * journal test, and the factories for the controller and its screen. The closures keep the
 * journal, clock and scheduler by pointer or reference, so those three must outlive the host.
 */
#include "features/call_center/human_call_center_host.h"

#include "features/call_center/call_center_screen.h"
#include "features/call_center/human_call_center_controller.h"
#include "transport/human_cloud_client.h"

namespace tovera {

namespace {

BoundPages callCenterPages(HumanCallCenterJournal* journal, const Clock& clock, Scheduler& scheduler) {
    return boundPages(BoundWorkflow<HumanCallCenterController>{
        .unavailable = {QStringLiteral("Call Center is not available for this session."),
                        QStringLiteral("مركز الاتصال غير متاح لهذه الجلسة.")},
        .hasJournal = [journal](const HumanAuthController&) { return journal != nullptr; },
        .controller =
            [journal, &clock, &scheduler](HumanAuthController& session, LoginBinding binding) {
                // The client is dereferenced untested, so this factory may run only while the
                // session has one. The same holds for the journal, whose presence hasJournal
                // reports.
                HumanCloudClient& client = *session.client();
                const HumanAuthController::Login login = binding.login;
                // Copied out of the binding because two closures below each keep one. They call it
                // anew each time, so neither works from a list taken when the controller was made.
                std::function<std::vector<OwnerBranch>()> branches = binding.allBranches;
                HumanCallCenterSetup setup{
                    .branchChoices =
                        [branches] {
                            std::vector<std::pair<std::string, std::string>> retail;
                            for (const OwnerBranch& branch : branches()) {
                                // Other location types are left out of the choices only;
                                // currencyOf still searches the unfiltered list.
                                if (branch.locationType() == "RETAIL_BRANCH") retail.emplace_back(branch.id(), branch.name());
                            }
                            return retail;
                        },
                    .isCurrent = std::move(binding.isCurrent),
                    .currencyOf = [branches](const std::string& branchId) { return pharmacyCurrency(branches(), branchId); },
                    .readPoints = [&client, login](std::string customerId) {
                        // The login was captured by value, so points are read for the login this
                        // controller was made for.
                        return client.customerLoyalty(*login, std::move(customerId));
                    },
                    .clock = &clock,
                    .scheduler = &scheduler};
                return std::make_unique<HumanCallCenterController>(CloudCallCenterPort(client, *login),
                                                                   *journal, std::move(setup));
            },
        .start = [](HumanCallCenterController& controller) { QCoro::Task<void> loading = controller.load(); },
        .screen = [&scheduler](HumanCallCenterController& controller) -> QWidget* {
            return new HumanCallCenterScreen(controller, scheduler);
        },
    });
}

}  // namespace

HumanCallCenterHost::HumanCallCenterHost(HumanAuthController& session, HumanCallCenterJournal* journal,
                                         const Clock& clock, Scheduler& scheduler, QWidget* parent)
    : LoginBoundHost(session, callCenterPages(journal, clock, scheduler), parent) {
    setObjectName(QStringLiteral("cc-host"));
}

}  // namespace tovera
