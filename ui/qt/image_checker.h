#pragma once

#include <QObject>
#include <QThreadPool>

#include <filesystem>
#include <functional>
#include <string>

namespace veldrin {

// Reads the header of each file handed to it on a background thread, so that
// adding a hundred files never holds up the window, and gives each verdict
// (why the file cannot be converted, or "") to a callback on the thread that
// owns the checker. Verdicts still under way when it is destroyed are dropped.
class ImageChecker : public QObject {
    Q_OBJECT

public:
    using Verdict = std::function<void(const std::filesystem::path& pFile, const std::string& pProblem)>;

    explicit ImageChecker(Verdict pVerdict, QObject* pParent = nullptr);
    ~ImageChecker() override;  // waits for the checks running now: each reads a few bytes

    void Check(const std::filesystem::path& pFile);
    // Whether a verdict is still to come.
    bool Busy() const { return m_iPending > 0; }

private:
    Verdict m_verdict;
    QThreadPool m_pool;
    int m_iPending = 0;  // owner's thread only
};

}  // namespace veldrin
