/*
 * Draws the journal list from the state of JournalListController and passes the user's choices
 * back to it. A picker, pager or retry button calls the controller, whose changed signal runs
 * rebuild(), and that makes a whole new page instead of altering the old one. Only the export
 * button is carried over from page to page. The month and kind are read from the controller, while
 * the branch comes from the workspace. The cell helpers and journalEntriesView need only the
 * entries, not the screen.
 */
#include "features/accounting/journal/journal_screen.h"

#include <QBoxLayout>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/common/branch_choices.h"
#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/page.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/home/home_controller.h"
#include "features/accounting/journal/journal_api.h"
#include "features/accounting/journal/journal_list_controller.h"
#include "features/accounting/journal/journal_parts.h"
#include "features/accounting/reports/export_button.h"
#include "protocol/core/business_days.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

using Kind = std::optional<std::string>;

// Pairs the value sent as the filter with the label shown for it; the first choice has no value
// and so filters nothing. Source types with the same label would look alike in the picker, so each
// of them gets its document added: two types labelled "A" with documents "B" and "C" read "A · B"
// and "A · C".
std::vector<std::pair<Kind, QString>> kindChoices() {
    std::vector<std::pair<Kind, QString>> choices{{std::nullopt, ToveraLanguage::tr(QStringLiteral("All kinds"), QStringLiteral("كل الأنواع"))}};
    const std::vector<std::string>& types = filteredSourceTypes();
    for (const std::string& type : types) {
        const SourceKind& kind = sourceKindOf(type);
        // The count includes the type itself, so 1 means the label is its own and 2 or more means
        // it is shared. Only the English labels are compared, and the result decides the Arabic
        // wording too.
        const bool shared = std::ranges::count_if(types, [&](const std::string& other) {
                                return sourceKindOf(other).label.en == kind.label.en;
                            }) > 1;
        const Words label = shared ? Words{kind.label.en + QStringLiteral(" · ") + kind.document.en,
                                           kind.label.ar + QStringLiteral(" · ") + kind.document.ar}
                                   : kind.label;
        choices.emplace_back(type, ToveraLanguage::tr(label));
    }
    return choices;
}

QString whatText(const JournalEntrySummary& entry) {
    return entryName(entry.narration, entry.sourceType);
}

// The plain day is enough when the document has no date of its own or the same one as the entry.
// Only a differing reference date adds the second, smaller line. The two are compared as stored,
// before formatting.
QWidget* dateCell(const JournalEntrySummary& entry) {
    auto* day = new TextView(accounting::shortDay(text(entry.entryDate)), {.size = 14});
    if (!entry.referenceDate || *entry.referenceDate == entry.entryDate) return day;
    const QString document = accounting::shortDay(text(*entry.referenceDate));
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(day);
    auto* under = new TextView(ToveraLanguage::tr(QStringLiteral("document ") + document, QStringLiteral("المستند ") + document),
                               {.size = 12, .color = &ToveraColors::mutedText});
    column->addWidget(under);
    // A table row speaks its cells' names.
    cell->setAccessibleName(day->text() + QStringLiteral(", ") + under->text());
    return cell;
}

// A missing and an empty source reference are treated alike: the cell is then the text alone,
// without a blank second line beneath it.
QWidget* whatCell(const JournalEntrySummary& entry) {
    auto* what = new TextView(whatText(entry), {.size = 14});
    what->setMaxLines(2);
    if (!entry.sourceRef || entry.sourceRef->empty()) return what;
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(what);
    TextView* reference = isolatedText(text(*entry.sourceRef), {.size = 12, .color = &ToveraColors::mutedText});
    column->addWidget(reference);
    cell->setAccessibleName(what->text() + QStringLiteral(", ") + reference->text());
    return cell;
}

QWidget* statusCell(const JournalEntrySummary& entry) {
    StatusChip* chip = entryStatusChip(entry.sourceType, entry.status);
    // The chip takes its label's words as its accessible name, so the status is spoken along with
    // the other cells of the row.
    chip->setAccessibleName(chip->label()->text());
    return chip;
}

}  // namespace

