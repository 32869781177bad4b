#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <vector>

#include "conversion/conversion.h"  // EncodingOptions

class QCheckBox;
class QComboBox;
class QLabel;
class QSettings;
class QSlider;
class QToolButton;

namespace veldrin {

// What the panel's controls say for the next conversion: how each image is
// encoded (a row's own encoding still wins, through WithOwnEncoding) and
// whether the movie file is compressed as a whole.
struct WindowOptions {
    EncodingOptions Encoding;
    bool Compress = false;
    bool operator==(const WindowOptions&) const = default;
};

// The conversion options beside the list: "compress", the JPEG quality and
// the encoding. The quality slider runs 0 to 10 and stands for tens of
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

    // Every remembered control from pSettings (a value it does not hold, or
    // one the control cannot take, leaves the control at its default), and
    // back into them.
    void Restore(const QSettings& pSettings);
    void Save(QSettings& pSettings) const;
    // Every remembered control back at the value it starts with.
    void RestoreDefaults();

signals:
    void OptionsChanged(const WindowOptions& pOptions);

private:
    // A control whose value outlives the program, under pKey; its value now
    // is its default. Remembering a new option is one call of this.
    void Remember(const char* pKey, QWidget* pControl);
    void InitializeQuality();
    void InitializeEncoding();

    struct Remembered {
        QString Key;
        QWidget* Control;
        QVariant Default;
    };
    std::vector<Remembered> m_remembered;

    QCheckBox* compressBox = nullptr;
    QCheckBox* keepJpegBox = nullptr;
    QLabel* qualityLabel = nullptr;
    QLabel* qualityValue = nullptr;
    QSlider* qualitySlider = nullptr;
    QLabel* encodingLabel = nullptr;
    QComboBox* encodingBox = nullptr;
    QToolButton* defaultsButton = nullptr;
};

}  // namespace veldrin
