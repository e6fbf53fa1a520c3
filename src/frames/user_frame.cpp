/*
 * Describes two workspace frames to the shell they derive from. Each frame turns its source's
 * current answers, the section last presented and its own choices into a ShellState: sidebar
 * entries, phone items, title, and makers for the actions and the footer. Signals from the source,
 * and for warehouses also from the shared ChosenWarehouse, make the frame bring its shell up to
 * date, so no state is patched in place here. The makers run later than shellState(), which is why
 * they carry copies or guarded pointers.
 */
#include "frames/user_frame.h"

#include <QComboBox>
#include <QPointer>

#include <algorithm>
#include <string_view>

#include "frames/sidebar_shell.h"
#include "ui/controls/status_chip.h"
#include "ui/design/tv_button.h"

namespace tovera {

namespace {

StatusChip* signedInChip() {
    return new StatusChip(ToveraLanguage::tr(QStringLiteral("Signed in"), QStringLiteral("تم تسجيل الدخول")),
                          TvTone::ok);
}

StatusChip* onlineChip() {
    return new StatusChip(ToveraLanguage::tr(QStringLiteral("Online"), QStringLiteral("متصل")), TvTone::ok);
}

// The footer of the sidebar and of the phone "More" sheet: a tap closes the sheet first.
WidgetsMaker signOutFooter(SidebarShell& shell, std::function<void()> onSignOut) {
    QPointer<SidebarShell> guarded(&shell);
    // Each call makes a new chip and a new button, so one maker can fill more than one footer.
    return [guarded, onSignOut = std::move(onSignOut)] {
        TvButtonStyle style = tvButton(TvButtonKind::ghost);
        style.paddingStart = style.paddingEnd = 8;
        auto* button = new TvButton(style, ToveraLanguage::tr(QStringLiteral("Sign out"), QStringLiteral("تسجيل الخروج")));
        button->setObjectName(QStringLiteral("return-to-entry"));
        // As wide as its label, at the start of the footer like the chip above it.
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        QObject::connect(button, &QPushButton::clicked, button, [guarded, onSignOut] {
            // The shell may be gone by the time of the tap; the sheet is then left alone, but
            // sign-out still runs.
            if (guarded) guarded->closeMore();
            onSignOut();
        });
        return std::vector<QWidget*>{signedInChip(), button};
    };
}

}  // namespace

// Enabled is separate from listed: this decides whether an entry opens, while the source decides
// whether it appears at all.
bool userSectionEnabled(UserSection section, bool hasClient, const UserJournals& journals) {
    using S = UserSection;
    switch (section) {
        case S::overview:
        case S::reports:
        case S::inbox:
        case S::configuration:
        case S::userAccounts:
            return true;
        case S::accounting:
            return false;
        // The journal cases ignore hasClient, so transfers opens with its journal even when there
        // is no client.
        case S::transfers:
            return journals.transfers;
        case S::setup:
            return journals.saleSetup;
        case S::waste:
            return journals.waste;
        case S::recall:
            return journals.recall;
        case S::countReview:
            return journals.countReview;
        // Covers the sections not named above, such as customers and returns. A section newly
        // added to the enum lands here too and follows the client unless it gets a case of its
        // own.
        default:
            return hasClient;
    }
}

// The source is kept by reference and must outlive the frame. The frame is the context of the
// connection, so the connection ends with it.
UserFrame::UserFrame(UserFrameSource& source, AppPreferences& preferences,
                     std::function<void(const QString&)> navigate, std::function<void()> onSignOut, QWidget* parent)
    : ShellFrame(preferences, std::move(navigate), parent), source_(source), onSignOut_(std::move(onSignOut)) {
    setObjectName(QStringLiteral("user-frame"));
    connect(&source_, &UserFrameSource::changed, this, [this] { refreshShell(); });
}

void UserFrame::present(const QString& section, QWidget* page) {
    // An unknown name falls back to the overview. The section is stored before the page is shown,
    // so any state built from then on marks the right entry. The subpage is not touched: a caller
    // leaving one has to clear it through setSubpage(), or the title goes on naming it.
    section_ = userSectionNamed(section).value_or(UserSection::overview);
    showPage(page);
}

void UserFrame::setSubpage(std::optional<Words> subpage) {
    subpage_ = std::move(subpage);
    rebuild();
}

bool UserFrame::framed() const { return source_.signedIn(); }

ShellState UserFrame::shellState() const {
    // Asked for before the unread count is read below, which takes whatever number the source
    // holds at that moment.
    source_.refreshInbox();
    const bool hasClient = source_.hasClient();
    const UserJournals journals = source_.journals();
    std::vector<NavEntry> entries;
    for (const UserSectionInfo& info : userSections()) {
        // An unlisted section gets no entry, while a listed one that cannot open stays as a
        // disabled entry. Transfers without its journal, for example, is shown but not enabled.
        if (!source_.listed(info.section)) continue;
        entries.push_back({.key = info.key,
                           .label = ToveraLanguage::tr(info.title),
                           .route = info.route,
                           .selected = info.section == section_,
                           .enabled = userSectionEnabled(info.section, hasClient, journals),
                           .count = info.section == UserSection::inbox ? source_.inboxUnread() : 0});
    }
    std::vector<PhoneNavItem> phoneItems;
    // The order here is the order on the phone. Unlisted sections drop out without a replacement,
    // and the items carry no enabled flag, only the key they share with their sidebar entry.
    for (const UserSection section : {UserSection::overview, UserSection::transfers, UserSection::callCenter,
                                      UserSection::inbox}) {
        if (source_.listed(section)) {
            phoneItems.push_back({userSectionInfo(section).key, ToveraLanguage::tr(userSectionInfo(section).title)});
        }
    }
    const Words& label = userSectionInfo(section_).title;
    // Built in both languages first, so the subpage can be appended to each before tr() picks one.
    // The inbox with a subpage whose English is "Message" reads "User account / Inbox / Message".
    Words title = {QStringLiteral("User account / ") + label.en, QStringLiteral("حساب المستخدم / ") + label.ar};
    if (subpage_) {
        title.en += QStringLiteral(" / ") + subpage_->en;
        title.ar += QStringLiteral(" / ") + subpage_->ar;
    }
    return {
        .sidebar = {.title = ToveraLanguage::tr(QStringLiteral("USER ACCOUNT"), QStringLiteral("حساب المستخدم")),
                    .userName = source_.userName(),
                    .itemHeight = 48,
                    .footerGap = 6},
        .entries = std::move(entries),
        .phoneItems = std::move(phoneItems),
        .title = ToveraLanguage::tr(title),
        .busy = source_.busy(),
        .actions = [] { return std::vector<QWidget*>{onlineChip()}; },
        .footer = signOutFooter(shell(), onSignOut_),
    };
}

namespace {

// Type and status are compared exactly, including case, and both must match: of an active
// warehouse, an inactive one and an active retail branch, "WAREHOUSE" keeps the first alone. The
// result holds copies, so it does not depend on the source's list staying unchanged.
std::vector<OwnerBranch> activeOf(const std::vector<OwnerBranch>& branches, std::string_view locationType) {
    std::vector<OwnerBranch> active;
    std::copy_if(branches.begin(), branches.end(), std::back_inserter(active), [locationType](const OwnerBranch& branch) {
        return branch.locationType() == locationType && branch.status() == "ACTIVE";
    });
    return active;
}

}  // namespace

std::vector<OwnerBranch> warehousesOf(const std::vector<OwnerBranch>& branches) { return activeOf(branches, "WAREHOUSE"); }

std::vector<OwnerBranch> retailBranchesOf(const std::vector<OwnerBranch>& branches) {
    return activeOf(branches, "RETAIL_BRANCH");
}

void ChosenWarehouse::choose(std::optional<std::string> id) {
    // Choosing the same id again is silent, which spares the frame a rebuild. Going from "a" to
    // "b", or from "b" to none, emits once, after the new value is stored, so a listener that
    // reads id() sees it.
    if (id == id_) return;
    id_ = std::move(id);
    emit changed();
}

WarehouseFrame::WarehouseFrame(UserFrameSource& source, ChosenWarehouse& warehouse, AppPreferences& preferences,
                               std::function<void(const QString&)> navigate, std::function<void()> onSignOut,
                               QWidget* parent)
    : ShellFrame(preferences, std::move(navigate), parent), source_(source), warehouse_(warehouse),
      onSignOut_(std::move(onSignOut)) {
    setObjectName(QStringLiteral("warehouse-frame"));
    // The picker among the actions follows the account's warehouses where it stands.
    connect(&source_, &UserFrameSource::changed, this, [this] { refreshShellAndDecor(); });
    // A choice changes whether the entries open and which name the sidebar shows, so it goes
    // through a rebuild.
    connect(&warehouse_, &ChosenWarehouse::changed, this, [this] { rebuild(); });
}

void WarehouseFrame::present(const QString& section, QWidget* page) {
    // An unknown name falls back to the stock section.
    section_ = warehouseSectionNamed(section).value_or(WarehouseSection::stock);
    showPage(page);
}

bool WarehouseFrame::framed() const { return source_.signedIn(); }

QWidget* WarehouseFrame::picker(const std::vector<OwnerBranch>& warehouses) const {
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("warehouse-pick"));
    box->setFrame(false);
    box->setPlaceholderText(ToveraLanguage::tr(QStringLiteral("Choose a warehouse"), QStringLiteral("اختر مخزنًا")));
    for (const OwnerBranch& warehouse : warehouses) {
        box->addItem(QString::fromStdString(warehouse.name()), QString::fromStdString(warehouse.id()));
    }
    // findData() gives -1 for an id that is not among the active warehouses, so the placeholder
    // shows in that case as well as when nothing is chosen.
    box->setCurrentIndex(warehouse_.id() ? box->findData(QString::fromStdString(*warehouse_.id())) : -1);
    ChosenWarehouse* chosen = &warehouse_;
    // activated comes from the user's pick and not from setCurrentIndex(), so filling the box
    // never alters the choice. It also comes when the current item is picked again, which choose()
    // ignores.
    connect(box, &QComboBox::activated, box, [box, chosen](int index) {
        chosen->choose(box->itemData(index).toString().toStdString());
    });
    return box;
}

