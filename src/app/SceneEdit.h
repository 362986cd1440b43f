#pragma once

#include "AuthoredScene.h"

#include <QUndoCommand>

class CMainFrame;

// One change the user made to the scene, undone and redone by putting the
// scene from before or after it on the stage. The first redo, as the
// command is pushed, does nothing: the change is on the stage already.
class SceneEdit : public QUndoCommand {
public:
    // Borrows the frame, which outlives its undo stack.
    SceneEdit(CMainFrame* frame, const QString& name, AuthoredScene before, AuthoredScene after);

    void undo() override;
    void redo() override;
    // Camera moves one after another are one step.
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

    // The name camera moves go by.
    static QString CameraMove();

private:
    CMainFrame* m_frame;
    AuthoredScene m_before;
    AuthoredScene m_after;
    bool m_onStage = true;
};
