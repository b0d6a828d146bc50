// A library opened by its first call instead of at the program's start, so that a run
// that never needs it never loads it (nor what it pulls in). Its user lists the calls as
// rows of two X-macros, (Ret, Name, Params, Args, Missing) for calls with a result, Missing
// being what they give when the library or the function is not there, and
// (Name, Params, Args) for the others; and expands these over them:
//   LAZY_SLOT / LAZY_VOID_SLOT         in a struct of the library's functions
//   LAZY_FIND / LAZY_VOID_FIND         in its loader, with the struct `c` and the handle `lib`
//   LAZY_FORWARD / LAZY_VOID_FORWARD   at file scope: each call under its own name, through
//                                      an accessor that loads the struct once
#pragma once
#include <dlfcn.h>

#define LAZY_SLOT(Ret, Name, ...) decltype(&::Name) Name = nullptr;
#define LAZY_VOID_SLOT(Name, ...) decltype(&::Name) Name = nullptr;

#define LAZY_FIND(Ret, Name, ...) \
    c.Name = reinterpret_cast<decltype(c.Name)>(dlsym(lib, #Name));
#define LAZY_VOID_FIND(Name, ...) LAZY_FIND(void, Name)

// `Calls` is the accessor, `Attr` the library's calling convention (may be empty).
#define LAZY_FORWARD(Calls, Attr, Ret, Name, Params, Args, Missing) \
    Ret Attr Name Params {                                          \
        const auto fn = Calls().Name;                               \
        return fn ? fn Args : Missing;                              \
    }
#define LAZY_VOID_FORWARD(Calls, Attr, Name, Params, Args) \
    void Attr Name Params {                                \
        if (const auto fn = Calls().Name) fn Args;         \
    }
