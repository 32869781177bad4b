/*
 * Draws one self-overwriting progress line and prints warnings around it. The conversion calls
 * UpdateProgress with a count, which picks the path at count - 1 and redraws through Text after a
 * carriage return, at most every 100 ms except for the last image. Warn and EndLine share
 * m_bLineOpen, so that a warning, or whatever is printed after the line, starts at the left
 * margin. The destructor ends the line as well. Text is static and needs no terminal.
 */
#include "cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <array>

#include "base/error.h"
#include "base/escape.h"
#include "cli/inputs.h"

namespace veldrin {

namespace {

// Redrawing more often than this only costs time on long lists of icons.
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::size_t TerminalColumns(std::FILE* pOut) {
    winsize size{};
    // This gives 0 when the stream is no terminal or its size is unknown, which Text reads as no
    // limit.
    return ::ioctl(::fileno(pOut), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

ProgressLine::ProgressLine(std::FILE* pOut, bool pEnabled, std::vector<std::string> pPaths, bool pStrict)
    : m_pOut(pOut), m_bEnabled(pEnabled), m_bStrict(pStrict), m_lstPaths(std::move(pPaths)) {}

std::string ProgressLine::Text(std::size_t pCount, std::size_t pTotal, const std::string& pPath, double pSeconds,
                               std::size_t pColumns) {
    const std::string counter = "[" + std::to_string(pCount) + "/" + std::to_string(pTotal) + "] ";
    std::array<char, 32> time{};
    std::snprintf(time.data(), time.size(), "  %.1f s", pSeconds);
    std::string path = EscapeControlCharacters(pPath);
    const std::size_t fixed = counter.size() + std::string(time.data()).size();
    // The last column stays free: a full line would wrap on some terminals.
    if (pColumns > 0 && fixed + path.size() >= pColumns) {
        // For example, at 40 columns the counter "[37/2000] " (10) and "  1.2 s" (7) give fixed =
        // 17. A 30-byte path makes 47 ≥ 40, so room = 19 and the line is 10 + 3 + 19 + 7 = 39
        // bytes. On very narrow terminals room falls to 0 and only "..." is left.
        const std::size_t room = pColumns > fixed + 4 ? pColumns - fixed - 4 : 0;
        std::size_t cut = path.size() - room;
        // Moving forward past continuation bytes (10xxxxxx) makes the kept tail start on a lead
        // byte, at the cost of up to three more bytes cut.
        while (cut < path.size() && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) {
            ++cut;  // not inside a UTF-8 sequence
        }
        path = "..." + path.substr(cut);
    }
    return counter + path + time.data();
}

void ProgressLine::UpdateProgress(std::int32_t pCount) {
    const auto count = static_cast<std::size_t>(pCount);
    // A negative count becomes a huge size_t here and is dropped like any count past the end of
    // the list.
    if (!m_bEnabled || count == 0 || count > m_lstPaths.size()) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The last image is always drawn, so the final line shows the full count and the total time.
    if (count != m_lstPaths.size() && now - m_lastShown < kRedrawEvery) {
        return;
    }
    m_lastShown = now;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    const std::string line = Text(count, m_lstPaths.size(), m_lstPaths[count - 1], seconds, TerminalColumns(m_pOut));
    std::fprintf(m_pOut, "\r%s\033[K", line.c_str());  // \033[K clears what a longer line left
    std::fflush(m_pOut);
    m_bLineOpen = true;
}

void ProgressLine::Warn(const std::string& pLine) {
    // Strict mode throws before the line is ended; the destructor ends it. Otherwise the warning
    // is printed whether or not progress is enabled.
    if (m_bStrict) {
        throw Error(WarningAsError(pLine));  // nothing is encoded: say what is wrong, not what was done
    }
    EndLine();
    std::fprintf(m_pOut, "veldrin-pack: warning: %s\n", EscapeControlCharacters(pLine).c_str());
    std::fflush(m_pOut);
}

void ProgressLine::EndLine() {
    if (m_bLineOpen) {
        std::fputc('\n', m_pOut);
        std::fflush(m_pOut);
        m_bLineOpen = false;
    }
}

}  // namespace veldrin
