#include "frames/main_frame.h"

#include <QVBoxLayout>

#include "frames/main_frame_source.h"
#include "frames/main_status.h"
#include "frames/sidebar_shell.h"
#include "ui/design/tovera_look.h"
#include "ui/layout_helpers.h"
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
    for (const auto& [key, words] : items) chosen.push_back({key, ToveraLanguage::tr(words)});
    return chosen;
}

}  // namespace

MainFrame::MainFrame(MainFrameSource& source, AppPreferences& preferences,
                     std::function<void(const QString&)> navigate, QWidget* parent)
    : RoutedFrame(parent), source_(source), navigate_(std::move(navigate)),
      shell_(new SidebarShell(preferences, navigate_)), bare_(new QWidget), bareLayout_(new QVBoxLayout(bare_)) {
    setObjectName(QStringLiteral("main-frame"));
    bareLayout_->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(shell_, 1);
    layout->addWidget(bare_, 1);
    shell_->hide();
    connect(&source_, &MainFrameSource::changed, this, [this] { rebuild(); });
    onLookChanged(this, [this] { rebuild(); });
}

void MainFrame::present(const QString& section, QWidget* page) {
    section_ = mainSectionNamed(section).value_or(MainSection::sync);
    if (framed_) {
        shell_->setBody(page);
    } else {
        replacePage(bareLayout_, page_, page);
    }
    page_ = page;
    rebuild();
}

void MainFrame::rebuild() {
    const bool framed = source_.signedIn();
    if (framed != framed_) {
        framed_ = framed;
        if (framed) {
            QWidget* page = std::exchange(page_, nullptr);
            if (page != nullptr) bareLayout_->removeWidget(page);
            shell_->setBody(page);
            page_ = page;
        } else {
            QWidget* page = shell_->takeBody();
            QWidget* none = nullptr;
            replacePage(bareLayout_, none, page);
        }
        shell_->setVisible(framed);
        bare_->setVisible(!framed);
    }
    if (framed) shell_->setState(shellState());
}

ShellState MainFrame::shellState() const {
    const bool busy = source_.busy();
    const bool runtimeOpen = source_.runtimeOpen();
    std::vector<NavEntry> entries;
    for (const MainSectionInfo& info : mainSections()) {
        entries.push_back({.key = info.key,
                           .label = ToveraLanguage::tr(info.label),
                           .route = info.route,
                           .selected = info.section == section_,
                           .enabled = !busy && (runtimeOpen || info.section == MainSection::sync)});
    }
    const MainSectionInfo& shown = mainSectionInfo(section_);
    const std::function<void()> openMain = [navigate = navigate_] { navigate(QStringLiteral("/main")); };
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
        .actions = [source, openMain] { return mainStatusChips(source->snapshot(), source->uploadsPaused(), openMain); },
        .footer = lines,
    };
}

}  // namespace tovera
