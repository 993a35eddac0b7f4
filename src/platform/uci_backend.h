// SPDX-License-Identifier: GPL-3.0-or-later
// Controls of the UCI engine's backend. Its key poll answers Space while a
// stop is requested, so the search's own interrupt check obeys the stop
// command within one examined move.
#pragma once

// Called by the input thread; the search thread sees it at its next poll.
void UciBackendRequestStop();
// Before each search: no stop, no stop time.
void UciBackendClearStop();
// From the given PlatformMilliseconds on, the key poll answers as after a
// stop.
void UciBackendStopAt(uint64_t milliseconds);
