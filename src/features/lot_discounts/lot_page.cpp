/*
 * Drives one page from a LotFinder: presses, typing and scans go to the finder, and its changed
 * signal comes back through render(), which copies its state into the widgets. rebuild() makes a
 * new PageBody, whose content callback runs content(); that builds the banner, list and form empty
 * and ends in render() to fill them. The branch box, search field, Search button and press outcome
 * are made once and move from layout to layout, so they must be taken out of an old layout before
 * it is deleted. The subclass starts it all with build(), because content() calls its virtual
 * methods.
 */
#include "features/lot_discounts/lot_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "features/lot_discounts/lot_finder.h"
#include "features/lot_discounts/lot_helpers.h"
#include "features/lot_discounts/press_outcome.h"
#include "features/scanning/scanner_listener.h"
#include "protocol/core/json_text.h"
#include "protocol/core/members.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/held_slot.h"
#include "ui/layout_helpers.h"
#include "ui/page_place.h"
#include "ui/page_body.h"
#include "ui/widget_stacks.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

constexpr int kWideFrom = 960;
constexpr int kBranchWidth = 300;
constexpr int kSubmitWidth = 130;

QString q(const std::string& text) { return QString::fromStdString(text); }
QString stockIdOf(const Json& lot) { return q(jsonValueText(memberOrNull(lot, "branch_batch_stock_id"))); }

// Work the finder runs to its end on its own; its outcome lands in its state.
void run(QCoro::Task<void> task) { Q_UNUSED(task); }

}  // namespace

QWidget* lotHistory(const Json& lot, const Words& heading, const char* oldKey, const char* newKey,
                    const std::function<QString(const Json&)>& side, const Words& none, bool withReason) {
    std::vector<QWidget*> parts{subheading(L::tr(heading))};
    const Json* history = findMember(lot, "history");
    if (history != nullptr && history->is_array()) {
        const QString arrow = L::tr(QStringLiteral(" → "), QStringLiteral(" ← "));
        for (const Json& entry : *history) {
            if (!entry.is_object()) continue;
            auto* change = new TextView(side(memberOrNull(entry, oldKey)) + arrow + side(memberOrNull(entry, newKey)),
                                        {.size = 14, .weight = QFont::DemiBold});
            parts.push_back(column({change, noteText(lotChangeLine(entry, withReason))}, 2));
        }
    }
    // The heading is the first part, so a size of 1 means that no entry was drawn: the history is
    // missing, is not an array, is empty or holds no objects.
    if (parts.size() == 1) parts.push_back(noteText(L::tr(none)));
    return column(parts, 10);
}

// Makes and connects the parts that outlive a layout, but draws nothing: a base constructor can't
// reach the subclass's virtual methods. A change the finder reports before build() ends at the
// first check in render().
LotPage::LotPage(LotFinder& finder, LotPageSetup setup, QWidget* parent)
    : QWidget(parent), finder_(finder), setup_(std::move(setup)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    branch_ = new QComboBox(this);
    branch_->setObjectName(setup_.prefix + QStringLiteral("-branch"));
    branch_->setMinimumHeight(44);
    // Each item shows the branch's name and carries its id as item data, which the choice below
    // and render() go by. The branches are read here once and the box is not filled again.
    for (const OwnerBranch& branch : finder_.branches()) branch_->addItem(firstStrongIsolate(q(branch.name())), q(branch.id()));
    // activated comes from the user's choice and not from setCurrentIndex(), so render() can set
    // the index without starting another branch choice.
    connect(branch_, &QComboBox::activated, this, [this](int index) {
        run(finder_.chooseBranch(branch_->itemData(index).toString().toStdString()));
    });
    search_ = new QLineEdit(this);
    search_->setObjectName(setup_.prefix + QStringLiteral("-search"));
    search_->setMinimumHeight(44);
    wordsDirection(search_);
    // textEdited is not sent for setText(), so the text render() writes back does not return to
    // the finder as typing.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { finder_.setSearchText(text); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { run(finder_.findTyped()); });
    submit_ = new TvButton(tvButton(TvButtonKind::secondary), QString(), this);
    submit_->setObjectName(setup_.prefix + QStringLiteral("-search-submit"));
    connect(submit_, &QPushButton::clicked, this, [this] { run(finder_.findTyped()); });
    outcome_ = new PressOutcome(setup_.rowPrefix, setup_.problemText, setup_.savedLine, this);
    connect(&finder_, &LotFinder::searchCleared, this, [this] { search_->clear(); });
    connect(&finder_, &LotFinder::changed, this, [this] { render(); });

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // The scan callback is a plain function with no receiver object that would cut it off when the
    // page goes, so it checks a guarded pointer first.
    QPointer<LotPage> self(this);
    // This is the first item in layout_, and rebuild() finds the page widget through itemAt(0); a
    // widget added before it would break that cast.
    layout_->addWidget(new ScannerListener(
        page,
        [self](const QString& code) {
            if (self) run(self->finder_.scan(code));
        },
        true));
}

