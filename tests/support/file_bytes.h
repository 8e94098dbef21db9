#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace test {

// Everything the file at `path` holds; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace test
