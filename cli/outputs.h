#pragma once

// What veldrin-pack writes, kept from what it reads and from itself.

namespace veldrin {

// A standard stream that is closed is opened on /dev/null, so that no file
// opened later takes its number (messages written into a movie, a movie into
// its own spool file); standard input write-only and standard output and
// error read-only, so that using them still fails. Returns whether standard
// output was open.
bool OpenClosedStandardStreams();

}  // namespace veldrin
