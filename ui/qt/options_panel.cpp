/*
 * Builds the conversion options' controls, reads them back as one WindowOptions and keeps them
 * across runs. The constructor creates every control through the three Initialize methods, lays
 * them out and registers the stored ones with Remember. Only then does it connect their change
 * signals, each of which emits OptionsChanged with a freshly read Options(). Remember records a
 * settings key, the control and its value at that moment as its default. Restore, Save and
 * RestoreDefaults walk that list, using ControlValue and SetControlValue to turn a control into a
 * QVariant and back. The package field is checked on every edit by CheckPackage, which shows
 * PackageProblemText beside it.
 */
#include "ui/qt/options_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSettings>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "conversion/class_names.h"
#include "ui/model/resource_list.h"
#include "ui/qt/layout_scale.h"
#include "ui/qt/named.h"

namespace veldrin {
namespace {

// One step of the slider is this much JPEG quality: 0 to 10 gives 0 to 100.
constexpr int kQualityStep = 10;

// A remembered control's value as it is stored: a box's tick, a slider's
// position, a choice's name (so that a new choice in the list moves nothing).
QVariant ControlValue(const QWidget* pControl) {
    if (const auto* box = qobject_cast<const QCheckBox*>(pControl)) {
        return box->isChecked();
    }
    if (const auto* slider = qobject_cast<const QSlider*>(pControl)) {
        return slider->value();
    }
    if (const auto* choice = qobject_cast<const QComboBox*>(pControl)) {
        return choice->currentText();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(pControl)) {
        return edit->text();
    }
    // Any other kind of widget yields an invalid QVariant, so only these four kinds are worth
    // passing to Remember.
    return {};
}

// Returns whether the control took pValue; a value it cannot hold (a
// settings file edited by hand, a choice no longer offered) is refused.
bool SetControlValue(QWidget* pControl, const QVariant& pValue) {
    // Every value is compared as text: a QVariant holding a bool reads "true" or "false" and an
    // int reads as its digits. A value read from a settings file and a default taken by
    // ControlValue therefore go through the same checks.
    const QString text = pValue.toString();
    if (auto* box = qobject_cast<QCheckBox*>(pControl)) {
        // Only the exact words are taken: "1", "yes" or "True" is refused and leaves the box as it
        // is.
        if (text != QLatin1String("true") && text != QLatin1String("false")) {
            return false;
        }
        box->setChecked(text == QLatin1String("true"));
        return true;
    }
    if (auto* slider = qobject_cast<QSlider*>(pControl)) {
        bool ok = false;
        const int value = text.toInt(&ok);
        // The number must parse and lie in the slider's range: with the quality slider's 0 to 10,
        // "12" or "abc" is refused.
        if (!ok || value < slider->minimum() || value > slider->maximum()) {
            return false;
        }
        slider->setValue(value);
        return true;
    }
    if (auto* choice = qobject_cast<QComboBox*>(pControl)) {
        // findText matches the whole text, so a stored name no longer among the items gives -1 and
        // is refused.
        const int index = choice->findText(text);
        if (index < 0) {
            return false;
        }
        choice->setCurrentIndex(index);
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(pControl)) {
        edit->setText(text);  // a package typed wrong is shown wrong, with its error
        return true;
    }
    return false;
}

}  // namespace

OptionsPanel::OptionsPanel(QWidget* pParent) : QWidget(pParent) {
    setObjectName(QStringLiteral("optionsPanel"));
    // The indents and spacing below, and in each Initialize method, are computed by LayoutScale
    // from the panel's font, not given in fixed pixels.
    const LayoutScale scale(font());
    compressBox = Named(new QCheckBox(QStringLiteral("compress"), this), "compressBox");
    compressBox->setToolTip(
        QStringLiteral("Compress the whole movie file with zlib (a CWS file instead of FWS).\n"
                       "The images are the same either way: each is stored by its encoding, already\n"
                       "compressed in its own way; this packs the file as a whole, which makes it a\n"
                       "little smaller still."));
    compressBox->setContentsMargins(scale.X(5), 0, 0, 0);
    keepJpegBox = Named(new QCheckBox(QStringLiteral("Keep JPEG files"), this), "keepJpegBox");
    keepJpegBox->setToolTip(
        QStringLiteral("Put baseline JPEG files into the movie as they are, without encoding them again:\n"
                       "no loss added, and they show fully opaque. Other images follow the encoding."));
    keepJpegBox->setContentsMargins(scale.X(5), 0, 0, 0);
    // The order matters: the slot InitializeQuality connects calls Options(), which reads the
    // encoding and class controls. The quality slider must not change before InitializeEncoding
    // and InitializeClasses have built them.
    InitializeQuality();
    InitializeEncoding();
    InitializeClasses();
    // The slider got its first value before its slot was connected, so the number beside it is
    // filled in here, once every control Options() reads exists; position 8 shows 80.
    qualityValue->setText(QString::number(Options().Encoding.JpegQuality));

    auto* quality = new QHBoxLayout;
    quality->setContentsMargins(scale.X(5), 0, 0, 0);
    quality->addWidget(qualityLabel);
    quality->addStretch(1);
    quality->addWidget(qualityValue);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scale.Y(1));
    column->addWidget(compressBox);
    column->addWidget(keepJpegBox);
    column->addWidget(animateBox);
    column->addLayout(quality);
    // classesRow is not in this column: the window places it through ClassesRow().
    column->addWidget(qualitySlider);
    // "Restore defaults" as an icon at the end of the last label's row: the
    // column must still fit a screen at 200 % with every option in it.
    auto* encoding = new QHBoxLayout;
    encoding->setContentsMargins(0, 0, 0, 0);
    encoding->addWidget(encodingLabel);
    encoding->addStretch(1);
    encoding->addWidget(defaultsButton);
    column->addLayout(encoding);
    column->addWidget(encodingBox);

