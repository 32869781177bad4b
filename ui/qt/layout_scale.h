#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace veldrin {

// Layouts are given for a design font whose average character cell is 6 by 12
// pixels; this maps them to the font in use, as the window's layout scales.
class LayoutScale {
public:
    explicit LayoutScale(const QFont& pFont);
    LayoutScale(double pScaleX, double pScaleY) : m_dScaleX(pScaleX), m_dScaleY(pScaleY) {}

    int X(int pValue) const;
    int Y(int pValue) const;
    QRect Rect(int pX, int pY, int pWidth, int pHeight) const;
    QSize Size(int pWidth, int pHeight) const;
    double ScaleX() const { return m_dScaleX; }
    double ScaleY() const { return m_dScaleY; }

private:
    double m_dScaleX;
    double m_dScaleY;
};

}  // namespace veldrin
