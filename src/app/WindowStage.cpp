/*
 * Answers each of the stage's questions from the main frame, its document or its stage view. The
 * scene and its folder come from the document, and the camera comes from the frame.
 */
#include "WindowStage.h"

#include "CMainFrame.h"
#include "CVelmoraDoc.h"
#include "CVelmoraView.h"

#include <algorithm>
#include <cmath>

QJsonObject WindowStage::scene() const
{
    const std::string path = scenePath();
    // An unsaved document has no path, so the scene is asked for with an empty folder.
    return m_frame->document()->scene().scene(path.empty() ? std::string() : AuthoredScene::FolderOf(path));
}

std::string WindowStage::fingerprint() const
{
    // This is taken from the document's scene, not the preview, so a running animation leaves it
    // unchanged.
    return m_frame->document()->scene().text({});
}

void WindowStage::replaced(const QJsonObject& scene)
{
    m_frame->sceneReplaced(scene);
}

double WindowStage::pixelsUp(int stageWidth, int stageHeight) const
{
    if (!m_frame->view())
        return 0;
    // In the stage framing the stage fills the largest box of its shape
    // the view holds, within the view's largest scale, rounded to whole pixels.
    const stage::View view = m_frame->view()->stageView();
    // 0 stands for "not known": the view is not in the stage framing, or the stage has no size.
    if (view.framing != stage::Framing::Stage || stageWidth <= 0 || stageHeight <= 0)
        return 0;
    // For a 1000 by 700 view and a 720 by 576 stage, the scale is min(1.389, 1.215) = 1.215, and
    // round(576 × 1.215) = 700, giving 700/576. A largestScale of 1 would cap this at 576/576.
    double scale = std::min(static_cast<double>(view.width) / stageWidth,
                            static_cast<double>(std::max(view.height, 1)) / stageHeight);
    if (view.largestScale > 0)
        scale = std::min(scale, view.largestScale);
    return std::max(1.0, std::round(stageHeight * scale)) / stageHeight;
}

StageCamera WindowStage::camera() const
{
    return m_frame->currentCamera();
}

void WindowStage::setCamera(const StageCamera& camera)
{
    m_frame->applyCamera(camera);
}

std::string WindowStage::scenePath() const
{
    return m_frame->document()->GetPathName();
}

void WindowStage::beginLoad()
{
    // Clips load into the view's OpenGL context, so that context is made current first; without a
    // view, nothing is made current.
    if (m_frame->view())
        m_frame->view()->makeCurrent();
}

void WindowStage::endLoad()
{
    if (m_frame->view())
        m_frame->view()->doneCurrent();
    // A load may change the document, so the title is brought up to date.
    m_frame->UpdateTitle();
}
