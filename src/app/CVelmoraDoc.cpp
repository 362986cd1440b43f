#include "CVelmoraDoc.h"

#include <fstream>

void CVelmoraDoc::OnNewDocument()
{
    m_pathName.clear();
}

bool CVelmoraDoc::OnOpenDocument(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    m_pathName = path;
    return true;
}

bool CVelmoraDoc::OnSaveDocument(const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.close();
    if (!out)
        return false;
    m_pathName = path;
    return true;
}

std::string CVelmoraDoc::GetTitle() const
{
    if (m_pathName.empty())
        return "Untitled";
    const std::size_t slash = m_pathName.find_last_of('/');
    return slash == std::string::npos ? m_pathName : m_pathName.substr(slash + 1);
}