// The controller and the export button are children of the screen, not of a page, so they outlast
// each redraw. The signal is connected before the first rebuild(), which runs here with nothing
// loaded yet; loading begins only in started().
JournalScreen::JournalScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : JournalPageView(QStringLiteral("journal-screen"), parent), scope_(scope), links_(std::move(links)),
      controller_(new JournalListController(scope, todayIso(), this)),
      export_(new accounting::ExportButton(scope, {.reportKey = QStringLiteral("journal")}, this)) {
    connect(controller_, &JournalListController::changed, this, [this] { rebuild(); });
    rebuild();
}

void JournalScreen::started() { controller_->start(); }

// Runs on each change of the controller, so nothing kept only in a widget of the page survives;
// state that must last belongs in the controller, the workspace or a member. The width is measured
// once here and passed down, so that all parts of one page agree on the layout.
void JournalScreen::rebuild() {
    const bool narrow = narrowWindow();
    auto* gap = new QWidget;
    gap->setFixedHeight(24);
    auto* page = new AccountingPage(
        scope_, {.title = ToveraLanguage::tr(QStringLiteral("Journal"), QStringLiteral("القيود")),
                 .permissions = {"post"},
                 .subtitle = ToveraLanguage::tr(
                     QStringLiteral("Every entry in the books. Entries post by themselves from documents; open one to see its document."),
                     QStringLiteral("كل قيد في الدفاتر. القيود تُقيَّد تلقائيًا من المستندات؛ افتح أي قيد لترى مستنده.")),
                 .titleKey = QStringLiteral("journal-title"),
                 .children = {new JournalTabs(false, links_), filterBar(narrow), automaticNote(), gap, body(narrow)}});
    showPage(page, narrow);
}

// The pickers capture the controller pointer and only report the choice; the redraw comes back
// through the changed signal. Settings may be absent, and are tested before each use.
QWidget* JournalScreen::filterBar(bool narrow) {
    JournalListController* controller = controller_;
    AccountingWorkspace& workspace = scope_.workspace();
    const auto& settings = workspace.settings();
    auto* bar = new QWidget;
    auto* row = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Without settings the start date is passed as an empty string, so the month picker can be
    // built before they are there.
    const HomeController::MonthChoices months = homeMonths(settings ? settings->accountingStartDate : std::string(), todayIso());
    auto* month = new PickField<std::string>(controller->month(), months,
                                             [controller](const std::string& picked) { controller->pickMonth(picked); },
                                             QStringLiteral("journal-month"));
    const BranchChoices branches = branchChoices(workspace.session());
    // The branch is shown from the workspace and not from the controller, so the picker also
    // reflects a branch that was set elsewhere in the same workspace.
    auto* branch = new PickField<std::optional<std::string>>(
        workspace.branchId(), branches,
        [controller](const std::optional<std::string>& picked) { controller->pickBranch(picked); },
        QStringLiteral("journal-branch"));
    auto* kind = new PickField<Kind>(controller->kind(), kindChoices(),
                                     [controller](const Kind& picked) { controller->pickKind(picked); },
                                     QStringLiteral("journal-kind"));
    const std::pair<QComboBox*, int> pickers[] = {{month, 220}, {branch, 200}, {kind, 220}};
    for (const auto& [picker, width] : pickers) {
        // Widths matter only when the pickers stand side by side; in the narrow layout they are
        // stacked from top to bottom and are left as they are.
        if (!narrow) widenToChoices(*picker, width);
        row->addWidget(picker);
    }
    if (!narrow) row->addStretch(1);
    const QString from = text(controller->month());
    const QString to = text(controller->monthLast());
    // The export asks for the same month, branch and kind as the pickers show. An unchosen branch
    // or kind is left out of the query instead of being sent empty, and no page number is
    // included.
    AccountingQuery query{{"from", controller->month()}, {"to", controller->monthLast()}};
    if (workspace.branchId()) query.emplace_back("branchId", *workspace.branchId());
    if (controller->kind()) query.emplace_back("sourceType", *controller->kind());
    // Set anew on each redraw, otherwise the kept button would go on exporting the filters of an
    // earlier page.
    export_->setRequest(std::move(query), QStringLiteral("Journal %1 to %2").arg(from, to), narrow);
    // Adding the button to this layout moves it from the old bar to the new one at once. That
    // happens before rebuild() calls showPage(), so the button is no longer part of the page being
    // replaced.
    row->addWidget(export_);
    // Three things must hold: settings are present, the mode is Custom and the user may post. A
    // user in Custom mode without that permission sees neither this button nor the automatic-mode
    // note.
    if (settings && settings->custom() && workspace.can("post")) {
        auto* create = new TvButton(actionStyle(TvButtonKind::primary, 48),
                                    ToveraLanguage::tr(QStringLiteral("New entry"), QStringLiteral("قيد جديد")));
        create->setObjectName(QStringLiteral("journal-new"));
        const QString route = QStringLiteral("/accounting/journal/new");
        // The callback owns copies of the navigate function and the route, and the button is its
        // context object, so the connection ends with the button.
        connect(create, &QPushButton::clicked, create, [navigate = links_.navigate, route] { navigate(route); });
        row->addWidget(create);
    }
    return bar;
}

