#pragma once

#include "pos/presentation/screens/shift/till_collaborators.h"

#include <qcoro/qcorotask.h>

class ProviderContainer;
class QWidget;

// The till's screens built from the provider container: the only code of the
// till that reads it.
TillCollaborators makeTillCollaborators(ProviderContainer& container);
QWidget* makeShiftGateScreen(ProviderContainer& container);
QCoro::Task<> showShiftControlCenter(ProviderContainer& container, QWidget* context);
// The register of `context` found no shift to sell in: it leads to the PIN
// pad, the till's notice shown there. Not awaited.
void leaveClosedTillForPinPad(ProviderContainer& container, QWidget* context);
