// Loaded into the engine program with LD_PRELOAD by the search tests: once the file
// named by ZEL_CLOCK_STEP_FILE exists, the wall clock reads one hour later, as after
// a time synchronisation. The monotonic clock is left alone.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int clock_gettime(clockid_t id, struct timespec* ts) {
    using Real = int (*)(clockid_t, struct timespec*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
    static const char* const stepFile = std::getenv("ZEL_CLOCK_STEP_FILE");
    const int result = real(id, ts);
    if (result == 0 && (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE) && stepFile && access(stepFile, F_OK) == 0)
        ts->tv_sec += 3600;
    return result;
}