// Where Custom mode would offer "New entry", Automatic mode says why there is none.
QWidget* JournalScreen::automaticNote() {
    // The note is built in either mode, so the page's list of children keeps its shape. Absent
    // settings hide it as Custom mode does, so it claims nothing before the mode is known.
    const auto& settings = scope_.workspace().settings();
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 12, 0, 0);
    column->addWidget(noteText(automaticModeText(), QStringLiteral("journal-automatic-mode")));
    // Only hidden here: shown before the page takes it, it would open as a window of its own.
    if (!settings || settings->custom()) holder->hide();
    return holder;
}

// The failure is tested first, so it is shown even if the controller still holds entries. With
// neither a failure nor entries the loading state appears, and list() is reached only when there
// is a page to show.
QWidget* JournalScreen::body(bool narrow) {
    JournalListController* controller = controller_;
    if (const auto& failure = controller->failure()) {
        return accountingFailurePanel(*failure, [controller] { static_cast<void>(controller->load()); });
    }
    if (!controller->loaded()) return journalLoading();
    return list(narrow);
}

QWidget* journalEntriesView(const JournalPage& page, const QString& currency, const QString& monthWords, bool narrow,
                            std::function<void(const std::string& id)> open) {
    // Each row gets its own callback holding a copy of the id and of the open function, so a tap
    // needs nothing from the page of entries it was drawn from.
    const auto opener = [open](const std::string& id) { return [open, id] { open(id); }; };
    auto* entries = new QWidget;
    auto* column = new QVBoxLayout(entries);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (page.items.empty()) {
        column->addWidget(noteText(ToveraLanguage::tr(QStringLiteral("No entries in %1 with these filters.").arg(monthWords),
                                                      QStringLiteral("لا قيود في %1 بهذه الاختيارات.").arg(monthWords)),
                                   QStringLiteral("journal-empty")));
    } else if (narrow) {
        for (const JournalEntrySummary& entry : page.items) {
            const SourceKind& kind = sourceKindOf(entry.sourceType);
            // A card joins on one line what the table spreads over columns: day, number, kind and,
            // if there is one, the reference. The document's own date and the status appear only
            // in the table. Number and reference are isolated left to right so that they keep
            // their order inside Arabic text.
            QStringList detail{accounting::shortDay(text(entry.entryDate)), ltrIsolate(text(entry.number)),
                               ToveraLanguage::tr(kind.label)};
            if (entry.sourceRef && !entry.sourceRef->empty()) detail << ltrIsolate(text(*entry.sourceRef));
            auto* card = new ListItemCard(whatText(entry), detail.join(QStringLiteral(" · ")),
                                          new MoneyText(text(entry.totalDebit), currency, {.size = 15, .weight = QFont::Bold}));
            // Cards and table rows use the same name for the same entry, so a row is found by its
            // number in either layout.
            card->setObjectName(QStringLiteral("journal-row-") + text(entry.number));
            card->setOnTap(opener(entry.id));
            column->addWidget(card);
        }
    } else {
        std::vector<TvTableRow> rows;
        for (const JournalEntrySummary& entry : page.items) {
            // The cells follow the order of the headings given to TvTable below: date, entry,
            // what, kind, amount, status. A column added or moved in one place must be changed in
            // the other as well.
            rows.push_back({.key = QStringLiteral("journal-row-") + text(entry.number),
                            .cells = {dateCell(entry), isolatedText(text(entry.number), {.size = 14}), whatCell(entry),
                                      new TextView(ToveraLanguage::tr(sourceKindOf(entry.sourceType).label), {.size = 14}),
                                      new MoneyText(text(entry.totalDebit), currency, {.size = 14}),
                                      statusCell(entry)},
                            .onTap = opener(entry.id)});
        }
        column->addWidget(new TvTable(
            {{ToveraLanguage::tr(QStringLiteral("Date"), QStringLiteral("التاريخ")), 2},
             {ToveraLanguage::tr(QStringLiteral("Entry"), QStringLiteral("القيد")), 3},
             {ToveraLanguage::tr(QStringLiteral("What"), QStringLiteral("البيان")), 7},
             {ToveraLanguage::tr(QStringLiteral("Kind"), QStringLiteral("النوع")), 2},
             {ToveraLanguage::tr(QStringLiteral("Amount"), QStringLiteral("المبلغ")), 3, true},
             {ToveraLanguage::tr(QStringLiteral("Status"), QStringLiteral("الحالة")), 3, true}},
            std::move(rows)));
    }
    return entries;
}

