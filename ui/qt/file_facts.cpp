/*
 * Keeps, for each listed file, the reasons it cannot be converted, and passes the list's add,
 * undo, remove and edit events to a background header checker and to the image survey. Header
 * verdicts return through OnChecked on the owner's thread, and conversion failures come from
 * SetFailure; both land in one map keyed by native path that holds only entries with a non-empty
 * reason. ProblemText and FilesWithProblems merge that map with the survey's decode failures. A
 * single-shot timer limits how often ProblemsChanged fires while checks are pending, and
 * SumSymbols reads sizes from the survey alone.
 */
#include "ui/qt/file_facts.h"

#include <QTimer>

#include <iterator>
#include <unordered_map>
#include <utility>

#include "ui/model/resource_list.h"

namespace veldrin {
namespace {

// How often the rows' marks follow the verdicts while files are checked.
constexpr int kVerdictsMs = 100;

SurveyFile SurveyFileOf(const ResourceItem& pItem) {
    return {pItem.FileName(), pItem.InstanceName(), pItem.EncodingOverride()};
}

// Joins non-empty lines with newlines and skips an empty pLine, so "a", then "", then "b" gives
// "a\nb" with no blank line.
void AddLine(std::string& pText, const std::string& pLine) {
    if (!pLine.empty()) {
        pText += (pText.empty() ? "" : "\n") + pLine;
    }
}

}  // namespace

FileFacts::FileFacts(std::shared_ptr<BitmapCache> pCache, QObject* pParent)
    : QObject(pParent),
      m_survey(std::make_unique<ImageSurvey>(std::move(pCache))),
      m_checker(std::make_unique<ImageChecker>(
          [this](const std::filesystem::path& pFile, const std::string& pProblem) { OnChecked(pFile, pProblem); })) {
    m_checkTimer = new QTimer(this);
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(kVerdictsMs);
    connect(m_checkTimer, &QTimer::timeout, this, &FileFacts::ProblemsChanged);
}

FileFacts::~FileFacts() = default;

// Each new row is queued for a header check and also handed to the survey; the survey gets all of
// them in one call.
void FileFacts::Appended(const ResourceList& pList, std::size_t pFrom) {
    std::vector<SurveyFile> files;
    for (std::size_t row = pFrom; row < pList.Size(); ++row) {
        const ResourceItem& item = pList.Items()[row];
        m_checker->Check(item.FileName());
        files.push_back(SurveyFileOf(item));
    }
    m_survey->UpdateFiles(files);
}

void FileFacts::Returned(const ResourceList& pList, const std::set<std::size_t>& pRows) {
    std::vector<SurveyFile> files;
    for (const std::size_t row : pRows) {
        // Rows past the end of the list are skipped rather than read.
        if (row < pList.Size()) {
            m_checker->Check(pList.Items()[row].FileName());
            files.push_back(SurveyFileOf(pList.Items()[row]));
        }
    }
    m_survey->UpdateFiles(files);
}

void FileFacts::Removed(const std::vector<std::filesystem::path>& pGone) {
    for (const std::filesystem::path& file : pGone) {
        m_verdicts.erase(file.native());
    }
    m_survey->RemoveFiles(pGone);
}

// Only the survey hears of this change: the file on disk is the same, so its header is not checked
// again.
void FileFacts::Changed(const ResourceList& pList, const std::set<std::size_t>& pRows) {
    std::vector<SurveyFile> files;
    for (const std::size_t row : pRows) {
        if (row < pList.Size()) {
            files.push_back(SurveyFileOf(pList.Items()[row]));
        }
    }
    m_survey->UpdateFiles(files);
}

void FileFacts::SetOptions(const EncodingOptions& pOptions) { m_survey->SetOptions(pOptions); }

// A verdict of a file no longer listed is dropped. Checks of a long list come
// back in bursts: the rows (each change looks at every one) hear of them a few
// times a second, not once per image, and at once after the last.
void FileFacts::OnChecked(const std::filesystem::path& pFile, const std::string& pProblem) {
    if (m_survey->Find(pFile) == nullptr) {
        return;
    }
    if (!pProblem.empty()) {
        m_verdicts[pFile.native()].Header = pProblem;
    } else if (const auto found = m_verdicts.find(pFile.native()); found != m_verdicts.end()) {
        found->second.Header.clear();
        if (found->second.Failure.empty()) {
            m_verdicts.erase(found);
        }
    }
    // The checker lowers its pending count before calling here, so the last verdict already sees
    // it idle, stops any waiting timer and is told at once.
    if (!m_checker->Busy()) {
        m_checkTimer->stop();
        emit ProblemsChanged();
    } else if (!m_checkTimer->isActive()) {
        m_checkTimer->start();
    }
}

void FileFacts::SetFailure(const std::filesystem::path& pFile, std::string pMessage) {
    m_verdicts[pFile.native()].Failure = std::move(pMessage);
    emit ProblemsChanged();
}

void FileFacts::ClearFailures() {
    for (auto it = m_verdicts.begin(); it != m_verdicts.end();) {
        it->second.Failure.clear();
        // Entries left with no reason at all are erased, so the map keeps only files that have a
        // problem.
        it = it->second.Header.empty() ? m_verdicts.erase(it) : std::next(it);
    }
    emit ProblemsChanged();
}

// A failure and a header problem that say the same are said once; the
// decoder's reason only when neither says anything.
std::string FileFacts::ProblemText(const std::filesystem::path& pFile) const {
    std::string text;
    if (const auto found = m_verdicts.find(pFile.native()); found != m_verdicts.end()) {
        AddLine(text, found->second.Failure);
        // With Failure "x" and Header "x" the text is "x"; with Header "y" instead it is "x\ny".
        if (found->second.Header != found->second.Failure) {
            AddLine(text, found->second.Header);
        }
    }
    // The survey's decode problem is used only when neither stored reason gave any text.
    if (text.empty()) {
        if (const ImageFacts* facts = m_survey->Find(pFile); facts != nullptr && facts->Failed()) {
            text = facts->Problem;
        }
    }
    return text;
}

std::vector<std::filesystem::path> FileFacts::FilesWithProblems() const {
    std::vector<std::filesystem::path> files;
    for (const auto& [file, verdicts] : m_verdicts) {
        files.emplace_back(file);
    }
    // Decode failures from the survey are added unless the verdicts already listed that file, so
    // no path appears twice.
    for (const QString& key : m_survey->FailedFiles()) {
        std::filesystem::path file(key.toStdString());
        if (!m_verdicts.contains(file.native())) {
            files.push_back(std::move(file));
        }
    }
    return files;
}

bool FileFacts::CheckingHeaders() const { return m_checker->Busy(); }

SymbolSum FileFacts::SumSymbols(const ResourceList& pList) const {
    SymbolSum sum;
    sum.Files = pList.Size();
    for (const ResourceItem& item : pList.Items()) {
        const ImageFacts* facts = m_survey->Find(item.FileName());
        // A file the survey does not know yet, or has not sized, is counted in Unsized and adds no
        // bytes.
        if (facts == nullptr || !facts->Sized) {
            ++sum.Unsized;
        } else {
            sum.Bytes += facts->SymbolBytes;
        }
    }
    return sum;
}

}  // namespace veldrin
