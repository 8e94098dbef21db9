/*
 * Reads a pairing reply: the tenant's own fields come from the nested "tenant" map, the token,
 * locations and default location from the body around it.
 */
#include "core/models/tenant_login_response.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

TenantLoginResponse TenantLoginResponse::fromJson(const Json& json)
{
    const Json& body = unwrapData(json);
    const Json* tenantMap = findObject(body, "tenant");
    // An empty object stands in for a missing tenant map, so the reads below fall back to the
    // member defaults without a null check at each.
    const Json tenant = tenantMap != nullptr ? *tenantMap : Json::object();
    TenantLoginResponse response;
    response.token = readString(body, "token");
    response.tenantId = readInt(tenant, "id", response.tenantId);
    response.tenantName = readString(tenant, "name", response.tenantName);
    response.subdomain = readString(tenant, "subdomain", response.subdomain);
    response.locations = readObjectList<AvailableLocation>(body, "locations", AvailableLocation::fromJson);
    response.defaultLocationId = readInt(body, "default_location_id", response.defaultLocationId);
    return response;
}
