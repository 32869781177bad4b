#include "ui/qt/image_survey.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QSet>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stop_token>
#include <utility>

#include "base/error.h"
#include "base/stop.h"
#include "conversion/image_preview.h"

namespace veldrin {
namespace {

// Queued work runs in this order: a thumbnail a visible row waits for, then
// the others, then the sizes.
constexpr int kHurriedPriority = 3;
constexpr int kThumbnailPriority = 2;
constexpr int kSizePriority = 1;
// Enough for the window to win the cores whenever it has an event to handle.
constexpr int kBackgroundNice = 5;

// The survey's threads yield to the window's: a thousand thumbnails on every
// core must not keep the window from its next event (Linux: nice is per thread).
void YieldToTheWindow() {
    thread_local bool yielded = false;
    if (!yielded) {
        yielded = true;
        setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kBackgroundNice);
    }
}

}  // namespace

// What the owner's thread and the jobs share: which files are still wanted,
// which thumbnails have been started, and the stop of every thumbnail.
struct ImageSurvey::Shared {
    std::mutex Mutex;
    QSet<QString> Wanted;
    QSet<QString> ThumbStarted;
    std::stop_source AllStop;

    bool Claim(const QString& pKey) {
        const std::lock_guard lock(Mutex);
        if (!Wanted.contains(pKey) || ThumbStarted.contains(pKey)) {
            return false;
        }
        ThumbStarted.insert(pKey);
        return true;
    }
    bool IsWanted(const QString& pKey) {
        const std::lock_guard lock(Mutex);
        return Wanted.contains(pKey);
    }
};

QImage Checkerboard(int pWidth, int pHeight, int pCell) {
    QImage board(pWidth, pHeight, QImage::Format_RGB32);
    for (int y = 0; y < pHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(board.scanLine(y));
        for (int x = 0; x < pWidth; ++x) {
            line[x] = ((x / pCell + y / pCell) % 2 == 0) ? qRgb(0xFF, 0xFF, 0xFF) : qRgb(0xCC, 0xCC, 0xCC);
        }
    }
    return board;
}

QImage MakeThumbnail(const QImage& pImage, int pSide, qreal pPixelRatio) {
    const int side = std::max(pSide, static_cast<int>(std::lround(pSide * pPixelRatio)));
    QImage thumb = Checkerboard(side, side, static_cast<int>(std::lround(4 * pPixelRatio)));
    thumb.setDevicePixelRatio(static_cast<qreal>(side) / pSide);
    if (pImage.isNull()) {
        return thumb;
    }
    // A small picture stays sharp; a large one is reduced smoothly.
    const bool reduce = pImage.width() > side || pImage.height() > side;
    const QImage fitted = reduce ? pImage.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation) : pImage;
    QPainter painter(&thumb);
    painter.scale(1.0 / thumb.devicePixelRatio(), 1.0 / thumb.devicePixelRatio());  // in the thumbnail's own pixels
    painter.drawImage((side - fitted.width()) / 2, (side - fitted.height()) / 2, fitted);
    return thumb;
}

