/*
 * Turns a column number into a three-way comparer of two rows, for columns ordered by facts
 * outside the row: pixel count or movie bytes from the image survey, encoding name, or class name.
 * Unknown facts become -1, so those rows sort first. The survey is captured by reference, so it
 * must outlive the returned comparer.
 */
#include "ui/qt/column_orders.h"

#include <cstdint>
#include <cstring>

#include "conversion/class_names.h"
#include "ui/qt/image_survey.h"
#include "ui/qt/resource_table_model.h"

namespace veldrin {
namespace {

// Gets a three-way result from operator< alone: Three(3, 7) is -1, Three(7, 3) is 1, and equal
// values give 0.
template <typename T>
std::int32_t Three(T pX, T pY) {
    return pX < pY ? -1 : (pY < pX ? 1 : 0);
}

// -1 for a file not decoded: before a picture of no pixels.
std::int64_t PixelCount(const ImageSurvey& pSurvey, const ResourceItem& pItem) {
    const ImageFacts* facts = pSurvey.Find(pItem.FileName());
    // A failed decode counts as unknown too, so a decoded 0×0 picture gives 0 and sorts after it.
    if (facts == nullptr || !facts->Decoded || facts->Failed()) {
        return -1;
    }
    return static_cast<std::int64_t>(facts->Width) * static_cast<std::int64_t>(facts->Height);
}

std::int64_t MovieBytes(const ImageSurvey& pSurvey, const ResourceItem& pItem) {
    const ImageFacts* facts = pSurvey.Find(pItem.FileName());
    // Zero bytes is treated as unknown, so the row sorts with rows not yet sized.
    if (facts == nullptr || !facts->Sized || facts->SymbolBytes == 0) {
        return -1;
    }
    return static_cast<std::int64_t>(facts->SymbolBytes);
}

}  // namespace

ResourceList::ItemCompare TableColumnOrder(int pColumn, const ImageSurvey& pSurvey, Encoding pDefault) {
    switch (pColumn) {
    case kThumbnailColumn:
    case kDimensionsColumn:
        return [&pSurvey](const ResourceItem& pX, const ResourceItem& pY) {
            return Three(PixelCount(pSurvey, pX), PixelCount(pSurvey, pY));
        };
    case kInMovieColumn:
        return [&pSurvey](const ResourceItem& pX, const ResourceItem& pY) {
            return Three(MovieBytes(pSurvey, pX), MovieBytes(pSurvey, pY));
        };
    case kEncodingColumn:
        return [pDefault](const ResourceItem& pX, const ResourceItem& pY) {
            // strcmp may return any magnitude; comparing it with 0 turns, say, 5 into 1.
            const int order = std::strcmp(EncodingName(pX.EncodingOverride().value_or(pDefault)),
                                          EncodingName(pY.EncodingOverride().value_or(pDefault)));
            return Three(order, 0);
        };
    case kClassColumn:
        // By the name each class is made from; a renamed collision sorts beside the class it met.
        return [](const ResourceItem& pX, const ResourceItem& pY) {
            return Three(ClassNameOf(pX.InstanceName()), ClassNameOf(pY.InstanceName()));
        };
    default:
        return {};
    }
}

}  // namespace veldrin
