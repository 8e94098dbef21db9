#pragma once

#include "core/models/menu_item.h"

namespace test {

// Items of the fake back end's seed menu, as a catalogue tap hands them to the cart.
inline MenuItem seedMenuItem(qint64 id, const char* name, double price)
{
    MenuItem item;
    item.id = id;
    item.name = QString::fromUtf8(name);
    item.price = price;
    return item;
}

inline const MenuItem karahi = seedMenuItem(101, "Chicken Karahi", 1450);
inline const MenuItem kebab = seedMenuItem(201, "Seekh Kebab (4 pcs)", 950);
inline const MenuItem naan = seedMenuItem(301, "Garlic Naan", 150);
inline const MenuItem lemonade = seedMenuItem(401, "Mint Lemonade", 350);
inline const MenuItem chai = seedMenuItem(402, "Doodh Patti Chai", 120);

} // namespace test
