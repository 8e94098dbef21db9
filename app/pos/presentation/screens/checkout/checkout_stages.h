/*
 * Declares the builders for the cart panel's three stages and the entry that bundles them. Each
 * returns a new widget that is given no parent here, so the caller has to place it.
 */
#pragma once

#include "core/models/checkout_result.h"
#include "pos/presentation/screens/root/screen_entries.h"

#include <functional>
#include <optional>

// Forward declarations are enough, as the container is passed by reference and widgets by pointer.
class ProviderContainer;
class QWidget;

// The cart panel's stages, built from the container.
namespace CheckoutStages {

QWidget* makeCheckoutDrawerStage(ProviderContainer& container, std::function<void()> onBack,
                                 std::function<void(const CheckoutResult&)> onComplete);
// Without a delay above zero the stage hides its countdown bar.
QWidget* makeCheckoutSuccessStage(ProviderContainer& container, const CheckoutResult& result,
                                  std::function<void()> onNewOrder, std::optional<int> autoClearDelaySeconds);
QWidget* makeKitchenSuccessStage(ProviderContainer& container, const KitchenRoundOutcome& round,
                                 std::function<void()> onNewOrder,
                                 std::function<QCoro::Task<PrintDispatchResult>()> reprint,
                                 std::optional<int> autoClearDelaySeconds);

// All three, as the cart panel reaches them.
CheckoutStagesEntry entry();

} // namespace CheckoutStages
