// Readable Qt values in test failure messages.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

// Used by GoogleTest in place of a byte dump when an assertion on these Qt types fails; each value
// is quoted.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray &bytes, std::ostream *out) { *out << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const QStringList &texts, std::ostream *out) {
    *out << '{';
    // The separator goes before every element but the first: {"a", "b"}.
    for (qsizetype i = 0; i < texts.size(); ++i) *out << (i ? ", \"" : "\"") << texts[i].toStdString() << '"';
    *out << '}';
}
