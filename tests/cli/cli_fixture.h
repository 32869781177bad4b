#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "png_writer.h"
#include "run_pack.h"
#include "swf_tags.h"
#include "temp_dir.h"
#include "test_files.h"
#include "zlib_test_util.h"

namespace veldrin::test {

// A folder to run veldrin-pack in, with relative paths, so that messages and
// manifests show the paths as a user types them.
class PackFolder : public ::testing::Test {
protected:
    // Copies a conformance image to pRelative (folders made as needed).
    void Image(const std::string& pRelative, const std::string& pCorpus = "pngsuite/basn6a08.png") const {
        const std::filesystem::path target = m_dir / pRelative;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(Corpus(pCorpus), target, std::filesystem::copy_options::overwrite_existing);
    }
    void Text(const std::string& pRelative, const std::string& pContent) const {
        std::filesystem::create_directories((m_dir / pRelative).parent_path());
        std::ofstream(m_dir / pRelative, std::ios::binary) << pContent;
    }
    PackRun Pack(const std::vector<std::string>& pArgs, const std::string& pStdin = "") const {
        return RunPack(pArgs, m_dir.Path(), pStdin);
    }
    bool Exists(const std::string& pRelative) const { return std::filesystem::exists(m_dir / pRelative); }

    // The movie as a plain file (a CWS body inflated).
    std::vector<std::uint8_t> PlainMovie(const std::string& pRelative) const {
        std::vector<std::uint8_t> movie = ReadFile(m_dir / pRelative);
        if (movie.size() > 8 && movie[0] == 'C') {
            const std::vector<std::uint8_t> body = Inflate(movie, 8);
            movie.resize(8);
            movie.insert(movie.end(), body.begin(), body.end());
            movie[0] = 'F';
        }
        return movie;
    }
    // The placement names of a movie Veldrin wrote, in order.
    std::vector<std::string> Names(const std::string& pRelative) const {
        std::vector<std::string> names;
        for (const Tag& tag : SplitTags(PlainMovie(pRelative), 8 + 45)) {
            if (tag.Code == 26) {
                names.emplace_back(tag.Body.begin() + 6, tag.Body.end() - 1);
            }
        }
        return names;
    }

    TempDir m_dir;
};

}  // namespace veldrin::test
