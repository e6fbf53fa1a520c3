/*
 * Shows the storage places of the retail branches and lets the user name them and assign products
 * to them. The page holds no lists itself: its controls call the controller, whose `changed`
 * signal rebuilds the whole body from the controller's current state. The search field alone
 * survives a rebuild and moves from panel to panel. Adding, renaming and removing first ask in a
 * dialog and go on only if the page still exists afterwards. The frame makes a new page when the
 * list of branch ids changes, and the host builds controller and frame for a login.
 */
#include "features/warehouse/storage_places_page.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "features/auth/user_account_parts.h"
#include "features/warehouse/storage_places_controller.h"
#include "platform/desktop/dialog_result.h"
#include "protocol/core/members.h"
#include "protocol/core/problem_details.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tv_dialogs.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_place.h"
#include "ui/page_body.h"
#include "ui/problem_text.h"

namespace tovera {

namespace {

// Enforced by the name field itself through QLineEdit, which counts UTF-16 units, so an Arabic
// letter takes one like a Latin one.
constexpr int kMostNameLength = 80;

QString bilingual(const QString& english, const QString& arabic) { return ToveraLanguage::tr(english, arabic); }
QString qs(const std::string& text) { return QString::fromStdString(text); }
// A missing member and one that is not a string both give an empty text, so an incomplete row
// still draws.
QString textOf(const Json& row, const char* key) {
    const Json& value = memberOrNull(row, key);
    return value.is_string() ? qs(value.get<std::string>()) : QString();
}

// Anything but an integer counts as 0, including a missing member.
qint64 productCount(const Json& place) {
    const Json& count = memberOrNull(place, "product_count");
    return count.is_number_integer() ? count.get<qint64>() : 0;
}

// Exactly 1 has wording of its own; 0 gives "0 products" and 12 gives "12 products".
QString countLine(const Json& place) {
    const Json& count = memberOrNull(place, "product_count");
    if (count.is_number_integer() && count.get<qint64>() == 1) return bilingual(QStringLiteral("1 product"), QStringLiteral("منتج واحد"));
    const QString n = QString::number(productCount(place));
    return bilingual(n + QStringLiteral(" products"), n + QStringLiteral(" منتج"));
}

// Only a ProblemFailure is put into words by problemText, with this page's own texts for 409 and
// 403. Other failures get the general message, and no problem gives an empty text.
QString storageProblem(const std::exception_ptr& problem) {
    if (!problem) return {};
    bool refusal = false;
    try {
        std::rethrow_exception(problem);
    } catch (const ProblemFailure&) {
        refusal = true;
    } catch (...) {
    }
    if (!refusal) return bilingual(QStringLiteral("That did not work. Try again."), QStringLiteral("لم يتم ذلك. حاول مرة أخرى."));
    return problemText(
        problem, ProblemTextWords{.statuses = {{409,
                                                {QStringLiteral("This branch already has a storage place with this name."),
                                                 QStringLiteral("يوجد في هذا الفرع مكان تخزين بهذا الاسم.")}},
                                               {403,
                                                {QStringLiteral("This user account may not change storage places."),
                                                 QStringLiteral("لا يُسمح لحساب المستخدم هذا بتغيير أماكن التخزين.")}}}});
}

// Returns the widget it names, so that a notice can be made, named and added in one expression.
QWidget* keyed(QWidget* widget, const QString& key) {
    widget->setObjectName(key);
    return widget;
}

TvButton* iconButton(const QString& icon, const QString& tooltip, const QString& key) {
    auto* button = new TvButton(iconButtonStyle(40));
    button->setObjectName(key);
    button->setToolTip(tooltip);
    button->setLeading(new IconGlyph(icon, 20, &ToveraColors::mutedText));
    return button;
}

// Keeps the order of the list, which decides the branch opened first: the page opens the front
// one.
std::vector<OwnerBranch> retailOf(const std::vector<OwnerBranch>& branches) {
    std::vector<OwnerBranch> retail;
    for (const OwnerBranch& branch : branches) {
        if (branch.locationType() == "RETAIL_BRANCH") retail.push_back(branch);
    }
    return retail;
}

}  // namespace

// Returns the trimmed name, or nothing when the dialog closes without a save. A given `current`
// fills the field and selects the rename title. `context` must not be null, since its window
// becomes the dialog's parent.
QCoro::Task<std::optional<QString>> askPlaceName(QWidget* context, std::optional<QString> current) {
    auto* name = new QLineEdit(current.value_or(QString()));
    name->setObjectName(QStringLiteral("storage-form-name"));
    name->setMaxLength(kMostNameLength);
    name->setMinimumHeight(44);
    name->setFixedWidth(380);
    name->setPlaceholderText(bilingual(QStringLiteral("Shelf A1, Fridge, Drawer 3"), QStringLiteral("رف A1، الثلاجة، درج 3")));
    wordsDirection(name);
    QWidget* content = labeledField(bilingual(QStringLiteral("Name"), QStringLiteral("الاسم")), name);
    // Shared between the submit handler and this coroutine: the dialog deletes itself on closing,
    // and the answer must outlive it and its handler.
    auto result = std::make_shared<std::optional<QString>>();
    const TvForm frame{.title = current ? bilingual(QStringLiteral("Rename storage place"), QStringLiteral("إعادة تسمية مكان التخزين"))
                                        : bilingual(QStringLiteral("New storage place"), QStringLiteral("مكان تخزين جديد")),
                       .submitLabel = bilingual(QStringLiteral("Save"), QStringLiteral("حفظ")),
                       .width = 380,
                       .submitKey = QStringLiteral("storage-form-save")};
    // A QPointer, because WA_DeleteOnClose destroys the dialog on its own; a plain pointer would
    // be left dangling.
    QPointer<TvFormDialog> dialog = new TvFormDialog(
        frame, content,
        [name, result](TvFormDialog& self) {
            // Blank input leaves the dialog open: three spaces trim to nothing, so neither the
            // result nor accept is reached.
            const QString typed = trimmedText(name->text());
            if (typed.isEmpty()) return;
            *result = typed;
            self.accept();
        },
        context->window());
    dialog->setObjectName(QStringLiteral("storage-name-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    name->setFocus();
    co_await dialogResult(dialog);
    co_return *result;
}

StoragePlacesPage::StoragePlacesPage(StoragePlacesController& controller, std::vector<OwnerBranch> branches, QWidget* parent)
    : QWidget(parent), controller_(controller), retail_(retailOf(branches)), layout_(new QVBoxLayout(this)),
      search_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("storage-places-page"));
    layout_->setContentsMargins(0, 0, 0, 0);
    search_->setObjectName(QStringLiteral("storage-search"));
    search_->setMinimumHeight(44);
    // Hidden until productsPanel gives it a place; otherwise it would float over the page, being
    // in no layout.
    search_->hide();
    wordsDirection(search_);
    connect(search_, &QLineEdit::returnPressed, this,
            [this] { static_cast<void>(controller_.search(search_->text().toStdString())); });
    // Connected before `open` is called below, so the redraws at both the start and the end of the
    // first load reach the page.
    connect(&controller_, &StoragePlacesController::changed, this, [this] { rebuild(); });
    onLookChanged(this, [this] { rebuild(); });
    rebuild();
    // The returned task can be let go: a QCoro task runs on without its handle, and the controller
    // keeps any failure in `problem`, where rebuild finds it. Without a retail branch nothing is
    // opened.
    if (!retail_.empty()) static_cast<void>(controller_.open(retail_.front().id()));
}

void StoragePlacesPage::rebuild() {
    const PagePlace place(this);
    // The field is taken back from the old panel before that is replaced. A Qt parent deletes its
    // children, so it would otherwise go with the panel, along with the text typed in it.
    search_->hide();
    search_->setParent(this);
    std::vector<QWidget*> notices;
    if (retail_.empty()) {
        notices.push_back(keyed(new NoticeBanner(TvTone::info, bilingual(QStringLiteral("Storage places are set by the pharmacy owner for each branch."),
                                                                  QStringLiteral("يحدد مالك الصيدلية أماكن التخزين لكل فرع."))),
                                QStringLiteral("storage-no-branch")));
    }
    // Stays visible until the next step starts, because that step clears the problem before its
    // first signal.
    if (controller_.problem()) notices.push_back(userFailure(storageProblem(controller_.problem()), QStringLiteral("storage-problem")));
    PageBodySetup setup{
        .title = bilingual(QStringLiteral("Storage places"), QStringLiteral("أماكن التخزين")),
        .subtitle = bilingual(QStringLiteral("Name the shelves, drawers and fridges of each branch and choose where each product is "
                                      "kept. Terminals show the place when a product is searched."),
                       QStringLiteral("سمِّ أرفف كل فرع وأدراجه وثلاجاته واختر مكان كل منتج. تعرض المحطات المكان عند البحث "
                                      "عن المنتج.")),
        .titleKey = QStringLiteral("storage-title"),
        .notices = std::move(notices),
        .busy = controller_.busy()};
    // The body asks for its content through this callback, so the panels are laid out for the size
    // it reports.
    setup.content = [this](PageContentSize size) { return content(size.wide); };
    rebuildPage(layout_, shown_, new PageBody(std::move(setup)), place);
}

QWidget* StoragePlacesPage::content(bool wide) {
    // The notice put up by rebuild says why there is nothing to choose, so the content stays
    // empty.
    if (retail_.empty()) return new QWidget;
    std::vector<QWidget*> parts{branchChoice()};
    // On a fresh controller the first signal of `open` comes before the branch is set. That redraw
    // shows the branch buttons alone, and the panels arrive with the signal that ends the load.
    if (controller_.branchId()) {
        parts.push_back(panelColumns({{4, placesPanel()}, {7, productsPanel()}}, wide, 0));
    }
    QWidget* column = userColumn(std::move(parts), 20);
    // The page's parts stand at its top; the room under them stays under them, not in bands between them.
    static_cast<QBoxLayout*>(column->layout())->addStretch(1);
    return column;
}

QWidget* StoragePlacesPage::branchChoice() {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (const OwnerBranch& branch : retail_) {
        // Comparing with an empty optional is false, so before a branch is opened no button is
        // marked.
        const bool chosen = controller_.branchId() == branch.id();
        auto* button = new TvButton(actionStyle(chosen ? TvButtonKind::soft : TvButtonKind::secondary, 44), qs(branch.name()));
        button->setObjectName(QStringLiteral("storage-branch-") + qs(branch.id()));
        // The chosen branch's button is off as well, so a click on it can't start the same load
        // again.
        button->setEnabled(!controller_.busy() && !chosen);
        connect(button, &QPushButton::clicked, this, [this, id = branch.id()] {
            // Both copies of the search go, the one in the field and the one in the controller,
            // and they go before `open`, which reads products with whatever query is still held. A
            // search for "syrup" in one branch would otherwise narrow the list of the next.
            search_->clear();
            controller_.clearQuery();
            static_cast<void>(controller_.open(id));
        });
        line->addWidget(button);
    }
    line->addStretch(1);
    return holder;
}

QWidget* StoragePlacesPage::placesPanel() {
    const bool busy = controller_.busy();
    auto* add = new TvButton(actionStyle(TvButtonKind::primary, 44), bilingual(QStringLiteral("New place"), QStringLiteral("مكان جديد")));
    add->setObjectName(QStringLiteral("storage-new"));
    add->setLeading(new IconGlyph(QStringLiteral("add"), 20, &ToveraColors::onBrand));
    add->setEnabled(!busy);
    connect(add, &QPushButton::clicked, this, [this] { addPlace(); });
    UserPanelSetup panel{.title = bilingual(QStringLiteral("Places"), QStringLiteral("الأماكن")),
                         .subtitle = bilingual(QStringLiteral("Choose a place to see its products"), QStringLiteral("اختر مكانًا لعرض منتجاته")),
                         .trailing = add};
    // An empty list has two meanings, told apart by `busy`: still being fetched, or read and found
    // empty. Places already known stay on show while a step runs.
    if (controller_.places().empty()) {
        panel.children.push_back(userMuted(busy ? bilingual(QStringLiteral("Loading…"), QStringLiteral("جارٍ التحميل…"))
                                                : bilingual(QStringLiteral("No storage places yet. Add the first one."),
                                                     QStringLiteral("لا توجد أماكن تخزين بعد. أضف أول مكان.")),
                                           QStringLiteral("storage-empty")));
    }
    for (const Json& place : controller_.places()) panel.flushChildren.push_back(placeRow(place));
    return new UserPanel(std::move(panel));
}

// The whole row is one button that filters by its place, with the rename and remove buttons laid
// inside it. Those take their own mouse clicks, so pressing one doesn't change the filter too.
QWidget* StoragePlacesPage::placeRow(const Json& place) {
    const bool busy = controller_.busy();
    // Id and name are copied because `place` refers into the controller's list, which the next
    // read replaces, while the click handlers keep their values.
    const std::string id = textOf(place, "id").toStdString();
    const QString name = textOf(place, "name");
    const bool selected = controller_.placeFilter() == id;
    auto* rename = iconButton(QStringLiteral("edit"), bilingual(QStringLiteral("Rename"), QStringLiteral("إعادة التسمية")),
                              QStringLiteral("storage-rename-") + qs(id));
    rename->setEnabled(!busy);
    connect(rename, &QPushButton::clicked, this, [this, id, name] { renamePlace(id, name); });
    auto* remove = iconButton(QStringLiteral("delete"), bilingual(QStringLiteral("Remove"), QStringLiteral("إزالة")),
                              QStringLiteral("storage-remove-") + qs(id));
    remove->setEnabled(!busy);
    // The count as of this drawing; the confirmation quotes this number and doesn't ask the
    // service again.
    const qint64 count = productCount(place);
    connect(remove, &QPushButton::clicked, this, [this, id, name, count] { removePlace(id, name, count); });
    auto* texts = userColumn({new TextView(name, {.size = 15, .weight = QFont::DemiBold}),
                              new TextView(countLine(place), {.size = 13, .color = &ToveraColors::mutedText})},
                             2);
    auto* tap = new TvButton(actionStyle(selected ? TvButtonKind::soft : TvButtonKind::ghost, 64));
    tap->setObjectName(QStringLiteral("storage-place-") + qs(id));
    // A click flips the checked state by itself, but the redraw that follows makes a new button
    // and sets the state from the controller's filter.
    tap->setCheckable(true);
    tap->setChecked(selected);
    tap->setEnabled(!busy);
    auto* inner = new QHBoxLayout(tap);
    inner->setContentsMargins(16, 4, 8, 4);
    inner->setSpacing(12);
    inner->addWidget(new IconGlyph(QStringLiteral("place"), 22, &ToveraColors::mutedText));
    inner->addWidget(texts, 1);
    inner->addWidget(rename);
    inner->addWidget(remove);
    connect(tap, &QPushButton::clicked, this, [this, id, selected] {
        // Tapping the selected place clears the filter: with "Fridge" selected, a tap on it brings
        // back all products, while a tap on another place moves the filter there.
        static_cast<void>(controller_.filter(selected ? std::nullopt : std::optional<std::string>(id)));
    });
    return tap;
}

QWidget* StoragePlacesPage::productsTable() {
    const bool busy = controller_.busy();
    std::vector<TvTableRow> rows;
    for (const Json& product : controller_.products()) {
        const QString id = textOf(product, "pharmacy_product_id");
        auto* name = new TextView(textOf(product, "name"), {.size = 15});
        name->setMaxLines(2);
        auto* place = new QComboBox;
        place->setObjectName(QStringLiteral("storage-product-place-") + id);
        place->setMinimumHeight(40);
        // The entry for no place carries an empty id and stands first. It matches a product whose
        // `storage_place_id` is missing, because textOf gives an empty text for that.
        place->addItem(bilingual(QStringLiteral("No place"), QStringLiteral("بلا مكان")), QString());
        for (const Json& each : controller_.places()) place->addItem(textOf(each, "name"), textOf(each, "id"));
        // findData gives -1 for a place that is not in the list; such a product is shown at index
        // 0, as having no place.
        const int current = place->findData(textOf(product, "storage_place_id"));
        place->setCurrentIndex(current < 0 ? 0 : current);
        place->setEnabled(!busy);
        // `activated` fires on a user's choice and not on setCurrentIndex, so building the table
        // sends nothing. It also fires when the user picks the entry already shown, and the same
        // place is then sent again.
        connect(place, &QComboBox::activated, this, [this, place, id](int index) {
            const QString chosen = place->itemData(index).toString();
            // The empty id turns into no value, which takes the product out of its place; any
            // other id is sent as it is.
            static_cast<void>(controller_.place(id.toStdString(), chosen.isEmpty() ? std::nullopt
                                                                                   : std::optional<std::string>(chosen.toStdString())));
        });
        rows.push_back({.key = QStringLiteral("storage-product-") + id, .cells = {name, place}});
    }
    return new TvTable({{bilingual(QStringLiteral("Product"), QStringLiteral("المنتج")), 5},
                        {bilingual(QStringLiteral("Storage place"), QStringLiteral("مكان التخزين")), 4}},
                       std::move(rows), 56);
}

QWidget* StoragePlacesPage::productsPanel() {
    const bool busy = controller_.busy();
    std::optional<QString> filtered;
    // Looks up the name behind the filter for the title. If no listed place matches, `filtered`
    // stays unset and the panel keeps its general title.
    for (const Json& place : controller_.places()) {
        if (controller_.placeFilter() && memberIs(place, "id", *controller_.placeFilter())) filtered = textOf(place, "name");
    }
    QWidget* trailing = nullptr;
    // Depends on the filter itself and not on the name found above, so a filter can be cleared
    // even when its place has no match in the list.
    if (controller_.placeFilter()) {
        auto* all = new TvButton(actionStyle(TvButtonKind::ghost, 40), bilingual(QStringLiteral("All products"), QStringLiteral("كل المنتجات")));
        all->setObjectName(QStringLiteral("storage-show-all"));
        all->setEnabled(!busy);
        connect(all, &QPushButton::clicked, this, [this] { static_cast<void>(controller_.filter(std::nullopt)); });
        trailing = all;
    }
    // In the Arabic title the place name is isolated, so that a Latin name such as "A1" keeps its
    // own direction and doesn't disturb the words around it.
    UserPanelSetup panel{
        .title = filtered ? bilingual(QStringLiteral("Products in ") + *filtered, QStringLiteral("المنتجات في ") + firstStrongIsolate(*filtered))
                          : bilingual(QStringLiteral("Products"), QStringLiteral("المنتجات")),
        .subtitle = bilingual(QStringLiteral("Choose the place each product is kept in"), QStringLiteral("اختر المكان الذي يُحفظ فيه كل منتج")),
        .trailing = trailing};
    search_->setPlaceholderText(bilingual(QStringLiteral("Search product name or code"), QStringLiteral("ابحث باسم المنتج أو رمزه")));
    // Undoes the hide in rebuild. The panel holds the field only until the next rebuild takes it
    // back.
    search_->show();
    panel.children.push_back(search_);
    // The first reason that applies is given: loading, then a search without a match, then an
    // empty place, then an empty branch. With both a search and a filter set, the text speaks of
    // the search.
    if (controller_.products().empty()) {
        // Before a search the list is the whole branch's (or the chosen place's): none found is said of what was asked.
        const QString none = busy ? bilingual(QStringLiteral("Loading…"), QStringLiteral("جارٍ التحميل…"))
                             : !controller_.query().empty()
                                 ? bilingual(QStringLiteral("No products found."), QStringLiteral("لم يتم العثور على منتجات."))
                             : filtered ? bilingual(QStringLiteral("No product is kept in this place yet."),
                                                    QStringLiteral("لا يُحفظ أي منتج في هذا المكان بعد."))
                                        : bilingual(QStringLiteral("No products at this branch yet."),
                                                    QStringLiteral("لا توجد منتجات في هذا الفرع بعد."));
        panel.children.push_back(userMuted(none, QStringLiteral("storage-no-products")));
    } else {
        panel.children.push_back(productsTable());
    }
    return new UserPanel(std::move(panel));
}

void StoragePlacesPage::addPlace() {
    QPointer<StoragePlacesPage> self(this);
    // This lambda captures nothing and gets the page as a parameter. Parameters are copied into
    // the coroutine's frame, whereas captures would vanish with the temporary lambda while the
    // dialog is still open.
    [](QPointer<StoragePlacesPage> page) -> QCoro::Task<void> {
        auto asking = askPlaceName(page, std::nullopt);
        const std::optional<QString> name = co_await std::move(asking);
        // The page can be destroyed while the dialog waits, for instance when a new branch list
        // replaces it, so the pointer is tested after the wait and before the controller is
        // reached through it.
        if (!name || page.isNull()) co_return;
        auto adding = page->controller_.add(name->toStdString());
        co_await std::move(adding);
    }(self);
}

// Follows the same course as adding, with the current name put into the field. Saving it unchanged
// still sends the rename, as the two names are not compared.
void StoragePlacesPage::renamePlace(std::string id, QString current) {
    QPointer<StoragePlacesPage> self(this);
    // Id and old name are passed by value too, since the row that supplied them may be rebuilt
    // before the dialog closes.
    [](QPointer<StoragePlacesPage> page, std::string placeId, QString was) -> QCoro::Task<void> {
        auto asking = askPlaceName(page, was);
        const std::optional<QString> name = co_await std::move(asking);
        if (!name || page.isNull()) co_return;
        auto renaming = page->controller_.rename(placeId, name->toStdString());
        co_await std::move(renaming);
    }(self, std::move(id), std::move(current));
}

// Asks first, quoting the name and the number of products that will be left without a place; for a
// count of 5 the English text reads "Its 5 products stay in the branch without a place."
void StoragePlacesPage::removePlace(std::string id, QString name, qint64 count) {
    const QString quoted = QStringLiteral("\"") + name + QStringLiteral("\"");
    const QString n = QString::number(count);
    // The number is isolated left to right in the Arabic message, so the brackets around it keep
    // their places.
    TvConfirm confirm{
        .title = bilingual(QStringLiteral("Remove storage place?"), QStringLiteral("إزالة مكان التخزين؟")),
        .message = bilingual(quoted + QStringLiteral(" is removed. Its ") + n + QStringLiteral(" products stay in the branch without a place."),
                      QStringLiteral("ستُزال ") + quoted + QStringLiteral(". تبقى منتجاتها (") + ltrIsolate(n) +
                          QStringLiteral(") في الفرع بلا مكان.")),
        .confirmLabel = bilingual(QStringLiteral("Remove"), QStringLiteral("إزالة")),
        .confirmKey = QStringLiteral("storage-remove-confirm-button"),
        .confirmStyle = actionStyle(TvButtonKind::delete_, 44),
        .key = QStringLiteral("storage-remove-confirm")};
    QPointer<StoragePlacesPage> self(this);
    [](QPointer<StoragePlacesPage> page, TvConfirm asked, std::string placeId) -> QCoro::Task<void> {
        auto asking = showTvConfirm(page, std::move(asked));
        const bool confirmed = co_await std::move(asking);
        // Declining ends here with nothing sent. The page is tested as well, since it may have
        // gone while the question was open.
        if (!confirmed || page.isNull()) co_return;
        auto removing = page->controller_.remove(placeId);
        co_await std::move(removing);
    }(self, std::move(confirm), std::move(id));
}

namespace {

// The page of one branch list, started afresh when the list changes.
class StoragePlacesFrame : public QWidget {
public:
    // Listens to the session and builds the first page at once, without waiting for a signal.
    StoragePlacesFrame(HumanAuthController& session, StoragePlacesController& controller)
        : session_(session), controller_(controller), layout_(new QVBoxLayout(this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
        connect(&session_, &HumanAuthController::changed, this, [this] { refresh(); });
        refresh();
    }

private:
    // The joined ids stand for the branch list. Going from "a,b" to "a,b,c", or to "b,a", makes a
    // new page; a session change that leaves the ids alone keeps the current one, with its typed
    // search.
    void refresh() {
        QStringList ids;
        for (const OwnerBranch& branch : session_.branches()) ids << qs(branch.id());
        const QString key = ids.join(u',');
        // The null test matters for an empty list: its key is empty, just as key_ is at the start,
        // and without the test no page would ever be built to show the notice.
        if (held_ != nullptr && key == key_) return;
        key_ = key;
        // The new page works on the same controller as the one it replaces and asks it to open the
        // first retail branch.
        replacePage(layout_, held_, new StoragePlacesPage(controller_, session_.branches()));
    }

    HumanAuthController& session_;
    StoragePlacesController& controller_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
    QString key_;
};

}  // namespace

// Gives the login-bound host its recipe: the text shown when there is no login, how to make a
// controller and how to make its screen. `session` is captured by reference for the screen, so it
// must outlive this host.
StoragePlacesHost::StoragePlacesHost(HumanAuthController& session, QWidget* parent)
    : LoginBoundHost(
          session,
          boundPages(BoundWorkflow<StoragePlacesController>{
              .unavailable = {QStringLiteral("Sign in to keep the storage places."), QStringLiteral("سجّل الدخول لإدارة أماكن التخزين.")},
              .hasJournal = [](const HumanAuthController&) { return true; },
              .controller =
                  [](HumanAuthController& account, LoginBinding binding) {
                      // Client and login are dereferenced without a test, so a controller may be
                      // made only for an account that has both. The backend keeps its own member
                      // for the login but only a reference to the client, which must outlive the
                      // controller.
                      return std::make_unique<StoragePlacesController>(
                          CloudStoragePlacesBackend(*account.client(), *binding.login));
                  },
              .screen = [&session](StoragePlacesController& controller) -> QWidget* {
                  // The frame goes between host and page because the branch list can change during
                  // one login; the page is then replaced while the controller stays.
                  return new StoragePlacesFrame(session, controller);
              },
          }),
          parent) {
    setObjectName(QStringLiteral("storage-places-host"));
}

}  // namespace tovera
