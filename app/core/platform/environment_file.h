#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

// A key=value file shipped with the application. Blank lines and lines starting
// with "#" are skipped; blanks around keys and values are dropped, and a value
// in matching quotes loses them.
class EnvironmentFile {
public:
    class LoadError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Throws LoadError for a missing, unreadable or empty file, or a line that is
    // not key=value.
    static EnvironmentFile load(const QString& path);

    std::optional<QString> value(const QString& key) const;
    qsizetype size() const;

private:
    explicit EnvironmentFile(QHash<QString, QString> values);

    QHash<QString, QString> _values;
};
