/*
 * Parses the stored body afresh on each call, caching nothing.
 */
#include "dev_backend/recorded_request.h"

namespace dev_backend {

Json RecordedRequest::json() const
{
    return Json::parse(body.cbegin(), body.cend());
}

} // namespace dev_backend
