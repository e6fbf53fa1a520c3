/*
 * Builds the small pieces that accounting forms and summaries are made of: a titled panel, an
 * amount row and a read-only box, plus a width rule for drop-downs. The pieces are put together
 * once from texts that are already formatted, and nothing here updates them later. Callers reach
 * the inner value widgets by the object name they pass in.
 */
#include "features/accounting/common/form_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/controls/panel_heading.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"

namespace tovera {

TitledPanel::TitledPanel(Setup setup, QWidget* parent) : ToveraPanel(nullptr, EdgeInsets::all(0), 12, parent) {
    const int inset = setup.phone ? 16 : 24;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    if (setup.title) {
        auto* heading = new PanelHeading(*setup.title, setup.subtitle.value_or(QString()), setup.trailing);
        // The margin is applied in one place only. A flush panel on a phone has an inset of 0 and
        // gives its heading 16 at the left, top and right, so the child reaches the edges;
        // otherwise the panel itself has the 16 and the heading adds none.
        heading->setContentsMargins(setup.flush ? inset : 0, setup.flush ? inset : 0, setup.flush ? inset : 0, 0);
        column->addWidget(heading);
        column->addSpacing(setup.flush ? 8 : 16);
    }
    // Joining the layout makes content the child's parent, so the child is deleted with it.
    if (setup.child) column->addWidget(setup.child);
    setInset(setup.flush ? EdgeInsets::all(0) : EdgeInsets::all(inset));
    setChild(content);
}

QWidget* amountLine(const QString& label, const QString& amount, bool strong, const std::optional<QString>& note,
                    const QString& amountKey) {
    auto* line = new QWidget;
    auto* column = new QVBoxLayout(line);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* name = new TextView(label, {.size = 15,
                                      .weight = strong ? QFont::DemiBold : QFont::Normal,
                                      .color = strong ? &ToveraColors::text : &ToveraColors::mutedText});
    auto* figure = new TextView(amount, {.size = 15, .weight = strong ? QFont::Bold : QFont::Normal});
    figure->setTextDirection(moneyDirection());
    figure->setAlignment(Qt::AlignTrailing);
    if (!amountKey.isEmpty()) figure->setObjectName(amountKey);
    // The label takes all the spare width, which pushes the amount to the far end at its own size.
    row->addWidget(name, 1);
    row->addWidget(figure, 0);
    column->addLayout(row);
    if (note) column->addWidget(noteText(*note));
    return line;
}

void widenToChoices(QComboBox& choice, int width) {
    // The size hint now follows the longest item, and the minimum width only sets a floor under
    // it.
    choice.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    choice.setMinimumWidth(width);
}

QWidget* readOnlyField(const QString& label, const QString& value, const QString& key) {
    auto* box = new QLineEdit(value);
    box->setReadOnly(true);
    // Leaves the box out of the tab order, as there is nothing to type.
    box->setFocusPolicy(Qt::NoFocus);
    box->setMinimumHeight(48);
    // A value longer than the box then shows its beginning and not its end.
    box->setCursorPosition(0);
    if (!key.isEmpty()) box->setObjectName(key);
    return labeledField(label, box);
}

}  // namespace tovera
