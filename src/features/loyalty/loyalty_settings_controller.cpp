/*
 * Reads and saves the loyalty settings through coroutines and turns each failure into one of a few
 * problems with words for the screen. load() fetches the settings and then the medicines history,
 * while saveProgram() and setMedicines() both go through save(), which sends the row version of
 * the copy held. Each run clears the former outcome, raises busy_, announces, waits for the
 * service, records the result and announces again. Because the controller can be destroyed during
 * a wait, members are touched afterwards only once a QPointer shows it still exists.
 */
#include "features/loyalty/loyalty_settings_controller.h"

#include <QPointer>

#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "transport/human_cloud_client.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

constexpr char kLogTag[] = "loyalty_settings";

}  // namespace

QCoro::Task<LoyaltySettings> CloudLoyaltySettings::read() const { return client_->loyaltySettings(login_); }

QCoro::Task<std::vector<LoyaltySettingChange>> CloudLoyaltySettings::changes() const {
    return client_->loyaltySettingChanges(login_);
}

QCoro::Task<LoyaltySettings> CloudLoyaltySettings::save(LoyaltySettingsChange edit, bool acceptMedicinesWarning,
                                                        std::int64_t expectedRowVersion, std::string requestId) const {
    return client_->setLoyaltySettings(login_, expectedRowVersion, std::move(requestId), std::move(edit),
                                       acceptMedicinesWarning);
}

QString loyaltyPanelName(LoyaltyPanel panel) {
    return panel == LoyaltyPanel::program ? QStringLiteral("program") : QStringLiteral("medicines");
}

QString loyaltyProblemWords(LoyaltyProblem problem) {
    using L = ToveraLanguage;
    switch (problem) {
        case LoyaltyProblem::unreadable:
            return L::tr(QStringLiteral("The loyalty points settings could not be read."),
                         QStringLiteral("تعذرت قراءة إعدادات نقاط الولاء."));
        case LoyaltyProblem::notSaved:
            return L::tr(QStringLiteral("The loyalty points settings were not saved. Try again."),
                         QStringLiteral("لم تُحفظ إعدادات نقاط الولاء. حاول مرة أخرى."));
        case LoyaltyProblem::changedFirst:
            return L::tr(QStringLiteral("Someone else changed these settings first. Open them again to see the newer values, "
                                        "then change them again."),
                         QStringLiteral("غيّر شخص آخر هذه الإعدادات أولًا. افتحها مرة أخرى لترى القيم الأحدث، ثم غيّرها "
                                        "مجددًا."));
        case LoyaltyProblem::ownerOnly:
            return L::tr(QStringLiteral("Only the pharmacy owner can allow or stop discounts and points on medicines."),
                         QStringLiteral("صاحب الصيدلية فقط يمكنه السماح بالخصومات والنقاط على الأدوية أو إيقافها."));
        case LoyaltyProblem::warningRequired:
            return L::tr(QStringLiteral("Read the warning and confirm it to turn this on."),
                         QStringLiteral("اقرأ التحذير وأكّده لتفعيل هذا الخيار."));
        // Leaves the switch to share the return below it, which also gives the function a result
        // for a value outside the enum.
        case LoyaltyProblem::offline:
            break;
    }
    return L::tr(QStringLiteral("Tovera cannot be reached. Check the internet and try again."),
                 QStringLiteral("تعذر الوصول إلى توفيرا. تحقق من الإنترنت وحاول مرة أخرى."));
}

LoyaltySettingsController::LoyaltySettingsController(CloudLoyaltySettings cloud, IdMaker newId, QObject* parent)
    : QObject(parent), cloud_(std::move(cloud)), newId_(std::move(newId)) {}

void LoyaltySettingsController::announce() {
    if (!disposed_) emit changed();
}

// Cancels nothing: a call already under way still finishes and stores its result, but nobody is
// told. Later saves are refused through disposed_.
void LoyaltySettingsController::dispose() {
    disposed_ = true;
    disconnect(this, &LoyaltySettingsController::changed, nullptr, nullptr);
}

// The order of the tests decides between overlapping answers. A 403 with the code
// MEDICINES_WARNING_REQUIRED gives warningRequired, because the code is looked at before the plain
// 403; a 409 gives changedFirst whatever its code. Anything else, including an exception of
// another type, gives `otherwise`. `failure` must hold an exception, since rethrowing a null
// pointer is undefined.
LoyaltyProblem LoyaltySettingsController::problemOf(const std::exception_ptr& failure, LoyaltyProblem otherwise) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& thrown) {
        const ProblemDetails& problem = thrown.problem();
        if (problem.status() == 0) return LoyaltyProblem::offline;
        if (problem.status() == 409) return LoyaltyProblem::changedFirst;
        if (problem.code() == "MEDICINES_WARNING_REQUIRED") return LoyaltyProblem::warningRequired;
        if (problem.status() == 403) return LoyaltyProblem::ownerOnly;
    } catch (...) {
    }
    return otherwise;
}

