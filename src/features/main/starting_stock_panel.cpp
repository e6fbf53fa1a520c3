/*
 * Shows the list of starting-stock rows and carries them from typing or a CSV file through preview
 * to import. The rows, the preview and the problems live in the controller; the panel keeps little
 * beyond the CSV notes, its width and the import identity. Row edits made here read the
 * controller's list, change a copy and hand the whole copy to changeRows(), which drops the old
 * preview and redraws. rebuild() makes the heading and the lower part anew from current state,
 * while the entry block between them is built once, so half-typed text survives. File and service
 * steps are coroutines, so they hold the panel through a QPointer and test it before use.
 */
#include "features/main/starting_stock_panel.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include "features/main/main_auth_controller.h"
#include "features/main/starting_stock_rows_list.h"
#include "features/main/starting_stock_words.h"
#include "features/scanning/scanner_listener.h"
#include "platform/desktop/file_selector_dialog.h"
#include "protocol/core/new_id.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tv_table.h"
#include "ui/counted_words.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// At 900 and above the rows form a table and the entry block is told it is wide; at 899 the rows
// become cards.
constexpr int kTableFrom = 900;
constexpr int kTableRowHeight = 56;
// Display text for the read-only field in rebuild(); reading a file does not consult it. The
// optional loose_units column is left out here and explained in the note above the field.
constexpr char kHeaderLine[] = "product_name,local_name,batch_number,quantity,unit_cost,box_selling_price,expiry";

// The language is picked at the moment of the call, so a result kept past a language change would
// be stale. Words that must outlive a rebuild are stored as functions instead.
QString tr2(const char* english, const char* arabic) { return ToveraLanguage::tr(english, arabic); }
QString text(const std::string& value) { return QString::fromStdString(value); }

BusyButton* removeButton(const QString& key, BusyButton::Action action) {
    auto* button = new BusyButton(tr2("Remove", "حذف"), TvButtonKind::ghost, std::move(action));
    button->setButtonKey(key);
    return button;
}

}  // namespace

// Gives nothing both when the dialog is cancelled and when the chosen file cannot be opened.
// readCsv() treats the two alike and leaves the rows and the earlier CSV notes as they were.
QCoro::Task<std::optional<PickedFile>> pickCsvFile() {
    // The selector reads the choice before the dialog is deleted.
    DialogFileSelector selector;
    // The selector and this task are locals of the coroutine, so they stay alive while it is
    // suspended on the dialog.
    QCoro::Task<std::optional<QString>> choosing = selector.chooseFileToOpen(QString(), {QStringLiteral("CSV (*.csv)")});
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path) co_return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
    co_return PickedFile{file.readAll(), QFileInfo(*path).fileName()};
}

StartingStockPanel::StartingStockPanel(MainAuthController& controller, CsvPicker picker, ProductLinkMaker links,
                                       QWidget* parent)
    : ToveraPanel(nullptr, EdgeInsets::all(24), 12, parent),
      controller_(controller),
      picker_(std::move(picker)),
      links_(std::move(links)) {
    // Three parts stacked: a slot for the heading, the entry block and a slot for the rest. Only
    // the contents of the two slots are replaced by rebuild(), so the entry block must stay
    // outside them to keep its fields and cursor.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    headSlot_ = new QVBoxLayout;
    headSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(headSlot_);
    // The entry block hands over one finished row. It goes to the end of a copy of the list, and
    // the copy returns through changeRows() so that an existing preview cannot outlive the
    // addition.
    entry_ = new StartingStockEntry(controller_, links_, [this](StartingStockInput row) {
        std::vector<StartingStockInput> rows = controller_.startingStockRows();
        rows.push_back(std::move(row));
        changeRows(std::move(rows));
    });
    column->addWidget(entry_);
    restSlot_ = new QVBoxLayout;
    restSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(restSlot_);
    column->addStretch(1);
    // Scans count inside the text fields too: a box is often scanned with the cursor in one.
    setChild(new ScannerListener(content, [this](const QString& code) { entry_->onScan(code); }, true));
    // Controller notices and look changes both lead to a full rebuild(), which is how new
    // problems, a finished preview or another language reach the screen.
    connect(&controller_, &MainAuthController::changed, this, [this] { rebuild(); });
    onLookChanged(this, [this] { rebuild(); });
    rebuild();
    // After the frame: the load notifies, and the page that makes this panel is still building.
    QPointer<StartingStockPanel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->controller_.loadStartingStock();
    });
}

