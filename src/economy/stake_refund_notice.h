#pragma once
// Tells the player when the server gave a stake back: a refereed match that a stopped server
// could not finish is refunded at its next start, as a "stake_refund" row of the ledger. The
// main menu asks on opening; each refund is told once (the last one told is kept in the
// preferences, PrefKeys::LAST_STAKE_REFUND_SHOWN). Only with the server's wallet. Main thread only.
#include <cstdint>

// Reads the wallet; for refunds newer than the last one told, shows one dialog with the coins
// that came back and the balance the server holds.
void TellOfRefundedStakes();
