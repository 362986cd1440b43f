/*
 * Shows one text block's fade settings in a dialog and writes the user's changes back to that
 * block. The fade check boxes change the block as soon as they are clicked. The two sliders are
 * recorded when the dialog opens and are written to the block on OK only if they were moved. The
 * constructor builds the controls and then calls OnInitDialog to load the block's values. With a
 * null block the dialog loads and changes nothing.
 */
#include "FadeControlDialog.h"

#include "TextBlock.h"
#include "TextSliders.h"
#include "OkCancelColumn.h"
#include "SliderReadout.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <functional>

namespace {

// Setting the object name to the id in decimal lets a caller find each control by its id.
QSlider* slider(int id, int minimum, int maximum)
{
    auto* control = new QSlider(Qt::Horizontal);
    control->setObjectName(QString::number(id));
    control->setRange(minimum, maximum);
    return control;
}

// The format callback turns each slider position into the text of its readout.
QGroupBox* sliderGroup(const QString& title, QSlider* slider, std::function<QString(int)> format)
{
    auto* group = new QGroupBox(title);
    auto* column = new QVBoxLayout(group);
    column->addLayout(SliderWithReadout(slider, std::move(format)));
    return group;
}

}

// FirstTextBlock() returns null when no blocks exist, so the dialog then shows its default values.
FadeControlDialog::FadeControlDialog(QWidget* parent) : FadeControlDialog(FirstTextBlock(), parent) {}

FadeControlDialog::FadeControlDialog(TextBlock* block, QWidget* parent)
    : QDialog(parent), m_block(block)
{
    setWindowTitle(QStringLiteral("Fade"));

    m_fadeInCheck = new QCheckBox(QStringLiteral("Fade In"));
    m_fadeInCheck->setObjectName(QString::number(IDC_FADE_IN));
    connect(m_fadeInCheck, &QCheckBox::clicked, this, &FadeControlDialog::OnFadeIn);
    m_fadeOutCheck = new QCheckBox(QStringLiteral("Fade Out"));
    m_fadeOutCheck->setObjectName(QString::number(IDC_FADE_OUT));
    connect(m_fadeOutCheck, &QCheckBox::clicked, this, &FadeControlDialog::OnFadeOut);
    m_fadeSpeedSlider = slider(IDC_FADE_SPEED, kFadeSpeedMinimum, kFadeSpeedMaximum);
    m_sentenceTimeSlider = slider(IDC_SENTENCE_TIME, kSentenceTimeMinimum, kSentenceTimeMaximum);

    auto* checks = new QHBoxLayout;
    checks->addWidget(m_fadeInCheck);
    checks->addWidget(m_fadeOutCheck);
    auto* left = new QVBoxLayout;
    left->addLayout(checks);
    // The share of full opacity a fade moves each frame, and frames.
    left->addWidget(sliderGroup(QStringLiteral("Fade Speed"), m_fadeSpeedSlider,
                                [](int position) { return QString::number(FadeStepFromPosition(position), 'f', 2); }));
    left->addWidget(sliderGroup(QStringLiteral("Sentance Time"), m_sentenceTimeSlider,
                                [](int position) { return QStringLiteral("%1 frames").arg(position); }));
    left->addStretch();

    auto* right = MakeOkCancelColumn(this, [this] { OnOK(); });

    auto* columns = new QHBoxLayout(this);
    columns->addLayout(left, 1);
    columns->addLayout(right);

    // This call must come after all the controls are built, because it sets their values.
    OnInitDialog();
}

void FadeControlDialog::OnInitDialog()
{
    const TextBlock* block = m_block;
    if (!block)
        return;
    // The flags are ints, and only the value 1 shows as checked.
    m_fadeInCheck->setChecked(block->fadeIn == 1);
    m_fadeOutCheck->setChecked(block->fadeOut == 1);
    m_fadeSpeedSlider->setValue(FadeSpeedPosition(block->fadeStep));
    m_sentenceTimeSlider->setValue(block->sentenceTime);
    // These are read back from the sliders because setValue clamps to the range, so a stored value
    // outside the range is not later taken as a user move.
    m_shownSpeed = m_fadeSpeedSlider->value();
    m_shownTime = m_sentenceTimeSlider->value();
}

void FadeControlDialog::OnFadeIn()
{
    if (TextBlock* block = m_block)
        block->fadeIn = m_fadeInCheck->isChecked() ? 1 : 0;
}

void FadeControlDialog::OnFadeOut()
{
    if (TextBlock* block = m_block)
        block->fadeOut = m_fadeOutCheck->isChecked() ? 1 : 0;
}

void FadeControlDialog::OnOK()
{
    // The block may have changed since the dialog showed it (the remote
    // control): only what the user changed here is given to it.
    if (TextBlock* block = m_block) {
        // If the user left a slider alone, any value another control set meanwhile stays in the
        // block.
        if (m_fadeSpeedSlider->value() != m_shownSpeed)
            block->fadeStep = FadeStepFromPosition(m_fadeSpeedSlider->value());
        if (m_sentenceTimeSlider->value() != m_shownTime)
            block->sentenceTime = m_sentenceTimeSlider->value();
    }
    // The dialog closes with OK even when there is no block.
    accept();
}