// Repeated calls with the same values return at once, which spares a rebuild. The entry block
// learns only whether the panel is wide, while the exact width is kept for rowsView().
void StartingStockPanel::setPlace(bool enabled, int width) {
    if (enabled == enabled_ && width == width_) return;
    enabled_ = enabled;
    width_ = width;
    entry_->setPlace(enabled, width >= kTableFrom);
    rebuild();
}

// Buttons take this answer when they are built: without it they get an empty action. A change in
// it therefore shows only after the next rebuild().
bool StartingStockPanel::editable() const { return enabled_ && !controller_.busy(); }

// The one way rows are changed from this panel: adding, removing and CSV reading all end here. The
// import identity and the preview belong to the old rows, so both are dropped; otherwise changed
// rows could be sent under an identity already used for different ones. The identity goes first,
// before any controller call that may notify and redraw.
void StartingStockPanel::changeRows(std::vector<StartingStockInput> rows) {
    importId_.reset();
    controller_.setStartingStockRows(std::move(rows));
    controller_.clearStartingStockPreview();
    rebuild();
}

// Adds a file's rows in full or not at all. Decoding and parsing work on locals, and the
// controller's list is touched only after both succeed, so a refused file changes nothing but the
// note shown.
QCoro::Task<void> StartingStockPanel::readCsv() {
    QPointer<StartingStockPanel> self(this);
    const std::optional<PickedFile> file = co_await picker_();
    // The panel may have been destroyed while the dialog was open, so the rest of the method goes
    // through self rather than this.
    if (!file || !self) co_return;
    // Stateless makes an incomplete character at the end of the file an error instead of a state
    // held for more input. A file cut after the first byte of a two-byte Arabic letter is thus
    // refused.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The QString type matters: decode() returns a lazy object, and the conversion runs when it
    // becomes a string. With auto, hasError() below would be asked before anything had been
    // decoded.
    const QString decoded = decoder.decode(file->bytes);
    if (decoder.hasError()) {
        // Each outcome clears the other note, so a success from an earlier file is not shown
        // beside this problem.
        self->csvAdded_ = nullptr;
        const QString name = file->name;
        // Stored as a function and run at each rebuild, so the message follows a language switch.
        // The name is captured by value because the picked file is gone once this coroutine ends.
        self->csvProblem_ = [name] { return ToveraLanguage::tr(
            name + QStringLiteral(" is not a CSV text file. Save it from your spreadsheet as \"CSV UTF-8\" and "
                                        "choose it again."),
            ltrIsolate(name) +
                QStringLiteral(" ليس ملف CSV نصيًا. احفظه من برنامج الجداول بصيغة \"CSV UTF-8\" واختره مرة أخرى.")); };
        self->rebuild();
        co_return;
    }
    std::vector<StartingStockInput> read;
    try {
        read = StartingStockCsv::read(decoded.toStdString());
    } catch (const StartingStockException& refused) {
        self->csvAdded_ = nullptr;
        std::optional<StartingStockProblem> first;
        // A refusal may list several problems, but the note shows just the first, after the file
        // name.
        if (!refused.problems().empty()) first = refused.problems().front();
        self->csvProblem_ = [name = file->name, first] {
            return name + QStringLiteral(": ") + (first ? startingStockProblemWords(*first, false) : QString());
        };
        self->rebuild();
        co_return;
    }
    // The list is read after the dialog has closed, so rows that changed meanwhile are respected.
    // New rows go behind the existing ones without a duplicate check: 3 rows plus a file of 5
    // gives 8, and choosing that file again gives 13.
    std::vector<StartingStockInput> rows = self->controller_.startingStockRows();
    rows.insert(rows.end(), read.begin(), read.end());
    self->csvProblem_ = nullptr;
    const auto count = static_cast<std::int64_t>(read.size());
    // arg() fills the lowest-numbered marker still in the text, so the file name lands on %2 only
    // because counted() has already put the number in place of %1.
    self->csvAdded_ = [count, name = file->name] {
        return counted(count, {QStringLiteral("1 row added from %2."), QStringLiteral("%1 rows added from %2.")},
                       {QStringLiteral("تمت إضافة صف واحد من %2."), QStringLiteral("تمت إضافة صفين من %2."),
                        QStringLiteral("تمت إضافة %1 صفوف من %2."), QStringLiteral("تمت إضافة %1 صفًا من %2."),
                        QStringLiteral("تمت إضافة %1 صف من %2.")})
            .arg(ToveraLanguage::isArabic() ? ltrIsolate(name) : name);
    };
    // Comes last because it redraws, and both CSV notes must be set by then.
    self->changeRows(std::move(rows));
}

