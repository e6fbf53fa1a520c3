/*
 * Describes the Main workspace to the shell: navigation entries, title, status chips and footer
 * lines, all derived from what the source answers and from the section last presented. A change of
 * the source first brings the followed near-expiry watch up to date and then has the shell
 * refreshed; a change of the watch itself only refreshes. The number of fresh lots goes from the
 * watch into both the badge and the chip.
 */
#include "frames/main_frame.h"

#include "frames/main_frame_source.h"
#include "frames/main_status.h"
#include "frames/near_expiry_notice.h"
#include "frames/status_chip_button.h"
#include "frames/sidebar_shell.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
#include "main_runtime/runtime/main_runtime_snapshot.h"
#include "main_runtime/waste/near_expiry_watch.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

std::vector<PhoneNavItem> mainPhoneItems() {
    static const std::vector<std::pair<QString, Words>> items = {
        {QStringLiteral("main-open-counter"), {QStringLiteral("Sale"), QStringLiteral("البيع")}},
        {QStringLiteral("main-open-orders"), {QStringLiteral("Orders"), QStringLiteral("الطلبات")}},
        {QStringLiteral("main-open-receiving"), {QStringLiteral("Receive"), QStringLiteral("استلام")}},
        {QStringLiteral("main-open-count"), {QStringLiteral("Count"), QStringLiteral("الجرد")}},
    };
    std::vector<PhoneNavItem> chosen;
    // The table keeps both languages and the choice is made on each call, so a later call follows
    // a changed language.
    for (const auto& [key, words] : items) chosen.push_back({key, ToveraLanguage::tr(words)});
    return chosen;
}

}  // namespace

MainFrame::MainFrame(MainFrameSource& source, AppPreferences& preferences,
                     std::function<void(const QString&)> navigate, QWidget* parent)
    : ShellFrame(preferences, std::move(navigate), parent), source_(source) {
    setObjectName(QStringLiteral("main-frame"));
    connect(&source_, &MainFrameSource::changed, this, [this] {
        // Comes first, so that the refresh counts the lots of the current watch and not of the one
        // before.
        followNearExpiry();
        refreshShellAndDecor();
    });
}

void MainFrame::present(const QString& section, QWidget* page) {
    // A name that is no section falls back to sync, the one section that is enabled without a
    // runtime. It is set before the page is shown because shellState() reads it for the title and
    // the selected entry.
    section_ = mainSectionNamed(section).value_or(MainSection::sync);
    followNearExpiry();
    showPage(page);
}

void MainFrame::followNearExpiry() {
    NearExpiryWatch* watch = source_.nearExpiry();
    if (watch != watched_) {
        // Drops the connection to the former watch, which may still exist and would go on
        // refreshing the frame. The remembered data goes too, so the first checkpoint seen with
        // the new watch counts as news.
        disconnect(watching_);
        watched_ = watch;
        watchedData_.reset();
        if (watch != nullptr) watching_ = connect(watch, &NearExpiryWatch::changed, this, [this] { refreshShellAndDecor(); });
    }
    if (watch == nullptr) return;
    // Lots a Full Sync or a routine sync brought show now, not once the watch's pause is over.
    const MainRuntimeSnapshot* snapshot = source_.snapshot();
    std::optional<std::pair<std::string, std::string>> data;
    if (snapshot != nullptr && snapshot->checkpointId) data.emplace(*snapshot->checkpointId, snapshot->appliedRevision);
    // A move from revision 5 to 6 under the same checkpoint is news, and so is another checkpoint.
    // With no snapshot or no checkpoint there is no news, and the remembered pair stays, so the
    // same data coming back isn't taken for new.
    const bool news = data && data != watchedData_;
    if (data) watchedData_ = data;
    // The result is dropped; new lots reach the frame through the watch's `changed` signal.
    static_cast<void>(watch->refresh(news));
}

// Gives 0 once the source has moved on to another watch that followNearExpiry() hasn't taken up
// yet, so lots of a former runtime are never counted. The QPointer turns null if the watch is
// destroyed.
int MainFrame::nearExpiryCount() const {
    return watched_ && source_.nearExpiry() == watched_ ? static_cast<int>(watched_->fresh().size()) : 0;
}

bool MainFrame::framed() const { return source_.signedIn(); }

ShellState MainFrame::shellState() const {
    const bool busy = source_.busy();
    const bool runtimeOpen = source_.runtimeOpen();
    const int nearExpiry = nearExpiryCount();
    std::vector<NavEntry> entries;
    for (const MainSectionInfo& info : mainSections()) {
        entries.push_back({.key = info.key,
                           .label = ToveraLanguage::tr(info.label),
                           .route = info.route,
                           .selected = info.section == section_,
                           .enabled = !busy && (runtimeOpen || info.section == MainSection::sync),
                           .count = info.section == MainSection::writeOffs ? nearExpiry : 0});
    }
    const MainSectionInfo& shown = mainSectionInfo(section_);
    const std::function<void()> openMain = [navigate = navigate()] { navigate(QStringLiteral("/main")); };
    // The lambdas below can run after this function has returned, so they hold the source and
    // copies of the callback, not locals by reference. They read the status when they run, whereas
    // `nearExpiry` and `onWriteOffs` are fixed at the values of this call. The source must outlive
    // them.
    const MainFrameSource* source = &source_;
    WidgetsMaker lines = [source, openMain] { return mainStatusLines(*source, openMain); };
    return {
        .sidebar = {.title = ToveraLanguage::tr(QStringLiteral("MAIN TERMINAL"), QStringLiteral("المحطة الرئيسية")),
                    .userName = source_.userName(),
                    .itemHeight = 44,
                    .footerGap = 0},
        .entries = std::move(entries),
        .phoneItems = mainPhoneItems(),
        .title = ToveraLanguage::tr(QStringLiteral("Main terminal / ") + shown.label.en,
                                    QStringLiteral("المحطة الرئيسية / ") + shown.label.ar),
        .busy = busy,
        .actions =
            [source, openMain, nearExpiry, onWriteOffs = section_ == MainSection::writeOffs,
             navigate = navigate()] {
                std::vector<QWidget*> chips;
                // The chip leads to the write-offs page, so it is left out there; the badge in the
                // sidebar remains.
                if (nearExpiry > 0 && !onWriteOffs) {
                    chips.push_back(nearExpiryChip(nearExpiry, [navigate] { navigate(QStringLiteral("/main/write-offs")); }));
                }
                for (QWidget* chip : mainStatusChips(source->snapshot(), source->uploadsPaused(), openMain)) {
                    chips.push_back(chip);
                }
                return chips;
            },
        .footer = lines,
    };
}

}  // namespace tovera
