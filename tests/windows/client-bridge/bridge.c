/* The Firebird client library for the Windows build's tests under Wine: a Winelib module
 * that the Windows programs load as gds32.dll or fbclient.dll, forwarding to Debian's own
 * libfbclient.so.2. No Windows build of the client can be had on the machines that build
 * the programs; this lets the Windows build's database code run against a real server.
 *
 * The library's objects are tables of function pointers called in the caller's convention:
 * Windows x64 on the program's side, System V on the library's. Each object that crosses is
 * therefore met on the other side by a proxy of the same layout (cloop's: a dummy word, the
 * table, whose first words are a dummy and the version) whose functions (bridge_thunks.h,
 * generated from FirebirdInterface.idl) call the real object in its own convention. Proxies
 * go both ways: a library object handed to the program (attachment, statement, status...),
 * and a program object handed to the library (its status wrapper, callbacks). One proxy per
 * object and interface, so that an object crossing twice is the same pointer. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define MS_ABI __attribute__((ms_abi))

struct isc_timestamp {
    int date;
    unsigned time;
};

struct vtable {
    void* dummy;
    uintptr_t version;
    void* slot[];
};

struct object {
    void* dummy;
    struct vtable* vtable;
};

enum side { FORWARD, REVERSE }; /* a library object seen by the program, or the other way */

struct proxy {
    void* dummy;
    struct vtable* vtable;
    struct object* target;
    int iface;
    enum side side;
    unsigned uses; /* times handed out: a proxy reused for a new object is not forgotten */
    struct proxy* next;
};

struct interface_info {
    const char* name;
    unsigned version;
    unsigned slots;
    void* const* functions[2]; /* by side */
};

static void* to_lib(void* object, int iface);
static void* to_prog(void* object, int iface);
static unsigned uses_of(struct proxy* proxy);
static void forget(struct proxy* proxy, unsigned uses);

#include "bridge_thunks.h"

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

/* The proxies' tables, one for each side, interface and version met; all in one block so
 * that a pointer's table says at once whether it is a proxy. */
struct table {
    void* dummy;
    uintptr_t version;
    void* slot[MAX_SLOTS];
};
enum { TABLE_COUNT = 2 * IF_COUNT + 64 };
static struct table tables[TABLE_COUNT];
static struct {
    int iface;
    enum side side;
} table_keys[TABLE_COUNT];
static int tables_used;

static struct table* table_for(enum side side, int iface, uintptr_t version) {
    const struct interface_info* info = &interface_info[iface];
    if (version > info->version) /* an object newer than our description: what we know */
        version = info->version;
    for (int i = 0; i < tables_used; ++i)
        if (table_keys[i].side == side && table_keys[i].iface == iface && tables[i].version == version)
            return &tables[i];
    if (tables_used == TABLE_COUNT) {
        fprintf(stderr, "client bridge: more proxy tables than the %d foreseen\n", TABLE_COUNT);
        abort();
    }
    struct table* table = &tables[tables_used];
    table_keys[tables_used].side = side;
    table_keys[tables_used].iface = iface;
    ++tables_used;
    table->version = version;
    for (unsigned i = 0; i < info->slots; ++i)
        table->slot[i] = info->functions[side][i];
    return table;
}

static int is_proxy(void* object, enum side side) {
    const uintptr_t table = (uintptr_t)((struct object*)object)->vtable;
    if (table < (uintptr_t)tables || table >= (uintptr_t)(tables + TABLE_COUNT))
        return 0;
    return table_keys[(table - (uintptr_t)tables) / sizeof(struct table)].side == side;
}

enum { BUCKETS = 4096 };
static struct proxy* buckets[BUCKETS];

static struct proxy** bucket_of(struct object* target, int iface) {
    return &buckets[(((uintptr_t)target >> 4) * 31 + (uintptr_t)iface) % BUCKETS];
}

static struct proxy* proxy_of(struct object* target, int iface, enum side side) {
    pthread_mutex_lock(&lock);
    struct proxy** bucket = bucket_of(target, iface);
    struct proxy* proxy = *bucket;
    while (proxy && (proxy->target != target || proxy->iface != iface))
        proxy = proxy->next;
    if (!proxy) {
        proxy = calloc(1, sizeof *proxy);
        if (!proxy)
            abort();
        proxy->target = target;
        proxy->iface = iface;
        proxy->side = side;
        proxy->next = *bucket;
        *bucket = proxy;
    }
    /* A stale proxy may meet a new object at the freed one's address: take its version. */
    proxy->vtable = (struct vtable*)table_for(side, iface, target->vtable->version);
    ++proxy->uses;
    pthread_mutex_unlock(&lock);
    return proxy;
}

static unsigned uses_of(struct proxy* proxy) {
    pthread_mutex_lock(&lock);
    const unsigned uses = proxy->uses;
    pthread_mutex_unlock(&lock);
    return uses;
}

static void forget(struct proxy* proxy, unsigned uses) {
    pthread_mutex_lock(&lock);
    const int reused = proxy->uses != uses;
    if (!reused) {
        struct proxy** link = bucket_of(proxy->target, proxy->iface);
        while (*link != proxy)
            link = &(*link)->next;
        *link = proxy->next;
    }
    pthread_mutex_unlock(&lock);
    if (!reused)
        free(proxy);
}

/* A pointer the program passes to the library: the real object behind one of our proxies,
 * or the program's own object behind a new one. */
static void* to_lib(void* object, int iface) {
    if (!object)
        return 0;
    if (is_proxy(object, FORWARD))
        return ((struct proxy*)object)->target;
    return proxy_of(object, iface, REVERSE);
}

static void* to_prog(void* object, int iface) {
    if (!object)
        return 0;
    if (is_proxy(object, REVERSE))
        return ((struct proxy*)object)->target;
    return proxy_of(object, iface, FORWARD);
}

/* ---- the library's plain entry points that the programs call */

static void* library;
static pthread_once_t library_once = PTHREAD_ONCE_INIT;

static void open_library(void) {
    library = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!library)
        fprintf(stderr, "client bridge: %s\n", dlerror());
}

static void* entry(const char* name) {
    pthread_once(&library_once, open_library);
    void* function = library ? dlsym(library, name) : 0;
    if (library && !function)
        fprintf(stderr, "client bridge: no %s in libfbclient.so.2\n", name);
    return function;
}

MS_ABI void* fb_get_master_interface(void) {
    void* (*get)(void) = (void* (*)(void))entry("fb_get_master_interface");
    return get ? to_prog(get(), IF_Master) : 0;
}

/* ISC_LONG fb_interpret(ISC_SCHAR*, unsigned, const ISC_STATUS**): ISC_STATUS is intptr_t
 * and ISC_LONG 32 bits on both sides, so the vector passes as it is. */
MS_ABI int fb_interpret(char* buffer, unsigned size, const intptr_t** vector) {
    int (*interpret)(char*, unsigned, const intptr_t**) =
        (int (*)(char*, unsigned, const intptr_t**))entry("fb_interpret");
    return interpret ? interpret(buffer, size, vector) : 0;
}
