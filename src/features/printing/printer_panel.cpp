/*
 * Builds the printer page and the dialog around it. The widgets are made once, mostly with empty
 * texts; refresh then fills them from the controller, which holds the state, and runs again on the
 * controller's changed signal and on a look change. User actions go the other way, as controller
 * steps whose results come back through changed. showPrinterPanel waits for the device's printer,
 * builds a dialog that owns both controller and panel, and waits until it is closed.
 */
#include "features/printing/printer_panel.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>

#include "features/printing/printer_panel_controller.h"
#include "features/printing/receipt_printer.h"
#include "platform/desktop/dialog_result.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/busy_button.h"
#include "ui/controls/icon_glyph.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

const Words kTitle{QStringLiteral("Printer"), QStringLiteral("الطابعة")};

QString kindIcon(PrinterKind kind) {
    switch (kind) {
        case PrinterKind::bluetooth: return QStringLiteral("bluetooth");
        case PrinterKind::usb: return QStringLiteral("usb");
        case PrinterKind::lan: return QStringLiteral("lan");
        case PrinterKind::windows: return QStringLiteral("print");
    }
    return {};
}

// The address is added only for bluetooth and network printers, as in "Bluetooth · COM3"; USB and
// system printers show the kind alone.
QString rowDetail(const PrinterChoice& printer) {
    const QString kind = ToveraLanguage::tr(PrinterPanelController::kindLabel(printer.kind));
    const bool addressed = printer.kind == PrinterKind::bluetooth || printer.kind == PrinterKind::lan;
    return addressed ? kind + QStringLiteral(" · ") + printer.address : kind;
}

}  // namespace

// Lays the sections out from top to bottom inside a scroll area. The first refresh uses the
// widgets through their fields, so it has to stay after the last of them is made.
PrinterPanel::PrinterPanel(PrinterPanelController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("printer-panel"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    heading_ = new PanelHeading(QString());
    column->addWidget(heading_);
    problem_ = new NoticeBanner(TvTone::warn, QString());
    problem_->setObjectName(QStringLiteral("printer-problem"));
    column->addWidget(problem_);
    auto* list = new QWidget;
    printers_ = new QVBoxLayout(list);
    printers_->setContentsMargins(0, 0, 0, 0);
    printers_->setSpacing(8);
    column->addWidget(list);

    // The task is returned to the button instead of going through runPanelStep, so a failure that
    // load rethrows reaches the button.
    refresh_ = new BusyButton(QString(), TvButtonKind::secondary, [this] { return controller_.load(); });
    refresh_->setButtonKey(QStringLiteral("printer-refresh"));
    refresh_->setIcon(QStringLiteral("refresh"));
    column->addWidget(refresh_, 0, Qt::AlignLeading);

    networkLabel_ = new TextView(QString(), fieldLabelStyle());
    column->addWidget(networkLabel_);
    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(8);
    address_ = new QLineEdit;
    address_->setObjectName(QStringLiteral("printer-lan-address"));
    // A host and port read left to right, in the Arabic layout too.
    address_->setLayoutDirection(Qt::LeftToRight);
    address_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    address_->setPlaceholderText(QStringLiteral("192.168.1.50:9100"));
    address_->setText(controller_.address());
    // textEdited fires for the user's typing only, so the setText in refresh does not come back
    // here as an edit.
    connect(address_, &QLineEdit::textEdited, this, [this](const QString& text) { controller_.setAddress(text); });
    connect(address_, &QLineEdit::returnPressed, this, [this] { runPanelStep(controller_.useAddress()); });
    addressRow->addWidget(address_, 1);
    use_ = new TvButton(tvButton(TvButtonKind::secondary));
    use_->setObjectName(QStringLiteral("printer-lan-use"));
    connect(use_, &QPushButton::clicked, this, [this] { runPanelStep(controller_.useAddress()); });
    addressRow->addWidget(use_);
    column->addLayout(addressRow);
    addressNote_ = noteText(QString());
    addressNote_->setMaxLines(2);
    column->addWidget(addressNote_);
    // The network printer stands under its address, so the one Use adds comes below Use, never above it.
    network_ = new QVBoxLayout;
    network_->setSpacing(8);
    column->addLayout(network_);

    paperLabel_ = new TextView(QString(), fieldLabelStyle());
    column->addWidget(paperLabel_);
    auto* paper = new QWidget;
    paper->setObjectName(QStringLiteral("printer-paper"));
    auto* paperRow = new QHBoxLayout(paper);
    paperRow->setContentsMargins(0, 0, 0, 0);
    paperRow->setSpacing(8);
    // 384 and 576 are the two widths PrinterChoice::fromJson keeps; another value stored from here
    // would read back as 384 on the next load. The selection given now is replaced by refresh.
    narrow_ = new ToggleButton(true, QStringLiteral("printer-paper-384"), QString(),
                               [this] { runPanelStep(controller_.paper(384)); });
    wide_ = new ToggleButton(false, QStringLiteral("printer-paper-576"), QString(),
                             [this] { runPanelStep(controller_.paper(576)); });
    paperRow->addWidget(narrow_);
    paperRow->addWidget(wide_);
    paperRow->addStretch();
    column->addWidget(paper);

    // Made without an action: refresh gives it one when a printer is chosen and takes it away
    // while a test runs.
    test_ = new BusyButton(QString(), TvButtonKind::primary);
    test_->setButtonKey(QStringLiteral("printer-test"));
    column->addWidget(test_, 0, Qt::AlignLeading);
    testResult_ = new TextView(QString(), TvTextStyle{14});
    testResult_->setObjectName(QStringLiteral("printer-test-result"));
    column->addWidget(testResult_);
    column->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // The controller starts its search in its own constructor, before this connection exists, so
    // the refresh at the end picks up what was signalled earlier.
    connect(&controller_, &PrinterPanelController::changed, this, &PrinterPanel::refresh);
    onLookChanged(this, [this] { refresh(); });
    refresh();
}

// Puts the address field back to left to right when the panel's direction changes. Setting the
// field's direction sends the event to the field, not to the panel, so this does not call itself
// again.
void PrinterPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) address_->setLayoutDirection(Qt::LeftToRight);
}

