#pragma once

#include <QDialog>

class QCheckBox;
class QSlider;
class TextBlock;

// The modal dialog of one text block's fades and timing. The check
// boxes change the block as they are clicked; Fade Speed and Sentance Time
// reach it on OK, where the user moved them, onto the block as it is then.
class FadeControlDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids; each control's object name is its id in decimal.
    enum ControlId {
        IDOK = 1,
        IDCANCEL = 2,
        IDC_FADE_SPEED = 1020,
        IDC_SENTENCE_TIME = 1021,
        IDC_FADE_IN = 1043,
        IDC_FADE_OUT = 1044,
    };

    // Opens on block (borrowed; the first text block unless told);
    // without one the dialog edits nothing.
    explicit FadeControlDialog(QWidget* parent = nullptr);
    explicit FadeControlDialog(TextBlock* block, QWidget* parent = nullptr);

    // Shows the block's flags, fade step and sentence time.
    void OnInitDialog();
    void OnFadeIn();
    void OnFadeOut();
    // Stores the sliders the user moved in the block, then closes with OK.
    void OnOK();

    // The block the dialog edits, null for none. When the stage is
    // replaced under the dialog, its owner points it at the block that
    // stands in its place now (or none).
    TextBlock* block() const { return m_block; }
    void retarget(TextBlock* block) { m_block = block; }

private:
    TextBlock* m_block = nullptr;
    // The sliders' positions as the dialog opened, to tell on OK which
    // the user moved.
    int m_shownSpeed = 0;
    int m_shownTime = 0;
    QCheckBox* m_fadeInCheck = nullptr;
    QCheckBox* m_fadeOutCheck = nullptr;
    QSlider* m_fadeSpeedSlider = nullptr;
    QSlider* m_sentenceTimeSlider = nullptr;
};
