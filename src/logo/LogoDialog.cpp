/*
 * Builds and runs the modal editor for the current logo. The constructor lays out the selector
 * radios, the text box, the font list, the sliders and the OK/Cancel column, then calls
 * OnInitDialog. OnInitDialog fills the font list once, and loadFromLogo sets every control from
 * the logo and snapshots them in m_shown. Picking a logo reloads everything through loadFromLogo,
 * while picking a face writes its row into the logo at once and its file into g_logoFontFile. OnOK
 * compares shownNow against m_shown and writes only the fields that differ into whatever logo is
 * current at that moment.
 */
#include "LogoDialog.h"

#include "FontFileFamily.h"
#include "GetFontFile.h"
#include "Logo.h"
#include "LogoSliders.h"
#include "SceneRegistry.h"
#include "Services.h"
#include "OkCancelColumn.h"
#include "SliderReadout.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <functional>

std::string g_logoFontName;
std::string g_logoFontFile;
int g_logoFontIndex = 0;

namespace {

QString idName(int id)
{
    return QString::number(id);
}

// Labels of one width, so the sliders of the groups line up.
QLabel* rowLabel(const QString& text, QWidget* dialog)
{
    auto* label = new QLabel(text);
    // The minimum width is the advance of "Green" plus 12 pixels, so every label, an empty one
    // included, is at least that wide.
    label->setMinimumWidth(dialog->fontMetrics().horizontalAdvance(QStringLiteral("Green")) + 12);
    return label;
}

QString colourText(int position)
{
    // The readout shows the colour value a position stands for, to two decimals.
    return QString::number(ColourFromPosition(position), 'f', 2);
}

// A group of one slider and its value; an indented one lines up with the
// colour sliders.
QGroupBox* sliderGroup(const QString& title, QSlider* slider, std::function<QString(int)> format, bool indented,
                       QWidget* dialog)
{
    auto* group = new QGroupBox(title);
    auto* form = new QFormLayout(group);
    // An indented group gets an empty row label, which rowLabel still widens, so its slider starts
    // where the colour sliders do.
    if (indented)
        form->addRow(rowLabel(QString(), dialog), SliderWithReadout(slider, std::move(format)));
    else
        form->addRow(SliderWithReadout(slider, std::move(format)));
    return group;
}

}

