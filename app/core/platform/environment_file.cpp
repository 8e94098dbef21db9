/*
 * Parses a key=value file in one pass and answers lookups from the resulting hash. Outside code
 * gets its instance from load, as the constructor is private, and a bad line throws before an
 * object exists, so a half-read file is not handed out.
 */
#include "core/platform/environment_file.h"

#include <QFile>
#include <QStringList>

static QString unquoted(const QString& value)
{
    // The size test keeps a lone quote from counting as both the opening and the closing mark.
    const bool isQuoted =
        value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    return isQuoted ? value.mid(1, value.size() - 2) : value;
}

EnvironmentFile EnvironmentFile::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        throw LoadError(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QHash<QString, QString> values;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString line = lines[index].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        // The first "=" splits the line, so a=b=c gives key a and value b=c. Without one, left(-1)
        // returns the whole line, which is why the separator is tested as well as the key.
        const qsizetype separator = line.indexOf(u'=');
        const QString key = line.left(separator).trimmed();
        if (separator < 0 || key.isEmpty()) {
            throw LoadError(QStringLiteral("%1: line %2 is not key=value").arg(path).arg(index + 1).toStdString());
        }
        // A key that appears twice keeps its last value.
        values.insert(key, unquoted(line.mid(separator + 1).trimmed()));
    }
    // A file of nothing but blank lines and comments also ends up here.
    if (values.isEmpty()) {
        throw LoadError(QStringLiteral("%1: the file is empty").arg(path).toStdString());
    }
    return EnvironmentFile(std::move(values));
}

EnvironmentFile::EnvironmentFile(QHash<QString, QString> values)
    : _values(std::move(values))
{
}

std::optional<QString> EnvironmentFile::value(const QString& key) const
{
    const auto found = _values.constFind(key);
    // An unknown key gives nullopt, while a key with nothing after its "=" gives an empty text.
    return found == _values.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

qsizetype EnvironmentFile::size() const
{
    return _values.size();
}
