/*
 * Defines the provider that start-up binds to its opener.
 */
#include "pos/providers/url_opener_provider.h"

#include "core/platform/url_opener_client.h"

const StartupBoundProvider<UrlOpenerClient> urlOpenerClientProvider{"urlOpenerClientProvider"};