    // Remember takes each control's current value as its default, so these calls must follow every
    // control's starting value. classesBox, packageEdit and smoothBox live in classesRow but are
    // remembered all the same.
    Remember("options/compress", compressBox);
    Remember("options/keepJpeg", keepJpegBox);
    Remember("options/quality", qualitySlider);
    Remember("options/encoding", encodingBox);
    Remember("options/classes", classesBox);
    Remember("options/package", packageEdit);
    Remember("options/smooth", smoothBox);
    Remember("options/animateGifs", animateBox);

    // Each change produces one OptionsChanged carrying every option read afresh, so a listener
    // never needs the previous ones.
    const auto changed = [this] { emit OptionsChanged(Options()); };
    connect(compressBox, &QCheckBox::toggled, this, changed);
    connect(keepJpegBox, &QCheckBox::toggled, this, changed);
    connect(qualitySlider, &QSlider::valueChanged, this, changed);
    connect(encodingBox, &QComboBox::currentIndexChanged, this, changed);
    connect(classesBox, &QCheckBox::toggled, this, changed);
    // The package is checked before the signal goes out, so the error label is already current
    // when listeners react.
    connect(packageEdit, &QLineEdit::textChanged, this, [this, changed] {
        CheckPackage();
        changed();
    });
    connect(smoothBox, &QCheckBox::toggled, this, changed);
    connect(animateBox, &QCheckBox::toggled, this, changed);
}

void OptionsPanel::InitializeQuality() {
    qualityLabel = Named(new QLabel(QStringLiteral("JPEG Quality"), this), "qualityLabel");
    qualityValue = Named(new QLabel(this), "qualityValue");
    qualityValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qualitySlider = Named(new QSlider(Qt::Horizontal, this), "qualitySlider");
    // The slider runs 0 to 10, and Options() multiplies by kQualityStep, so position 5 means
    // quality 50.
    qualitySlider->setRange(0, 100 / kQualityStep);
    qualitySlider->setSingleStep(1);
    // One page step moves the quality by 50.
    qualitySlider->setPageStep(5);
    qualitySlider->setTickInterval(1);
    qualitySlider->setTickPosition(QSlider::TicksBelow);
    qualitySlider->setToolTip(
        QStringLiteral("The JPEG quality of the images' colour, 0 (smallest) to 100 (finest).\n"
                       "Transparency is kept exactly at every quality."));
    // Integer division: a default that is not a multiple of ten lands on the slider step below it.
    qualitySlider->setValue(kDefaultJpegQuality / kQualityStep);
    // Shows the quality as Options() computes it, not the slider's position.
    connect(qualitySlider, &QSlider::valueChanged, qualityValue,
            [this] { qualityValue->setText(QString::number(Options().Encoding.JpegQuality)); });
}