// Must be called only when the controller has a loaded page, because it is dereferenced without a
// test; body() makes sure of that.
QWidget* JournalScreen::list(bool narrow) {
    JournalListController* controller = controller_;
    const JournalPage& page = *controller->loaded();
    const QString month = formatMonthYear(text(controller->month()), ToveraLanguage::isArabic());
    QWidget* entries = journalEntriesView(page, scope_.workspace().currency(), month, narrow,
                                          [navigate = links_.navigate](const std::string& id) {
                                              navigate(QStringLiteral("/accounting/journal/") + text(id));
                                          });
    // Relies on journalEntriesView giving its widget a QVBoxLayout in all three of its forms. The
    // cast is unchecked, so a different layout there would break the pager here.
    auto* column = static_cast<QVBoxLayout*>(entries->layout());
    // The pager appears only when the entries exceed one page: a total equal to pageSize has none,
    // one more entry brings it in.
    if (page.total > CloudJournalApi::pageSize) {
        auto* pager = new QHBoxLayout;
        pager->addStretch(1);
        // Both buttons stay in place at either end of the list; the one that has nowhere to go is
        // given a null action instead of a callback.
        pager->addWidget(smallTextButton(QStringLiteral("journal-previous"), ToveraLanguage::tr(QStringLiteral("Previous"), QStringLiteral("السابق")),
                                         controller->hasPrevious() ? std::function<void()>([controller] { controller->previous(); }) : nullptr));
        pager->addWidget(smallTextButton(QStringLiteral("journal-next"), ToveraLanguage::tr(QStringLiteral("Next"), QStringLiteral("التالي")),
                                         controller->hasNext() ? std::function<void()>([controller] { controller->next(); }) : nullptr));
        column->addLayout(pager);
    }

    auto* count = new TextView(controller->countLine(), {.size = 16, .weight = QFont::Bold});
    count->setObjectName(QStringLiteral("journal-count"));
    auto* explanation = new TextView(controller->explanation(), {.size = 13, .color = &ToveraColors::mutedText});
    explanation->setObjectName(QStringLiteral("journal-explanation"));
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(narrow ? 8 : 4);
    stack->addWidget(count);
    stack->addWidget(explanation);
    stack->addWidget(entries);
    // Narrow, the list is no panel.
    if (narrow) return holder;
    auto* panel = new TitledPanel({.child = holder});
    panel->setObjectName(QStringLiteral("journal-panel"));
    return panel;
}

}  // namespace tovera