void LotPage::build() {
    rebuild();
    onLookChanged(this, [this] { rebuild(); });
}

// Replaces the whole body, as texts and styles are set while it is built. The order matters: note
// the place, take out the kept widgets, delete, build, restore the place.
void LotPage::rebuild() {
    // Taken before the kept fields leave the old build, which takes the keyboard from them.
    const PagePlace place(this);
    auto* page = static_cast<ScannerListener*>(layout_->itemAt(0)->widget())->child();
    // A widget deletes its children, so a field left in the old body would go with it and leave
    // its member pointing at freed memory. Hidden, the fields don't lie loose on the page until
    // searchBar() places and shows them.
    for (QWidget* kept : {static_cast<QWidget*>(branch_), static_cast<QWidget*>(search_), static_cast<QWidget*>(submit_)}) {
        kept->hide();
        kept->setParent(this);
    }
    // The subclass takes out its own kept fields, and the press outcome with them, for the same
    // reason and before the same delete.
    parkForm();
    delete body_;
    drawnList_ = -1;
    body_ = new PageBody(PageBodySetup{
        .title = L::tr(setup_.title),
        .subtitle = L::tr(setup_.subtitle),
        .titleKey = setup_.prefix + QStringLiteral("-title"),
        .wideWidth = kWideFrom,
        .content = [this](PageContentSize size) { return content(size.wide); },
    });
    page->layout()->addWidget(body_);
    place.restore(body_);
}

// Builds one layout, wide or narrow. The fields may still sit in the layout this one follows, so
// they and the form's parts come back under the page first.
QWidget* LotPage::content(bool wide) {
    for (QWidget* kept : {static_cast<QWidget*>(branch_), static_cast<QWidget*>(search_), static_cast<QWidget*>(submit_)}) {
        kept->setParent(this);
    }
    parkForm();
    wide_ = wide;
    // The holder made below is empty, so the remembered version is dropped; otherwise the closing
    // render() would find an unchanged list and leave the holder blank.
    drawnList_ = -1;
    problem_ = new NoticeBanner(TvTone::error, QString());
    problem_->setObjectName(setup_.prefix + QStringLiteral("-problem"));
    heading_ = new PanelHeading(QString(), QString(), listTrailing());
    auto* line = new QWidget;
    line->setFixedHeight(4);
    auto* bar = new BusyBar(line, true);
    bar->setBarKey(setup_.prefix + QStringLiteral("-busy"));
    progress_ = bar;
    listHolder_ = new HeldSlot;
    auto* list = new ToveraPanel(column({heading_.data(), progress_.data(), listHolder_.data()}, 14));
    list->setObjectName(setup_.prefix + QStringLiteral("-list"));
    auto* form = new ToveraPanel(formPanel());
    form->setObjectName(setup_.prefix + QStringLiteral("-form"));
    // The search's problem stands under the search bar, so that one said after Search leaves it where it was pressed.
    auto* holder = column({searchBar(wide), problem_.data(), panelColumns({{760, list}, {424, form}}, wide, 0)}, 20);
    // The stretch takes the spare height, so the panels stay at the top.
    static_cast<QVBoxLayout*>(holder->layout())->addStretch(1);
    render();
    return holder;
}

