#pragma once

#include <QDialog>

#include <array>
#include <string>

class Logo;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;

// What the logo dialog last looked up, shared by all its instances and
// kept between openings: the display name of the last face found, the
// font file OK gives the logo (the logo's own until a face is picked),
// and the font list position it last opened on.
extern std::string g_logoFontName;
extern std::string g_logoFontFile;
extern int g_logoFontIndex;

// The modal dialog that edits the current logo. Text, colours, scale,
// height, outline width and the picked face reach the logo on OK, those
// the user changed only, onto the logo current then; the choice of the
// current logo and the face's list position act at once.
class LogoDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids; each control's object name is its id in decimal.
    enum ControlId {
        IDOK = 1,
        IDCANCEL = 2,
        IDC_LOGO_TEXT = 1000,
        IDC_FONT_LIST = 1001,
        IDC_CONTROL = 1006,
        IDC_OUTLINE_GREEN = 1008,
        IDC_OUTLINE_RED = 1009,
        IDC_OUTLINE_BLUE = 1010,
        IDC_OUTLINE_ALPHA = 1011,
        IDC_ALPHA_LABEL = 1012,
        IDC_HEIGHT = 1013,
        IDC_FILL_RED = 1014,
        IDC_FILL_ALPHA = 1015,
        IDC_FILL_GREEN = 1016,
        IDC_FILL_BLUE = 1017,
        IDC_OUTLINE_WIDTH = 1018,
        IDC_SCALE = 1021,
    };
    // The logo selectors, for logos 1 to 10 in order.
    static constexpr std::array<int, 10> kLogoSelectorIds{1019, 1020, 1022, 1023, 1024, 1026, 1027, 1028, 1029, 1030};

    // Opens on the current logo; without one the dialog edits nothing.
    explicit LogoDialog(QWidget* parent = nullptr);

    // The text shown in and read back from the text box.
    std::string text;

    // Loads the controls from the current logo and fills the font list.
    void OnInitDialog();
    // Stores the controls in the logo current now, then closes with OK.
    void OnOK();
    // Picking a face: its list position goes to the logo at once, its
    // font file to g_logoFontFile for OK.
    void OnFontSelected();
    // Selector number (1 to 10) makes that logo current when it exists;
    // either way the dialog then reloads from the current logo.
    void OnSelectLogo(int number);

private:
    // What the controls show, to tell on OK what the user changed.
    struct Shown {
        std::string text;
        std::array<int, 4> outline{};
        std::array<int, 4> fill{};
        int scale = 0;
        int height = 0;
        int outlineWidth = 0;
        std::string fontFile;
    };
    Shown shownNow() const;
    void loadFromLogo(Logo& logo);
    void selectFaceOf(Logo& logo);
    bool lookUpFace(int row, std::string& fontFile);
    // Captions each radio with its number and its logo's text.
    void captionSelectors();
    void showCurrentLogo();
    // Says under the font list what went wrong; empty hides it.
    void showFontStatus(const QString& message);
    QSlider* slider(int id, int maximum);

    QLineEdit* m_text = nullptr;
    QListWidget* m_fontList = nullptr;
    QLabel* m_fontStatus = nullptr;
    std::array<QRadioButton*, 10> m_selectors{};
    QSlider* m_scale = nullptr;
    std::array<QSlider*, 4> m_outline{};
    std::array<QSlider*, 4> m_fill{};
    QSlider* m_height = nullptr;
    QSlider* m_outlineWidth = nullptr;
    // As loaded from the logo.
    Shown m_shown;
};
