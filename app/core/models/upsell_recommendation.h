#pragma once

#include "core/models/menu_item.h"

#include <QString>

// One item suggested next to the ticket, from an affinity or a bestseller.
struct UpsellRecommendation {
    MenuItem item;
    double attachRate = 0; // 0 for a bestseller
    QString reason;

    bool operator==(const UpsellRecommendation&) const = default;
};
