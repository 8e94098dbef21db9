#pragma once

#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>

// HTTP header fields in the order they were first set. Names compare without
// regard to case, as HTTP does; setting a name again replaces the field in place.
class ApiHeaders {
public:
    using Field = std::pair<QString, QString>;

    ApiHeaders() = default;
    ApiHeaders(std::initializer_list<Field> fields);

    void set(const QString& name, const QString& value);
    std::optional<QString> value(const QString& name) const;
    const QList<Field>& fields() const;

    // Lays `other` over these fields: its values win.
    void merge(const ApiHeaders& other);

private:
    qsizetype _indexOf(const QString& name) const;

    QList<Field> _fields;
};