// Finds the catalogue product behind a row, or nothing while there is no catalogue. A row with a
// pharmacy product id is looked up by that id alone, with no fallback to its names. Without an id
// the names must match exactly one product; two matches give nothing, so a row is not tied to the
// wrong one.
std::optional<StartingStockProduct> StartingStockPanel::rowProduct(const StartingStockInput& row) const {
    const auto& catalogue = controller_.startingStockCatalogue();
    if (!catalogue) return std::nullopt;
    if (row.pharmacyProductId) {
        const StartingStockProduct* product = catalogue->byId(*row.pharmacyProductId);
        return product ? std::optional(*product) : std::nullopt;
    }
    std::vector<StartingStockProduct> named = catalogue->named(row.productName, row.localName);
    return named.size() == 1 ? std::optional(std::move(named.front())) : std::nullopt;
}

// Prefers the catalogue's label. A row without a match shows its own names, skipping empty ones:
// "A" and "B" give "A · B", and a local name alone gives just "B".
QString StartingStockPanel::productWords(const StartingStockInput& row) const {
    if (const std::optional<StartingStockProduct> product = rowProduct(row)) return startingStockLabel(*product);
    QStringList names;
    for (const std::string& name : {row.productName, row.localName}) {
        if (!name.empty()) names << text(name);
    }
    return names.join(QStringLiteral(" · "));
}

// Returns null when the row has no single matching product or the app lent no link maker. Callers
// must test for that and lay the row out without a link.
QWidget* StartingStockPanel::detailsLink(const StartingStockInput& row, const QString& key) const {
    const std::optional<StartingStockProduct> product = rowProduct(row);
    if (!product || !links_) return nullptr;
    QWidget* link = links_(text(product->name), medicalIdOf(*product), true);
    link->setObjectName(key);
    return link;
}

QWidget* StartingStockPanel::rowsView() {
    // Row widgets are made by index from this copy of the controller's list, so it has to be
    // refreshed before the list widget is built.
    rowsModel_.setRows(controller_.startingStockRows());
    if (rowsModel_.rowCount() == 0) {
        return noteText(tr2("No rows yet. Add a product above, scan a box, or add rows from a CSV.",
                            "لا توجد صفوف بعد. أضف صنفًا بالأعلى أو امسح عبوة أو أضف صفوفًا من ملف CSV."),
                        QStringLiteral("starting-stock-empty"));
    }
    const bool table = width_ >= kTableFrom;
    // tableRow() must supply its eight cells in this same order. The header and the rows share
    // these columns so that headings and values line up.
    std::vector<TvColumn> columns{{QString::fromLatin1("#"), 1},
                                  {tr2("Product", "الصنف"), 6},
                                  {tr2("Batch", "الدفعة"), 3},
                                  {tr2("Expiry", "الانتهاء"), 3},
                                  {tr2("Boxes", "العبوات"), 2, true},
                                  {tr2("Box cost", "تكلفة العبوة"), 2, true},
                                  {tr2("Box price", "سعر العبوة"), 2, true},
                                  {QString(), 2, true}};
    QWidget* header = table ? new TvTable(columns, {}) : nullptr;
    // The function is handed on to the list widget and may run after this method has returned, so
    // the columns and the layout choice are captured by value.
    auto makeRow = [this, table, columns](int index) { return table ? tableRow(index, columns) : cardRow(index); };
    return new StartingStockRowsList(rowsModel_, header, std::move(makeRow), table ? 0 : 8);
}

