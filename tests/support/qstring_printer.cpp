/*
 * GoogleTest finds these by argument lookup and prints the text quoted.
 */
#include "support/qstring_printer.h"

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}
