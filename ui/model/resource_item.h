#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/conversion.h"
#include "conversion/instance_name.h"

namespace veldrin {

// One collected image. Its file, index and size are fixed when it is added;
// the user's instance name and own encoding, and what the checks and the last
// conversion found, change later. All on the window's thread: workers read a
// snapshot of the list (ResourceList::Snapshot), never the items.
class ResourceItem {
public:
    // Reads the file's size; throws std::filesystem::filesystem_error when
    // the file is missing or its size cannot be read.
    explicit ResourceItem(std::filesystem::path pFileName);

    std::int32_t Index() const { return m_iUniqueIndex; }
    const std::filesystem::path& FileName() const { return m_strFileName; }
    const std::string& WorkFileName() const { return m_strWorkFileName; }
    void SetWorkFileName(std::string pWorkFileName) { m_strWorkFileName = std::move(pWorkFileName); }
    const std::u16string& InstanceName() const { return m_strInstanceName; }
    void SetInstanceName(std::u16string pInstanceName) { m_strInstanceName = std::move(pInstanceName); }
    float FileSize() const { return m_fFileSize; }  // kilobytes of 1024 bytes
    // This image's own encoding, when the user chose one for it; else the window's.
    const std::optional<Encoding>& EncodingOverride() const { return m_encodingOverride; }
    void SetEncodingOverride(std::optional<Encoding> pEncoding) { m_encodingOverride = pEncoding; }

    // Why the file cannot be converted, as its header check found (empty
    // while unchecked or fine), and why the last conversion failed on it.
    const std::string& Problem() const { return m_strProblem; }
    void SetProblem(std::string pProblem) { m_strProblem = std::move(pProblem); }
    const std::string& Failure() const { return m_strFailure; }
    void SetFailure(std::string pFailure) { m_strFailure = std::move(pFailure); }

private:
    std::int32_t m_iUniqueIndex;
    std::filesystem::path m_strFileName;
    std::string m_strWorkFileName;
    std::u16string m_strInstanceName;
    float m_fFileSize;
    std::optional<Encoding> m_encodingOverride;
    std::string m_strProblem;
    std::string m_strFailure;
};

// Whether an extension names a format the list takes (PNG, JPEG, GIF), in any
// letter case: ".png", ".Jpg", ".JPEG" and ".gif" are, ".swf" and "" are not.
bool IsImageExtension(std::string_view pExtension);

}  // namespace veldrin