// The button remembers a position, not a row. Keys count from 1 and positions from 0, so
// "starting-stock-remove-1" erases element 0.
BusyButton* StartingStockPanel::rowRemover(int index) {
    QPointer<StartingStockPanel> self(this);
    const auto at = static_cast<std::size_t>(index);
    return removeButton(QStringLiteral("starting-stock-remove-%1").arg(index + 1),
                        editable() ? BusyButton::Action([self, at]() -> QCoro::Task<void> {
                            if (!self) co_return;
                            std::vector<StartingStockInput> rows = self->controller_.startingStockRows();
                            // The list is read again at the press and may be shorter than when the
                            // button was made; a position past its end then erases nothing.
                            if (at < rows.size()) rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at));
                            self->changeRows(std::move(rows));
                        })
                                   : BusyButton::Action{});
}

namespace {

QString batchOf(const StartingStockInput& row) {
    return row.batchNumber.empty() ? tr2("No batch", "بدون دفعة") : text(row.batchNumber);
}

QString expiryOf(const StartingStockInput& row) {
    return isBlankText(text(row.expiry)) ? tr2("No expiry", "بدون انتهاء") : text(row.expiry);
}

}  // namespace

// Builds the wide form of one row. Loose units join the box count only when present, so quantity 3
// with 5 loose units reads "3 + 5", and without them "3".
QWidget* StartingStockPanel::tableRow(int index, const std::vector<TvColumn>& columns) {
    const StartingStockInput& row = rowsModel_.row(index);
    const QString n = QString::number(index + 1);
    QString boxes = text(row.quantity);
    if (!row.looseUnits.empty()) boxes += QStringLiteral(" + ") + text(row.looseUnits);
    auto* words = new TextView(productWords(row), TvTextStyle{});
    words->setMaxLines(2);
    // The product cell is the bare text unless a link exists; then a small column holds the text
    // with the link under it.
    QWidget* product = words;
    if (QWidget* link = detailsLink(row, QStringLiteral("starting-stock-details-") + n)) {
        product = new QWidget;
        auto* stack = new QVBoxLayout(product);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        stack->addWidget(words);
        stack->addWidget(link, 0, Qt::AlignLeading);
    }
    return new TvTableRowView(columns,
                              TvTableRow{
                                  .key = QStringLiteral("starting-stock-row-") + n,
                                  .cells = {isolatedText(n), product, isolatedText(batchOf(row), {}, 1), isolatedText(expiryOf(row)),
                                            isolatedText(boxes), isolatedText(text(row.unitCost)),
                                            isolatedText(text(row.boxSellingPrice)), rowRemover(index)},
                              },
                              kTableRowHeight);
}

// The narrow form of the same row. It uses the same object names as the table form, so a row is
// found by the same key at any width. Having no column headings, it spells the amounts out, as in
// "Boxes 3 + 5 loose".
QWidget* StartingStockPanel::cardRow(int index) {
    const StartingStockInput& row = rowsModel_.row(index);
    const QString n = QString::number(index + 1);
    QString boxes = ToveraLanguage::tr(QStringLiteral("Boxes "), QStringLiteral("العبوات ")) + text(row.quantity);
    if (!row.looseUnits.empty()) boxes += QStringLiteral(" + ") + text(row.looseUnits) + tr2(" loose", " فرط");
    // Both amounts go into one arg() call, which fills the markers in a single pass, so a typed
    // amount that itself contains "%2" is not substituted again.
    const QStringList detail{
        batchOf(row), expiryOf(row), boxes,
        ToveraLanguage::tr(QStringLiteral("Box cost %1 · Box price %2"), QStringLiteral("تكلفة العبوة %1 · سعر العبوة %2"))
            .arg(text(row.unitCost), text(row.boxSellingPrice))};
    auto* trailing = new QWidget;
    auto* end = new QHBoxLayout(trailing);
    end->setContentsMargins(0, 0, 0, 0);
    end->setSpacing(4);
    if (QWidget* link = detailsLink(row, QStringLiteral("starting-stock-details-") + n)) end->addWidget(link);
    end->addWidget(rowRemover(index));
    // The number and the product words are isolated separately, so an Arabic name beside Latin
    // digits does not reorder them.
    auto* card = new ListItemCard(ltrIsolate(n + u'.') + u' ' + firstStrongIsolate(productWords(row)),
                                  detail.join(QStringLiteral(" · ")), trailing);
    card->setObjectName(QStringLiteral("starting-stock-row-") + n);
    return card;
}

