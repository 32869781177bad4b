#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "conversion/bitmap_cache.h"
#include "ui/qt/image_checker.h"
#include "ui/qt/image_survey.h"
#include "ui/qt/status_area.h"

class QTimer;

namespace veldrin {

class ResourceList;

// What is known of each listed file, keyed by its path, whatever its row:
// why its header check refused it, why the last conversion failed on it,
// and, through the survey it keeps, whether its data decoded, its thumbnail,
// pixel size and bytes in the movie. The window tells it the list's events;
// the table shows what it holds.
class FileFacts : public QObject {
    Q_OBJECT

public:
    explicit FileFacts(std::shared_ptr<BitmapCache> pCache, QObject* pParent = nullptr);
    ~FileFacts() override;

    // The list's events. Rows from pFrom on are new: their headers are
    // checked and the survey takes them.
    void Appended(const ResourceList& pList, std::size_t pFrom);
    // The files at pRows are back in the list (an undo): checked and surveyed again.
    void Returned(const ResourceList& pList, const std::set<std::size_t>& pRows);
    // These files left the list: what was known of them goes.
    void Removed(const std::vector<std::filesystem::path>& pGone);
    // The files at pRows have a new instance name or an own encoding: both
    // count in their symbols' bytes.
    void Changed(const ResourceList& pList, const std::set<std::size_t>& pRows);
    // The encoding options rows without their own are sized at.
    void SetOptions(const EncodingOptions& pOptions);

    // Why the last conversion failed on pFile; all forgotten at once.
    void SetFailure(const std::filesystem::path& pFile, std::string pMessage);
    void ClearFailures();

    // Why pFile cannot be converted, one reason a line: the last failure, the
    // header's problem, or else the decoder's; empty when none is known.
    std::string ProblemText(const std::filesystem::path& pFile) const;
    // The files ProblemText has something to say about: few, if any.
    std::vector<std::filesystem::path> FilesWithProblems() const;

    // Whether header verdicts are still to come.
    bool CheckingHeaders() const;
    // Every listed file's symbol bytes at the current options, as far as known.
    SymbolSum SumSymbols(const ResourceList& pList) const;
    ImageSurvey& Survey() { return *m_survey; }
    const ImageSurvey& Survey() const { return *m_survey; }

signals:
    // Some rows' problems may have changed: verdicts of a long list are
    // told a few times a second, and at once after the last; a failure at
    // once. A file that fails to decode is told by the survey itself.
    void ProblemsChanged();

private:
    struct Verdicts {
        std::string Header;
        std::string Failure;
    };

    void OnChecked(const std::filesystem::path& pFile, const std::string& pProblem);

    QTimer* m_checkTimer = nullptr;  // gathers header verdicts into one change
    // Only files with something wrong, by native path.
    std::unordered_map<std::string, Verdicts> m_verdicts;
    std::unique_ptr<ImageSurvey> m_survey;
    // Last, so that it goes first: no verdict reaches a store half gone.
    std::unique_ptr<ImageChecker> m_checker;
};

}  // namespace veldrin
