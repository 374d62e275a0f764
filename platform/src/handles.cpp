/* The process-wide handle table. */
#include "internal.h"
#include "ui_bridge.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace plat {
namespace {

// The mutex guards every find, emplace and erase on objects. Handles map to shared owners, so a
// caller that got an object from handle_get keeps it alive even if another thread closes the
// handle meanwhile.
struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<KObject>> objects;
};

/* Never destroyed: threads may still close handles while the process exits. */
HandleTable &table()
{
    static HandleTable *t = new HandleTable;
    return *t;
}

} // namespace

HANDLE handle_insert(std::shared_ptr<KObject> obj)
{
    HandleTable &t = table();
    std::lock_guard<std::mutex> g(t.lock);
    // Values come from an ever-increasing counter, so a fresh value is never already a key and
    // emplace always adds an entry.
    uintptr_t value = plat_new_handle();
    t.objects.emplace(value, std::move(obj));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KObject> handle_get(HANDLE h)
{
    HandleTable &t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    return it == t.objects.end() ? nullptr : it->second;
}

bool handle_close(HANDLE h)
{
    std::shared_ptr<KObject> doomed; /* destroyed after the lock is released */
    HandleTable &t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.objects.end())
        return false;
    // If a waiter still holds a reference from handle_get, the object lives on; otherwise its
    // destructor runs when doomed goes out of scope.
    doomed = std::move(it->second);
    t.objects.erase(it);
    return true;
}

} // namespace plat

extern "C" uintptr_t plat_new_handle(void)
{
    static std::atomic<uintptr_t> next{0x10000}; /* multiples of 4, as Windows hands them out */
    // Relaxed order is enough because only distinct values matter; no other memory is published
    // through the counter. The first calls return 0x10000, then 0x10004.
    return next.fetch_add(4, std::memory_order_relaxed);
}

extern "C" BOOL SetHandleInformation(HANDLE, DWORD mask, DWORD flags)
{
    // Only HANDLE_FLAG_INHERIT may appear in mask; any other bit fails with
    // ERROR_INVALID_PARAMETER. The handle is never looked up, so any value passes.
    if ((mask & ~static_cast<DWORD>(HANDLE_FLAG_INHERIT)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Clearing inheritance succeeds as a no-op, while asking to turn it on fails with
    // ERROR_NOT_SUPPORTED.
    if ((mask & flags & HANDLE_FLAG_INHERIT) != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL CloseHandle(HANDLE h)
{
    // Closing twice fails the second time, because handle values are not reused.
    if (!plat::handle_close(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
