/*
 * Heap allocation with a replaceable out-of-memory handler: while malloc fails, a nonzero handler
 * result means another try, and zero or no handler returns null.
 */
#include <cstdlib>
#include "kit/cells.h"
#include "kit/kit.h"

static int DefaultMemFail(size_t) {
    FatalExit("KitMemFail: Out of memory !", 99);
}

KITMEMFAIL pKitMemFail = DefaultMemFail;

void* KitMalloc(size_t size) {
    for (;;) {
        // Zero becomes one byte, so null means failure alone.
        void* p = std::malloc(size ? size : 1);
        if (p) return p;
        if (!pKitMemFail || !pKitMemFail(size)) return nullptr;
    }
}

void KitFree(void* p) {
    CellForget(p);
    if (p) std::free(p);
}

KITMEMFAIL SetKitMemFail(KITMEMFAIL NewFun) {
    KITMEMFAIL old = pKitMemFail;
    pKitMemFail = NewFun;
    return old;
}
