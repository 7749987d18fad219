/*
 * Defines the node list interface's destructor out of line, which anchors its virtual table here.
 */
#include "KSXML/XML_DOMImp.h"

XML_DOMNodeListImp::~XML_DOMNodeListImp() = default;
