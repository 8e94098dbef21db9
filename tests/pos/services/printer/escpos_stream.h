#pragma once

#include <QByteArray>

#include <gtest/gtest.h>

#include <initializer_list>

namespace test {

// One piece of an expected print stream, written the way a reader checks a
// printout: command bytes in hex, or one printed line as its literal text.
struct Segment {
    QByteArray bytes;
};

// "1B 40 1B 61 01": bytes in hexadecimal, separated by blanks.
Segment hex(const char* spacedHex);
// The line's bytes as written (already padded), then the line feed 0A.
Segment line(const char* text);

QByteArray stream(std::initializer_list<Segment> segments);

// Compares two whole streams; on a mismatch the message shows the first
// differing byte and the lines around it in both, in hex and as text.
::testing::AssertionResult sameStream(const QByteArray& actual, const QByteArray& expected);

// The printed text of a stream, line by line: every command the encoders send
// (the logo's raster data included) taken out, the lines split at each line feed.
QList<QByteArray> printedLines(const QByteArray& stream);

// Whether the stream prints these lines one after another, each whole.
::testing::AssertionResult printsLines(const QByteArray& stream, std::initializer_list<const char*> lines);

} // namespace test
