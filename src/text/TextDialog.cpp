/*
 * Builds the modal editor for one text block and keeps it in step with that block. The constructor
 * lays out the widgets, then OnInitDialog copies the block into them and records the slider
 * positions and font file in m_shown. The anchor, print-method, file-load and fade controls act on
 * m_block as soon as they are used. Font, colour, point size and pan speed wait for OnOK, which
 * compares shownNow with m_shown field by field. The font choice passes through the g_textFont
 * globals: selectBlockFace and OnSelchangeFontList set them, and OnOK reads g_textFontFile.
 */
#include "TextDialog.h"

#include "FadeControlDialog.h"
#include "FontFileFamily.h"
#include "GetFontFile.h"
#include "Services.h"
#include "TextBlock.h"
#include "TextSliders.h"
#include "OkCancelColumn.h"
#include "SliderReadout.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

// selectBlockFace resets g_textFontFile to the block's own file on each init, so a file kept from
// the last opening never reaches another block unless a face is picked again.
int g_textFontIndex = 0;
std::string g_textFontFile;
std::string g_textFontName;

namespace {

// Readout of a colour slider as the value it stores, e.g. position 37 gives 0.37, shown as "0.37".
QString colourText(int position)
{
    return QString::number(TextColourFromPosition(position), 'f', 2);
}

// Object names are the decimal ids, e.g. IDC_RED gives "1021".
QString idName(int id)
{
    return QString::number(id);
}

QRadioButton* radio(const QString& caption, int id)
{
    auto* button = new QRadioButton(caption);
    button->setObjectName(idName(id));
    // As wide as its caption: a click beside the caption does not count.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

}

TextDialog::TextDialog(QWidget* parent) : TextDialog(FirstTextBlock(), parent) {}

TextDialog::TextDialog(TextBlock* block, QWidget* parent)
    : QDialog(parent), m_block(block)
{
    setWindowTitle(QStringLiteral("Text"));

    auto* load = new QPushButton(QStringLiteral("Load Text File"));
    load->setObjectName(idName(IDC_LOAD_TEXT_FILE));
    connect(load, &QPushButton::clicked, this, &TextDialog::OnLoadTextFile);
    m_fileNameEdit = new QLineEdit;
    m_fileNameEdit->setObjectName(idName(IDC_FILE_NAME));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(load);
    fileRow->addWidget(m_fileNameEdit, 1);

    m_fontList = new QListWidget;
    m_fontList->setObjectName(idName(IDC_FONT_LIST));
    // The list is sorted by text, so its rows do not follow the order fontFamilies returns, and
    // g_textFontIndex is a row in this sorted list.
    m_fontList->setSortingEnabled(true);
    // Room for eight rows: eight line spacings plus the frame above and below.
    m_fontList->setMinimumHeight(m_fontList->fontMetrics().lineSpacing() * 8 + 2 * m_fontList->frameWidth());
    // This fires on every row change, including changes made in code, so filling the list and
    // selecting in it are done under a QSignalBlocker.
    connect(m_fontList, &QListWidget::currentRowChanged, this, &TextDialog::OnSelchangeFontList);
    m_fontStatus = new QLabel;
    m_fontStatus->setObjectName(QStringLiteral("fontStatus"));
    m_fontStatus->setWordWrap(true);
    // Hidden until showFontStatus gets a non-empty message.
    m_fontStatus->hide();
    auto* fontGroup = new QGroupBox(QStringLiteral("choose font"));
    auto* fontColumn = new QVBoxLayout(fontGroup);
    fontColumn->addWidget(m_fontList, 1);
    fontColumn->addWidget(m_fontStatus);

    m_pointSizeSlider = slider(IDC_POINT_SIZE, kPointSizeMaximum);
    auto* pointSizeGroup = new QGroupBox(QStringLiteral("Point Size"));
    (new QVBoxLayout(pointSizeGroup))
        ->addLayout(SliderWithReadout(m_pointSizeSlider,
                                      [](int position) { return QStringLiteral("%1 pt").arg(position); }));

    m_redSlider = slider(IDC_RED, kTextColourMaximum);
    m_greenSlider = slider(IDC_GREEN, kTextColourMaximum);
    m_blueSlider = slider(IDC_BLUE, kTextColourMaximum);
    m_alphaSlider = slider(IDC_ALPHA, kTextColourMaximum);
    auto* colourGroup = new QGroupBox(QStringLiteral("Fill Colour"));
    auto* colourForm = new QFormLayout(colourGroup);
    colourForm->addRow(QStringLiteral("Red"), SliderWithReadout(m_redSlider, colourText));
    colourForm->addRow(QStringLiteral("Green"), SliderWithReadout(m_greenSlider, colourText));
    colourForm->addRow(QStringLiteral("Blue"), SliderWithReadout(m_blueSlider, colourText));
    colourForm->addRow(QStringLiteral("Alpha"), SliderWithReadout(m_alphaSlider, colourText));

    // The buttons of one group box are exclusive among themselves only.
    auto* methodGroup = new QGroupBox(QStringLiteral("PrintMethod"));
    auto* methodGrid = new QGridLayout(methodGroup);
    QRadioButton* allLines = radio(QStringLiteral("Print All Lines"), IDC_PRINT_ALL_LINES);
    connect(allLines, &QRadioButton::clicked, this, &TextDialog::OnPrintAllLines);
    QRadioButton* singleLines = radio(QStringLiteral("Print Single Lines"), IDC_PRINT_SINGLE_LINES);
    connect(singleLines, &QRadioButton::clicked, this, &TextDialog::OnPrintSingleLines);
    QRadioButton* pan = radio(QStringLiteral("Single Line Pan"), IDC_SINGLE_LINE_PAN);
    connect(pan, &QRadioButton::clicked, this, &TextDialog::OnSingleLinePan);
    auto* settings = new QPushButton(QStringLiteral("Settings"));
    settings->setObjectName(idName(IDC_SETTINGS));
    connect(settings, &QPushButton::clicked, this, &TextDialog::OnSettings);
    m_panSpeedSlider = slider(IDC_PAN_SPEED, kPanSpeedMaximum);
    // OnInitDialog indexes this by the block's printMethod, 0 to 2.
    m_methodButtons = {allLines, singleLines, pan};
    methodGrid->addWidget(allLines, 0, 0);
    methodGrid->addWidget(singleLines, 1, 0);
    methodGrid->addWidget(settings, 1, 1);
    methodGrid->addWidget(pan, 2, 0);
    // Pixels a frame.
    methodGrid->addLayout(
        SliderWithReadout(m_panSpeedSlider, [](int position) { return QString::number(position); }), 2, 1);

    auto* locationGroup = new QGroupBox(QStringLiteral("Location"));
    auto* locationGrid = new QGridLayout(locationGroup);
    // Kept in the order of kLocationIds and kLocationLabels, so entry i reports anchor code i + 1.
    void (TextDialog::*const handlers[])() = {
        &TextDialog::OnLocationTL, &TextDialog::OnLocationTC, &TextDialog::OnLocationTR,
        &TextDialog::OnLocationCL, &TextDialog::OnLocationC,  &TextDialog::OnLocationCR,
        &TextDialog::OnLocationBL, &TextDialog::OnLocationBC, &TextDialog::OnLocationBR,
    };
    for (std::size_t i = 0; i < kLocationIds.size(); ++i) {
        QRadioButton* anchor = radio(QString::fromLatin1(TextBlock::kLocationLabels[i]), kLocationIds[i]);
        connect(anchor, &QRadioButton::clicked, this, handlers[i]);
        m_locationButtons[i] = anchor;
        // Row-major, three by three: i = 5, the sixth anchor, lands in row 1, column 2.
        locationGrid->addWidget(anchor, static_cast<int>(i / 3), static_cast<int>(i % 3));
    }

    auto* left = new QVBoxLayout;
    left->addLayout(fileRow);
    left->addWidget(fontGroup, 1);
    left->addWidget(pointSizeGroup);
    left->addWidget(colourGroup);
    left->addWidget(methodGroup);
    left->addWidget(locationGroup);

    auto* right = MakeOkCancelColumn(this, [this] { OnOK(); });

    auto* columns = new QHBoxLayout(this);
    columns->addLayout(left, 1);
    columns->addLayout(right);

    // Runs last, since it writes to every control built above.
    OnInitDialog();
}

QSlider* TextDialog::slider(int id, int maximum)
{
    auto* control = new QSlider(Qt::Horizontal);
    control->setObjectName(idName(id));
    // QSlider clamps setValue into this range, so a block value beyond it shows at the nearer end.
    control->setRange(0, maximum);
    return control;
}

void TextDialog::OnInitDialog()
{
    // Without a block the controls keep their defaults and m_shown stays default-constructed, and
    // OnOK then writes nothing.
    const TextBlock* block = m_block;
    if (!block)
        return;
    m_panSpeedSlider->setValue(block->panSpeed);
    m_pointSizeSlider->setValue(block->pointSize);
    m_redSlider->setValue(TextColourPosition(block->colour.red));
    m_greenSlider->setValue(TextColourPosition(block->colour.green));
    m_blueSlider->setValue(TextColourPosition(block->colour.blue));
    m_alphaSlider->setValue(TextColourPosition(block->colour.alpha));
    // A location outside 1 to 9, or a print method outside 0 to 2, leaves no button of that group
    // checked.
    if (block->location >= 1 && block->location <= 9)
        m_locationButtons[static_cast<std::size_t>(block->location - 1)]->setChecked(true);
    if (block->printMethod >= 0 && block->printMethod <= 2)
        m_methodButtons[static_cast<std::size_t>(block->printMethod)]->setChecked(true);
    if (!block->file.empty())
        m_fileNameEdit->setText(QFileInfo(QString::fromStdString(block->file)).fileName());

    {
        // Blocked so that clearing and refilling the list do not run OnSelchangeFontList, which
        // would replace g_textFontFile with a looked-up file.
        const QSignalBlocker quiet(m_fontList);
        m_fontList->clear();
        for (const std::string& family : CurrentServices().fontFamilies())
            m_fontList->addItem(QString::fromStdString(family));
    }
    // This needs a non-null m_block, which the early return above ensures.
    selectBlockFace();
    // Taken after selectBlockFace so that it holds the block's own font file. It records slider
    // positions, so a colour between hundredths, say 0.333 shown at 33, is not rewritten unless a
    // colour slider moves.
    m_shown = shownNow();
}

TextDialog::Shown TextDialog::shownNow() const
{
    // The colour is stored red, green, blue, alpha, the order OnOK's indices 0 to 3 follow.
    return {{m_redSlider->value(), m_greenSlider->value(), m_blueSlider->value(), m_alphaSlider->value()},
            m_panSpeedSlider->value(), m_pointSizeSlider->value(), g_textFontFile};
}

void TextDialog::retarget(TextBlock* block)
{
    // Only the pointer changes: the controls and m_shown still show the earlier block, and OnOK
    // gives the user's changes to the new one.
    m_block = block;
    // This is null once the fade dialog has been deleted, since QPointer tracks its destruction.
    if (m_fades)
        m_fades->retarget(block);
}

// The list opens on the block's own face, and OK keeps the block's file
// until another face is picked.
void TextDialog::selectBlockFace()
{
    // Blocked so that selecting here does not run OnSelchangeFontList and look the file up again,
    // which keeps g_textFontFile as the block's own.
    const QSignalBlocker quiet(m_fontList);
    g_textFontFile = m_block->fontFile;
    const QString family = QString::fromStdString(InstalledFontFamily(m_block->fullFontPath()));
    // An empty family skips the search and clears the selection.
    const QList<QListWidgetItem*> found = family.isEmpty() ? QList<QListWidgetItem*>()
                                                           : m_fontList->findItems(family, Qt::MatchExactly);
    if (found.isEmpty()) {
        // No row is selected, and g_textFontIndex keeps its last value.
        m_fontList->setCurrentRow(-1);
        return;
    }
    m_fontList->setCurrentItem(found.front());
    g_textFontIndex = m_fontList->currentRow();
}

void TextDialog::OnLoadTextFile()
{
    const std::optional<std::string> path =
        CurrentServices().openFile("txt", "*.txt", "Text files (*.txt)|*.txt|All files (*.*)|*.*||");
    TextBlock* block = m_block;
    // With no path or no block, nothing changes.
    if (!path || !block)
        return;
    std::string error;
    // Loading changes the block at once, and Cancel does not undo it. On failure the error is
    // shown and the name box keeps its earlier text.
    if (!block->loadLines(*path, error)) {
        CurrentServices().messageBox(error, "");
        return;
    }
    // Named only once loaded, so the box never names a file the block
    // does not hold.
    m_fileNameEdit->setText(QFileInfo(QString::fromStdString(*path)).fileName());
}

// A face whose file cannot be found would leave the block with no font at
// all: it keeps its own instead, and the dialog says so.
void TextDialog::OnSelchangeFontList()
{
    // Updated even when there is no block; a row of -1 (no selection) is stored as it is.
    g_textFontIndex = m_fontList->currentRow();
    const QListWidgetItem* entry = m_fontList->currentItem();
    const TextBlock* block = m_block;
    if (!block)
        return;
    std::string file;
    // With no selection the block's own file is used, so OK leaves the font alone.
    if (!entry) {
        g_textFontFile = block->fontFile;
        return;
    }
    // GetFontFile fills g_textFontName and file from the face name; success also hides any earlier
    // status.
    if (GetFontFile(entry->text().toStdString().c_str(), g_textFontName, file)) {
        g_textFontFile = file;
        showFontStatus(QString());
        return;
    }
    g_textFontFile = block->fontFile;
    showFontStatus(QStringLiteral("No font file found for \"%1\"; the text keeps its font.").arg(entry->text()));
}

void TextDialog::showFontStatus(const QString& message)
{
    m_fontStatus->setText(message);
    // An empty message hides the label, so it takes no room under the list.
    m_fontStatus->setVisible(!message.isEmpty());
}

void TextDialog::OnPrintAllLines()
{
    // Applied at once, not on OK.
    if (TextBlock* block = m_block)
        block->choosePrintMethod(TextBlock::PrintAllLines);
}

void TextDialog::OnPrintSingleLines()
{
    if (TextBlock* block = m_block)
        block->choosePrintMethod(TextBlock::PrintSingleLines);
}

void TextDialog::OnSingleLinePan()
{
    if (TextBlock* block = m_block)
        block->choosePrintMethod(TextBlock::SingleLinePan);
}

void TextDialog::chooseLocation(int code)
{
    // Codes 1 to 9 run row by row from top left, the numbering OnInitDialog maps back to a button
    // with location - 1.
    if (TextBlock* block = m_block)
        block->chooseLocation(code);
}

void TextDialog::OnLocationTL() { chooseLocation(1); }
void TextDialog::OnLocationTC() { chooseLocation(2); }
void TextDialog::OnLocationTR() { chooseLocation(3); }
void TextDialog::OnLocationCL() { chooseLocation(4); }
void TextDialog::OnLocationC() { chooseLocation(5); }
void TextDialog::OnLocationCR() { chooseLocation(6); }
void TextDialog::OnLocationBL() { chooseLocation(7); }
void TextDialog::OnLocationBC() { chooseLocation(8); }
void TextDialog::OnLocationBR() { chooseLocation(9); }

void TextDialog::OnSettings()
{
    // The dialog is this one's child, so that it goes with it, and is
    // known, so that a block replaced while it is open is retargeted.
    m_fades = new FadeControlDialog(m_block, this);
    // exec blocks until the fade dialog closes; deleting it afterwards makes m_fades null.
    m_fades->exec();
    delete m_fades;
}

void TextDialog::OnOK()
{
    // The block may have changed since the dialog showed it (the remote
    // control): only what the user changed here is given to it.
    if (TextBlock* block = m_block) {
        const Shown now = shownNow();
        if (now.fontFile != m_shown.fontFile)
            block->fontFile = now.fontFile;
        // The colour is compared and written as a whole. If only red moves, from 50 to 60, all
        // four components are rewritten from their positions, so a green of 0.333 becomes 0.33.
        if (now.colour != m_shown.colour)
            block->colour = {TextColourFromPosition(now.colour[0]), TextColourFromPosition(now.colour[1]),
                             TextColourFromPosition(now.colour[2]), TextColourFromPosition(now.colour[3])};
        if (now.panSpeed != m_shown.panSpeed)
            block->panSpeed = now.panSpeed;
        if (now.pointSize != m_shown.pointSize)
            block->pointSize = now.pointSize;
    }
    // Closes with OK even when there is no block.
    accept();
}