LogoDialog::LogoDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Logo"));

    // Two rows of five, each radio captioned with its logo's text.
    auto* selectorGroup = new QGroupBox(QStringLiteral("Select Logo"));
    auto* selectorGrid = new QGridLayout(selectorGroup);
    // i / 5 is the grid row and i % 5 the column, so the seventh selector (i = 6) lands at row 1,
    // column 1.
    for (std::size_t i = 0; i < m_selectors.size(); ++i) {
        auto* radio = new QRadioButton;
        radio->setObjectName(idName(kLogoSelectorIds[i]));
        // The dialog checks the radio of the current logo itself, so a
        // radio whose logo does not exist never stays checked.
        radio->setAutoExclusive(false);
        // Captured by value, so each radio's lambda keeps its own 1-based logo number.
        const int number = static_cast<int>(i) + 1;
        connect(radio, &QRadioButton::clicked, this, [this, number] { OnSelectLogo(number); });
        selectorGrid->addWidget(radio, static_cast<int>(i / 5), static_cast<int>(i % 5), Qt::AlignLeft);
        m_selectors[i] = radio;
    }

    m_text = new QLineEdit;
    m_text->setObjectName(idName(IDC_LOGO_TEXT));
    // Any character a face may have; a zero would end the text.
    m_text->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\x{0}]*")), m_text));
    m_text->setMaxLength(static_cast<int>(kLogoTextLimit));

    m_fontList = new QListWidget;
    m_fontList->setObjectName(idName(IDC_FONT_LIST));
    m_fontList->setSortingEnabled(true);
    // Tall enough for nine lines of the list's font plus the frame at top and bottom.
    m_fontList->setMinimumHeight(m_fontList->fontMetrics().lineSpacing() * 9 + 2 * m_fontList->frameWidth());
    // Clearing, filling and setCurrentRow elsewhere run under a QSignalBlocker, so only other row
    // changes reach OnFontSelected.
    connect(m_fontList, &QListWidget::currentRowChanged, this, &LogoDialog::OnFontSelected);
    m_fontStatus = new QLabel;
    m_fontStatus->setObjectName(QStringLiteral("fontStatus"));
    m_fontStatus->setWordWrap(true);
    // Stays hidden until showFontStatus is given a message.
    m_fontStatus->hide();

    m_scale = slider(IDC_SCALE, kScaleMaximum);

    const QString colourNames[] = {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"),
                                   QStringLiteral("Alpha")};
    const int outlineIds[] = {IDC_OUTLINE_RED, IDC_OUTLINE_GREEN, IDC_OUTLINE_BLUE, IDC_OUTLINE_ALPHA};
    const int fillIds[] = {IDC_FILL_RED, IDC_FILL_GREEN, IDC_FILL_BLUE, IDC_FILL_ALPHA};
    auto* outlineGroup = new QGroupBox(QStringLiteral("Outline Colour"));
    auto* outlineForm = new QFormLayout(outlineGroup);
    auto* fillGroup = new QGroupBox(QStringLiteral("Fill Colour"));
    auto* fillForm = new QFormLayout(fillGroup);
    // One pass adds the same colour row to both groups; only the outline alpha label gets an id of
    // its own.
    for (int i = 0; i < 4; ++i) {
        m_outline[i] = slider(outlineIds[i], kColourMaximum);
        QLabel* outlineLabel = rowLabel(colourNames[i], this);
        if (i == 3)
            outlineLabel->setObjectName(idName(IDC_ALPHA_LABEL));
        outlineForm->addRow(outlineLabel, SliderWithReadout(m_outline[i], colourText));
        m_fill[i] = slider(fillIds[i], kColourMaximum);
        fillForm->addRow(rowLabel(colourNames[i], this), SliderWithReadout(m_fill[i], colourText));
    }

    m_height = slider(IDC_HEIGHT, kHeightMaximum);
    m_outlineWidth = slider(IDC_OUTLINE_WIDTH, kOutlineWidthMaximum);

    // Display methods are still to come: the button shows where they will live.
    auto* displayGroup = new QGroupBox(QStringLiteral("Display Method"));
    auto* displayRow = new QHBoxLayout(displayGroup);
    auto* control = new QPushButton(QStringLiteral("Control"));
    control->setObjectName(idName(IDC_CONTROL));
    control->setEnabled(false);
    displayRow->addWidget(control);
    displayRow->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(selectorGroup);
    left->addWidget(new QLabel(QStringLiteral("Enter Logo Text")));
    left->addWidget(m_text);
    left->addWidget(new QLabel(QStringLiteral("Choose Font")));
    left->addWidget(m_fontList, 1);
    left->addWidget(m_fontStatus);
    left->addWidget(sliderGroup(
        QStringLiteral("Scale"), m_scale,
        [](int position) { return QString::number(ScaleFromPosition(position), 'f', 1); }, false, this));
    left->addWidget(outlineGroup);
    left->addWidget(fillGroup);
    left->addWidget(sliderGroup(
        QStringLiteral("Height"), m_height,
        [](int position) { return QString::number(HeightFromPosition(position)); }, true, this));
    left->addWidget(sliderGroup(
        QStringLiteral("Outline Width"), m_outlineWidth,
        [](int position) { return QString::number(OutlineWidthFromPosition(position)); }, true, this));
    left->addWidget(displayGroup);

    auto* right = MakeOkCancelColumn(this, [this] { OnOK(); }, QStringLiteral("cancel"));

    auto* columns = new QHBoxLayout(this);
    // Stretch factor 1 gives all spare width to the left column.
    columns->addLayout(left, 1);
    columns->addLayout(right);

    // Called last, once every control exists, since loading sets all of them.
    OnInitDialog();
}

QSlider* LogoDialog::slider(int id, int maximum)
{
    auto* control = new QSlider(Qt::Horizontal);
    control->setObjectName(idName(id));
    // Sliders hold positions from 0 to maximum; the *FromPosition functions turn a position into
    // the logo's value.
    control->setRange(0, maximum);
    return control;
}

