#pragma once

#include "core/state/provider.h"

class SettledSalePrints;

// The owner of settled sales' automatic prints, for the life of the container.
extern const Provider<SettledSalePrints> settledSalePrintsProvider;
