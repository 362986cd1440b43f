/*
 * Holds render settings, turns them into a render command line, and lets a dialog edit them. The
 * dialog is built from the given RenderSettings. updateControls keeps the Render button and the
 * alpha box in step with the output name as it is typed. After accept, settings() reads the
 * controls back. Each control's object name is its numeric resource id.
 */
#include "RenderDialog.h"

#include "Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Label and pattern pairs separated by '|' and ended by '||', handed to saveFile.
const char* const kOutputFilter = "PNG image, the last frame (*.png)|*.png|"
                                  "PNG sequence, every frame (*%04d.png)|*%04d.png|"
                                  "MP4 video, H.264 (*.mp4)|*.mp4|"
                                  "MKV video, H.264 (*.mkv)|*.mkv|"
                                  "MOV video, ProRes 4444 with alpha (*.mov)|*.mov||";

// Offered rates; the box stays editable, so others can be typed.
const char* const kRates[] = {"25", "50", "24", "23.976", "30", "29.97", "60", "59.94", "12.5"};

template <class Control>
Control* withId(Control* control, int id)
{
    // The numeric id becomes the object name, so the control can be looked up by it.
    control->setObjectName(QString::number(id));
    return control;
}

QSpinBox* spinBox(int id, int low, int high, int value)
{
    auto* box = withId(new QSpinBox, id);
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

}

QStringList RenderSettings::arguments() const
{
    // The size goes as WIDTHxHEIGHT, for example 1920x1080.
    QStringList list{QStringLiteral("render"), QStringLiteral("-"),
                     QStringLiteral("-o"), output,
                     QStringLiteral("--frames"), QString::number(frames),
                     QStringLiteral("--fps"), rate,
                     QStringLiteral("--size"), QStringLiteral("%1x%2").arg(width).arg(height),
                     QStringLiteral("--quiet"), QStringLiteral("--progress")};
    // These flags are added only when set.
    if (alpha)
        list << QStringLiteral("--alpha");
    if (guides)
        list << QStringLiteral("--guides");
    return list;
}

RenderDialog::RenderDialog(const RenderSettings& settings, QWidget* parent)
    : QDialog(parent)
    , m_output(withId(new QLineEdit(settings.output), IDC_RENDER_OUTPUT))
    , m_outputNote(withId(new QLabel(QStringLiteral("\"-\" is standard output, for velmora render in a shell; "
                                                    "here, give a file to render to.")),
                          IDC_RENDER_OUTPUT_NOTE))
    , m_frames(spinBox(IDC_RENDER_FRAMES, 1, 10'000'000, settings.frames))
    , m_rate(withId(new QComboBox, IDC_RENDER_RATE))
    , m_width(spinBox(IDC_RENDER_WIDTH, 1, 8192, settings.width))
    , m_height(spinBox(IDC_RENDER_HEIGHT, 1, 8192, settings.height))
    , m_alpha(withId(new QCheckBox(QStringLiteral("Transparent where nothing is drawn (alpha)")), IDC_RENDER_ALPHA))
    , m_guides(withId(new QCheckBox(QStringLiteral("Stage outline and diagonals (guides)")), IDC_RENDER_GUIDES))
    , m_render(nullptr)
{
    setObjectName(QStringLiteral("IDD_RENDER"));
    setWindowTitle(QStringLiteral("Render"));

    auto* browse = withId(new QPushButton(QStringLiteral("Browse...")), IDC_RENDER_BROWSE);
    connect(browse, &QPushButton::clicked, this, &RenderDialog::OnBrowse);
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(m_output, 1);
    outputRow->addWidget(browse);

    m_rate->setEditable(true);
    // A number, a decimal or a fraction such as 30000/1001; velmora render
    // judges the range.
    m_rate->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+(\\.[0-9]+)?(/[0-9]+)?")), m_rate));
    for (const char* rate : kRates)
        m_rate->addItem(QString::fromLatin1(rate));
    // The box is editable, so a saved rate not in the list is still shown.
    m_rate->setCurrentText(settings.rate);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_width);
    sizeRow->addWidget(new QLabel(QStringLiteral("by")));
    sizeRow->addWidget(m_height);
    sizeRow->addWidget(new QLabel(QStringLiteral("pixels")), 1);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(m_rate);
    rateRow->addWidget(new QLabel(QStringLiteral("frames a second")), 1);

    m_alpha->setChecked(settings.alpha);
    m_guides->setChecked(settings.guides);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Output file:"), outputRow);
    m_outputNote->setWordWrap(true);
    form->addRow(QString(), m_outputNote);
    auto* hint = new QLabel(QStringLiteral("A name with a frame-number pattern, such as frames/f%04d.png, "
                                           "gets every frame; .png alone gets the last."));
    hint->setWordWrap(true);
    form->addRow(QString(), hint);
    form->addRow(QStringLiteral("Frames:"), m_frames);
    form->addRow(QStringLiteral("Frame rate:"), rateRow);
    form->addRow(QStringLiteral("Size:"), sizeRow);
    form->addRow(QString(), m_alpha);
    form->addRow(QString(), m_guides);

    auto* buttons = new QDialogButtonBox;
    m_render = withId(buttons->addButton(QStringLiteral("Render"), QDialogButtonBox::AcceptRole), IDOK);
    m_render->setDefault(true);
    withId(buttons->addButton(QDialogButtonBox::Cancel), IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(m_output, &QLineEdit::textChanged, this, &RenderDialog::updateControls);
    updateControls();
}

void RenderDialog::updateControls()
{
    const QString output = m_output->text().trimmed();
    const bool standardOutput = output == QStringLiteral("-");
    // Rendering needs a real file name: an empty name and "-" both disable it.
    m_render->setEnabled(!output.isEmpty() && !standardOutput);
    m_outputNote->setVisible(standardOutput);
    // H.264 has no alpha to keep.
    const QString extension = QFileInfo(output).suffix().toLower();
    // Alpha stays enabled for .png, .mov or no name yet; "out.mkv" disables it.
    m_alpha->setEnabled(output.isEmpty() || extension == QStringLiteral("png") || extension == QStringLiteral("mov"));
}

void RenderDialog::OnBrowse()
{
    const QString current = m_output->text().trimmed();
    // With no name, the save dialog starts from mp4 and title.mp4; otherwise it starts from the
    // current name and its suffix.
    const std::string extension = current.isEmpty() ? "mp4" : QFileInfo(current).suffix().toStdString();
    const std::string initial = current.isEmpty() ? "title.mp4" : current.toStdString();
    // When no path comes back, the output text is left as it was.
    if (const std::optional<std::string> path = CurrentServices().saveFile(extension, initial, kOutputFilter))
        m_output->setText(QString::fromStdString(*path));
}

RenderSettings RenderDialog::settings() const
{
    RenderSettings chosen;
    chosen.output = m_output->text().trimmed();
    chosen.frames = m_frames->value();
    chosen.rate = m_rate->currentText().trimmed();
    chosen.width = m_width->value();
    chosen.height = m_height->value();
    // A disabled alpha box gives false even when checked, so .mp4 and .mkv never get --alpha.
    chosen.alpha = m_alpha->isEnabled() && m_alpha->isChecked();
    chosen.guides = m_guides->isChecked();
    return chosen;
}
