#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "conversion/conversion.h"

namespace veldrin {

// One self-overwriting line on a terminal: "[37/2000] photos/x.png  1.2 s",
// the image just packed and the time since the start. Silent when disabled
// (standard error is no terminal, or --quiet).
class ProgressLine : public ConversionReporter {
public:
    // pStrict: a warning fails the conversion (nothing is written) instead of being printed.
    ProgressLine(std::FILE* pOut, bool pEnabled, std::vector<std::string> pPaths, bool pStrict = false);
    ~ProgressLine() override { EndLine(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void UpdateStatusLabel(const std::string&) override {}
    void UpdateProgress(std::int32_t pCount) override;
    // "veldrin-pack: warning: ..." on its own line.
    void Warn(const std::string& pLine) override;
    // Ends the line, so that what is printed next starts on its own.
    void EndLine();

    // The line for pCount images done after pSeconds, cut to pColumns
    // (0: no limit) by shortening the path from its start.
    static std::string Text(std::size_t pCount, std::size_t pTotal, const std::string& pPath, double pSeconds,
                            std::size_t pColumns);

private:
    std::FILE* m_pOut;
    bool m_bEnabled;
    bool m_bStrict;
    std::vector<std::string> m_lstPaths;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_lastShown{};
    bool m_bLineOpen = false;
};

// Whether standard error is a terminal.
bool StderrIsTerminal();

}  // namespace veldrin