ShellState WarehouseFrame::shellState() const {
    const std::vector<OwnerBranch> warehouses = warehousesOf(source_.branches());
    // Only active warehouses are searched, so a chosen one that stops being active closes the
    // sections again. An empty choice equals no id, and the search then runs to the end.
    const auto chosen = std::find_if(warehouses.begin(), warehouses.end(), [this](const OwnerBranch& branch) {
        return warehouse_.id() == branch.id();
    });
    const bool open = chosen != warehouses.end();
    std::vector<NavEntry> entries;
    std::vector<PhoneNavItem> phoneItems;
    // All sections are listed whatever the account; whether a warehouse is open decides only if
    // their entries are enabled.
    for (const WarehouseSectionInfo& info : warehouseSections()) {
        entries.push_back({.key = info.key,
                           .label = ToveraLanguage::tr(info.label),
                           .route = info.route,
                           .selected = info.section == section_,
                           .enabled = open});
        phoneItems.push_back({info.key, ToveraLanguage::tr(info.label)});
    }
    const Words& label = warehouseSectionInfo(section_).label;
    const WarehouseFrame* self = this;
    return {
        .sidebar = {.title = ToveraLanguage::tr(QStringLiteral("WAREHOUSE TERMINAL"), QStringLiteral("محطة المخزن")),
                    .userName = open ? QString::fromStdString(chosen->name()) : source_.userName(),
                    .itemHeight = 48,
                    .footerGap = 6},
        .entries = std::move(entries),
        .phoneItems = std::move(phoneItems),
        .title = ToveraLanguage::tr(QStringLiteral("Warehouse terminal / ") + label.en,
                                    QStringLiteral("محطة المخزن / ") + label.ar),
        .busy = false,
        .actions =
            [self, warehouses] {
                std::vector<QWidget*> actions;
                // With one active warehouse there is no picker and the frame does not choose it by
                // itself, so the choice has to come from outside. The list was captured by copy
                // because this runs after shellState() has returned; the frame is captured as a
                // plain pointer and must still be alive.
                if (warehouses.size() >= 2) actions.push_back(self->picker(warehouses));
                actions.push_back(new StatusChip(
                    ToveraLanguage::tr(QStringLiteral("Sales off"), QStringLiteral("البيع متوقف")), TvTone::neutral));
                actions.push_back(onlineChip());
                return actions;
            },
        .footer = signOutFooter(shell(), onSignOut_),
    };
}

}  // namespace tovera
