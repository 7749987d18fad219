#include "KSXML/XML_DOMImp.h"

XML_DOMNodeContentImp::~XML_DOMNodeContentImp() = default;

XML_DOMNodeImp::~XML_DOMNodeImp() = default;

void XML_DOMNodeImp::setContent(XML_DOMNodeContentImp* content)
{
    m_content = content;
    if (m_content)
        m_content->setOwner(this);
}

XML_DOMElementImp::~XML_DOMElementImp() = default;
XML_DOMTextImp::~XML_DOMTextImp() = default;
XML_DOMCDATAImp::~XML_DOMCDATAImp() = default;
XML_DOMDocumentImp::~XML_DOMDocumentImp() = default;
XML_DOMNodeListImp::~XML_DOMNodeListImp() = default;
