/*
 * Turns a GIF into movie frames. ForEachPicture merges runs of identical consecutive pictures into
 * one picture with a summed count of movie frames. PlanAnimation walks the file once to record
 * each picture's count and the size, and refuses files that run too long. StreamAnimatedSymbol
 * later decodes the same bytes a second time. For each picture it appends a bitmap tag and a shape
 * tag, then a sprite over all the shapes, and finally the placement. The ids come from ImageIds,
 * and its picture count must match the count the plan found.
 */
#include "packer/animation.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "base/error.h"
#include "base/stop.h"
#include "encoder/tag_maker.h"

namespace veldrin {

namespace {

bool SamePicture(const RgbaImage& pA, const RgbaImage& pB) { return pA.Pixels == pB.Pixels; }

// Calls pEach(picture, movie frames) for every distinct picture in turn; the
// picture is the reader's, valid during the call alone.
template <typename Each>
void ForEachPicture(GifFrames& pFrames, Each&& pEach) {
    // shown starts empty, and the first frame is never compared with it.
    RgbaImage shown;  // the last picture handed on, to tell a repeat
    std::uint32_t frames = 0;
    while (pFrames.Next()) {
        const std::uint32_t lasts = MovieFramesFor(pFrames.Delay());
        // A repeat of the previous picture only lengthens that picture's run. For example,
        // pictures A, A, B lasting 3, 2 and 2 movie frames are handed on as A for 5, then B for 2.
        if (pFrames.Number() > 1 && SamePicture(pFrames.Picture(), shown)) {
            frames += lasts;
            continue;
        }
        if (pFrames.Number() > 1) {
            // A picture is handed on only when a different one arrives, once its full run is
            // known.
            pEach(shown, frames);
        }
        shown = pFrames.Picture();
        frames = lasts;
    }
    // If the reader yields no frame at all, this still calls pEach once, with an empty picture and
    // zero frames.
    pEach(shown, frames);
}

void CheckLength(std::uint64_t pMovieFrames, std::size_t pGifFrames, const std::string& pName) {
    // The total is a 64-bit sum, so it cannot wrap before it is compared.
    if (pMovieFrames > kMaxSpriteFrames) {
        throw Error(pName + ": its first " + std::to_string(pGifFrames) + " frames last " +
                    std::to_string(pMovieFrames) + " movie frames at " + std::to_string(kMovieFrameRate) +
                    " per second; a sprite holds at most " + std::to_string(kMaxSpriteFrames));
    }
}

}  // namespace

std::uint32_t AnimationPlan::MovieFrames() const {
    std::uint64_t frames = 0;
    for (const std::uint32_t each : PictureFrames) {
        frames += each;
    }
    // PlanAnimation has already refused any total above kMaxSpriteFrames.
    return static_cast<std::uint32_t>(frames);
}

std::optional<AnimationPlan> PlanAnimation(std::span<const std::uint8_t> pFile, const std::string& pName,
                                           const std::stop_token& pStop) {
    GifFrames frames(pFile, pName, pStop);
    AnimationPlan plan;
    std::uint64_t movieFrames = 0;
    ForEachPicture(frames, [&](const RgbaImage& pPicture, std::uint32_t pFrames) {
        plan.Width = pPicture.Width;
        plan.Height = pPicture.Height;
        plan.PictureFrames.push_back(pFrames);
        movieFrames += pFrames;
        // The check runs after every picture, so an overlong file is refused as soon as its
        // running total passes the limit. The message counts the GIF frames read up to that point.
        CheckLength(movieFrames, frames.Number(), pName);
    });
    plan.GifFrames = frames.Number();
    // The count is of GIF frames, not distinct pictures, so a two-frame GIF of one repeated
    // picture still gets a plan, with a single picture.
    if (plan.GifFrames < 2) {
        return std::nullopt;
    }
    return plan;
}

std::optional<AnimatedImage> ReadAnimation(const std::filesystem::path& pImageName, const EncodingOptions& pOptions,
                                           const std::stop_token& pStop) {
    // The header is read first, so the whole file is read only for a GIF when Animate is set.
    if (!pOptions.Animate || ReadImageHeader(pImageName).Format != ImageFormat::Gif) {
        return std::nullopt;
    }
    // The file bytes stay in the image because StreamAnimatedSymbol decodes them again.
    AnimatedImage image{pImageName, ReadImageFile(pImageName, pStop), {}};
    std::optional<AnimationPlan> plan = PlanAnimation(image.File, pImageName.string(), pStop);
    if (!plan) {
        return std::nullopt;
    }
    image.Plan = std::move(*plan);
    return image;
}

std::string IdBudgetMessage(const std::filesystem::path& pImageName, std::size_t pPictures, std::int64_t pIdsLeft) {
    return pImageName.string() + ": its " + std::to_string(pPictures) + " different pictures need " +
           std::to_string(IdsFor(pPictures)) + " character ids and only " + std::to_string(pIdsLeft) +
           " are left (a movie has " + std::to_string(kIdBudget) + ", they are 16-bit)";
}

SymbolFacts StreamAnimatedSymbol(const AnimatedImage& pImage, std::u16string_view pInstanceName,
                                 const EncodingOptions& pOptions, const ImageIds& pIds, const TagAppender& pAppend,
                                 const std::stop_token& pStop, const PictureObserver& pObserve, bool pSmooth) {
    const TagMaker& tags = TagMaker::Instance();
    const std::string name = pImage.FileName.string();
    SymbolFacts facts{pIds.Bitmap, pIds.Depth, pImage.Plan.Width, pImage.Plan.Height};
    facts.Pictures = pIds.Pictures;
    facts.Frames = pImage.Plan.MovieFrames();
    std::vector<SpritePicture> pictures;
    GifFrames frames(pImage.File, name, pStop);
    ForEachPicture(frames, [&](const RgbaImage& pPicture, std::uint32_t pFrames) {
        // Each picture uses the ids at its index, so more pictures than pIds.Pictures would run
        // past the reserved ids. The check after the loop catches fewer.
        if (pictures.size() >= pIds.Pictures) {
            throw Error(name + ": the file changed while it was read");
        }
        const std::size_t index = pictures.size();
        const EncodedBitmap bitmap = EncodePicture(pImage.File, pPicture, pOptions, name, pStop);
        // Each bitmap and shape tag is appended before the sprite that refers to its shape.
        const Bytes bitmapTag = tags.GetBitmapTag(bitmap.Tag, pIds.BitmapOf(index), bitmap.Body);
        const Bytes shapeTag =
            tags.GetDefineShape(pIds.ShapeOf(index), pIds.BitmapOf(index), bitmap.Width, bitmap.Height, pSmooth);
        pAppend(bitmapTag);
        pAppend(shapeTag);
        if (pObserve) {
            pObserve(bitmap, pFrames);
        }
        // The first picture's bitmap tag kind stands for the whole symbol.
        if (index == 0) {
            facts.BitmapTag = bitmap.Tag;
        }
        facts.BitmapBytes += bitmapTag.size();
        // SymbolBytes counts every tag appended, while BitmapBytes counts only the bitmap tags.
        facts.SymbolBytes += bitmapTag.size() + shapeTag.size();
        pictures.push_back({pIds.ShapeOf(index), pFrames});
    });
    if (pictures.size() != pIds.Pictures) {
        throw Error(name + ": the file changed while it was read");
    }
    const Bytes sprite = tags.GetAnimatedSprite(pIds.Sprite, pictures, pIds.Depth);
    // Instance names stop at the first NUL, as a still image's do.
    const Bytes placement =
        tags.GetPlaceObject2(pIds.Sprite, pIds.Depth, pInstanceName.substr(0, pInstanceName.find(u'\0')));
    pAppend(sprite);
    pAppend(placement);
    facts.SymbolBytes += sprite.size() + placement.size();
    return facts;
}

}  // namespace veldrin
