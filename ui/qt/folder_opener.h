#pragma once

#include <QString>

namespace veldrin {

// Shows pFile in the desktop's file manager: asked over D-Bus to show it
// selected (org.freedesktop.FileManager1), or else its folder opened by the
// handler the desktop names for folders. A folder never goes to whatever
// opens web addresses: with no handler for folders it is not opened at all.
// Returns whether one of them took it.
bool ShowInFileManager(const QString& pFile);

}  // namespace veldrin
