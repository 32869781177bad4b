#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <string>
#include <vector>

#include "conversion/conversion.h"  // EncodingOptions

class QCheckBox;
class QComboBox;
class QLabel;
class QSettings;
class QLineEdit;
class QSlider;
class QToolButton;

namespace veldrin {

// What the panel's controls say for the next conversion: how each image is
// encoded (a row's own encoding still wins, through WithOwnEncoding) and
// whether the movie file is compressed as a whole.
struct WindowOptions {
    EncodingOptions Encoding;
    bool Compress = false;
    bool Classes = false;  // every image's two ActionScript classes (a SWC library has them anyway)
    std::string Package;   // the classes' package as typed ("com.example.art"); empty: top level
    bool Smooth = false;   // bitmaps filtered when the host scales or rotates them
    bool operator==(const WindowOptions&) const = default;
};

// The conversion options beside the list: "compress", "Keep JPEG files",
// "Animate GIFs", the JPEG quality and the encoding; and in a row of their
// own, which the window puts under the list, "ActionScript classes" with their
// "Package" (checked as it is typed, what is wrong shown beside it) and
// "Smooth when scaled". The quality slider runs 0 to 10 and stands for tens of
// quality; that step is taken here alone, so every reader of the options
// sees the quality itself. Any change of any control is told once, by
// OptionsChanged, with every option as it is now.
class OptionsPanel : public QWidget {
    Q_OBJECT

public:
    explicit OptionsPanel(QWidget* pParent = nullptr);

    WindowOptions Options() const;
    // What is wrong with the package typed, for a user; empty when nothing is.
    QString PackageProblemText() const;
    // Puts the focus in the package, for a Convert refused because of it.
    void FocusPackage();
    // The controls that take the focus, in their tab order.
    QList<QWidget*> TabChain() const;
    // The classes' options in one row, for the window to place under the list.
    QWidget* ClassesRow() const { return classesRow; }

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
    void InitializeClasses();
    void CheckPackage();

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
    QWidget* classesRow = nullptr;
    QCheckBox* classesBox = nullptr;
    QLabel* packageLabel = nullptr;
    QLineEdit* packageEdit = nullptr;
    QLabel* packageError = nullptr;
    QCheckBox* smoothBox = nullptr;
    QCheckBox* animateBox = nullptr;
};

}  // namespace veldrin
