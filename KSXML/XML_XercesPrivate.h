#pragma once
// Everything of this library that reads or writes Xerces-C's private state: fields of the
// classes in xercesc/dom/impl/ and xercesc/internal/ that the parser library gives no call for,
// or gives only through a virtual call that a loop over many nodes would wait on. It is written
// for one version of the parser library, which the check below holds the build to; the test
// XML_XercesPrivateTest fails when one of the assumptions here no longer holds. Nothing outside
// this file names a private field of the parser library.
//
//   - the document's change counter (DOMDocumentImpl::fChanges): lists read it before every
//     item, through a pointer, without the virtual call changes();
//   - the sibling after an element or a text node (fChild.nextSibling of DOMElementImpl,
//     DOMElementNSImpl and DOMTextImpl), and their types fixed with their classes: a walk over
//     many children reads the field instead of calling getNextSibling() and getNodeType();
//   - the parent of an element (fNode.fOwnerNode while fNode says it is owned): a walk up a deep
//     tree reads it instead of calling getParentNode(), which casts at every level;
//   - the name and identifiers of a document type (DOMDocumentTypeImpl::fName, fPublicId,
//     fSystemId), which the writer replaces for the time of a write (there are no setters);
//   - the scanner's flag for a standalone document (XMLScanner::fStandalone), which has a getter
//     only;
//   - the size of the scanner's reader of an entity (sizeof XMLReader), which the memory
//     manager keeps a few blocks of.
#include <xercesc/dom/impl/DOMDocumentImpl.hpp>
#include <xercesc/dom/impl/DOMDocumentTypeImpl.hpp>
#include <xercesc/dom/impl/DOMElementImpl.hpp>
#include <xercesc/dom/impl/DOMElementNSImpl.hpp>
#include <xercesc/dom/impl/DOMTextImpl.hpp>
#include <xercesc/internal/XMLReader.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/util/XercesVersion.hpp>

#include <cstddef>
#include <typeinfo>

// The version whose private layout this file reads. Another version may move or drop any of the
// fields above: build against it only after XML_XercesPrivateTest passes with it, and then
// widen this check (and the version that KSXML/CMakeLists.txt asks for).
#if XERCES_VERSION_MAJOR != 3 || XERCES_VERSION_MINOR != 2 || XERCES_VERSION_REVISION != 4
#error "KSXML reads private state of Xerces-C 3.2.4 (KSXML/XML_XercesPrivate.h); this is another version"
#endif

namespace XML_XercesPrivate {

namespace Xerces = XERCES_CPP_NAMESPACE;

// The change counter of a parser document, which moves with every change of the document's
// tree (and of attributes); null when the document is not of the parser's own class.
inline const int* ChangeCounterOf(const Xerces::DOMDocument* document)
{
    struct Counter : Xerces::DOMDocumentImpl {
        Counter() = delete;
        static const int& Of(const Xerces::DOMDocumentImpl* document) { return document->*(&Counter::fChanges); }
    };
    if (!document)
        return nullptr;
    // The parser's own class is told by its type information (a dynamic cast costs a walk over
    // the class's bases, on every change of a document); a class of its own goes the long way.
    if (typeid(*document) == typeid(Xerces::DOMDocumentImpl))
        return &Counter::Of(static_cast<const Xerces::DOMDocumentImpl*>(document));
    const auto* impl = dynamic_cast<const Xerces::DOMDocumentImpl*>(document);
    return impl ? &Counter::Of(impl) : nullptr;
}

// What a walk over children learns of a node from its class: its type, which the parser fixes
// with the class, and the sibling after it, which the parser's element and text classes keep in
// a field. A walk over many children waits on each node's memory; reading the field rather than
// asking the node adds no call to that wait. The classes are compared by the address of their
// type information: two addresses for one class would only cost a call.
class ChildWalk {
public:
    // The sibling after node; type becomes node's type.
    Xerces::DOMNode* next(const Xerces::DOMNode* node, unsigned char& type)
    {
        const std::type_info* const nodeClass = &typeid(*node);
        if (nodeClass == &typeid(Xerces::DOMElementImpl) || nodeClass == &typeid(Xerces::DOMElementNSImpl)) {
            type = Xerces::DOMNode::ELEMENT_NODE;
            return static_cast<const Xerces::DOMElementImpl*>(node)->fChild.nextSibling;
        }
        if (nodeClass == &typeid(Xerces::DOMTextImpl)) {
            type = Xerces::DOMNode::TEXT_NODE;
            return static_cast<const Xerces::DOMTextImpl*>(node)->fChild.nextSibling;
        }
        if (nodeClass != m_lastClass) {
            m_lastClass = nodeClass;
            m_lastType = static_cast<unsigned char>(node->getNodeType());
        }
        type = m_lastType;
        return node->getNextSibling();
    }

