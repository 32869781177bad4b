#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "conversion/bitmap_cache.h"

namespace veldrin {

// What the list shows of one file beside its name: a thumbnail over a
// checkerboard, its pixel size, and the bytes its symbol takes in the movie
// at the current encoding options.
struct ImageFacts {
    QImage Thumbnail;  // null until decoded
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    bool Decoded = false;
    std::string Problem;          // why the file did not decode, as the decoder put it (naming the file)
    bool Sized = false;           // at the current options
    std::size_t SymbolBytes = 0;  // 0 when the file did not encode
    bool Lossless = false;        // the bitmap is stored lossless (so Auto chose lossless)
    std::uint32_t Frames = 1;     // the sprite's frames: more than 1 for an animated GIF, once sized

    bool Failed() const { return !Problem.empty(); }
};

// A listed file as the survey sizes it: its symbol's bytes depend on the
// instance name, and on the row's own encoding when it has one.
struct SurveyFile {
    std::filesystem::path File;
    std::u16string Name;
    std::optional<Encoding> Own;
};

// Thumbnails and encoded sizes of the listed files, made on background
// threads: thumbnails before sizes, rows the view shows before the others.
// Encoded bitmaps go into the shared cache, where the preview and Convert
// find them. Results reach the owner's thread queued and are kept only when
// they still match the file's place in the list and the current options, so
// a late result of a removed file or of an older quality never shows; a size
// job that is outdated (other options, name or own encoding, or its file
// removed) is stopped through its stop token as well.
class ImageSurvey : public QObject {
    Q_OBJECT

public:
    static constexpr int kThumbnailSide = 32;

    ImageSurvey(std::shared_ptr<BitmapCache> pCache, QObject* pParent = nullptr);
    ~ImageSurvey() override;  // stops what runs and waits for it

    // Files new to the list are queued, known ones under another name or
    // own encoding sized again; the others are untouched, so this costs only
    // the files handed over.
    void UpdateFiles(const std::vector<SurveyFile>& pFiles);
    // Files removed from the list, the others untouched: their facts go and
    // their work still to come is stopped.
    void RemoveFiles(const std::vector<std::filesystem::path>& pFiles);
    // Sizes made at other options are forgotten and made again (a file's own
    // encoding still wins over the options' one, by WithOwnEncoding).
    void SetOptions(const EncodingOptions& pOptions);
    const EncodingOptions& Options() const { return m_options; }
    // A row the view shows asks for its file: its thumbnail comes next.
    void Hurry(const std::filesystem::path& pFile);
    // While held, queued work is put aside and nothing new starts (what runs
    // finishes): the selected image's preview has the cores to itself.
    void SetHeld(bool pHeld);

    const ImageFacts* Find(const std::filesystem::path& pFile) const;
    // The files that did not decode, as their keys.
    std::vector<QString> FailedFiles() const;
    std::size_t ThumbnailsPending() const { return m_iThumbnailsPending; }
    std::size_t SizesPending() const { return m_iSizesPending; }

signals:
    void Updated(const QString& pFile);  // as the list's FileName native path
    void DecodeFailed(const QString& pFile);
    void SizesDone();

private:
    struct Shared;
    struct Entry {
        ImageFacts Facts;
        std::u16string Name;
        std::optional<Encoding> Own;
        std::uint64_t SizeAsked = 0;  // only the latest size job's result counts
        std::stop_source SizeStop;    // of the latest size job: stopped once it is outdated
        bool Hurried = false;
    };

    void Take(const SurveyFile& pFile);
    void Forget(Entry& pEntry);
    void QueueThumbnail(const QString& pKey, int pPriority);
    // A new size job for the entry, outdating any earlier one.
    void QueueSize(const QString& pKey, Entry& pEntry);
    // A job for the entry's latest size request.
    void StartSize(const QString& pKey, const Entry& pEntry);
    void OnThumbnail(const QString& pKey, QImage pThumb, std::uint32_t pWidth, std::uint32_t pHeight,
                     std::string pProblem);
    void OnSize(const QString& pKey, std::uint64_t pAsked, std::size_t pBytes, bool pLossless, std::uint32_t pFrames);

    std::shared_ptr<BitmapCache> m_cache;
    std::shared_ptr<Shared> m_shared;
    QThreadPool m_pool;
    EncodingOptions m_options;
    bool m_bHeld = false;
    QHash<QString, Entry> m_entries;
    std::size_t m_iThumbnailsPending = 0;
    std::size_t m_iSizesPending = 0;
};

// A file's key in the survey: its native path.
inline QString SurveyKey(const std::filesystem::path& pFile) { return QString::fromStdString(pFile.native()); }

// pImage (straight RGBA) made to fit a pSide square, composited over a
// checkerboard, so that transparency shows. Drawn at pPixelRatio device
// pixels per pSide unit, so that it stays sharp on a screen at 200 %.
QImage MakeThumbnail(const QImage& pImage, int pSide, qreal pPixelRatio = 1.0);
// The checkerboard preview and thumbnails are drawn over.
QImage Checkerboard(int pWidth, int pHeight, int pCell);

}  // namespace veldrin