void LogoDialog::OnInitDialog()
{
    // Captions and checks are set even without a current logo; the early return then leaves the
    // font list empty and the controls at their defaults.
    captionSelectors();
    showCurrentLogo();
    Logo* logo = CurrentLogo();
    if (!logo)
        return;
    {
        // Clearing and refilling move the current row; unblocked, each move would run
        // OnFontSelected and overwrite the logo's fontIndex and g_logoFontFile.
        const QSignalBlocker quiet(m_fontList);
        m_fontList->clear();
        for (const std::string& family : CurrentServices().fontFamilies())
            m_fontList->addItem(QString::fromStdString(family));
    }
    loadFromLogo(*logo);
}

void LogoDialog::loadFromLogo(Logo& logo)
{
    text = logo.getText();
    m_text->setText(QString::fromStdString(text));
    // Runs before the snapshot, so g_logoFontFile, and with it m_shown.fontFile, is the logo's own
    // file.
    selectFaceOf(logo);
    // Clears any message left over from a previously loaded logo.
    showFontStatus(QString());

    m_scale->setValue(ScalePosition(logo.scale));
    const float outline[] = {logo.outlineColour.red, logo.outlineColour.green, logo.outlineColour.blue,
                             logo.outlineColour.alpha};
    const float fill[] = {logo.fillColour.red, logo.fillColour.green, logo.fillColour.blue, logo.fillColour.alpha};
    for (int i = 0; i < 4; ++i) {
        m_outline[i]->setValue(ColourPosition(outline[i]));
        m_fill[i]->setValue(ColourPosition(fill[i]));
    }
    m_height->setValue(HeightPosition(logo.height));
    m_outlineWidth->setValue(OutlineWidthPosition(logo.outlineWidth));
    // Taken after every control is set, so OK compares against exactly what was loaded; a value
    // that maps to the same slider position counts as unchanged.
    m_shown = shownNow();
}

LogoDialog::Shown LogoDialog::shownNow() const
{
    Shown shown;
    shown.text = m_text->text().toStdString();
    for (std::size_t i = 0; i < 4; ++i) {
        shown.outline[i] = m_outline[i]->value();
        shown.fill[i] = m_fill[i]->value();
    }
    shown.scale = m_scale->value();
    shown.height = m_height->value();
    shown.outlineWidth = m_outlineWidth->value();
    // The font file comes from g_logoFontFile, which selectFaceOf and OnFontSelected keep, not
    // from a control.
    shown.fontFile = g_logoFontFile;
    return shown;
}

bool LogoDialog::lookUpFace(int row, std::string& fontFile)
{
    // QListWidget::item gives null for a row out of range, -1 included, so a bad row returns false
    // without a lookup.
    const QListWidgetItem* entry = m_fontList->item(row);
    if (!entry)
        return false;
    return GetFontFile(entry->text().toStdString().c_str(), g_logoFontName, fontFile);
}

// The list shows the face the logo is drawn in: the entry at its fontIndex
// when that face's file is the logo's, else the entry of the family its
// file belongs to. A logo whose file is no installed face shows the entry
// at its fontIndex. Either way the logo keeps its file until a face is
// picked, so OK on an untouched dialog changes nothing.
void LogoDialog::selectFaceOf(Logo& logo)
{
    const std::string path = logo.fullFontPath();
    int row = logo.fontIndex;
    std::string file;
    // The row at fontIndex stands when its face's file, joined to the logo's fontDir, is the
    // logo's path; otherwise the family containing the logo's file is searched for by exact name.
    if (!lookUpFace(row, file) || FontPath(logo.fontDir, file) != path) {
        const QList<QListWidgetItem*> family =
            m_fontList->findItems(QString::fromStdString(InstalledFontFamily(path)), Qt::MatchExactly);
        if (!family.isEmpty()) {
            row = m_fontList->row(family.first());
            // Only the row matters from here on; the file looked up is not used again.
            lookUpFace(row, file);
        }
    }
    {
        const QSignalBlocker quiet(m_fontList);
        // Blocked so placing the row does not run OnFontSelected, which would put the face's file
        // into g_logoFontFile and make an untouched OK change the logo's file.
        m_fontList->setCurrentRow(row);
    }
    // currentRow stays -1 when row is out of range or the list is empty; the logo then keeps its
    // fontIndex, but g_logoFontIndex becomes -1.
    if (m_fontList->currentRow() >= 0)
        logo.fontIndex = m_fontList->currentRow();
    g_logoFontIndex = m_fontList->currentRow();
    // The logo's own file, not the one looked up, so OK on an untouched dialog finds no font
    // change.
    g_logoFontFile = logo.fontFile;
}

