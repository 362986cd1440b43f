#include "WindowStage.h"

#include "CMainFrame.h"
#include "CVelmoraDoc.h"
#include "CVelmoraView.h"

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
