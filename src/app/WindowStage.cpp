#include "WindowStage.h"

#include "CMainFrame.h"
#include "CVelmoraDoc.h"
#include "CVelmoraView.h"

QJsonObject WindowStage::scene() const
{
    const std::string path = scenePath();
    return m_frame->document()->scene().scene(path.empty() ? std::string() : AuthoredScene::FolderOf(path));
}

std::string WindowStage::fingerprint() const
{
    return m_frame->document()->scene().text({});
}

ControlStage::Replaced WindowStage::replace(const QJsonObject& scene, std::string& error,
                                            std::vector<std::string>& warnings)
{
    const Replaced outcome = SceneStage::replace(scene, error, warnings);
    if (outcome == Replaced::Done)
        m_frame->sceneReplaced(scene);
    return outcome;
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
    if (m_frame->view())
        m_frame->view()->makeCurrent();
}

void WindowStage::endLoad()
{
    if (m_frame->view())
        m_frame->view()->doneCurrent();
    m_frame->UpdateTitle();
}
