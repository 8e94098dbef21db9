/*
 * Ranks what to offer next to the ticket. Each recomputation builds a short-lived working object
 * that indexes the catalogue by item id and the ticket by first appearance, merges the affinity
 * rows of the ticket's items into one candidate per item, sorts them by weight and then tops the
 * list up with bestsellers. That order matters: the fill counts the companions already present,
 * and sorting makes the stored candidate positions stale, so rows can be merged only before it.
 * The notifier publishes the result once at construction and again on each change of either
 * source.
 */
#include "pos/providers/upsell_recommendations_notifier.h"

#include "core/state/provider_container.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/catalog_notifier.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Limits the fill only, not the companions: four companions leave room for two bestsellers, while
// eight companions all stay and none is added.
constexpr qsizetype bestsellerFill = 6;
// Least rate used in a computed weight, so a row without a rate still ranks by its orders: 20
// co-orders weigh 20 * 0.1 = 2.
constexpr double attachRateFloor = 0.1;

// Returns nothing rather than 0, so that an absent score can be told from a score of zero, which
// counts as a weight.
std::optional<double> numberIn(const Json& row, const char* key)
{
    const auto found = row.find(key);
    if (found == row.end() || !found->is_number()) {
        return std::nullopt;
    }
    return found->get<double>();
}

// Yields 0 for a missing or non-numeric id, which _suggestible then rejects. A fractional number
// loses its fraction: 12.0 gives 12.
qint64 itemIdIn(const Json& row)
{
    const auto found = row.find("menu_id");
    if (found == row.end() || !found->is_number()) {
        return 0;
    }
    return found->is_number_integer() ? found->get<qint64>() : static_cast<qint64>(found->get<double>());
}

