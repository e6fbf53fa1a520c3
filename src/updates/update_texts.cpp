/*
 * Turns the state of the update engine into wording and choices in English and Arabic. It reads a
 * const AppUpdates anew on each call and keeps nothing, so a view has to ask again after a change.
 * The panel's text is chosen by the stage first and, when the engine is idle, by the kind of
 * update and whether it is due. The actions listed in that text are then turned into a label, an
 * element key and a look by three separate functions, which must all know each action. The
 * countdown banner has its own text and shares only the helpers.
 */
#include "updates/update_texts.h"

#include <QDateTime>

#include "ui/display_formats.h"
#include "updates/app_updates.h"
#include "updates/update_settings.h"

namespace tovera {
namespace {

Words words(const char* en, const char* ar) { return {QString::fromUtf8(en), QString::fromUtf8(ar)}; }

// Each language's text with the same value placed in it.
Words around(const char* en, const QString& value, const char* ar) {
    // The value can only go at the end, so both languages must be phrased to finish with it.
    return {QString::fromUtf8(en) + value, QString::fromUtf8(ar) + value};
}

QString releaseVersion(const AppUpdates& updates) {
    // Empty while the engine holds no release, so callers can place the result in a text without a
    // check of their own.
    return updates.release() ? QString::fromStdString(updates.release()->version()) : QString();
}

Words upToDateBody(const AppUpdates& updates) {
    const QString version = QString::fromStdString(runningVersion());
    QString en = QStringLiteral("Version ") + version;
    QString ar = QStringLiteral("الإصدار ") + version;
    // The patch number is added only when there is one: version 1.7.0 with patch 3 reads "Version
    // 1.7.0 · update 3", and without a patch just "Version 1.7.0".
    if (const std::optional<int>& patch = updates.runningPatch()) {
        en += QStringLiteral(" · update ") + QString::number(*patch);
        ar += QStringLiteral(" · التحديث ") + QString::number(*patch);
    }
    // The 30 minutes are literal text in both languages and are not read from the engine, so a
    // change of the interval has to be made here too.
    return {en + QStringLiteral(". The app checks for updates every 30 minutes."),
            ar + QStringLiteral(". يبحث التطبيق عن التحديثات كل 30 دقيقة.")};
}

// The first half names the due time and the second what happens after it. The Full Sync hook is
// asked about before the kind, so on a device that has it a patch and a release get the same note.
Words putOffNote(const AppUpdates& updates) {
    const Words when = dueTimeWords(updates.dueAt());
    const QString en = QStringLiteral("You can put it off until ") + when.en;
    const QString ar = QStringLiteral("يمكنك تأجيله حتى ") + when.ar;
    if (updates.hasFullSyncHook()) {
        return {en + QStringLiteral(". After that, the next Full Sync installs it."),
                ar + QStringLiteral(". بعد ذلك تثبّته المزامنة الكاملة التالية.")};
    }
    if (updates.kind() == UpdateKind::patch) {
        return {en + QStringLiteral(". After that, the app restarts by itself."),
                ar + QStringLiteral(". بعد ذلك يُعاد تشغيل التطبيق تلقائيًا.")};
    }
    return {en + QStringLiteral(". After that, the app installs it by itself."),
            ar + QStringLiteral(". بعد ذلك يثبّته التطبيق تلقائيًا.")};
}

UpdatePanelText waitingUpdate(const AppUpdates& updates) {
    // A device with a Full Sync hook is addressed as Main, whose texts promise the sync before the
    // update.
    const bool main = updates.hasFullSyncHook();
    // A patch needs only a restart; any other kind that gets here is worded as a download and
    // installation of a release.
    if (updates.kind() == UpdateKind::patch) {
        return {words("An update is ready", "يوجد تحديث جاهز"),
                main ? words("Restart the app to apply it. Main runs a Full Sync first, so nothing waiting to sync is "
                             "lost.",
                             "أعد تشغيل التطبيق لتطبيقه. تُجري المحطة الرئيسية مزامنة كاملة أولًا، فلا يضيع شيء ينتظر "
                             "المزامنة.")
                     : words("Restart the app to apply it. Finish the open order first.",
                             "أعد تشغيل التطبيق لتطبيقه. أنهِ الطلب المفتوح أولًا."),
                UpdatePanelBar::none,
                false,
                putOffNote(updates),
                {UpdatePanelAction::restartNow, UpdatePanelAction::later}};
    }
    const QString version = releaseVersion(updates);
    return {{QStringLiteral("Version ") + version + QStringLiteral(" is required"),
             QStringLiteral("الإصدار ") + version + QStringLiteral(" مطلوب")},
            main ? words("Main runs a Full Sync, then downloads and installs the new version. The app opens again by "
                         "itself.",
                         "تُجري المحطة الرئيسية مزامنة كاملة، ثم تنزّل الإصدار الجديد وتثبّته. يُفتح التطبيق من جديد "
                         "تلقائيًا.")
                 : words("The app downloads and installs the new version, then opens again by itself.",
                         "ينزّل التطبيق الإصدار الجديد ويثبّته، ثم يُفتح من جديد تلقائيًا."),
            UpdatePanelBar::none,
            false,
            putOffNote(updates),
            {UpdatePanelAction::downloadAndInstall, UpdatePanelAction::later}};
}

}  // namespace

UpdatePanelText updatePanelText(const AppUpdates& updates) {
    // The stage outranks the kind and the due time: while something runs or has just failed, the
    // panel tells of that and not of the waiting update. The stages at work list no actions, so
    // the panel has no button to start a second run.
    switch (updates.stage()) {
        case UpdateStage::syncing:
            return {words("Running Full Sync before the restart", "تجري المزامنة الكاملة قبل إعادة التشغيل"),
                    words("Work waiting to sync is uploaded first. Keep the app open.",
                          "يُرفع العمل المنتظر للمزامنة أولًا. أبقِ التطبيق مفتوحًا."),
                    UpdatePanelBar::running, false, std::nullopt, {}};
        case UpdateStage::syncFailed:
            return {words("Full Sync did not finish", "لم تكتمل المزامنة الكاملة"),
                    words("The app did not restart. Check the internet connection and try again. Work waiting to sync "
                          "stays on this computer.",
                          "لم يُعد التطبيق التشغيل. تحقق من اتصال الإنترنت وحاول مرة أخرى. يبقى العمل المنتظر للمزامنة "
                          "على هذا الجهاز."),
                    UpdatePanelBar::none, true, std::nullopt,
                    {UpdatePanelAction::tryAgain, UpdatePanelAction::laterDismissing}};
        case UpdateStage::downloading:
            // This stage alone asks for the progress bar. Syncing and restarting have no share to
            // show, so theirs is the running one.
            return {around("Downloading version ", releaseVersion(updates), "جارٍ تنزيل الإصدار "),
                    words("Keep the app open.", "أبقِ التطبيق مفتوحًا."), UpdatePanelBar::progress, false,
                    std::nullopt, {}};
        case UpdateStage::failed:
            return {words("The download did not finish", "لم يكتمل التنزيل"),
                    words("Check the internet connection and try again.", "تحقق من اتصال الإنترنت وحاول مرة أخرى."),
                    UpdatePanelBar::none, true, std::nullopt, {UpdatePanelAction::tryAgain}};
        case UpdateStage::refused:
            // The checksum comes from the same host as the file: a mismatch
            // shows the file is damaged or changed, not who made it.
            return {words("The update was not installed", "لم يُثبَّت التحديث"),
                    words("The downloaded file failed its integrity check, so the app did not run it. Nothing changed "
                          "on this device. Tell Tovera support.",
                          "الملف الذي نُزّل لم يجتز فحص السلامة، لذلك لم يشغّله التطبيق. لم يتغيّر شيء على هذا الجهاز. "
                          "أبلغ دعم توفيرا."),
                    UpdatePanelBar::none, true, std::nullopt,
                    {UpdatePanelAction::tryAgain, UpdatePanelAction::laterDismissing}};
        case UpdateStage::restarting:
            return {words("Restarting to apply the update", "إعادة التشغيل لتطبيق التحديث"),
                    words("The app opens again in a moment.", "يُفتح التطبيق من جديد بعد لحظات."),
                    UpdatePanelBar::running, false, std::nullopt, {}};
        // Idle alone goes on to the checks below; every other stage has returned by then.
        case UpdateStage::idle:
            break;
    }
    if (updates.kind() == UpdateKind::none) {
        return {words("The app is up to date", "التطبيق محدّث"), upToDateBody(updates), UpdatePanelBar::none, false,
                std::nullopt, {UpdatePanelAction::checkNow}};
    }
    // Once due, a device with the hook is no longer offered "Later". Without the hook, a due
    // update goes on to waitingUpdate and keeps that button.
    if (updates.due() && updates.hasFullSyncHook()) {
        return {words("This update is required now", "هذا التحديث مطلوب الآن"),
                words("Main installs it after the next Full Sync. You can run it now.",
                      "تثبّته المحطة الرئيسية بعد المزامنة الكاملة التالية. يمكنك تشغيلها الآن."),
                UpdatePanelBar::none, true, std::nullopt, {UpdatePanelAction::fullSyncAndRestart}};
    }
    return waitingUpdate(updates);
}

Words actionWords(UpdatePanelAction action) {
    switch (action) {
        case UpdatePanelAction::tryAgain:
            return words("Try again", "حاول مرة أخرى");
        case UpdatePanelAction::laterDismissing:
        case UpdatePanelAction::later:
            return words("Later", "لاحقًا");
        case UpdatePanelAction::checkNow:
            return words("Check now", "ابحث الآن");
        case UpdatePanelAction::fullSyncAndRestart:
            return words("Full Sync and restart now", "مزامنة كاملة وإعادة التشغيل الآن");
        case UpdatePanelAction::restartNow:
            return words("Restart now", "أعد التشغيل الآن");
        case UpdatePanelAction::downloadAndInstall:
            return words("Download and install", "تنزيل وتثبيت");
    }
    // Each enumerator returns above, so only a value outside the enumeration gets here. The switch
    // has no default, which lets a compiler warn when a new action is left out.
    return {};
}

// The three ways of applying an update share one key, and so do the two "Later" actions. The panel
// keeps one button per key, so a panel text must not list two actions with the same key.
QString actionKey(UpdatePanelAction action) {
    switch (action) {
        case UpdatePanelAction::tryAgain:
            return QStringLiteral("update-try-again");
        case UpdatePanelAction::laterDismissing:
        case UpdatePanelAction::later:
            return QStringLiteral("update-later");
        case UpdatePanelAction::checkNow:
            return QStringLiteral("update-check");
        case UpdatePanelAction::fullSyncAndRestart:
        case UpdatePanelAction::restartNow:
        case UpdatePanelAction::downloadAndInstall:
            return QStringLiteral("update-apply");
    }
    return {};
}

// Works by exclusion: a new action counts as primary unless it is named here.
bool actionIsPrimary(UpdatePanelAction action) {
    return action != UpdatePanelAction::laterDismissing && action != UpdatePanelAction::later &&
           action != UpdatePanelAction::checkNow;
}

UpdateCountdownText updateCountdownText(const AppUpdates& updates) {
    // Without a countdown the title would say 0 s, hence the header's condition that secondsLeft
    // is set.
    const QString seconds = QString::number(updates.secondsLeft().value_or(0));
    // Everything but a patch is worded as an installation, and only that wording names the
    // version.
    const bool patch = updates.kind() == UpdateKind::patch;
    const QString version = releaseVersion(updates);
    return {patch ? Words{QStringLiteral("The app restarts to apply the update in ") + seconds + QStringLiteral(" s"),
                          QStringLiteral("يُعاد تشغيل التطبيق لتطبيق التحديث خلال ") + seconds + QStringLiteral(" ث")}
                  : Words{QStringLiteral("The app installs version ") + version + QStringLiteral(" in ") + seconds +
                              QStringLiteral(" s"),
                          QStringLiteral("يثبّت التطبيق الإصدار ") + version + QStringLiteral(" خلال ") + seconds +
                              QStringLiteral(" ث")},
            words("No order or payment is open on this device.", "لا يوجد طلب أو دفع مفتوح على هذا الجهاز."),
            words("Wait 10 minutes", "انتظر 10 دقائق"),
            patch ? words("Restart now", "أعد التشغيل الآن") : words("Install now", "ثبّت الآن")};
}

Words dueTimeWords(const std::optional<UtcDateTime>& dueAt) {
    if (!dueAt) return {};
    // fromMSecsSinceEpoch takes whole milliseconds; floor drops finer parts downwards, also for
    // times before 1970.
    const auto millis = std::chrono::floor<std::chrono::milliseconds>(*dueAt).time_since_epoch().count();
    // The conversion can move the day as well as the hour: 22:30 UTC on 4 March is "5 Mar, 00:30"
    // at UTC+2. Date and time are therefore both taken from the local value.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
    const QDate date = local.date();
    const QString time = local.time().toString(QStringLiteral("HH:mm"));
    // Both languages share the digits and the 24-hour time; only the month's name and the comma
    // differ.
    const QString day = QString::number(date.day()) + u' ';
    return {day + monthName(date.month(), false) + QStringLiteral(", ") + time,
            day + monthName(date.month(), true) + QStringLiteral("، ") + time};
}

}  // namespace tovera