// With no branches the result is a note alone, and the three fields stay hidden under the page.
// Otherwise it is one row when wide and a stack when narrow, with texts set anew in the current
// language.
QWidget* LotPage::searchBar(bool wide) {
    if (finder_.branches().empty()) {
        return noteText(L::tr(QStringLiteral("This user account works in no branch."),
                              QStringLiteral("حساب المستخدم هذا لا يعمل في أي فرع.")),
                        setup_.prefix + QStringLiteral("-no-branch"));
    }
    const QString branchLabel = L::tr(QStringLiteral("Branch"), QStringLiteral("الفرع"));
    branch_->setPlaceholderText(L::tr(QStringLiteral("Choose a branch"), QStringLiteral("اختر فرعًا")));
    branch_->setAccessibleName(branchLabel);
    const QString searchLabel = L::tr(QStringLiteral("Search lots by medicine name or batch"),
                                      QStringLiteral("ابحث في التشغيلات باسم الدواء أو رقم التشغيلة"));
    search_->setPlaceholderText(searchLabel);
    search_->setAccessibleName(searchLabel);
    submit_->setText(L::tr(QStringLiteral("Search"), QStringLiteral("بحث")));
    // rebuild() hid the fields explicitly, and such a widget does not appear with its new parent:
    // each has to be shown again.
    branch_->show();
    search_->show();
    submit_->show();
    QWidget* branch = labeledField(branchLabel, branch_);
    if (!wide) return column({branch, search_, submit_}, 12);
    branch->setFixedWidth(kBranchWidth);
    submit_->setFixedWidth(kSubmitWidth);
    auto* bar = new QWidget;
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(branch);
    // The branch box has its label above it and is the tallest of the three; bottom alignment puts
    // the field and the button level with the box, not with the label. The field's stretch of 1
    // gives it the width left over.
    line->addWidget(search_, 1, Qt::AlignBottom);
    line->addWidget(submit_, 0, Qt::AlignBottom);
    return bar;
}

QString LotPage::listTitle() const { return L::tr(QStringLiteral("Lots"), QStringLiteral("التشغيلات")); }

// A scan that waits for a branch goes before a failure. The text is announced when the banner was
// hidden or said something else, so a render() for another reason does not repeat it; a new
// layout's banner starts without text and so announces a standing problem again.
void LotPage::renderNotices() {
    const bool asked = finder_.askedForBranch();
    const bool failed = asked || finder_.failure() != nullptr;
    if (failed) {
        const QString text = asked ? L::tr(QStringLiteral("Choose the branch, then scan."), QStringLiteral("اختر الفرع، ثم امسح."))
                                   : setup_.problemText(finder_.failure());
        if (problem_->isHidden() || problem_->detail()->text() != text) {
            problem_->setDetail(text);
            announceAlert(problem_, text);
        }
    }
    problem_->setVisible(failed);
}

