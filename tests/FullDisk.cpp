// A file layer over SQLite's own that forwards everything to it and refuses writes while the disk
// is "full". SQLite has no switch for this, and a real full disk needs a mount the tests may not make.
#include "FullDisk.h"

#include <sqlite3.h>

#include <cstring>

namespace bwtest {

bool FullDisk::full = false;

namespace {

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;

// Our file: the real one's handle follows it in the same block.
struct File {
    sqlite3_file base;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
File* own(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
sqlite3_file* real(sqlite3_file* f) { return own(f)->real(); }

int xClose(sqlite3_file* f) { return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK; }
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), p, n, o); }
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    return FullDisk::full ? SQLITE_FULL : real(f)->pMethods->xWrite(real(f), p, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int xSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

// Version 1 methods only: SQLite then uses no shared memory or memory mapping through them (the
// stores use the rollback journal, which needs neither).
const sqlite3_io_methods kMethods = {1,      xClose, xRead,      xWrite,         xTruncate,          xSync,
                                     xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl, xSectorSize,
                                     xDeviceCharacteristics};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    std::memset(real(f), 0, static_cast<size_t>(g_real->szOsFile));
    int rc = g_real->xOpen(g_real, name, real(f), flags, outFlags);
    f->pMethods = rc == SQLITE_OK && real(f)->pMethods ? &kMethods : nullptr;
    return rc;
}

}  // namespace

FullDisk::FullDisk() {
    full = false;
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.iVersion = 1;
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    g_vfs.zName = "bw-full-disk";
    g_vfs.pNext = nullptr;
    g_vfs.xOpen = xOpen;
    // The other calls (delete, access, full path, randomness, time...) are the real layer's, called
    // with it.
    g_vfs.pAppData = g_real->pAppData;
    sqlite3_vfs_register(&g_vfs, 1);
}

FullDisk::~FullDisk() {
    full = false;
    sqlite3_vfs_unregister(&g_vfs);
    sqlite3_vfs_register(g_real, 1);
}

}  // namespace bwtest
