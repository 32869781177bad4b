#pragma once

#include <QList>
#include <QWidget>

#include "conversion/conversion.h"  // EncodingOptions

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

namespace veldrin {

// What the panel's controls say for the next conversion: how each image is
// encoded (a row's own encoding still wins, through WithOwnEncoding) and
// whether the movie file is compressed as a whole.
struct WindowOptions {
    EncodingOptions Encoding;
    bool Compress = false;
    bool operator==(const WindowOptions&) const = default;
};

// The conversion options beside the list: "compress", the JPEG quality, the
// encoding and "Animate GIFs". The quality slider runs 0 to 10 and stands for tens of
// quality; that step is taken here alone, so every reader of the options
// sees the quality itself. Any change of any control is told once, by
// OptionsChanged, with every option as it is now.
class OptionsPanel : public QWidget {
    Q_OBJECT

public:
    explicit OptionsPanel(QWidget* pParent = nullptr);

    WindowOptions Options() const;
    // The controls that take the focus, in their tab order.
    QList<QWidget*> TabChain() const;

signals:
    void OptionsChanged(const WindowOptions& pOptions);

private:
    void InitializeQuality();
    void InitializeEncoding();

    QCheckBox* compressBox = nullptr;
    QLabel* qualityLabel = nullptr;
    QLabel* qualityValue = nullptr;
    QSlider* qualitySlider = nullptr;
    QLabel* encodingLabel = nullptr;
    QComboBox* encodingBox = nullptr;
    QCheckBox* animateBox = nullptr;
};

}  // namespace veldrin