void LogoDialog::OnFontSelected()
{
    Logo* logo = CurrentLogo();
    const int row = m_fontList->currentRow();
    if (!logo || row < 0)
        return;
    // The row reaches the logo immediately, so it stays even if the dialog is cancelled.
    logo->fontIndex = row;
    std::string file;
    if (lookUpFace(row, file)) {
        g_logoFontFile = file;
        showFontStatus(QString());
        return;
    }
    // When the face has no file, g_logoFontFile falls back to the logo's own, so OK leaves the
    // file alone.
    g_logoFontFile = logo->fontFile;
    showFontStatus(QStringLiteral("No font file found for \"%1\"; the logo keeps its font.")
                       .arg(m_fontList->item(row)->text()));
}

void LogoDialog::showFontStatus(const QString& message)
{
    m_fontStatus->setText(message);
    m_fontStatus->setVisible(!message.isEmpty());
}

void LogoDialog::OnSelectLogo(int number)
{
    // An out-of-range number keeps the current logo, but the reload still discards any unsaved
    // edits in the controls.
    if (number >= 1 && static_cast<std::size_t>(number) <= g_logoList.size())
        g_currentLogoIndex = number - 1;
    if (Logo* logo = CurrentLogo())
        loadFromLogo(*logo);
    // A click checks the clicked radio by itself, since auto-exclusivity is off; this puts the
    // check back on the current logo's radio, even when the clicked one names no logo.
    showCurrentLogo();
}

void LogoDialog::captionSelectors()
{
    // A logo's text is elided to 90 pixels after the number; the tooltip carries it whole.
    constexpr int kCaptionWidth = 90;
    for (std::size_t i = 0; i < m_selectors.size(); ++i) {
        QRadioButton* radio = m_selectors[i];
        QString caption = QString::number(i + 1);
        QString tip = QStringLiteral("Logo %1").arg(i + 1);
        // Selectors past the end of g_logoList show only their number.
        if (i < g_logoList.size()) {
            const std::string& logoText = g_logoList[i]->getText();
            const QString shown = QString::fromStdString(logoText);
            caption += QLatin1Char(' ') + radio->fontMetrics().elidedText(shown, Qt::ElideRight, kCaptionWidth);
            tip += QStringLiteral(": ") + shown;
        } else {
            tip += QStringLiteral(" (none yet)");
        }
        radio->setText(caption);
        radio->setToolTip(tip);
    }
}

void LogoDialog::showCurrentLogo()
{
    // Exactly one radio is checked while g_currentLogoIndex is in range, and none otherwise.
    for (std::size_t i = 0; i < m_selectors.size(); ++i)
        m_selectors[i]->setChecked(static_cast<std::int32_t>(i) == g_currentLogoIndex);
}

void LogoDialog::OnOK()
{
    // The logo may have changed since the dialog showed it (the remote
    // control): only what the user changed here is given to it.
    if (Logo* logo = CurrentLogo()) {
        const Shown now = shownNow();
        // The member follows the box even when the logo's text is left as it was.
        text = now.text;
        if (now.text != m_shown.text)
            logo->setText(text);
        // Each group compares slider positions, so touching one channel rewrites all four of that
        // colour from the current positions.
        if (now.outline != m_shown.outline)
            logo->outlineColour = {ColourFromPosition(now.outline[0]), ColourFromPosition(now.outline[1]),
                                   ColourFromPosition(now.outline[2]), ColourFromPosition(now.outline[3])};
        if (now.fill != m_shown.fill)
            logo->fillColour = {ColourFromPosition(now.fill[0]), ColourFromPosition(now.fill[1]),
                                ColourFromPosition(now.fill[2]), ColourFromPosition(now.fill[3])};
        if (now.scale != m_shown.scale)
            logo->scale = ScaleFromPosition(now.scale);
        if (now.height != m_shown.height)
            logo->height = HeightFromPosition(now.height);
        if (now.outlineWidth != m_shown.outlineWidth)
            logo->outlineWidth = OutlineWidthFromPosition(now.outlineWidth);
        // Only fontFile is given; fontDir stays the logo's, and FontPath joins the two unless the
        // file is absolute.
        if (now.fontFile != m_shown.fontFile)
            logo->fontFile = now.fontFile;
    }
    // Closes with OK even when there was no current logo to change.
    accept();
}