// Sets the whole page from the controller's present state and keeps nothing of its own, so it can
// run at any change and in either language. A new text that depends on the language belongs here,
// not in the constructor, or it would stay in the old language.
void PrinterPanel::refresh() {
    heading_->setTitle(ToveraLanguage::tr(kTitle));
    heading_->setSubtitle(ToveraLanguage::tr(
        QStringLiteral("Plug in the USB printer, or pair the Bluetooth printer in the system's Bluetooth settings, then choose it here."),
        QStringLiteral("وصّل طابعة USB، أو اربط طابعة البلوتوث من إعدادات البلوتوث في النظام، ثم اخترها هنا.")));
    problem_->setVisible(controller_.problem().has_value());
    // The controller keeps the failure's code; the wording is chosen here, in the language shown
    // now.
    if (controller_.problem()) problem_->setDetail(ToveraLanguage::tr(PrinterPanelController::explain(*controller_.problem())));
    refreshPrinters();

    refresh_->setLabel(ToveraLanguage::tr(QStringLiteral("Look again"), QStringLiteral("ابحث مرة أخرى")));
    refresh_->setBusy(controller_.searching());
    networkLabel_->setText(ToveraLanguage::tr(QStringLiteral("Network printer"), QStringLiteral("طابعة الشبكة")));
    // setText moves the cursor to the end and drops the selection and undo history, so the field
    // is left alone unless the controller holds another text, as after useAddress has rewritten
    // the address as host:port.
    if (address_->text() != controller_.address()) address_->setText(controller_.address());
    use_->setText(ToveraLanguage::tr(QStringLiteral("Use"), QStringLiteral("استخدام")));
    const std::optional<Words>& error = controller_.addressError();
    addressNote_->setText(error ? ToveraLanguage::tr(*error)
                                : ToveraLanguage::tr(QStringLiteral("The address printed on the printer's self-test page."),
                                                     QStringLiteral("العنوان المطبوع في صفحة الاختبار الذاتي للطابعة.")));
    addressNote_->setTextStyle(TvTextStyle{13, QFont::Normal, error ? &ToveraColors::red : &ToveraColors::mutedText});

    paperLabel_->setText(ToveraLanguage::tr(QStringLiteral("Paper width"), QStringLiteral("عرض الورق")));
    narrow_->setText(ToveraLanguage::tr(QStringLiteral("58 mm"), QStringLiteral("58 مم")));
    wide_->setText(ToveraLanguage::tr(QStringLiteral("80 mm"), QStringLiteral("80 مم")));
    narrow_->setSelected(controller_.dots() == 384);
    wide_->setSelected(controller_.dots() == 576);
    // The width is stored as part of the chosen printer, and paper does nothing without one, so
    // the two buttons are enabled only with a choice.
    const bool chosen = controller_.choice().has_value();
    narrow_->setEnabled(chosen);
    wide_->setEnabled(chosen);

    test_->setLabel(ToveraLanguage::tr(QStringLiteral("Print a test receipt"), QStringLiteral("طباعة إيصال تجريبي")));
    test_->setBusy(controller_.testing());
    // test does not check whether a print is already under way; leaving the button without an
    // action until testing ends is what holds back a second one.
    if (chosen && !controller_.testing()) {
        test_->setOnPressed([this] { return controller_.test(); });
    } else {
        test_->setOnPressed({});
    }
    testResult_->setVisible(controller_.testResult().has_value());
    if (controller_.testResult()) testResult_->setText(ToveraLanguage::tr(*controller_.testResult()));
}

