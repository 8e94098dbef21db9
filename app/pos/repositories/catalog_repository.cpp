/*
 * Fetches the catalogue and the affinities through the API client and treats their failures in
 * opposite ways: the catalogue's reach the caller, the affinities' are logged and replaced by an
 * empty object.
 */
#include "pos/repositories/catalog_repository.h"

#include "core/api/api_client.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"

#include <QDebug>

#include <exception>

CatalogRepository::CatalogRepository(ApiClient& api)
    : _api(api)
{
}

QCoro::Task<CatalogResponse> CatalogRepository::getCatalog()
{
    const Json reply = co_await whileAlive(this, _api.get(QStringLiteral("/catalog")));
    if (!reply.is_object()) {
        JsonRead::throwTypeError(reply, "object");
    }
    co_return CatalogResponse::fromJson(reply);
}

QCoro::Task<Json> CatalogRepository::getAffinities()
{
    try {
        const Json reply = co_await whileAlive(this, _api.get(QStringLiteral("/catalog/affinities")));
        const Json& document = JsonRead::unwrapData(reply);
        // The document is copied into the result before the reply it was taken from is destroyed.
        if (document.is_object()) {
            co_return document;
        }
        qDebug().noquote() << "🔗 [CatalogRepository]: affinities reply is not a JSON object; none this time";
    } catch (const std::exception& error) {
        qDebug().noquote()
            << QStringLiteral("🔗 [CatalogRepository]: affinities unavailable: %1").arg(QString::fromUtf8(error.what()));
    }
    // Reached both after an exception and after a reply of another shape.
    co_return Json::object();
}
