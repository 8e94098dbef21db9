/*
 * Keeps header fields in a list and routes construction and merging through `set`, which looks a
 * name up before adding it. That keeps names unique and their order stable.
 */
#include "core/api/api_headers.h"

ApiHeaders::ApiHeaders(std::initializer_list<Field> fields)
{
    for (const Field& field : fields) {
        set(field.first, field.second);
    }
}

void ApiHeaders::set(const QString& name, const QString& value)
{
    const qsizetype index = _indexOf(name);
    if (index < 0) {
        _fields.append({name, value});
    } else {
        // The new spelling of the name replaces the old one too: setting "accept" over "Accept"
        // keeps the place but not the capital.
        _fields[index] = {name, value};
    }
}

std::optional<QString> ApiHeaders::value(const QString& name) const
{
    const qsizetype index = _indexOf(name);
    if (index < 0) {
        return std::nullopt;
    }
    return _fields.at(index).second;
}

const QList<ApiHeaders::Field>& ApiHeaders::fields() const
{
    return _fields;
}

void ApiHeaders::merge(const ApiHeaders& other)
{
    for (const Field& field : other._fields) {
        set(field.first, field.second);
    }
}

// Returns -1 when the name is absent.
qsizetype ApiHeaders::_indexOf(const QString& name) const
{
    for (qsizetype index = 0; index < _fields.size(); ++index) {
        if (_fields.at(index).first.compare(name, Qt::CaseInsensitive) == 0) {
            return index;
        }
    }
    return -1;
}
