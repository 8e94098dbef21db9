#pragma once

#include <QString>

struct ShiftState;

// The register with no shift to record a sale in. A sale, a kitchen round or
// the cash taken for a debt would then belong to no shift's cash (no X, no Z,
// no expected cash), so the register records none of them and leads to the
// PIN pad instead, whose next sign-in meets the shift gate.
namespace TillClosed {

// What the till shows with no shift open, and the notice on the PIN pad.
inline const QString notice =
    QStringLiteral("Please open a register shift to start ringing orders and managing till cash.");

// The shift state was checked, nothing on it is running, and it holds no open
// shift: neither the flag nor a record. A shift flagged open without its
// record still counts as open.
bool holds(const ShiftState& shift);

} // namespace TillClosed
