// SPDX-License-Identifier: GPL-3.0-or-later
// The backend of morvelin-uci: no window, no sound, the real monotonic
// clock, and one key, Space, pressed for as long as the input thread has
// asked the search to stop. The frames the engine draws (its gauges) are
// never shown.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/uci_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the input thread and the search share: the stop request, the stop
// time (0: none) and the wake-up of a wait for them; and the clock's start.
struct EngineBackend {
    std::atomic<bool> StopRequested{false};
    std::atomic<uint64_t> StopTime{0};
    std::mutex WaitMutex;
    std::condition_variable StopArrived;
    Clock::time_point Opened = Clock::now();
};
EngineBackend TheBackend;

} // namespace

void UciBackendRequestStop() {
    {
        const std::lock_guard<std::mutex> lock(TheBackend.WaitMutex);
        TheBackend.StopRequested.store(true, std::memory_order_relaxed);
    }
    TheBackend.StopArrived.notify_all();
}

void UciBackendClearStop() {
    TheBackend.StopRequested.store(false, std::memory_order_relaxed);
    TheBackend.StopTime.store(0, std::memory_order_relaxed);
}

void UciBackendStopAt(uint64_t milliseconds) {
    TheBackend.StopTime.store(std::max<uint64_t>(milliseconds, 1), std::memory_order_relaxed);
}

namespace {

// A stop, or the stop time passed: once true it stays true until the next
// search clears it.
bool Stopping() {
    if (TheBackend.StopRequested.load(std::memory_order_relaxed)) return true;
    const uint64_t at = TheBackend.StopTime.load(std::memory_order_relaxed);
    return at != 0 && PlatformMilliseconds() >= at;
}

} // namespace

bool PlatformOpen(const char*) {
    TheBackend.Opened = Clock::now();
    return true;
}

void PlatformClose() {}

void PlatformSetTitle(const std::string&) {}

void PlatformSetIcon(const uint8_t*, int) {}

void PlatformPump() {}

void PlatformWaitForEvent(int maxMilliseconds) {
    std::unique_lock<std::mutex> lock(TheBackend.WaitMutex);
    TheBackend.StopArrived.wait_for(
        lock, std::chrono::milliseconds(maxMilliseconds > 0 ? maxMilliseconds : 0),
        [] { return TheBackend.StopRequested.load(std::memory_order_relaxed); });
}

void PlatformSleep(int maxMilliseconds) {
    PlatformWaitForEvent(maxMilliseconds);
}

bool PlatformKeyWaiting() {
    return Stopping();
}

bool PlatformInputPending() {
    return Stopping();
}

// The stop stays pressed until the next search clears it: every poll of
// the interrupted search, and of the mate solver before it, sees it.
std::string PlatformTakeKey() {
    return Stopping() ? KeyText::Space : "";
}

void PlatformDiscardKeys() {}

bool PlatformQuitRequested() {
    return false;
}

bool PlatformTakeRedrawRequest() {
    return false;
}

void PlatformPresent(const uint8_t*, int, int, const uint8_t (*)[3]) {}

uint64_t PlatformMilliseconds() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - TheBackend.Opened)
            .count());
}

// The engine measures its thinking time with the time of day; seconds since
// the start serve as well and never jump at midnight within a day's run.
double PlatformSecondsSinceMidnight() {
    const double seconds = std::chrono::duration<double>(Clock::now() - TheBackend.Opened).count();
    return seconds - 86400.0 * static_cast<double>(static_cast<int64_t>(seconds / 86400.0));
}

void PlatformLocalDate(int& month, int& day, int& year) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    month = local.tm_mon + 1;
    day = local.tm_mday;
    year = local.tm_year + 1900;
}

void PlatformTone(int, double) {}

int PlatformKeepFile(const std::string&) {
    return 0;
}
