#pragma once

// The steps a new process takes between fork and exec to become the program
// it runs: system calls only, nothing allocated, so that they are safe after
// fork in a process with threads and once limits may have been set.

#include <cstddef>
#include <span>

namespace glimmo::process {

// A descriptor of this process that the new one has at `number`.
struct PlacedDescriptor {
    int descriptor = -1;
    int number = -1;
};

// The most descriptors placed at once.
inline constexpr std::size_t kMostPlaced = 64;

// Every signal to its default disposition and none blocked. False at an error.
bool resetSignals();

// Puts each descriptor at its number and closes all others but the standard
// streams not placed and `keep` (-1: none), which is moved to `parkAbove` (above
// every number placed): returns where `keep` is now (`parkAbove`, or 0 without
// one), -1 at an error. Every source is first moved above every target, so that
// placing one never overwrites another still to be placed.
int placeDescriptors(std::span<const PlacedDescriptor> placed, int parkAbove, int keep);

}  // namespace glimmo::process
