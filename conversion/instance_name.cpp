#include "conversion/instance_name.h"

#include "base/utf.h"

namespace veldrin {

std::string_view FileNamePart(std::string_view pPath) {
    const auto slash = pPath.find_last_of("\\/:");
    return slash == std::string_view::npos ? pPath : pPath.substr(slash + 1);
}

std::u16string DeriveInstanceName(std::string_view pPath) {
    std::string_view name = FileNamePart(pPath);
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return Utf16FromUtf8(name);
}

std::string_view ExtensionOf(std::string_view pPath) {
    const std::string_view name = FileNamePart(pPath);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) {
        return {};
    }
    return name.substr(dot);
}

}  // namespace veldrin
