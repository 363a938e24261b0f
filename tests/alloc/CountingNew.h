#pragma once
// The process's operator new, replaced to count the allocations made while counting is on: for the
// programs that measure them (the allocation test, the benchmarks), which link CountingNew.cpp and so
// count every operator new of their process. Never linked into the game, nor into the sanitizer build,
// whose allocator stands in for operator new.
// BW_ALLOC_TRACE=N keeps the stacks of the first N allocations counted, for printStacks().
namespace bwtest::counting {

// Counts from zero, from now on.
void start();
// Stops counting; the allocations counted since start().
long stop();
// Prints to stderr the stacks kept since start() (at most 8), each one using up one of the N.
void printStacks();
// Gives back the whole N.
void resetTrace();

}  // namespace bwtest::counting
