/*
 * Loads and saves one JSON object as a whole file and reports failures as a std::runtime_error
 * with path and reason, which the back end passes on or logs.
 */
#include "dev_backend/books_file.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace books_file {

namespace {

std::runtime_error failure(const QString& what, const QString& path, const QString& why)
{
    return std::runtime_error(QStringLiteral("%1 %2: %3").arg(what, path, why).toStdString());
}

} // namespace

std::optional<Json> read(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw failure(QStringLiteral("cannot read the state file"), path, file.errorString());
    }
    const QByteArray bytes = file.readAll();
    try {
        Json books = Json::parse(bytes.cbegin(), bytes.cend());
        if (!books.is_object()) {
            // Valid JSON such as a list or a number ends here. This is no Json::exception, so the
            // catch below lets it through with its own message.
            throw failure(QStringLiteral("the state file"), path, QStringLiteral("holds no books"));
        }
        return books;
    } catch (const Json::exception& error) {
        throw failure(QStringLiteral("the state file"), path,
                      QStringLiteral("is not JSON (%1)").arg(QString::fromUtf8(error.what())));
    }
}

void write(const QString& path, const Json& books)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw failure(QStringLiteral("cannot write the state file"), path, file.errorString());
    }
    file.write(QByteArray::fromStdString(books.dump()));
    // QSaveFile remembers a failed write and then refuses to commit, so this one check covers the
    // write above as well.
    if (!file.commit()) {
        throw failure(QStringLiteral("cannot write the state file"), path, file.errorString());
    }
}

} // namespace books_file
