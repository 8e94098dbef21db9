#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Lets failing expectations print Qt text instead of raw bytes.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QByteArray& bytes, std::ostream* out);