void LotPage::render() {
    // The holder is a guarded pointer: null before the first layout and after a layout is deleted,
    // while the finder may still report a change. The other parts used below are made in the same
    // content() call, so this one check stands for them.
    if (!listHolder_) return;
    renderNotices();
    const bool busy = finder_.busy();
    const bool chosen = finder_.branchId().has_value();
    {
        const QSignalBlocker quiet(branch_);
        // Index -1 clears the choice and lets the placeholder show. findData() also gives -1 for
        // an id that is not among the items.
        branch_->setCurrentIndex(chosen ? branch_->findData(q(*finder_.branchId())) : -1);
    }
    branch_->setEnabled(!busy);
    // A search needs a branch, so the field and the button wait for one; the branch box waits just
    // for the finder to finish.
    search_->setEnabled(!busy && chosen);
    submit_->setEnabled(!busy && chosen);
    // setText() moves the cursor to the end, so equal text is left alone and typing in the middle
    // of a word is not disturbed.
    if (search_->text() != finder_.searchText()) search_->setText(finder_.searchText());
    progress_->setVisible(busy);
    heading_->setTitle(listTitle());
    const std::optional<std::vector<Json>>& lots = finder_.lots();
    if (lots && !lots->empty()) {
        const QString count = QString::number(lots->size());
        const QString name = finder_.branchName();
        heading_->setSubtitle(L::tr(count + (lots->size() == 1 ? QStringLiteral(" lot") : QStringLiteral(" lots")) +
                                        QStringLiteral(" at ") + name,
                                    count + QStringLiteral(" تشغيلات في ") + name));
    } else {
        heading_->setSubtitle(QString());
    }
    // The list is costly to replace and would lose its state, so it is redrawn by version: with 3
    // drawn and 3 reported the widgets stay, with 4 they are built anew.
    if (drawnList_ != finder_.listVersion()) {
        drawnList_ = finder_.listVersion();
        // The tap that chose a lot may come from inside the list it replaces.
        listHolder_->hold(lotList());
    }
    renderForm();
}

// Three cases give a note instead of a list: no branch chosen, no answer yet, and an answer
// without lots, whose words come from the subclass.
QWidget* LotPage::lotList() {
    const std::optional<std::vector<Json>>& lots = finder_.lots();
    if (!finder_.branchId() || !lots || lots->empty()) {
        const QString note = !finder_.branchId()
                                 ? L::tr(QStringLiteral("Choose a branch, then search or scan a box."),
                                         QStringLiteral("اختر فرعًا، ثم ابحث أو امسح علبة."))
                             : !lots ? L::tr(QStringLiteral("Search by medicine name or batch, or scan a box."),
                                             QStringLiteral("ابحث باسم الدواء أو رقم التشغيلة، أو امسح علبة."))
                                     : emptyNote();
        return noteText(note, setup_.prefix + QStringLiteral("-empty"));
    }
    // The flag is fixed into the rows as they are built. The finder's list version has to move
    // when the flag does, or rows would keep a tap that no longer fits.
    const bool busy = finder_.busy();
    const auto tap = [this, busy](const Json& lot) -> std::function<void()> {
        if (busy) return {};
        // The tap keeps the lot's id, not a reference to the lot, because the finder's list may
        // have been replaced by the time of the tap.
        const std::string id = jsonValueText(memberOrNull(lot, "branch_batch_stock_id"));
        return [this, id] { finder_.pick(id); };
    };
    if (wide_) {
        std::vector<TvTableRow> rows;
        // The chosen row is found by address: finder_.lot() is compared with the element itself.
        // The loop must go by reference, as a copied lot would match nothing.
        for (const Json& lot : *lots) {
            rows.push_back({.key = setup_.rowPrefix + stockIdOf(lot),
                            .cells = cells(lot),
                            .selected = finder_.lot() == &lot,
                            .onTap = tap(lot)});
        }
        return new TvTable(columns(), std::move(rows));
    }
    std::vector<QWidget*> cards;
    // The narrow list has the same keys, choice mark and tap as the table, so picking a lot works
    // alike in both.
    for (const Json& lot : *lots) {
        auto* card = new ListItemCard(q(jsonValueText(memberOrNull(lot, "product_name"))), cardLine(lot), cardEnd(lot),
                                      finder_.lot() == &lot);
        card->setObjectName(setup_.rowPrefix + stockIdOf(lot));
        card->setOnTap(tap(lot));
        cards.push_back(card);
    }
    return column(cards, 10);
}

}  // namespace tovera
