/*
 * Turns a Main's runtime snapshot into short status widgets: chips for the top bar, and chips with
 * muted text lines for the sidebar. Both builders take their sync wording from the same chain of
 * tests, so the two places agree for the same snapshot and paused flag. A released session is
 * handled before sync, clock or day is looked at. The widgets are created without a parent, so
 * whoever receives the returned vector has to place them.
 */
#include "frames/main_status.h"

#include "frames/clock_notice.h"
#include "frames/main_frame_source.h"
#include "frames/status_chip_button.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

StatusChip* chip(const ChipWords& words) { return new StatusChip(words.text, words.tone); }

ChipWords releasedChipWords() {
    return {ToveraLanguage::tr(QStringLiteral("Main session released"), QStringLiteral("تم إنهاء جلسة المحطة الرئيسية")),
            TvTone::error};
}

// Two lines at most by default; a caller that needs another limit sets it on the returned view, as
// the line about closed sections does.
TextView* mutedLine(const QString& text) {
    auto* line = new TextView(text, {.size = 13, .color = &ToveraColors::mutedText});
    line->setMaxLines(2);
    line->setMinimumHeight(20);
    return line;
}

}  // namespace

ChipWords feedStoppedChipWords() {
    return {ToveraLanguage::tr(QStringLiteral("Sync stopped · see Sync and recovery"),
                               QStringLiteral("المزامنة متوقفة · راجع المزامنة والاسترداد")),
            TvTone::error};
}

// The order of the tests decides the answer. With 3 pending uploads, an upload problem and uploads
// paused, the pause is met first, so the chip reads "Uploads paused" and not "Sync problem · 3
// waiting".
ChipWords mainSyncChipWords(const MainRuntimeSnapshot& snapshot, bool uploadsPaused) {
    // A recorded count or the "COUNT" gate is enough on its own.
    if (snapshot.count || snapshot.gates.contains("COUNT")) {
        return {ToveraLanguage::tr(QStringLiteral("Count active · business blocked"),
                                   QStringLiteral("الجرد نشط · الأعمال متوقفة")),
                TvTone::warn};
    }
    // The pause may come from the caller's flag or from the snapshot; one of them is enough.
    if (uploadsPaused || snapshot.uploadsPaused) {
        return {ToveraLanguage::tr(QStringLiteral("Uploads paused"), QStringLiteral("الرفع متوقف مؤقتًا")),
                TvTone::info};
    }
    // A problem with nothing pending falls through to the later tests, so the number shown here is
    // at least 1.
    if (snapshot.uploadProblem && snapshot.pendingUploads > 0) {
        const QString waiting = QString::number(snapshot.pendingUploads);
        return {ToveraLanguage::tr(QStringLiteral("Sync problem · %1 waiting").arg(waiting),
                                   QStringLiteral("مشكلة في المزامنة · %1 بالانتظار").arg(waiting)),
                TvTone::error};
    }
    if (snapshot.feedRefusal) return feedStoppedChipWords();
    if (snapshot.waitsForSync()) {
        return {ToveraLanguage::tr(QStringLiteral("Waiting for the next sync"),
                                   QStringLiteral("بانتظار المزامنة التالية")),
                TvTone::warn};
    }
    // Reached only when none of the states above holds, so a new state has to be tested before
    // this line to be seen.
    return {ToveraLanguage::tr(QStringLiteral("Synced"), QStringLiteral("متزامن")), TvTone::ok};
}

ChipWords mainDayChipWords(const MainRuntimeSnapshot& snapshot) {
    if (snapshot.businessDay) {
        return {ToveraLanguage::tr(QStringLiteral("Day open"), QStringLiteral("يوم العمل مفتوح")), TvTone::ok};
    }
    return {ToveraLanguage::tr(QStringLiteral("Day not open"), QStringLiteral("يوم العمل غير مفتوح")),
            TvTone::neutral};
}

std::vector<QWidget*> mainStatusChips(const MainRuntimeSnapshot* snapshot, bool uploadsPaused,
                                      const std::function<void()>& openMain) {
    if (snapshot == nullptr) return {};
    // A released session neither syncs nor keeps a day: its chip says it is released.
    if (snapshot->released) return {chip(releasedChipWords())};
    std::vector<QWidget*> chips;
    // The clock chip leads the top bar, while the sidebar lines put it after the sync chip.
    if (snapshot->clockOff()) chips.push_back(clockOffChip(false, openMain));
    chips.push_back(chip(mainSyncChipWords(*snapshot, uploadsPaused)));
    chips.push_back(chip(mainDayChipWords(*snapshot)));
    return chips;
}

std::vector<QWidget*> mainStatusLines(const MainFrameSource& source, const std::function<void()>& openMain) {
    std::vector<QWidget*> lines;
    // The pointer declared in this condition is still in scope in the else branch, which has to
    // rule out null again.
    if (const MainRuntimeSnapshot* snapshot = source.snapshot(); snapshot != nullptr && snapshot->released) {
        lines.push_back(chip(releasedChipWords()));
    } else if (snapshot != nullptr) {
        lines.push_back(chip(mainSyncChipWords(*snapshot, source.uploadsPaused())));
        if (snapshot->clockOff()) lines.push_back(clockOffChip(true, openMain));
        // Without a business day no line is added, whereas the top bar's day chip says that the
        // day is not open.
        if (snapshot->businessDay) {
            const bool arabic = ToveraLanguage::isArabic();
            const QString date = formatBusinessDate(
                QString::fromStdString(snapshot->businessDay->control.businessDate()), arabic);
            lines.push_back(mutedLine(ToveraLanguage::tr(QStringLiteral("Business day "), QStringLiteral("يوم العمل ")) + date));
        }
    }
    // This stands outside the snapshot branches, so the name also shows for a released session or
    // with no snapshot.
    if (!source.userName().isEmpty()) lines.push_back(mutedLine(source.userName()));
    // The other sections wait for a running session: their entries say nothing of why by being dimmed.
    if (!source.runtimeOpen()) {
        TextView* closed = mutedLine(ToveraLanguage::tr(QStringLiteral("Sale and the other pages open once this Main's session runs."),
                                                        QStringLiteral("يُفتح البيع وباقي الصفحات عند تشغيل جلسة هذه المحطة الرئيسية.")));
        // Replaces the two-line limit that mutedLine set, as this sentence is longer than the
        // other lines.
        closed->setMaxLines(0);
        closed->setObjectName(QStringLiteral("main-sections-closed"));
        lines.push_back(closed);
    }
    return lines;
}

}  // namespace tovera