void OptionsPanel::InitializeEncoding() {
    const LayoutScale scale(font());
    encodingLabel = Named(new QLabel(QStringLiteral("Encoding"), this), "encodingLabel");
    encodingLabel->setContentsMargins(scale.X(5), 0, 0, 0);
    encodingBox = Named(new QComboBox(this), "encodingBox");
    // Items follow kEncodings order, and Options() maps the combo box's index back through
    // kEncodings, so both orders agree by construction; the item data is not read in this file.
    for (const Encoding encoding : kEncodings) {
        encodingBox->addItem(QString::fromLatin1(EncodingName(encoding)), static_cast<int>(encoding));
    }
    encodingBox->setToolTip(
        QStringLiteral("How the images are stored: JPEG (colour at the quality above, exact transparency),\n"
                       "Lossless or PNG (every pixel exact), or Auto (per image: lossless unless it\n"
                       "costs more than 20 % over JPEG). Right-click rows to choose for them alone."));
    defaultsButton = Named(new QToolButton(this), "restoreDefaultsButton");
    defaultsButton->setText(QStringLiteral("Restore defaults"));
    defaultsButton->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    defaultsButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    defaultsButton->setAutoRaise(true);
    // The icon button cannot make the Encoding row taller than a line of text.
    defaultsButton->setFixedHeight(encodingLabel->sizeHint().height());  // the row stays a label's height
    defaultsButton->setToolTip(
        QStringLiteral("Restore defaults: every option as it is when Veldrin starts for the first time"));
    // RestoreDefaults goes through SetControlValue, so each control that changes emits its own
    // signal and OptionsChanged may come once per changed control.
    connect(defaultsButton, &QToolButton::clicked, this, &OptionsPanel::RestoreDefaults);
}

void OptionsPanel::Remember(const char* pKey, QWidget* pControl) {
    // The default is whatever ControlValue reads now: the slider's position rather than the
    // quality, and the encoding's display name.
    m_remembered.push_back({QString::fromLatin1(pKey), pControl, ControlValue(pControl)});
}

// Every value is read before any control changes: a change is told at once,
// and its listener may write the options back.
void OptionsPanel::Restore(const QSettings& pSettings) {
    std::vector<QVariant> values;
    values.reserve(m_remembered.size());
    for (const Remembered& remembered : m_remembered) {
        // An absent key gives an invalid QVariant.
        values.push_back(pSettings.value(remembered.Key));
    }
    for (std::size_t i = 0; i < m_remembered.size(); ++i) {
        // A missing key or a refused value both fall back to the default taken by Remember. A
        // settings file edited to quality 12 leaves the slider at its starting position.
        if (!values[i].isValid() || !SetControlValue(m_remembered[i].Control, values[i])) {
            SetControlValue(m_remembered[i].Control, m_remembered[i].Default);
        }
    }
}

void OptionsPanel::Save(QSettings& pSettings) const {
    for (const Remembered& remembered : m_remembered) {
        // Written as ControlValue gives them: the slider's position, not the quality, and the
        // encoding's name, not its index.
        pSettings.setValue(remembered.Key, ControlValue(remembered.Control));
    }
}

void OptionsPanel::RestoreDefaults() {
    for (const Remembered& remembered : m_remembered) {
        // Controls are reset in the order of the Remember calls.
        SetControlValue(remembered.Control, remembered.Default);
    }
}

