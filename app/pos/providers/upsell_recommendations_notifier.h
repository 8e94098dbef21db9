#pragma once

#include "core/models/upsell_recommendation.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"

#include <QList>

class CartNotifier;
class CatalogNotifier;
struct CartState;
struct CatalogState;

// What to suggest next to the ticket: the companions of the items already
// rung up, strongest first, then the store's bestsellers up to six
// suggestions. Recomputed whenever the ticket or the catalogue changes, so an
// item marked sold out drops out at once.
class UpsellRecommendationsNotifier : public Notifier<QList<UpsellRecommendation>> {
public:
    // Both notifiers must outlive this one.
    UpsellRecommendationsNotifier(const CartNotifier& cart, const CatalogNotifier& catalog, QObject* parent = nullptr);

    // Never suggests an item on the ticket, an unavailable or unknown item,
    // or one item twice. Rows of another shape than the back end's are read
    // leniently: a value of another kind counts as absent.
    static QList<UpsellRecommendation> recommend(const CartState& cart, const CatalogState& catalog);

private:
    void _recompute();

    const CartNotifier& _cart;
    const CatalogNotifier& _catalog;
};

// Watched by the catalogue grid's recommended view, its tile badges and the
// upsell bar.
extern const Provider<UpsellRecommendationsNotifier> upsellRecommendationsProvider;