ImageSurvey::ImageSurvey(std::shared_ptr<BitmapCache> pCache, QObject* pParent)
    : QObject(pParent), m_cache(std::move(pCache)), m_shared(std::make_shared<Shared>()) {
    m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

ImageSurvey::~ImageSurvey() {
    m_pool.clear();
    m_shared->AllStop.request_stop();
    for (Entry& entry : m_entries) {
        entry.SizeStop.request_stop();
    }
    m_pool.waitForDone();
}

void ImageSurvey::UpdateFiles(const std::vector<SurveyFile>& pFiles) {
    for (const SurveyFile& file : pFiles) {
        Take(file);
    }
}

void ImageSurvey::RemoveFiles(const std::vector<std::filesystem::path>& pFiles) {
    QList<QString> keys;
    keys.reserve(static_cast<qsizetype>(pFiles.size()));
    for (const std::filesystem::path& file : pFiles) {
        const QString key = SurveyKey(file);
        if (const auto found = m_entries.find(key); found != m_entries.end()) {
            Forget(*found);
            m_entries.erase(found);
            keys.push_back(key);
        }
    }
    const std::lock_guard lock(m_shared->Mutex);
    for (const QString& key : keys) {
        m_shared->Wanted.remove(key);
        m_shared->ThumbStarted.remove(key);
    }
}

// An entry about to go: its work still to come is no longer counted, and
// its size job stops.
void ImageSurvey::Forget(Entry& pEntry) {
    pEntry.SizeStop.request_stop();
    m_iThumbnailsPending -= pEntry.Facts.Decoded ? 0u : 1u;
    m_iSizesPending -= pEntry.Facts.Sized ? 0u : 1u;
}

// A new file is queued for its thumbnail and size; a known one under another
// name or encoding is sized again, both being part of the symbol's bytes (the
// thumbnail is kept).
void ImageSurvey::Take(const SurveyFile& pFile) {
    const QString key = SurveyKey(pFile.File);
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        found = m_entries.insert(key, Entry{});
        found->Name = pFile.Name;
        found->Own = pFile.Own;
        {
            const std::lock_guard lock(m_shared->Mutex);
            m_shared->Wanted.insert(key);
        }
        ++m_iThumbnailsPending;
        ++m_iSizesPending;
        QueueThumbnail(key, kThumbnailPriority);
        QueueSize(key, *found);
    } else if (found->Name != pFile.Name || found->Own != pFile.Own) {
        found->Name = pFile.Name;
        found->Own = pFile.Own;
        if (found->Facts.Failed()) {
            return;  // nothing to size
        }
        if (found->Facts.Sized) {
            found->Facts.Sized = false;
            found->Facts.SymbolBytes = 0;
            ++m_iSizesPending;
            emit Updated(key);
        }
        QueueSize(key, *found);  // a job queued before is outdated by it
    }
}

void ImageSurvey::SetOptions(const EncodingOptions& pOptions) {
    if (pOptions == m_options) {
        return;
    }
    const EncodingOptions old = m_options;
    m_options = pOptions;
    m_iSizesPending = 0;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        // A row stored without loss keeps its size, asked or known, when only the quality moved.
        if (SameBitmaps(WithOwnEncoding(old, it->Own), WithOwnEncoding(pOptions, it->Own))) {
            if (!it->Facts.Sized) {
                ++m_iSizesPending;
            }
            continue;
        }
        it->SizeStop.request_stop();  // at the old options
        it->Facts.SymbolBytes = 0;
        if (it->Facts.Failed()) {
            it->Facts.Sized = true;  // nothing to encode
            continue;
        }
        it->Facts.Sized = false;
        ++m_iSizesPending;
        QueueSize(it.key(), *it);
        emit Updated(it.key());
    }
}

void ImageSurvey::Hurry(const std::filesystem::path& pFile) {
    const QString key = SurveyKey(pFile);
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || found->Facts.Decoded || found->Hurried) {
        return;
    }
    found->Hurried = true;
    QueueThumbnail(key, kHurriedPriority);  // whichever copy starts first does the work
}

void ImageSurvey::SetHeld(bool pHeld) {
    if (pHeld == m_bHeld) {
        return;
    }
    m_bHeld = pHeld;
    if (m_bHeld) {
        m_pool.clear();
        return;
    }
    // Everything still to do is queued again; a thumbnail already under way is not done twice.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!it->Facts.Decoded) {
            QueueThumbnail(it.key(), it->Hurried ? kHurriedPriority : kThumbnailPriority);
        }
    }
    // A size job that ran on through the hold is still the latest: whichever
    // of the two comes first answers, from the cache if the other filled it.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!it->Facts.Sized) {
            StartSize(it.key(), *it);
        }
    }
}

const ImageFacts* ImageSurvey::Find(const std::filesystem::path& pFile) const {
    const auto found = m_entries.constFind(SurveyKey(pFile));
    return found == m_entries.constEnd() ? nullptr : &found->Facts;
}

std::vector<QString> ImageSurvey::FailedFiles() const {
    std::vector<QString> failed;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->Facts.Failed()) {
            failed.push_back(it.key());
        }
    }
    return failed;
}

