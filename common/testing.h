#pragma once
// Small helpers shared by the unit tests.
#include "common/vberror.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

namespace testing_support {

// The number of the error the call raises, 0 when it raises none.
inline int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const common::VbError& e) {
        return e.Number();
    }
    return 0;
}

// A file's bytes (empty when it cannot be read), and a file written whole.
inline QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

}  // namespace testing_support
