#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "features/accounting/accounting_session_stub.h"
#include "features/accounting/shell/accounting_routes.h"
#include "router/router.h"
#include "router/router_view.h"
#include "support/event_loop_wait.h"
#include "support/fake_accounting_reports.h"
#include "support/fake_accounting_service.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/screen_images.h"
#include "support/manual_transport_clock.h"
#include "support/rows_table_parts.h"
#include "support/run_task.h"
#include "support/settled_window.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/preferences_fixture.h"

namespace tovera::test {

// The accounting route tree under a router against the fake accounting
// service, with the sign-in set by the test through a stub session that
// carries real logins of the fake user-account service.
class AccountingFixture : public PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        preferences_ = AppPreferences::load(std::make_unique<PreferencesStore>(file()));
        accounting_.addFamily(sheets_);
    }
    void TearDown() override {
        view_.reset();
        router_.reset();
        PreferencesTest::TearDown();
    }

    AccountingSession::Login login(const std::string& user, const std::string& password) {
        HumanLoginRequest request{FakeHumanService::kAccountNumber, user, password};
        return std::make_shared<const HumanLoginResponse>(runTask(client_.login(std::move(request))));
    }
    void signInOwner() {
        useBranches();
        session_.signIn(login(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword));
    }
    // A staff account of every branch with these sections.
    void signInStaff(std::set<std::string> sections, const std::string& name = "clerk") {
        std::vector<std::string> branchIds;
        for (const auto& branch : humans_.branches()) branchIds.push_back(branch.id);
        humans_.addStaff(name, name + "-password", {sections.begin(), sections.end()}, branchIds);
        useBranches();
        session_.signIn(login(name, name + "-password"), std::move(sections));
    }
    void useBranches() {
        std::vector<OwnerBranch> branches;
        for (const auto& branch : humans_.branches()) branches.push_back(sampleBranch(branch.id, branch.name, branch.countryCode));
        session_.setBranches(std::move(branches));
    }

    // The router over the accounting routes, shown at 1280 x 720 at `location`.
    void open(const QString& location) {
        if (!router_) {
            router_ = std::make_unique<Router>(accountingRoutes(
                {.session = session_,
                 .preferences = *preferences_,
                 .signIn = [](Router&) -> QWidget* {
                     auto* page = new QWidget;
                     page->setObjectName(QStringLiteral("test-sign-in"));
                     return page;
                 },
                 .signOut = [this] { ++signOuts_; },
                 .device = device_,
                 .reportScreens = reportScreens_}));
            view_ = std::make_unique<RouterView>(*router_, std::map<QString, RouterView::FrameMaker>{});
            view_->resize(1280, 720);
            static_cast<QWidget*>(view_.get())->show();
        }
        router_->go(location);
        settle();
    }

    // Runs the posted events, the deletions of replaced pages among them.
    static void settle() {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The control shown under the key; a replaced page's namesake waits for its deletion.
    template <class T = QWidget>
    T* find(const QString& key) const {
        if (!view_) return nullptr;
        const QList<T*> found = view_->findChildren<T*>(key);
        for (T* widget : found) {
            if (widget->isVisibleTo(view_.get())) return widget;
        }
        return found.isEmpty() ? nullptr : found.front();
    }
    bool shows(const QString& key) const {
        QWidget* widget = find(key);
        return (widget != nullptr && widget->isVisibleTo(view_.get())) || drawnRow(key).table != nullptr;
    }
    // A row drawn by a rows table on screen: the table and the row's number.
    struct DrawnRow {
        TvRowsTable* table = nullptr;
        int row = -1;
    };
    DrawnRow drawnRow(const QString& key) const {
        TvRowsTable* table = view_ ? tableDrawingRow(*view_, key) : nullptr;
        return table ? DrawnRow{table, *table->model().rowKeyed(key)} : DrawnRow{};
    }
    // Whether the row keyed `key` is drawn as a card (a phone's) rather than a table row; none without the row.
    std::optional<bool> drawnAsCard(const QString& key) const {
        const DrawnRow drawn = drawnRow(key);
        if (drawn.table == nullptr) return std::nullopt;
        return drawn.table->showsCards();
    }
    // The texts, chips' labels among them, a rows table draws for the row, in order.
    static std::vector<QString> rowTexts(const TvRowsTable& table, int row) {
        std::vector<QString> texts;
        for (const TvRowCell& cell : table.model().row(row).cells)
            for (const TvCellLine& line : cell.lines)
                for (const TvCellPart& part : line.parts) {
                    const bool text = part.kind == TvCellPart::Kind::text || part.kind == TvCellPart::Kind::fitted ||
                                      part.kind == TvCellPart::Kind::chip;
                    if (text && !part.text.isEmpty()) texts.push_back(part.text);
                }
        return texts;
    }
    // Every text shown under the key, in order, the empty ones left out: the texts of the
    // widgets, each rows table's rows after its header, or the row's own texts.
    std::vector<QString> textsUnder(const QString& key) const {
        if (const DrawnRow drawn = drawnRow(key); drawn.table != nullptr && find(key) == nullptr) return rowTexts(*drawn.table, drawn.row);
        std::vector<QString> texts;
        QWidget* holder = find(key);
        if (holder == nullptr) return texts;
        for (QWidget* child : holder->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(holder)) continue;
            if (const auto* view = qobject_cast<const TextView*>(child); view != nullptr && !view->text().isEmpty()) texts.push_back(view->text());
            auto* table = qobject_cast<TvRowsTable*>(child->parentWidget());
            if (table == nullptr || child != table->view()) continue;
            for (int row = 0; row < table->model().rowCount(); ++row) {
                const std::vector<QString> drawn = rowTexts(*table, row);
                texts.insert(texts.end(), drawn.begin(), drawn.end());
            }
        }
        return texts;
    }
    // The first of them, or nothing while the key shows none (a page reloading).
    QString firstTextUnder(const QString& key) const {
        const std::vector<QString> texts = textsUnder(key);
        return texts.empty() ? QString() : texts.front();
    }
    QString textOf(const QString& key) const {
        const auto* view = find<TextView>(key);
        return view ? view->text() : QStringLiteral("<missing %1>").arg(key);
    }
    bool waitFor(const QString& key) {
        return waitUntil([this, key] { return shows(key); });
    }
    // Types into the field under the key, or picks a choice, as a user does.
    void type(const QString& key, const QString& text) {
        auto* field = find<QLineEdit>(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->setText(text);
        settle();
    }
    void pick(const QString& key, int index) {
        auto* box = find<QComboBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
        settle();
    }
    void click(const QString& key) {
        auto* button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->click();
        settle();
    }
    QString chipText(const QString& key) const {
        const auto* chip = find<StatusChip>(key);
        return chip ? chip->label()->text() : QStringLiteral("<missing %1>").arg(key);
    }
    // The first chip in the row keyed `key` of a rows table, if any.
    const TvCellPart* drawnChip(const QString& key) const {
        const DrawnRow drawn = drawnRow(key);
        return drawn.table ? drawnPartIn(*drawn.table, key, TvCellPart::Kind::chip) : nullptr;
    }
    // A tap on a table row, or on the card that stands for it on a phone.
    void tapRow(const QString& key) {
        if (auto* row = find<TvTableRowView>(key)) {
            row->tap();
        } else if (const DrawnRow drawn = drawnRow(key); drawn.table != nullptr) {
            clickRow(*drawn.table, key);
        } else if (QWidget* widget = find(key)) {
            QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(4, widget->height() / 2));
        } else {
            ADD_FAILURE() << "no row " << key.toStdString();
        }
        settle();
    }
    // The query of the last request to an accounting path.
    std::string lastQuery(const std::string& path) const {
        const std::vector<RecordedRequest> reads = accounting_.requestsTo(path);
        if (reads.empty()) return "<none>";
        const std::string& target = reads.back().target;
        const std::size_t mark = target.find('?');
        return mark == std::string::npos ? std::string() : target.substr(mark + 1);
    }
    int choiceOf(const QString& key, const QString& label) {
        auto* box = find<QComboBox>(key);
        return box ? box->findText(label) : -1;
    }
    bool enabled(const QString& key) {
        QWidget* widget = find(key);
        return widget != nullptr && widget->isEnabled();
    }
    // Crosses the phone width (640 px) one way or back: the page rebuilds its widgets.
    void crossPhoneWidth() {
        view_->resize(view_->width() < 640 ? QSize(1280, 720) : QSize(420, 900));
        settle();
    }
    // Presses `key` again after each of two rebuilds across the phone width, while its
    // change is on the way: the rebuilt button is off and sends nothing.
    void pressAcrossRebuilds(const QString& key) {
        for (int crossing = 0; crossing < 2; ++crossing) {
            crossPhoneWidth();
            EXPECT_FALSE(enabled(key));
            click(key);
        }
    }
    // Waits until the fake cloud holds `count` answers.
    bool waitForHeld(std::size_t count = 1) {
        return waitUntil([this, count] { return cloud_.heldCount() >= count; });
    }
    // Every look of `location` (English and Arabic, light and dark, at 1280 x
    // 720 and at a phone's 420 x 900) once `shown` is on screen; `prepare` runs on the page before its image.
    void saveEveryPageLook(const QString& location, const QString& shown, const QString& name,
                           const std::function<void()>& prepare = {}) {
        saveEveryLookOf(location, shown, name, [&prepare]() -> QWidget* {
            if (prepare) prepare();
            return nullptr;
        });
    }
    // The same, where `prepare` gives the dialog to save instead of the window
    // (none: the window); the dialog is dismissed after its image.
    void saveEveryLookOf(const QString& location, const QString& shown, const QString& name,
                         const std::function<QWidget*()>& prepare) {
        for (const QSize size : {QSize(1280, 720), QSize(420, 900)}) {
            for (const char* language : {"en", "ar"}) {
                for (const bool dark : {false, true}) {
                    SCOPED_TRACE(std::string(language) + (dark ? " dark" : " light") + (size.width() < 600 ? " narrow" : ""));
                    ToveraLook::instance().apply(QLocale(QString::fromLatin1(language)), dark);
                    open(QStringLiteral("/accounting"));
                    ASSERT_TRUE(resizeForImage(*view_, size));
                    open(location);
                    ASSERT_TRUE(waitFor(shown));
                    ASSERT_TRUE(resizeForImage(*view_, size));
                    QWidget* saved = prepare();
                    ASSERT_TRUE(resizeForImage(*view_, size));
                    QWidget* target = saved ? saved : view_.get();
                    expectTextsWhole(*target);
                    expectButtonLabelsFit(*target);
                    expectFieldsShowText(*target);
                    EXPECT_TRUE(saveScreenImage(target, name, size.width() < 600 ? QStringLiteral("narrow") : QString()));
                    if (saved) {
                        static_cast<QDialog*>(saved)->reject();
                        settle();
                    }
                }
            }
        }
        ToveraLook::instance().apply(QLocale(QLocale::English), false);
    }
    std::size_t settingsReads() const { return accounting_.requestsTo("/settings").size(); }

    FakeCloud cloud_;
    FakeHumanService humans_{cloud_};
    FakeAccountingService accounting_{cloud_, humans_};
    // The spreadsheets every page's export downloads.
    FakeAccountingReports sheets_;
    std::shared_ptr<ManualTransportClock> clock_ = std::make_shared<ManualTransportClock>();
    HumanCloudClient client_{cloud_.origin(), CloudTransport::Settings{clock_, cloud_.clientTls()}};
    // Its reads are the pages' reads, which a settled window has had answered.
    WatchedReads pageReads_{client_.client()};
    StubAccountingSession session_{&client_};
    std::unique_ptr<AppPreferences> preferences_;
    // What the routes are given when the router is first made.
    AccountingDevice device_;
    accounting::ReportScreens reportScreens_;
    std::unique_ptr<Router> router_;
    std::unique_ptr<RouterView> view_;
    int signOuts_ = 0;
    // Where the pages' exports are saved; set before the first open.
};

}  // namespace tovera::test
