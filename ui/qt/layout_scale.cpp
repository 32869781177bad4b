/*
 * Converts layout numbers given in design cells of 6 by 12 pixels into pixels of the font in use.
 * The constructor measures the font once; X, Y, Rect and Size then multiply by the stored scales
 * and round to the nearest pixel.
 */
#include "ui/qt/layout_scale.h"

#include <QFontMetricsF>
#include <QString>

#include <cmath>

namespace veldrin {
namespace {

constexpr double kDesignCellWidth = 6.0;
constexpr double kDesignCellHeight = 12.0;

// The average width of the Latin letters, the way the design cell was measured.
double AverageCharWidth(const QFontMetricsF& pMetrics) {
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return pMetrics.horizontalAdvance(letters) / static_cast<double>(letters.size());
}

}  // namespace

LayoutScale::LayoutScale(const QFont& pFont) {
    const QFontMetricsF metrics(pFont);
    m_dScaleX = AverageCharWidth(metrics) / kDesignCellWidth;
    // The line height is rounded up first: a 14.2 px font counts as 15, giving a scale of 1.25.
    m_dScaleY = std::ceil(metrics.height()) / kDesignCellHeight;
}

// With a scale of 1.25, X(100) gives 125 and X(3) gives 4, since 3.75 rounds to the nearest
// integer.
int LayoutScale::X(int pValue) const { return static_cast<int>(std::lround(pValue * m_dScaleX)); }

int LayoutScale::Y(int pValue) const { return static_cast<int>(std::lround(pValue * m_dScaleY)); }

QRect LayoutScale::Rect(int pX, int pY, int pWidth, int pHeight) const {
    return QRect(X(pX), Y(pY), X(pWidth), Y(pHeight));
}

QSize LayoutScale::Size(int pWidth, int pHeight) const { return QSize(X(pWidth), Y(pHeight)); }

}  // namespace veldrin
