// Controls of the UCI engine's backend. Its key poll answers Space while a
// stop is requested, so the search's own interrupt check obeys the stop
// command within one examined move.
#pragma once

// Called by the input thread; the search thread sees it at its next poll.
void UciBackendRequestStop();
// Before each search.
void UciBackendClearStop();