// Empties both lists and fills them again: network printers go under the address row, the other
// kinds into the upper list.
void PrinterPanel::refreshPrinters() {
    for (QVBoxLayout* list : {printers_, network_}) {
        while (QLayoutItem* item = list->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    // Until there is a search result the spinner stands alone, and even a chosen printer gets no
    // card yet.
    if (!controller_.printers()) {
        printers_->addWidget(new TvSpinner(28, 3), 0, Qt::AlignHCenter);
        return;
    }
    const std::vector<PrinterChoice> shown = controller_.shownPrinters();
    const auto typed = [](const PrinterChoice& printer) { return printer.kind == PrinterKind::lan; };
    // The note is about the upper list, so network printers do not count as found: with one chosen
    // network printer and no others, the note shows above and the card below. all_of is true for
    // an empty list as well. After a failed search the banner speaks instead.
    if (std::all_of(shown.begin(), shown.end(), typed) && !controller_.problem()) {
        TextView* none = noteText(ToveraLanguage::tr(QStringLiteral("No printers found"), QStringLiteral("لم يتم العثور على طابعات")),
                                  QStringLiteral("printer-none"));
        printers_->addWidget(none);
    }
    for (const PrinterChoice& printer : shown) {
        auto* card = new ListItemCard(printer.name, rowDetail(printer),
                                      new IconGlyph(kindIcon(printer.kind), 22, &ToveraColors::brand),
                                      controller_.chosen(printer));
        card->setObjectName(QStringLiteral("printer-") + printer.address);
        card->setOnTap([this, printer] { runPanelStep(controller_.choose(printer)); });
        (typed(printer) ? network_ : printers_)->addWidget(card);
    }
}

// The shorter side decides, so turning the screen changes nothing: 1366 by 768 gives a dialog,
// 1024 by 560 a full-screen page.
bool printerPanelInDialog(QSize screen) { return std::min(screen.width(), screen.height()) >= 600; }

QCoro::Task<void> showPrinterPanel(QWidget* context, DeviceReceiptPrinter& device, PrinterLink& links,
                                   PrinterPanelController::Now now) {
    // The context may be destroyed while the printer is awaited, so it is watched from before the
    // wait and used afterwards only through this pointer.
    const QPointer<QWidget> caller(context);
    auto finding = device.forThisDevice();
    ReceiptPrinter* printer = co_await std::move(finding);
    if (printer == nullptr || !caller) co_return;

    QPointer<QDialog> dialog = new QDialog(caller->window());
    // Closing deletes the dialog and, as its children, the panel and the controller; the pointer
    // above then turns null instead of dangling.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Creating the controller starts the search, so the panel made from it usually opens with a
    // search in progress.
    auto* controller = new PrinterPanelController(printer->settings(), links, *printer, std::move(now), dialog);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PrinterPanel(*controller), 1);
    // A dialog drawn without a window frame has no other way out than a button of its own.
    auto* close = new TvButton(tvButton(TvButtonKind::secondary));
    close->setObjectName(QStringLiteral("printer-close"));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 12, 24, 20);
    footer->addStretch(1);
    footer->addWidget(close);
    layout->addLayout(footer);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    const auto label = [close] { close->setText(ToveraLanguage::tr(QStringLiteral("Close"), QStringLiteral("إغلاق"))); };
    label();
    onLookChanged(close, label);
    const QScreen* screen = caller->screen();
    dialog->setWindowTitle(ToveraLanguage::tr(kTitle));
    // Without a known screen the windowed form is taken.
    if (screen && !printerPanelInDialog(screen->availableSize())) {
        dialog->showFullScreen();
    } else {
        dialog->setMaximumSize(560, 720);
        dialog->resize(560, 720);
        // open returns at once instead of running a nested event loop; the wait for the user is
        // the dialogResult below.
        dialog->open();
    }
    co_await dialogResult(dialog);
}

}  // namespace tovera