QCoro::Task<void> LoyaltySettingsController::load() {
    // Lives in the coroutine's frame, so it can still be tested after a wait during which the
    // controller was deleted.
    const QPointer<LoyaltySettingsController> self(this);
    busy_ = true;
    problem_.reset();
    problemPanel_.reset();
    savedPanel_.reset();
    announce();
    try {
        QCoro::Task<LoyaltySettings> reading = cloud_.read();
        LoyaltySettings read = co_await std::move(reading);
        if (!self) co_return;
        settings_ = std::move(read);
    } catch (...) {
        if (!self) co_return;
        logFailure(kLogTag, std::current_exception());
        // settings_ is left alone, so a failed reading again keeps the copy from before.
        // problemPanel_ stays empty, which marks the problem as one of loading.
        problem_ = problemOf(std::current_exception(), LoyaltyProblem::unreadable);
    }
    // Runs even when the settings could not be read. It stands after the handler because co_await
    // is not allowed inside a catch block.
    co_await readChanges();
    if (!self) co_return;
    busy_ = false;
    announce();
}

// A failure here is only logged: changes_ keeps its former list and no problem is set, so a lost
// history never hides the outcome of the load or save that asked for it.
QCoro::Task<void> LoyaltySettingsController::readChanges() {
    const QPointer<LoyaltySettingsController> self(this);
    try {
        QCoro::Task<std::vector<LoyaltySettingChange>> reading = cloud_.changes();
        const std::vector<LoyaltySettingChange> all = co_await std::move(reading);
        if (!self) co_return;
        std::vector<LoyaltySettingChange> medicines;
        for (const LoyaltySettingChange& change : all) {
            if (change.field() == "MEDICINES_ALLOWED") medicines.push_back(change);
        }
        changes_ = std::move(medicines);
    } catch (...) {
        // Needs no check of `self`, as nothing here touches a member.
        logFailure(kLogTag, std::current_exception());
    }
}

QCoro::Task<bool> LoyaltySettingsController::save(LoyaltyPanel panel, LoyaltySettingsChange edit, bool acceptWarning) {
    // Without settings there is no row version to save against. A refused call returns false with
    // no signal and leaves the former problem or saved mark standing.
    if (!settings_ || busy_ || disposed_) co_return false;
    const QPointer<LoyaltySettingsController> self(this);
    busy_ = true;
    busyPanel_ = panel;
    problem_.reset();
    problemPanel_.reset();
    savedPanel_.reset();
    announce();
    // Must be read before `edit` is moved into the call below.
    const bool medicines = edit.medicinesAllowed.has_value();
    bool saved = false;
    try {
        // newId_ is called anew for each attempt, so pressing Save again does not reuse the
        // earlier request id.
        QCoro::Task<LoyaltySettings> saving = cloud_.save(std::move(edit), acceptWarning, settings_->rowVersion(), newId_());
        LoyaltySettings stored = co_await std::move(saving);
        if (!self) co_return false;
        // The answer carries the row version that the next save has to send.
        settings_ = std::move(stored);
        savedPanel_ = panel;
        saved = true;
    } catch (...) {
        if (!self) co_return false;
        logFailure(kLogTag, std::current_exception());
        // The row version held stays the old one, so after changedFirst further saves send that
        // same version until load() succeeds.
        problem_ = problemOf(std::current_exception(), LoyaltyProblem::notSaved);
        problemPanel_ = panel;
    }
    // Only a stored change of the medicines switch can add to the filtered history. busy_ stays
    // true meanwhile, which keeps a second save out.
    if (saved && medicines) co_await readChanges();
    if (!self) co_return false;
    busy_ = false;
    busyPanel_.reset();
    announce();
    co_return saved;
}

QCoro::Task<bool> LoyaltySettingsController::saveProgram(std::string earnAmount, bool enabled, std::int64_t minPoints,
                                                         std::int64_t expiryMonths, std::string pointValue) {
    return save(LoyaltyPanel::program,
                LoyaltySettingsChange{.enabled = enabled,
                                      .earnAmount = std::move(earnAmount),
                                      .pointValue = std::move(pointValue),
                                      .minPoints = minPoints,
                                      .expiryMonths = expiryMonths},
                false);
}

// Turning on also sends the acceptance of the warning; turning off sends false. Nothing is asked
// here, so the caller must have the warning confirmed before passing true.
QCoro::Task<bool> LoyaltySettingsController::setMedicines(bool on) {
    return save(LoyaltyPanel::medicines, LoyaltySettingsChange{.medicinesAllowed = on}, on);
}

}  // namespace tovera
