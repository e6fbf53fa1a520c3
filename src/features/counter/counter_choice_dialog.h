#pragma once

#include <QDialog>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace tovera {

// One option of a choice dialog.
struct CounterOption {
    QString text;
    QString key;  // empty for none
};

// Where a wedge scan made while a choice dialog is open goes; with none the dialog does not listen.
using ScanWhileOpen = std::function<void(const QString& code)>;

// A modal list of options under a title: choosing one closes the dialog with
// its index; "Cancel", Escape and closing give nothing. With `onScan`, a scan
// chooses nothing: its code goes there.
class CounterChoiceDialog : public QDialog {
    Q_OBJECT
public:
    CounterChoiceDialog(const QString& title, const QString& subtitle, const std::vector<CounterOption>& options,
                        QWidget* parent = nullptr, ScanWhileOpen onScan = {});

signals:
    void chosen(int index);
};

// Opens the dialog over the context's window, named `key` when given; the
// chosen index, or none.
QCoro::Task<std::optional<int>> showCounterChoice(QWidget* context, QString title, QString subtitle,
                                                  std::vector<CounterOption> options, QString key = {},
                                                  ScanWhileOpen onScan = {});

}  // namespace tovera
