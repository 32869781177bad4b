#include "ui/qt/options_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>

#include "ui/model/resource_list.h"
#include "ui/qt/layout_scale.h"
#include "ui/qt/named.h"

namespace veldrin {
namespace {

// One step of the slider is this much JPEG quality: 0 to 10 gives 0 to 100.
constexpr int kQualityStep = 10;

}  // namespace

OptionsPanel::OptionsPanel(QWidget* pParent) : QWidget(pParent) {
    setObjectName(QStringLiteral("optionsPanel"));
    const LayoutScale scale(font());
    compressBox = Named(new QCheckBox(QStringLiteral("compress"), this), "compressBox");
    compressBox->setToolTip(
        QStringLiteral("Compress the whole movie file with zlib (a CWS file instead of FWS).\n"
                       "The images are the same either way: each is stored by its encoding, already\n"
                       "compressed in its own way; this packs the file as a whole, which makes it a\n"
                       "little smaller still."));
    compressBox->setContentsMargins(scale.X(5), 0, 0, 0);
    InitializeQuality();
    InitializeEncoding();
    animateBox = Named(new QCheckBox(QStringLiteral("Animate GIFs"), this), "animateBox");
    animateBox->setToolTip(
        QStringLiteral("An animated GIF becomes a sprite that plays all its frames, at 15 frames per second,\n"
                       "each picture stored by the encoding above. Off, only its first frame is taken.\n"
                       "The GIF's loop count is not kept: a sprite loops."));
    qualityValue->setText(QString::number(Options().Encoding.JpegQuality));

    auto* quality = new QHBoxLayout;
    quality->setContentsMargins(scale.X(5), 0, 0, 0);
    quality->addWidget(qualityLabel);
    quality->addStretch(1);
    quality->addWidget(qualityValue);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scale.Y(2));
    // Beside "compress": the window's smallest size has no height to spare.
    auto* boxes = new QHBoxLayout;
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->addWidget(compressBox);
    boxes->addWidget(animateBox);
    boxes->addStretch(1);
    column->addLayout(boxes);
    column->addSpacing(scale.Y(5));
    column->addLayout(quality);
    column->addWidget(qualitySlider);
    column->addSpacing(scale.Y(5));
    column->addWidget(encodingLabel);
    column->addWidget(encodingBox);

    const auto changed = [this] { emit OptionsChanged(Options()); };
    connect(compressBox, &QCheckBox::toggled, this, changed);
    connect(qualitySlider, &QSlider::valueChanged, this, changed);
    connect(encodingBox, &QComboBox::currentIndexChanged, this, changed);
    connect(animateBox, &QCheckBox::toggled, this, changed);
}

void OptionsPanel::InitializeQuality() {
    qualityLabel = Named(new QLabel(QStringLiteral("JPEG Quality"), this), "qualityLabel");
    qualityValue = Named(new QLabel(this), "qualityValue");
    qualityValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qualitySlider = Named(new QSlider(Qt::Horizontal, this), "qualitySlider");
    qualitySlider->setRange(0, 100 / kQualityStep);
    qualitySlider->setSingleStep(1);
    qualitySlider->setPageStep(5);
    qualitySlider->setTickInterval(1);
    qualitySlider->setTickPosition(QSlider::TicksBelow);
    qualitySlider->setToolTip(
        QStringLiteral("The JPEG quality of the images' colour, 0 (smallest) to 100 (finest).\n"
                       "Transparency is kept exactly at every quality."));
    qualitySlider->setValue(kDefaultJpegQuality / kQualityStep);
    connect(qualitySlider, &QSlider::valueChanged, qualityValue,
            [this] { qualityValue->setText(QString::number(Options().Encoding.JpegQuality)); });
}

void OptionsPanel::InitializeEncoding() {
    const LayoutScale scale(font());
    encodingLabel = Named(new QLabel(QStringLiteral("Encoding"), this), "encodingLabel");
    encodingLabel->setContentsMargins(scale.X(5), 0, 0, 0);
    encodingBox = Named(new QComboBox(this), "encodingBox");
    for (const Encoding encoding : kEncodings) {
        encodingBox->addItem(QString::fromLatin1(EncodingName(encoding)), static_cast<int>(encoding));
    }
    encodingBox->setToolTip(
        QStringLiteral("How the images are stored: JPEG (colour at the quality above, exact transparency),\n"
                       "Lossless or PNG (every pixel exact), or Auto (per image: lossless unless it\n"
                       "costs more than 20 % over JPEG). Right-click rows to choose for them alone."));
}

WindowOptions OptionsPanel::Options() const {
    WindowOptions options;
    options.Compress = compressBox->isChecked();
    options.Encoding.JpegQuality = qualitySlider->value() * kQualityStep;
    const auto last = static_cast<int>(kEncodings.size()) - 1;
    options.Encoding.Mode = kEncodings[static_cast<std::size_t>(std::clamp(encodingBox->currentIndex(), 0, last))];
    options.Encoding.Animate = animateBox->isChecked();
    return options;
}

QList<QWidget*> OptionsPanel::TabChain() const { return {compressBox, animateBox, qualitySlider, encodingBox}; }

}  // namespace veldrin
