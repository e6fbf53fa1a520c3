// An app module for the host tests. TOVERA_HOST_TEST_MODE picks its behaviour:
// "fail" returns a failure, "no-content" returns success without content, and
// otherwise it sets a content, writes what it received and saw as JSON to the
// file TOVERA_HOST_TEST_RECORD once the event loop runs, and closes the window.

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

#include "entry/app_entry.h"
#include "platform/platform_services.h"

namespace tovera {

namespace {

bool anyWindowShown() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) return true;
    }
    return false;
}

QJsonArray rectangle(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

void writeRecord(const QJsonObject& record) {
    QFile file(qEnvironmentVariable("TOVERA_HOST_TEST_RECORD"));
    if (file.open(QIODevice::WriteOnly)) file.write(QJsonDocument(record).toJson());
}

}  // namespace

extern "C" Q_DECL_EXPORT int tovera_app_entry(const ToveraHostContext* host) {
    const QString mode = qEnvironmentVariable("TOVERA_HOST_TEST_MODE");
    if (mode == QLatin1String("fail")) return 7;
    if (mode == QLatin1String("no-content")) return 0;

    QJsonObject record;
    QJsonArray arguments;
    for (std::size_t i = 0; i < host->argumentCount; ++i) arguments.append(QString::fromUtf8(host->arguments[i]));
    record[QLatin1String("arguments")] = arguments;
    record[QLatin1String("assetFolder")] = QString::fromUtf8(host->assetFolder);
    record[QLatin1String("shownBeforeContent")] = anyWindowShown();
    record[QLatin1String("services")] = host->services->fileSelector != nullptr && host->services->secureStore != nullptr;

    auto* content = new QWidget;
    host->content->setContent(content);
    QTimer::singleShot(0, content, [content, record]() mutable {
        QWidget* window = content->window();
        record[QLatin1String("title")] = window->windowTitle();
        record[QLatin1String("frameGeometry")] = rectangle(window->frameGeometry());
        record[QLatin1String("clientSize")] = QJsonArray{window->width(), window->height()};
        record[QLatin1String("visible")] = window->isVisible();
        record[QLatin1String("contentGeometry")] = rectangle(content->geometry());
        record[QLatin1String("focusProxy")] = window->focusProxy() == content;
        writeRecord(record);
        window->close();
    });
    return 0;
}

}  // namespace tovera