// Redraws everything except the entry block from the state held now. It can run at any time after
// construction and changes no rows itself.
void StartingStockPanel::rebuild() {
    const bool usable = editable();
    QPointer<StartingStockPanel> self(this);
    replaceHeld(headSlot_, head_, new PanelHeading(
        tr2("Starting stock", "مخزون البداية"),
        tr2("Add every product on the shelves with its batch, expiry, quantity, cost and box selling price. Scan a box "
            "to fill in what its code carries.",
            "أضف كل صنف على الرفوف بدفعته وتاريخ انتهائه وكميته وتكلفته وسعر بيع العبوة. امسح عبوة لملء ما يحمله "
            "رمزها.")));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(thinDivider(4));

    // A reference into the controller, good for this build only. Button actions must not capture
    // it; they ask the controller again when pressed.
    const std::vector<StartingStockInput>& rows = controller_.startingStockRows();
    auto* headingRow = new QHBoxLayout;
    const QString count = QString::number(rows.size());
    headingRow->addWidget(subheading(ToveraLanguage::tr(QStringLiteral("Rows to import · ") + count,
                                                        QStringLiteral("صفوف للاستيراد · ") + count)),
                          1);
    auto* upload = new BusyButton(tr2("Choose CSV file", "اختيار ملف CSV"), TvButtonKind::secondary,
                                  usable ? BusyButton::Action([self]() -> QCoro::Task<void> {
                                      if (self) co_await self->readCsv();
                                  })
                                         : BusyButton::Action{});
    upload->setButtonKey(QStringLiteral("starting-stock-csv-upload"));
    upload->setIcon(QStringLiteral("upload_file"));
    headingRow->addWidget(upload);
    layout->addLayout(headingRow);

    layout->addWidget(noteText(tr2(
        "A CSV file adds its rows here. Its first line names the columns below; give each product its product name, its "
        "local name, or both, and leave the batch empty for products without batch numbers. quantity is the number of "
        "boxes and unit_cost the cost of one box; an optional loose_units column adds tablets out of a box.",
        "يضيف ملف CSV صفوفه هنا. يسمّي سطره الأول الأعمدة أدناه؛ اكتب لكل صنف اسمه أو اسمه المحلي أو كليهما، واترك "
        "الدفعة فارغة للأصناف التي ليس لها أرقام دفعات. quantity هو عدد العبوات وunit_cost تكلفة العبوة الواحدة؛ "
        "ويضيف عمود loose_units الاختياري الوحدات الفرط خارج العبوة.")));
    // A field, not a label: the line has no spaces to wrap at, so a narrow panel scrolls it and it still copies whole.
    auto* header = new QLineEdit(QString::fromLatin1(kHeaderLine));
    header->setObjectName(QStringLiteral("starting-stock-csv-header"));
    header->setReadOnly(true);
    header->setFrame(false);
    // Column names keep their left-to-right order even when the page runs right to left.
    header->setLayoutDirection(Qt::LeftToRight);
    header->setMinimumWidth(0);
    // Keeps the start of the line in view when the field is too narrow for all of it.
    header->setCursorPosition(0);
    QPalette muted = header->palette();
    muted.setColor(QPalette::Text, ToveraColors::of().mutedText);
    muted.setColor(QPalette::Base, Qt::transparent);
    header->setPalette(muted);
    layout->addWidget(header);
    if (csvProblem_) layout->addWidget(colouredNote(csvProblem_(), &ToveraColors::red, QStringLiteral("starting-stock-csv-problem")));
    if (csvAdded_) layout->addWidget(colouredNote(csvAdded_(), &ToveraColors::green, QStringLiteral("starting-stock-csv-added")));
    layout->addWidget(rowsView());

    // Gathers complaints from two places, the controller's row problems and a service failure that
    // can be put into words about a row. The banner appears only when there is at least one.
    QStringList problems;
    for (const StartingStockProblem& problem : controller_.startingStockProblems()) {
        problems << startingStockProblemWords(problem);
    }
    if (const std::optional<QString> service = serviceRowProblem(controller_.failure())) problems << *service;
    if (!problems.isEmpty()) {
        auto* banner = new NoticeBanner(TvTone::error, tr2("Fix these rows, then preview again", "صحح هذه الصفوف ثم عاين مرة أخرى"));
        banner->setObjectName(QStringLiteral("starting-stock-problems"));
        layout->addWidget(banner);
        for (int k = 0; k < problems.size(); ++k) {
            // The number in the key is the line's place in this list, not the number of the row it
            // concerns.
            TextView* line = colouredNote(problems[k], &ToveraColors::red, QStringLiteral("starting-stock-problem-%1").arg(k + 1));
            line->setContentsMargins(16, 0, 0, 0);
            layout->addWidget(line);
        }
    }

    const auto& preview = controller_.startingStockPreview();
    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    // Needs an editable panel, at least one row and a running runtime; otherwise the action is
    // empty. The rows sent are those present at the press.
    auto* previewButton = new BusyButton(
        tr2("Preview rows", "معاينة الصفوف"), TvButtonKind::primary,
        usable && !rows.empty() && controller_.runtime() ? BusyButton::Action([self]() -> QCoro::Task<void> {
            if (self) co_await self->controller_.previewStartingStock(self->controller_.startingStockRows());
        })
                                                         : BusyButton::Action{});
    previewButton->setButtonKey(QStringLiteral("starting-stock-preview"));
    actions->addWidget(previewButton);
    if (preview) {
        // The current row count can stand for the previewed count because changeRows() clears the
        // preview with each edit made here.
        const QString previewed = QString::number(rows.size());
        auto* importButton = new BusyButton(
            ToveraLanguage::tr(QStringLiteral("Import %1 previewed rows").arg(previewed),
                               QStringLiteral("استيراد %1 صفوف تمت معاينتها").arg(previewed)),
            TvButtonKind::primary, usable ? BusyButton::Action([self]() -> QCoro::Task<void> {
                if (!self) co_return;
                // The same preview goes to the service under one identity, however often it is pressed.
                if (!self->importId_) self->importId_ = newId();
                co_await self->controller_.importPreview(*self->importId_);
            })
                                          : BusyButton::Action{});
        importButton->setButtonKey(QStringLiteral("starting-stock-import"));
        actions->addWidget(importButton);
    }
    actions->addStretch(1);
    layout->addLayout(actions);
    if (preview) {
        const QString balance = text(preview->balanceDate());
        const QString execution = text(preview->executionDate());
        layout->addWidget(noteText(
            ToveraLanguage::tr(
                QStringLiteral("All rows checked. Opening balance date %1; the Count runs on %2.").arg(balance, execution),
                QStringLiteral("تم فحص كل الصفوف. تاريخ الرصيد الافتتاحي %1؛ ويُنفذ الجرد في %2.")
                    .arg(ltrIsolate(balance), ltrIsolate(execution))),
            QStringLiteral("starting-stock-preview-note")));
    }
    // Shown only while the list is empty: after 12 rows are imported the note appears, and adding
    // one more row hides it again.
    if (controller_.importedRowCount() > 0 && rows.empty()) {
        const QString imported = QString::number(controller_.importedRowCount());
        layout->addWidget(noteText(
            ToveraLanguage::tr(QStringLiteral("%1 rows imported. They appear as Count lines; stock is taken only when "
                                              "the Count is approved.")
                                   .arg(imported),
                               QStringLiteral("تم استيراد %1 صفوف. تظهر كسطور جرد؛ ولا يُحتسب المخزون إلا عند اعتماد "
                                              "الجرد.")
                                   .arg(imported)),
            QStringLiteral("starting-stock-imported")));
    }
    // The new content is complete before it takes the old one's place, so a half-built page is not
    // put on screen.
    replaceHeld(restSlot_, rest_, content);
}

}  // namespace tovera
