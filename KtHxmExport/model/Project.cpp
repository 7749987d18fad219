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
        IProject& project = *m_project;
        AddProperty("BackColorDay", FormatInt(project.GetBackColorDay()));
        AddProperty("BackColorNight", FormatInt(project.GetBackColorNight()));
        AddProperty("Name", project.GetName());
        AddProperty("OriginX", FormatFloat(project.GetOriginX()));
        AddProperty("OriginY", FormatFloat(project.GetOriginY()));
        AddProperty("OriginZ", FormatFloat(project.GetOriginZ()));
        AddProperty("PaperHeight", FormatFloat(project.GetPaperHeight()));
        AddProperty("PaperSize", FormatInt(project.GetPaperSize()));
        AddProperty("PaperSizeName", project.GetPaperSizeName());
        AddProperty("PaperSizePrinter", FormatInt(project.GetPaperSizePrinter()));
        AddProperty("PaperWidth", FormatFloat(project.GetPaperWidth()));
        AddProperty("Scale", FormatInt(project.GetScale()));
        AddProperty("SheetCenterX", FormatFloat(project.GetSheetCenterX()));
        AddProperty("SheetCenterY", FormatFloat(project.GetSheetCenterY()));
        AddProperty("ShortName", project.GetShortName());
        AddProperty("Unit", FormatInt(project.GetUnit()));
        AddProperty("WorldRotation", FormatFloat(project.GetWorldRotation()));
    });
}
