/*
 * Gives a test a known locale environment. The constructor records each of the five locale
 * variables, unsets them all, and then sets only the requested ones. The destructor puts each
 * recorded value back, or unsets any variable that had none.
 */
#pragma once

#include <array>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veldrin::test {

// The locale variables for one test: every one of them unset but those given,
// and all put back as they were at the end.
class ScopedLocaleEnvironment {
public:
    using Setting = std::pair<const char*, const char*>;

    // Delegates to the vector form so that both forms of construction share one path.
    ScopedLocaleEnvironment(std::initializer_list<Setting> pSettings)
        : ScopedLocaleEnvironment(std::vector<Setting>(pSettings)) {}
    explicit ScopedLocaleEnvironment(const std::vector<Setting>& pSettings) {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (const char* value = std::getenv(kNames[i])) {
                m_saved[i] = value;
            }
            ::unsetenv(kNames[i]);
        }
        for (const auto& [name, value] : pSettings) {
            ::setenv(name, value, 1);
        }
    }
    ~ScopedLocaleEnvironment() {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            // An empty optional means the variable was unset beforehand, so it is unset again
            // rather than set to an empty string.
            if (m_saved[i]) {
                ::setenv(kNames[i], m_saved[i]->c_str(), 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
    }
    // Copying is deleted because two copies would each restore the environment when they go out of
    // scope.
    ScopedLocaleEnvironment(const ScopedLocaleEnvironment&) = delete;
    ScopedLocaleEnvironment& operator=(const ScopedLocaleEnvironment&) = delete;

private:
    static constexpr std::array<const char*, 5> kNames = {"LC_ALL", "LC_COLLATE", "LC_NUMERIC", "LC_MESSAGES", "LANG"};
    std::array<std::optional<std::string>, kNames.size()> m_saved;
};

}  // namespace veldrin::test
