#include "packer/pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/stop.h"
#include "packer/animation.h"
#include "packer/image_ids.h"

namespace veldrin {

namespace {

// How far ahead of the consumer entries may be claimed, per job. The consumer
// prepares images too, and while it works on a large one the others must not
// run out of room: finished symbols are small (JPEG and compressed alpha), the
// decoded images, one per thread, are what costs memory.
constexpr std::size_t kSymbolsPerJob = 8;
// And however large the symbols: past this many bytes waiting, no more
// entries are claimed until the consumer takes some. The next one the
// consumer needs is always claimable then (all waiting ones come after it
// only once it is claimed), so the cap never stalls the pipeline.
constexpr std::size_t kWaitingBytes = std::size_t{24} << 20;

// An entry made ready for the movie, without ids: those depend on how many
// the images before it take, which animations make known only as they come.
struct Prepared {
    std::shared_ptr<const EncodedBitmap> Bitmap;  // a still image
    std::optional<AnimatedImage> Animation;       // or an animated one, read and planned
    std::exception_ptr Failure;

    std::size_t Bytes() const { return Bitmap ? Bitmap->Body.size() : Animation ? Animation->File.size() : 0; }
};

// The bitmaps when no source is given: encoded here.
std::shared_ptr<const EncodedBitmap> Encoded(const std::filesystem::path& pFile, const EncodingOptions& pOptions,
                                             const std::stop_token& pStop) {
    return std::make_shared<const EncodedBitmap>(EncodeBitmap(pFile, pOptions, pStop));
}

// The one place where an entry's own encoding meets the packer's options.
Prepared PrepareEntry(const ImageEntry& pEntry, const EncodingOptions& pOptions, const BitmapSource& pSource,
                      const std::stop_token& pStop) {
    const EncodingOptions options = WithOwnEncoding(pOptions, pEntry.OwnEncoding);
    Prepared prepared;
    prepared.Animation = ReadAnimation(pEntry.FileName, options, pStop);
    if (!prepared.Animation) {
        prepared.Bitmap = pSource(pEntry.FileName, options, pStop);
    }
    return prepared;
}

// Appends a prepared entry with the ids the packer gives it now.
void AppendPrepared(Packer& pPacker, const ImageEntry& pEntry, const Prepared& pPrepared,
                    const std::stop_token& pStop) {
    pPacker.CheckRoomFor(pEntry.FileName);
    if (pPrepared.Animation) {
        pPacker.AppendAnimatedImage(*pPrepared.Animation, pEntry.InstanceName,
                                    WithOwnEncoding(pPacker.Options(), pEntry.OwnEncoding), pStop);
        return;
    }
    ImageSymbol symbol;
    try {
        symbol = AssembleImageSymbol(*pPrepared.Bitmap, pEntry.InstanceName, pPacker.NextImageIds(), pPacker.Smooth());
    } catch (const std::bad_alloc&) {
        throw Error(pEntry.FileName.string() + ": not enough memory to convert this image");
    }
    pPacker.AppendImageSymbol(symbol);
}

// Entries are claimed in list order, never more than m_iWindow ahead of the
// consumer: that bounds the decoded images (one per thread) and the finished
// symbols waiting, however long the list. The consumer (the calling thread)
// prepares entries too whenever the one it needs next is not ready yet, so it
// seldom sleeps and a job costs one thread fewer; handing work between
// threads costs far more than the bookkeeping.
class SymbolPipeline {
public:
    SymbolPipeline(std::span<const ImageEntry> pEntries, const Packer& pPacker, unsigned pJobs, std::stop_token pStop,
                   const BitmapSource& pSource)
        : m_entries(pEntries),
          m_stop(std::move(pStop)),
          m_options(pPacker.Options()),
          m_source(pSource),
          m_iWindow(kSymbolsPerJob * static_cast<std::size_t>(pJobs)),
          m_slots(pEntries.size()) {
        for (unsigned i = 1; i < pJobs; ++i) {
            m_helpers.emplace_back([this] { Help(); });
        }
    }
    ~SymbolPipeline() {
        {
            std::lock_guard lock(m_mutex);
            m_bAbort = true;
        }
        m_room.notify_all();
        for (std::thread& helper : m_helpers) {
            helper.join();
        }
    }
    SymbolPipeline(const SymbolPipeline&) = delete;
    SymbolPipeline& operator=(const SymbolPipeline&) = delete;