    // The parent of node: an element's or a text's is read from its field (getParentNode() asks
    // the node's class through a dynamic cast, which a walk up a deep tree would take at every
    // level).
    static Xerces::DOMNode* ParentOf(const Xerces::DOMNode* node)
    {
        const std::type_info& nodeClass = typeid(*node);
        if (nodeClass == typeid(Xerces::DOMElementImpl) || nodeClass == typeid(Xerces::DOMElementNSImpl)) {
            const auto* element = static_cast<const Xerces::DOMElementImpl*>(node);
            return element->fNode.isOwned() ? element->fNode.fOwnerNode : nullptr;
        }
        if (nodeClass == typeid(Xerces::DOMTextImpl)) {
            const auto* text = static_cast<const Xerces::DOMTextImpl*>(node);
            return text->fNode.isOwned() ? text->fNode.fOwnerNode : nullptr;
        }
        return node->getParentNode();
    }

    // Whether next reads node's sibling from its field (the class is one of those above).
    static bool ReadsField(const Xerces::DOMNode* node)
    {
        const std::type_info& nodeClass = typeid(*node);
        return nodeClass == typeid(Xerces::DOMElementImpl) || nodeClass == typeid(Xerces::DOMElementNSImpl) ||
               nodeClass == typeid(Xerces::DOMTextImpl);
    }

private:
    const std::type_info* m_lastClass = nullptr;
    unsigned char m_lastType = 0;
};

// The name and identifiers of a document type as its fields hold them; a writer sets them for
// the time of a write and puts them back. Null when the node is not of the parser's own class.
class DoctypeFields {
public:
    explicit DoctypeFields(Xerces::DOMDocumentType* doctype)
        : m_impl(dynamic_cast<Xerces::DOMDocumentTypeImpl*>(doctype))
    {
    }
    bool valid() const { return m_impl != nullptr; }

    const XMLCh*& name() { return m_impl->*Access::name(); }
    const XMLCh*& publicId() { return m_impl->*Access::publicId(); }
    const XMLCh*& systemId() { return m_impl->*Access::systemId(); }

private:
    struct Access : Xerces::DOMDocumentTypeImpl {
        using Field = const XMLCh* Xerces::DOMDocumentTypeImpl::*;
        static Field name() { return &Access::fName; }
        static Field publicId() { return &Access::fPublicId; }
        static Field systemId() { return &Access::fSystemId; }
    };
    Xerces::DOMDocumentTypeImpl* m_impl;
};

// Makes the scanner take the document as standalone, whatever its XML declaration says.
inline void SetStandalone(Xerces::XMLScanner& scanner)
{
    struct Access : Xerces::XMLScanner {
        static bool Xerces::XMLScanner::*standalone() { return &Access::fStandalone; }
    };
    scanner.*Access::standalone() = true;
}

// The size of the scanner's reader of an entity, as the parser library allocates it.
inline constexpr std::size_t ReaderSize = sizeof(Xerces::XMLReader);

} // namespace XML_XercesPrivate
