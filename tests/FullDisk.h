#pragma once
// A disk that fills up, for the stores' tests: while a FullDisk lives, every SQLite file opened is
// opened through it (it is the default file layer, over the one it replaces), and while `full` is
// set every write to such a file fails as a full disk's does (SQLITE_FULL), reads still work. What
// the game then does is its own: nothing else is changed.
namespace bwtest {

class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    static bool full;
};

}  // namespace bwtest
