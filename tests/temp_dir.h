#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace veldrin::test {

// A fresh, empty folder under the system's temporary folder, removed with
// everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "veldrin-test-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& pName) const { return m_path / pName; }

    // A file of pBytes bytes; returns its path.
    std::filesystem::path File(const std::string& pName, std::size_t pBytes) const {
        const std::filesystem::path path = m_path / pName;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(pBytes, 'x');
        return path;
    }

protected:
    std::filesystem::path m_path;
};

}  // namespace veldrin::test
