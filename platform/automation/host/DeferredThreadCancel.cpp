// Device drivers loaded into this process by the controls (SANE backends among them) may run
// reader threads that switch themselves to asynchronous cancellation and are cancelled when a scan
// ends early. A thread cancelled that way inside malloc dies holding the allocator's lock, and the
// next allocation, or the thread's own exit, then waits for ever: the scan hangs in sane_cancel
// after a device error or a Cancel. The host therefore lets no thread switch to asynchronous
// cancellation. A cancelled thread stops at its next cancellation point instead, which for a
// reader is the device read or the pipe write it spends its time in.
//
// This works by interposition: the program exports this definition (see the dynamic list beside
// this file), so libraries loaded later bind to it rather than to the C library's.

#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

extern "C" int pthread_setcanceltype(int type, int *oldType)
{
    using SetCancelType = int (*)(int, int *);
    static const auto next = reinterpret_cast<SetCancelType>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
    if (next == nullptr)
        return ENOSYS;
    return next(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldType);
}