// The class options' texts are too long for the column beside the list:
// they stand in a row of their own, which the window puts under the list.
void OptionsPanel::InitializeClasses() {
    const LayoutScale scale(font());
    // A child of the panel but laid out by the window; its own layout below holds the class
    // controls.
    classesRow = Named(new QWidget(this), "classesRow");
    classesBox = Named(new QCheckBox(QStringLiteral("ActionScript classes"), classesRow), "classesBox");
    classesBox->setToolTip(
        QStringLiteral("Give every image two ActionScript 3 classes, named after its instance name:\n"
                       "Logo (a MovieClip showing it) and LogoBitmapData (its pixels), so that\n"
                       "compilers and getDefinition reach it by class. A SWC library always has them."));
    packageLabel = Named(new QLabel(QStringLiteral("Package"), classesRow), "packageLabel");
    packageEdit = Named(new QLineEdit(classesRow), "packageEdit");
    packageEdit->setMinimumWidth(scale.X(70));
    packageEdit->setPlaceholderText(QStringLiteral("top level"));
    packageEdit->setToolTip(QStringLiteral("The classes' package, such as com.example.art; empty: the top level."));
    packageLabel->setBuddy(packageEdit);
    // Starts empty and hidden; CheckPackage fills and shows it when PackageProblemText is not
    // empty.
    packageError = Named(new QLabel(classesRow), "packageError");
    // It takes the room there is and never widens the window: the whole text is its tooltip.
    packageError->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette warning = packageError->palette();
    // A darkened red for the error text, set on the label's own palette so no other widget changes
    // colour.
    warning.setColor(QPalette::WindowText, QColor(Qt::red).darker(130));
    packageError->setPalette(warning);
    packageError->hide();
    smoothBox = Named(new QCheckBox(QStringLiteral("Smooth when scaled"), classesRow), "smoothBox");
    smoothBox->setToolTip(
        QStringLiteral("Filter the images when the movie that shows them scales or rotates them,\n"
                       "instead of showing their pixels as blocks. At their own size nothing changes."));
    auto* row = new QHBoxLayout(classesRow);
    row->setContentsMargins(0, scale.Y(3), 0, 0);
    row->setSpacing(scale.X(6));
    row->addWidget(classesBox);
    row->addSpacing(scale.X(6));
    row->addWidget(packageLabel);
    // Stretches 1 and 2 share the leftover room while the error shows; when it is hidden, the
    // field takes it all.
    row->addWidget(packageEdit, 1);
    row->addWidget(packageError, 2);
    row->addSpacing(scale.X(6));
    row->addWidget(smoothBox);
    // Belongs to the main column, not classesRow; the constructor places it after keepJpegBox.
    animateBox = Named(new QCheckBox(QStringLiteral("Animate GIFs"), this), "animateBox");
    animateBox->setToolTip(
        QStringLiteral("An animated GIF becomes a sprite that plays all its frames, at 15 frames per second,\n"
                       "each picture stored by the encoding above. Off, only its first frame is taken.\n"
                       "The GIF's loop count is not kept: a sprite loops."));
    animateBox->setContentsMargins(scale.X(5), 0, 0, 0);
}

// Checked at every keystroke, so what is wrong shows while it is typed.
void OptionsPanel::CheckPackage() {
    const QString problem = PackageProblemText();
    packageError->setText(problem);
    packageError->setToolTip(problem);
    // An empty problem hides the label, so a corrected package clears the message at the same
    // keystroke.
    packageError->setVisible(!problem.isEmpty());
}

QString OptionsPanel::PackageProblemText() const {
    // Trimmed the same way Options() trims it, so surrounding spaces are never a problem.
    // std::nullopt means nothing is wrong and becomes an empty QString.
    const std::optional<std::string> problem = PackageProblem(packageEdit->text().trimmed().toStdString());
    return problem ? QString::fromStdString(*problem) : QString();
}

void OptionsPanel::FocusPackage() {
    packageEdit->setFocus(Qt::OtherFocusReason);
    // With the whole text selected, typing replaces it at once.
    packageEdit->selectAll();
}

WindowOptions OptionsPanel::Options() const {
    WindowOptions options;
    options.Compress = compressBox->isChecked();
    options.Encoding.KeepJpeg = keepJpegBox->isChecked();
    // The only place where the slider position becomes a quality: position 7 gives JpegQuality 70.
    options.Encoding.JpegQuality = qualitySlider->value() * kQualityStep;
    const auto last = static_cast<int>(kEncodings.size()) - 1;
    // currentIndex() is -1 when nothing is selected, and the clamp turns that into kEncodings[0],
    // keeping the index in range.
    options.Encoding.Mode = kEncodings[static_cast<std::size_t>(std::clamp(encodingBox->currentIndex(), 0, last))];
    options.Classes = classesBox->isChecked();
    // Sent trimmed, so " com.example.art " becomes "com.example.art", just as the check saw it.
    options.Package = packageEdit->text().trimmed().toStdString();
    options.Smooth = smoothBox->isChecked();
    options.Encoding.Animate = animateBox->isChecked();
    return options;
}

QList<QWidget*> OptionsPanel::TabChain() const {
    // Labels are left out. The order follows the screen: the options column top to bottom, then
    // the classes row left to right.
    return {compressBox,    keepJpegBox, animateBox,  qualitySlider, encodingBox,
            defaultsButton, classesBox,  packageEdit, smoothBox};
}

}  // namespace veldrin
