#pragma once

#include "pos/providers/startup_bound_provider.h"

class UrlOpenerClient;

// The platform's browser opener; start-up binds the one it made.
extern const StartupBoundProvider<UrlOpenerClient> urlOpenerClientProvider;
