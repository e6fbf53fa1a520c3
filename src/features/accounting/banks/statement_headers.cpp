#include "features/accounting/banks/statement_headers.h"

#include "protocol/core/text.h"

namespace tovera::banks {
namespace {

QString trimmed(const QString& text) { return QString::fromStdString(std::string(trimWhiteSpace(text.toStdString()))); }

// The line's fields; a doubled quote inside quotes is one quote, any other quote only switches quoting.
QStringList fieldsOf(const QString& line, QChar separator) {
    QStringList fields;
    QString current;
    bool quoted = false;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const QChar c = line[at];
        if (c == u'"') {
            if (quoted && at + 1 < line.size() && line[at + 1] == u'"') {
                current += u'"';
                ++at;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            fields << trimmed(current);
            current.clear();
        } else {
            current += c;
        }
    }
    fields << trimmed(current);
    fields.removeAll(QString());
    return fields;
}

}  // namespace

QStringList csvHeaders(const QByteArray& bytes, int headerRows) {
    if (headerRows < 1) return {};
    // Lines end at a line feed, a carriage return or both; neither is ever part
    // of a longer UTF-8 sequence, so each line decodes alone. The empty line
    // between a carriage return and its line feed is skipped as blank.
    int counted = 0;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        QString line = QString::fromUtf8(bytes.constData() + start, end - start);
        if (start == 0 && line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
        start = end + 1;
        if (isBlank(line.toStdString())) continue;
        if (++counted < headerRows) continue;
        QChar separator = u',';
        for (const QChar other : {QChar(u';'), QChar(u'\t')}) {
            if (line.count(other) > line.count(separator)) separator = other;
        }
        return fieldsOf(line, separator);
    }
    return {};
}

}  // namespace tovera::banks
