#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// A fresh folder under the system's temp folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::random_device seed;
        m_path = std::filesystem::temp_directory_path() / ("veldrin-model-" + std::to_string(seed()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    // A file of pBytes bytes; returns its path.
    std::filesystem::path File(const std::string& pName, std::size_t pBytes) const {
        const std::filesystem::path path = m_path / pName;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << std::string(pBytes, 'x');
        return path;
    }

private:
    std::filesystem::path m_path;
};
