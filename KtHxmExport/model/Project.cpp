/*
 * Writes the settings of a project from a copy taken at construction. CreateElement and
 * WriteProperties both test that copy, so without it there is neither an element nor a
 * dereference. The project collects no children of its own and is not counted here.
 */
#include "KtHxmExport/model/Project.h"

CKtProject::CKtProject(const IProject& project, XML_DOMDocument* document, XML_DOMElement* parentElement)
    : CKtMasterObject(document, parentElement), m_project(CopyHostObject(project))
{
}

void CKtProject::CreateElement()
{
    if (m_project)
        CreateObjectElement("IProject", {});
}

int CKtProject::WriteProperties()
{
    return WriteCaught(m_project != nullptr, [this] {
        namespace m = host::members::IProject;
        WriteMembers(*m_project, {m::BackColorDay, m::BackColorNight, m::Name, m::OriginX, m::OriginY, m::OriginZ,
                                  m::PaperHeight, m::PaperSize, m::PaperSizeName, m::PaperSizePrinter,
                                  m::PaperWidth, m::Scale, m::SheetCenterX, m::SheetCenterY, m::ShortName,
                                  m::Unit, m::WorldRotation});
    });
}