void ImageSurvey::QueueThumbnail(const QString& pKey, int pPriority) {
    if (m_bHeld) {
        return;  // queued when the hold ends
    }
    m_pool.start(
        [this, shared = m_shared, key = pKey, ratio = qGuiApp->devicePixelRatio()] {
            YieldToTheWindow();
            if (!shared->Claim(key)) {
                return;
            }
            const std::stop_token stop = shared->AllStop.get_token();
            const std::filesystem::path file(key.toStdString());
            QImage thumb;
            std::uint32_t width = 0;
            std::uint32_t height = 0;
            std::string problem;
            try {
                const RgbaImage image = DecodeImageFile(file, stop);
                width = image.Width;
                height = image.Height;
                const QImage view(image.Pixels.data(), static_cast<int>(width), static_cast<int>(height),
                                  static_cast<qsizetype>(width) * 4, QImage::Format_RGBA8888);
                thumb = MakeThumbnail(view, kThumbnailSide, ratio);
            } catch (const Stopped&) {
                return;
            } catch (const std::exception& e) {
                // A header can pass its check while the data is broken.
                problem = *e.what() != '\0' ? e.what() : "the image cannot be decoded";
            }
            QMetaObject::invokeMethod(
                this,
                [this, key, thumb = std::move(thumb), width, height, problem = std::move(problem)]() mutable {
                    OnThumbnail(key, std::move(thumb), width, height, std::move(problem));
                },
                Qt::QueuedConnection);
        },
        pPriority);
}

// A job asked for earlier is outdated by this one, even while held: it stops.
void ImageSurvey::QueueSize(const QString& pKey, Entry& pEntry) {
    ++pEntry.SizeAsked;
    pEntry.SizeStop.request_stop();
    pEntry.SizeStop = std::stop_source();
    StartSize(pKey, pEntry);
}

void ImageSurvey::StartSize(const QString& pKey, const Entry& pEntry) {
    if (m_bHeld) {
        return;  // queued when the hold ends
    }
    const std::uint64_t asked = pEntry.SizeAsked;
    const EncodingOptions options = WithOwnEncoding(m_options, pEntry.Own);
    const std::stop_token stop = pEntry.SizeStop.get_token();
    m_pool.start(
        [this, shared = m_shared, cache = m_cache, key = pKey, name = pEntry.Name, options, asked, stop] {
            YieldToTheWindow();
            if (stop.stop_requested() || !shared->IsWanted(key)) {
                return;
            }
            std::size_t bytes = 0;
            bool lossless = false;
            std::uint32_t frames = 1;
            try {
                const std::filesystem::path file(key.toStdString());
                // An animation's every picture counts; each is encoded and let go.
                SymbolFacts facts;
                if (const auto animated = AnimatedSymbolOf(file, name, options, false, stop)) {
                    facts = animated->Facts;
                } else {
                    facts = SymbolFactsOf(*cache->Get(file, options, stop), name);
                }
                bytes = facts.SymbolBytes;
                frames = facts.Frames;
                lossless = facts.BitmapTag != TagCode::DefineBitsJPEG3;
            } catch (const Stopped&) {
                return;
            } catch (const std::exception&) {
                bytes = 0;  // shown as unknown; Convert reports the error
            }
            QMetaObject::invokeMethod(
                this, [this, key, asked, bytes, lossless, frames] { OnSize(key, asked, bytes, lossless, frames); },
                Qt::QueuedConnection);
        },
        kSizePriority);
}

void ImageSurvey::OnThumbnail(const QString& pKey, QImage pThumb, std::uint32_t pWidth, std::uint32_t pHeight,
                              std::string pProblem) {
    const auto found = m_entries.find(pKey);
    if (found == m_entries.end() || found->Facts.Decoded) {
        return;  // removed meanwhile
    }
    found->Facts.Thumbnail = std::move(pThumb);
    found->Facts.Width = pWidth;
    found->Facts.Height = pHeight;
    found->Facts.Decoded = true;
    found->Facts.Problem = std::move(pProblem);
    --m_iThumbnailsPending;
    emit Updated(pKey);
    if (found->Facts.Failed()) {
        emit DecodeFailed(pKey);
    }
}

void ImageSurvey::OnSize(const QString& pKey, std::uint64_t pAsked, std::size_t pBytes, bool pLossless,
                         std::uint32_t pFrames) {
    const auto found = m_entries.find(pKey);
    if (found == m_entries.end() || pAsked != found->SizeAsked) {
        return;  // a file removed meanwhile, or an older quality, name or encoding's
    }
    if (found->Facts.Sized) {
        return;  // answered already, by a job that ran on through a hold
    }
    found->Facts.Sized = true;
    --m_iSizesPending;
    found->Facts.SymbolBytes = pBytes;
    found->Facts.Lossless = pLossless;
    found->Facts.Frames = pFrames;
    emit Updated(pKey);
    if (m_iSizesPending == 0) {
        emit SizesDone();
    }
}

}  // namespace veldrin
