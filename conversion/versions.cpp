/*
 * Reports the VELDRIN_VERSION value and the packer's library versions, unchanged.
 */
#include "conversion/versions.h"

#include "packer/packer.h"

namespace veldrin {

std::string VeldrinVersion() { return VELDRIN_VERSION; }

std::vector<LibraryVersion> LibraryVersions() { return PackingLibraryVersions(); }

}  // namespace veldrin