std::optional<QString> textIn(const Json& row, const char* key)
{
    const auto found = row.find(key);
    if (found == row.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

// The item points into the catalogue's menu list, so a candidate may not outlive the CatalogState
// it was built from. It is never null once listed, because both adding methods check it first.
struct Candidate {
    const MenuItem* item = nullptr;
    double weight = 0;
    double attachRate = 0;
    QString reason;
};

// The working state of one recomputation, with hash look-ups for items,
// ticket items and candidates.
class Suggestions {
public:
    Suggestions(const CartState& cart, const CatalogState& catalog)
    {
        _items.reserve(catalog.menus.size());
        for (const MenuItem& item : catalog.menus) {
            _items.insert(item.id, &item);
        }
        for (const CartItem& line : cart.items) {
            // An item on two ticket lines is taken once, otherwise its affinity rows would be
            // weighed twice. Lines without a positive menu id have nothing to look up.
            if (line.menuId > 0 && !_onTicket.contains(line.menuId)) {
                _onTicket.insert(line.menuId);
                _ticketOrder.append(line.menuId);
            }
        }
    }

    void addCompanions(const QMap<qint64, QList<Json>>& affinities)
    {
        for (const qint64 source : std::as_const(_ticketOrder)) {
            const auto rows = affinities.constFind(source);
            if (rows == affinities.constEnd()) {
                continue;
            }
            for (const Json& row : *rows) {
                _addCompanion(row);
            }
        }
        // Equal weights keep the order in which they were first met.
        std::stable_sort(_candidates.begin(), _candidates.end(),
                         [](const Candidate& left, const Candidate& right) { return left.weight > right.weight; });
    }

    // Rows that cannot be suggested or are already listed use up no place; the loop goes on to the
    // next row until the limit or the end. After the sort the index is good only for asking
    // whether an item is present, which is all that is needed here.
    void fillWithBestsellers(const QList<Json>& bestsellers)
    {
        for (const Json& row : bestsellers) {
            if (_candidates.size() >= bestsellerFill) {
                return;
            }
            const qint64 itemId = itemIdIn(row);
            const MenuItem* item = _suggestible(itemId);
            if (item != nullptr && !_candidateIndex.contains(itemId)) {
                _append({item, 0, 0, QStringLiteral("Popular store favorite")});
            }
        }
    }

    // The weight is not passed on; only the order of the list still carries it.
    QList<UpsellRecommendation> recommendations() const
    {
        QList<UpsellRecommendation> recommendations;
        recommendations.reserve(_candidates.size());
        for (const Candidate& candidate : _candidates) {
            recommendations.append({*candidate.item, candidate.attachRate, candidate.reason});
        }
        return recommendations;
    }

private:
    void _addCompanion(const Json& row)
    {
        const qint64 itemId = itemIdIn(row);
        const MenuItem* item = _suggestible(itemId);
        if (item == nullptr) {
            return;
        }
        const double attachRate = numberIn(row, "attach_rate").value_or(0);
        // A given score wins outright. Without one, 12 co-orders at a rate of 0.25 weigh 3, and a
        // row with neither figure weighs 1 * 0.1.
        const double weight =
            numberIn(row, "score")
                .value_or(numberIn(row, "co_orders").value_or(1) * std::max(attachRate, attachRateFloor));
        const QString reason = textIn(row, "reason").value_or(QStringLiteral("Frequently ordered together"));
        const auto known = _candidateIndex.constFind(itemId);
        if (known == _candidateIndex.constEnd()) {
            _append({item, weight, attachRate, reason});
            return;
        }
        // An item that goes with several ticket items gains weight from each: 3 from one and 2
        // from another make 5. The rate is not summed but keeps its highest value. The index is
        // still right here because sorting waits until all rows are in.
        Candidate& candidate = _candidates[*known];
        candidate.weight += weight;
        candidate.attachRate = std::max(candidate.attachRate, attachRate);
        // This is a substring test, so a reason already contained in the joined text is not added
        // again.
        if (!candidate.reason.contains(reason)) {
            candidate.reason += QStringLiteral("; ") + reason;
        }
    }

    // A loaded, available item that is not on the ticket; else nullptr.
    const MenuItem* _suggestible(qint64 itemId) const
    {
        if (itemId < 1 || _onTicket.contains(itemId)) {
            return nullptr;
        }
        // An id the catalogue does not hold yields a null pointer here, which the next line turns
        // away.
        const MenuItem* item = _items.value(itemId);
        return item != nullptr && item->isAvailable ? item : nullptr;
    }

    void _append(Candidate candidate)
    {
        // Must run before the append: the size at this moment is the position the candidate is
        // about to take.
        _candidateIndex.insert(candidate.item->id, _candidates.size());
        _candidates.append(std::move(candidate));
    }

    QHash<qint64, const MenuItem*> _items;
    QSet<qint64> _onTicket;
    QList<qint64> _ticketOrder; // ticket item ids in the order of their first line
    QList<Candidate> _candidates;
    QHash<qint64, qsizetype> _candidateIndex; // item id -> position in _candidates before sorting
};

} // namespace

// The first list is computed from the parameters, because the base class is initialised before the
// members _cart and _catalog.
UpsellRecommendationsNotifier::UpsellRecommendationsNotifier(const CartNotifier& cart, const CatalogNotifier& catalog,
                                                             QObject* parent)
    : Notifier<QList<UpsellRecommendation>>(recommend(cart.state(), catalog.state()), parent)
    , _cart(cart)
    , _catalog(catalog)
{
    connect(&cart, &NotifierBase::changed, this, &UpsellRecommendationsNotifier::_recompute);
    connect(&catalog, &NotifierBase::changed, this, &UpsellRecommendationsNotifier::_recompute);
}

QList<UpsellRecommendation> UpsellRecommendationsNotifier::recommend(const CartState& cart, const CatalogState& catalog)
{
    // Without menus no id can be resolved, so every row would be rejected anyway.
    if (catalog.menus.isEmpty()) {
        return {};
    }
    Suggestions suggestions(cart, catalog);
    suggestions.addCompanions(catalog.affinities);
    suggestions.fillWithBestsellers(catalog.bestsellers);
    return suggestions.recommendations();
}

void UpsellRecommendationsNotifier::_recompute()
{
    setState(recommend(_cart.state(), _catalog.state()));
}

const Provider<UpsellRecommendationsNotifier> upsellRecommendationsProvider{
    "upsellRecommendationsProvider", [](ProviderContainer& container) {
        return std::make_unique<UpsellRecommendationsNotifier>(container.read(cartProvider),
                                                               container.read(catalogProvider));
    }};
