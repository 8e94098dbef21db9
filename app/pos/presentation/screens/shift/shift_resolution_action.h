#pragma once

// How the shift resolution dialog was left when a way out was taken.
enum class ShiftResolutionAction {
    settled,    // the open orders go to the orders hub to be settled
    wasted,     // the open orders were voided as waste and the shift closed
    handedOver, // the shift went to the incoming cashier
};