    // Entry pIndex prepared, by whichever thread got to it; rethrows its failure.
    Prepared Take(std::size_t pIndex) {
        std::unique_lock lock(m_mutex);
        while (!m_slots[pIndex].has_value()) {
            // Whoever prepares entry pIndex sees the stop too and fills its slot soon.
            ThrowIfStopRequested(m_stop);
            if (CanClaim()) {
                PrepareNext(lock);
            } else {
                m_bConsumerWaiting = true;
                m_ready.wait(lock);
                m_bConsumerWaiting = false;
            }
        }
        Prepared prepared = std::move(*m_slots[pIndex]);
        m_slots[pIndex].reset();
        m_iWaiting -= prepared.Bytes();
        m_iConsumed = pIndex + 1;
        lock.unlock();
        m_room.notify_one();
        if (prepared.Failure) {
            std::rethrow_exception(prepared.Failure);
        }
        return prepared;
    }

private:
    bool CanClaim() const {
        return m_iNext < m_slots.size() && m_iNext < m_iConsumed + m_iWindow && m_iWaiting < kWaitingBytes;
    }

    // Claims the next entry and prepares it with the lock released.
    void PrepareNext(std::unique_lock<std::mutex>& pLock) {
        const std::size_t index = m_iNext++;
        pLock.unlock();
        Prepared prepared = Prepare(index);
        pLock.lock();
        m_iWaiting += prepared.Bytes();
        m_slots[index] = std::move(prepared);
    }

    void Help() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_room.wait(lock, [&] { return m_bAbort || m_iNext >= m_slots.size() || CanClaim(); });
            if (m_bAbort || m_iNext >= m_slots.size() || m_stop.stop_requested()) {
                return;
            }
            PrepareNext(lock);
            if (m_bConsumerWaiting) {
                m_ready.notify_one();
            }
        }
    }

    Prepared Prepare(std::size_t pIndex) const {
        try {
            return PrepareEntry(m_entries[pIndex], m_options, m_source, m_stop);
        } catch (...) {
            return {nullptr, std::nullopt, std::current_exception()};
        }
    }

    std::span<const ImageEntry> m_entries;
    const std::stop_token m_stop;
    const EncodingOptions m_options;
    const BitmapSource& m_source;
    const std::size_t m_iWindow;
    std::mutex m_mutex;
    std::condition_variable m_ready;  // a slot was filled while the consumer waited
    std::condition_variable m_room;   // the window moved on
    std::vector<std::optional<Prepared>> m_slots;
    std::size_t m_iNext = 0;
    std::size_t m_iConsumed = 0;
    std::size_t m_iWaiting = 0;  // bytes of finished symbols not yet taken
    bool m_bConsumerWaiting = false;
    bool m_bAbort = false;
    std::vector<std::thread> m_helpers;
};

bool AddInline(Packer& pPacker, std::span<const ImageEntry> pEntries,
               const std::function<bool(std::size_t)>& pAfterEach, const std::stop_token& pStop,
               const BitmapSource& pSource) {
    for (std::size_t i = 0; i < pEntries.size(); ++i) {
        pPacker.CheckRoomFor(pEntries[i].FileName);
        AppendPrepared(pPacker, pEntries[i], PrepareEntry(pEntries[i], pPacker.Options(), pSource, pStop), pStop);
        if (!pAfterEach(i + 1)) {
            return false;
        }
    }
    return true;
}

}  // namespace

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

bool AddImages(Packer& pPacker, std::span<const ImageEntry> pEntries, unsigned pJobs,
               const std::function<bool(std::size_t)>& pAfterEach, std::stop_token pStop, const BitmapSource& pSource) {
    const unsigned jobs = pJobs == 0 ? DefaultJobs() : pJobs;
    const BitmapSource source = pSource ? pSource : BitmapSource(Encoded);
    if (jobs == 1 || pEntries.size() < 2) {
        return AddInline(pPacker, pEntries, pAfterEach, pStop, source);
    }
    // Entries past the 16-bit id range are never prepared; adding them fails in order.
    const std::span<const ImageEntry> fitting = pEntries.first(std::min(pPacker.RoomForImages(), pEntries.size()));
    SymbolPipeline pipeline(fitting, pPacker, std::min<unsigned>(jobs, static_cast<unsigned>(fitting.size())), pStop,
                            source);
    for (std::size_t i = 0; i < pEntries.size(); ++i) {
        pPacker.CheckRoomFor(pEntries[i].FileName);
        AppendPrepared(pPacker, pEntries[i], pipeline.Take(i), pStop);
        if (!pAfterEach(i + 1)) {
            return false;
        }
    }
    return true;
}

}  // namespace veldrin
