#pragma once

// What veldrin-pack writes, kept from what it reads and from itself.

#include "cli/options.h"

namespace veldrin {

// The movie and the manifest against each other and against every list given
// with --files-from (standard input's file for "-"), compared as files:
// device and inode, or for a file not made yet its folder and name. Before
// any list is read, so that nothing given is lost to a slip. Throws
// UsageError naming both. (The images are compared by Convert.)
void CheckOutputsAgainstLists(const Options& pOptions);

// A standard stream that is closed is opened on /dev/null, so that no file
// opened later takes its number (messages written into a movie, a movie into
// its own spool file); standard input write-only and standard output and
// error read-only, so that using them still fails. Returns whether standard
// output was open.
bool OpenClosedStandardStreams();

// Ctrl-C, a kill or a closed terminal while a movie is written: the
// temporary files beside the targets go, the targets keep what they had, and
// the process ends by the same signal (a shell shows 128 + its number: 130,
// 143, 129). Call first, before any thread starts: the signals are held back
// in every thread and taken by one thread that waits for them. A signal that
// was ignored when the program started (nohup) stays ignored.
void RemoveTemporaryFilesOnSignals();

}  // namespace veldrin
