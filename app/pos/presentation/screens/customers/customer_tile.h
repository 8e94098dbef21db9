/*
 * Shows one customer as a card and reports taps on its buttons as signals. A list first asks
 * heightFor() how much room a row needs, then calls present() to fill a tile for it.
 */
#pragma once

#include "core/controls/kestro_card.h"
#include "core/models/customer_model.h"
#include "pos/presentation/screens/customers/customer_hub_pieces.h"

class KestroAsyncButton;
class KestroBadge;
class ThemedLabel;

// One customer of the directory. Tiles are recycled as the list scrolls, so
// a tile shows whichever customer it was last handed.
class CustomerTile : public KestroCard {
    Q_OBJECT

public:
    // Heights without and with the debt box. They are fixed by hand, so a change to the tile's
    // layout may need new values here.
    static constexpr int compactHeight = 132;
    static constexpr int withDebtHeight = 206;

    explicit CustomerTile(QWidget* parent = nullptr);

    static int heightFor(const CustomerTilePresentation& tile);

    void present(const CustomerModel& customer, const CustomerTilePresentation& tile);
    const CustomerModel& customer() const { return _customer; }

signals:
    // The signals pass a reference to the tile's own _customer, which the next present()
    // overwrites; a receiver that keeps the customer needs a copy.
    void passbookTapped(const CustomerModel& customer);
    void settleTapped(const CustomerModel& customer);
    void editTapped(const CustomerModel& customer);
    void attachTapped(const CustomerModel& customer);

private:
    QWidget* _buildDebtBox();
    QWidget* _buildActions();

    CustomerModel _customer;
    QWidget* _avatar;
    ThemedLabel* _initials;
    ThemedLabel* _name;
    ThemedLabel* _phone;
    KestroBadge* _badge;
    QWidget* _debtBox;
    ThemedLabel* _debt;
    ThemedLabel* _available;
    KestroAsyncButton* _passbook;
    KestroAsyncButton* _settle;
    KestroAsyncButton* _edit;
    KestroAsyncButton* _attach;
};
