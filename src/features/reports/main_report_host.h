#pragma once

#include <QPointer>
#include <QWidget>

#include "features/reports/local_main_report_data.h"

class QVBoxLayout;

namespace tovera {

class MainAuthController;
class MainRuntime;
class TextView;

// "/main/reports": the Main's report page bound to the open runtime, with a
// controller and report data of its own, made afresh for each new runtime;
// without a runtime, "Main is unavailable.".
class MainReportHost : public QWidget {
    Q_OBJECT
public:
    MainReportHost(MainAuthController& main, LocalMainReportData::Printer printer, QWidget* parent = nullptr);

private:
    void render();
    static QString unavailableText();

    MainAuthController& main_;
    LocalMainReportData::Printer printer_;
    MainRuntime* runtime_ = nullptr;
    QVBoxLayout* layout_;
    QWidget* shown_ = nullptr;
    // The text shown without a runtime, which follows the language.
    QPointer<TextView> unavailable_;
};

}  // namespace tovera
