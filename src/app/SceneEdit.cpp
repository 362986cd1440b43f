/*
 * Each command holds the scene from before and after one change, and undo or redo hands one of
 * them to the frame to restage, tagged "undo" or "redo".
 */
#include "SceneEdit.h"

#include "CMainFrame.h"

SceneEdit::SceneEdit(CMainFrame* frame, const QString& name, AuthoredScene before, AuthoredScene after)
    : QUndoCommand(name)
    , m_frame(frame)
    , m_before(std::move(before))
    , m_after(std::move(after))
{
}

void SceneEdit::undo()
{
    m_frame->Restage(m_before, QStringLiteral("undo"));
}

void SceneEdit::redo()
{
    // The redo run on push only clears the flag, so each later redo restages.
    if (m_onStage) {
        m_onStage = false;
        return;
    }
    m_frame->Restage(m_after, QStringLiteral("redo"));
}

int SceneEdit::id() const
{
    // Only camera moves share id 1; -1 keeps every other edit from merging.
    return text() == CameraMove() ? 1 : -1;
}

bool SceneEdit::mergeWith(const QUndoCommand* other)
{
    const auto* next = dynamic_cast<const SceneEdit*>(other);
    if (!next || next->id() != id())
        return false;
    // The command keeps its own before and takes the later after, so one undo goes back past the
    // whole run of moves.
    m_after = next->m_after;
    return true;
}

QString SceneEdit::CameraMove()
{
    return QStringLiteral("Move Camera");
}
