#pragma once

#include "core/models/catalog_response.h"
#include "core/utils/json.h"

#include <QObject>

#include <qcoro/qcorotask.h>

class ApiClient;

// The menu catalogue and the item affinities as the back end has them now.
class CatalogRepository : public QObject {
public:
    explicit CatalogRepository(ApiClient& api);

    // An ApiException passes unchanged; a reply that is not a JSON object, or
    // that holds a value of the wrong kind, fails with the JSON library's type
    // error.
    QCoro::Task<CatalogResponse> getCatalog();
    // The affinities document (`affinities`, `bestsellers`) as a JSON object.
    // Never fails: without a usable answer it yields an empty object, and the
    // cached affinities stay in use.
    QCoro::Task<Json> getAffinities();

private:
    ApiClient& _api;
};
