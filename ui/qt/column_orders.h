#pragma once

#include "ui/model/resource_list.h"

namespace veldrin {

class ImageSurvey;

// The orderings of the table's columns that the list does not know itself:
// the picture and "W × H" by pixel count, "In movie" by bytes, "Encoding"
// by the encoding's name (pDefault for rows without one of their own).
// Files not yet decoded or sized order before every known one. Empty for the
// list's own columns. The survey is read while sorting only.
ResourceList::ItemCompare TableColumnOrder(int pColumn, const ImageSurvey& pSurvey, Encoding pDefault);

}  // namespace veldrin
