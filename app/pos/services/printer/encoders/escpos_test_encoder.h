#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <stdexcept>

struct DiscoveredPrinter;

// A slip text holding a character that Latin-1 cannot encode.
class SlipEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The two test documents of the printer settings. The slip keeps its own
// line builder: Latin-1 bytes, and only bullets and em dashes folded.
namespace EscPosTestEncoder {

// Throws SlipEncodingError when a text of the slip (in practice the printer's
// address) holds a character outside Latin-1. `now` is local time.
QByteArray generateTestSlip(const DiscoveredPrinter& printer, const QDateTime& now);
// The drawer pulse alone: no initialisation, no feed, no cut.
QByteArray generateCashDrawerKick();

} // namespace EscPosTestEncoder
