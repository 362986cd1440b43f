#pragma once

#include <QDialog>
#include <QPointer>

#include <array>
#include <string>

class FadeControlDialog;
class QLabel;
class QRadioButton;
class TextBlock;
class QLineEdit;
class QListWidget;
class QSlider;

// The font choice of the text dialog, kept from one opening to the next:
// the list position last picked, the font file found for it (OK gives it
// to the block) and the name it was found under.
extern int g_textFontIndex;
extern std::string g_textFontFile;
extern std::string g_textFontName;

// The modal dialog that sets up one text block. It opens showing the
// block as it is: its face, file, anchor and print method. The file
// load, the anchor and print-method buttons and the fade settings change
// the block at once, and Cancel leaves them; the font, point size, colour
// and pan speed reach it on OK, those the user changed only, so OK on an
// untouched dialog changes nothing.
class TextDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids; each control's object name is its id in decimal.
    enum ControlId {
        IDOK = 1,
        IDCANCEL = 2,
        IDC_FILE_NAME = 1000,
        IDC_FONT_LIST = 1001,
        IDC_SETTINGS = 1007,
        IDC_LOAD_TEXT_FILE = 1013,
        IDC_BLUE = 1019,
        IDC_PAN_SPEED = 1020,
        IDC_RED = 1021,
        IDC_GREEN = 1022,
        IDC_ALPHA = 1023,
        IDC_PRINT_ALL_LINES = 1032,
        IDC_PRINT_SINGLE_LINES = 1033,
        IDC_SINGLE_LINE_PAN = 1034,
        IDC_POINT_SIZE = 1042,
    };
    // The anchor buttons, for anchors 1 to 9 ("TL" to "BR").
    static constexpr std::array<int, 9> kLocationIds{1035, 1024, 1025, 1036, 1037, 1038, 1039, 1040, 1031};

    // Opens on block (borrowed; the first text block unless told);
    // without one the dialog edits nothing.
    explicit TextDialog(QWidget* parent = nullptr);
    explicit TextDialog(TextBlock* block, QWidget* parent = nullptr);

    // Shows the block's sliders and fills the font list, selecting the
    // entry picked last time.
    void OnInitDialog();
    // Asks for a text file and loads it into the block.
    void OnLoadTextFile();
    // Looks up the font file of the picked face for OK.
    void OnSelchangeFontList();
    void OnPrintAllLines();
    void OnPrintSingleLines();
    void OnSingleLinePan();
    void OnLocationTL();
    void OnLocationTC();
    void OnLocationTR();
    void OnLocationCL();
    void OnLocationC();
    void OnLocationCR();
    void OnLocationBL();
    void OnLocationBC();
    void OnLocationBR();
    // Runs the fade dialog on the block.
    void OnSettings();
    // Stores font, colour, pan speed and point size, where the user changed
    // them, then closes with OK.
    void OnOK();

    // The block the dialog edits, null for none. When the stage is
    // replaced under the dialog, the owner points it at the block that
    // stands in its place now (or none).
    TextBlock* block() const { return m_block; }
    void retarget(TextBlock* block);

private:
    // What the sliders and the font show, to tell on OK what the user changed.
    struct Shown {
        std::array<int, 4> colour{};
        int panSpeed = 0;
        int pointSize = 0;
        std::string fontFile;
    };
    Shown shownNow() const;
    void chooseLocation(int code);
    // Says under the font list what went wrong; empty hides it.
    void showFontStatus(const QString& message);
    QSlider* slider(int id, int maximum);
    // Selects the block's own face in the font list, when it is there.
    void selectBlockFace();

    TextBlock* m_block = nullptr;
    // The fade dialog while Settings runs it.
    QPointer<FadeControlDialog> m_fades;
    std::array<QRadioButton*, 9> m_locationButtons{};
    std::array<QRadioButton*, 3> m_methodButtons{};
    QLineEdit* m_fileNameEdit = nullptr;
    QListWidget* m_fontList = nullptr;
    QLabel* m_fontStatus = nullptr;
    QSlider* m_pointSizeSlider = nullptr;
    QSlider* m_redSlider = nullptr;
    QSlider* m_greenSlider = nullptr;
    QSlider* m_blueSlider = nullptr;
    QSlider* m_alphaSlider = nullptr;
    QSlider* m_panSpeedSlider = nullptr;
    // As loaded from the block.
    Shown m_shown;
};
