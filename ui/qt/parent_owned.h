#pragma once

#include <memory>
#include <utility>

namespace veldrin {

// Creates a Qt object whose parent (among pArgs) owns it from the first
// moment; the unique_ptr only guards the construction itself.
template <typename T, typename... Args>
T* ParentOwned(Args&&... pArgs) {
    return std::make_unique<T>(std::forward<Args>(pArgs)...).release();
}

}  // namespace veldrin
