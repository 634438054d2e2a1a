// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/xml/document.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/SAX2.h>
#include <libxml/hash.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include "platform/core/exception.h"

namespace platform::xml {

namespace {

struct XmlFree
{
    void operator()(xmlDoc *doc) const noexcept { xmlFreeDoc(doc); }
    void operator()(xmlParserCtxt *ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
    void operator()(xmlXPathContext *ctxt) const noexcept { xmlXPathFreeContext(ctxt); }
    void operator()(xmlXPathObject *object) const noexcept { xmlXPathFreeObject(object); }
    void operator()(xmlChar *text) const noexcept { xmlFree(text); }
};
template <class T>
using XmlPtr = std::unique_ptr<T, XmlFree>;

constexpr int kParseOptions = XML_PARSE_NOENT      // expand entities while parsing, under its limits
                              | XML_PARSE_NONET    // no network access
                              | XML_PARSE_NOERROR  // no error reports
                              | XML_PARSE_NOWARNING
                              | XML_PARSE_IGNORE_ENC // the caller's byte-per-character encoding wins
                              | XML_PARSE_NOCDATA  // CDATA sections become plain text
                              | XML_PARSE_COMPACT; // short texts stored inside their nodes

void ignoreError(void *, xmlError *) {}
void ignoreMessage(void *, const char *, ...) {}

// Loads nothing: a document never makes us read a file or a URL.
xmlParserInputPtr loadNothing(const char *, const char *, xmlParserCtxtPtr) { return nullptr; }

void silenceThread()
{
    xmlSetStructuredErrorFunc(nullptr, ignoreError);
    xmlSetGenericErrorFunc(nullptr, ignoreMessage);
}

void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(loadNothing);
        xmlThrDefSetStructuredErrorFunc(nullptr, ignoreError);
        xmlThrDefSetGenericErrorFunc(nullptr, ignoreMessage);
    });
    // The error handlers are per thread in libxml2.
    silenceThread();
}

bool isXmlSpace(unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string trimmed(const xmlChar *text)
{
    if (!text)
        return {};
    std::string_view view(reinterpret_cast<const char *>(text));
    while (!view.empty() && isXmlSpace(static_cast<unsigned char>(view.front())))
        view.remove_prefix(1);
    while (!view.empty() && isXmlSpace(static_cast<unsigned char>(view.back())))
        view.remove_suffix(1);
    return std::string(view);
}

bool nameIs(const xmlChar *name, std::string_view wanted) noexcept
{
    return name && std::string_view(reinterpret_cast<const char *>(name)) == wanted;
}

const char *kOutOfMemory = "Bu işlemi tamamlamak için yeterli bellek yok";

// libxml2 compares the attributes of a start tag with each other pair by pair, so one tag with
// tens of thousands of attributes keeps it busy for minutes (20,000 take about 2 s, 50,000 about
// 40 s on this machine). No document we read needs more than a handful, so a document whose
// start tags may carry more than this many is refused before it is parsed.
constexpr std::size_t kMaxAttributes = 256;

// True when a start tag written in `bytes` has more than kMaxAttributes attributes, counted as
// the '=' signs between its '<' and its '>' outside quoted values. Comments, CDATA sections and
// processing instructions are skipped; anything else that looks like a tag is counted, which can
// only err towards refusing text that libxml2 would refuse anyway.
bool hasCrowdedStartTag(std::string_view bytes) noexcept
{
    std::size_t i = 0;
    while ((i = bytes.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = bytes.substr(i);
        std::string_view close;
        if (rest.starts_with("<!--"))
            close = "-->";
        else if (rest.starts_with("<![CDATA["))
            close = "]]>";
        else if (rest.starts_with("<?"))
            close = "?>";
        if (!close.empty()) {
            const std::size_t end = bytes.find(close, i + 2);
            if (end == std::string_view::npos)
                return false;
            i = end + close.size();
            continue;
        }
        std::size_t equals = 0;
        char quote = 0;
        for (++i; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '=') {
                if (++equals > kMaxAttributes)
                    return true;
            } else if (c == '>' || c == '<') {
                break;
            }
        }
    }
    return false;
}

// libxml2 looks a prefixed name up through every namespace declaration in scope, one by one:
// with thousands of them in scope, a 2 MB document takes half a minute. Rates documents declare
// none; a document that declares more than this many is refused.
constexpr int kMaxNamespaces = 256;

// What is counted while a document is parsed, and whether the parser was stopped.
struct ParseGuard
{
    bool refused = false;
    int namespaces = 0;
};

void refuse(xmlParserCtxtPtr ctxt)
{
    static_cast<ParseGuard *>(ctxt->_private)->refused = true;
    xmlStopParser(ctxt);
}

// An entity's replacement text becomes markup where it is referenced, out of reach of
// hasCrowdedStartTag: its '=' signs are counted here instead, once char references are replaced.
void onEntityDecl(void *context, const xmlChar *name, int type, const xmlChar *publicId, const xmlChar *systemId,
                  xmlChar *content)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(context);
    if (content != nullptr) {
        const char *text = reinterpret_cast<const char *>(content);
        if (static_cast<std::size_t>(std::count(text, text + std::strlen(text), '=')) > kMaxAttributes) {
            refuse(ctxt);
            return;
        }
    }
    xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
}

void onStartElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *uri,
                    int namespaceCount, const xmlChar **namespaces, int attributeCount, int defaultedCount,
                    const xmlChar **attributes)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto *guard = static_cast<ParseGuard *>(ctxt->_private);
    guard->namespaces += namespaceCount;
    if (guard->namespaces > kMaxNamespaces) {
        refuse(ctxt); // no further callbacks: the element is not opened, so none is closed
        return;
    }
    xmlSAX2StartElementNs(context, localName, prefix, uri, namespaceCount, namespaces, attributeCount,
                          defaultedCount, attributes);
}

// Called once the document's internal DTD subset has been read. Attribute defaults declared
// there never reach the tree (no XML_PARSE_DTDATTR), yet libxml2 would still apply each of them to
// every element of its name with pairwise checks: a 1 MB document declaring 1,000 defaults for
// 100,000 elements takes 40 s. They are forgotten here.
void onInternalSubsetRead(void *context, const xmlChar *name, const xmlChar *externalId, const xmlChar *systemId)
{
    xmlSAX2ExternalSubset(context, name, externalId, systemId);
    auto *ctxt = static_cast<xmlParserCtxtPtr>(context);
    if (ctxt->attsDefault != nullptr) {
        xmlHashFree(ctxt->attsDefault, xmlHashDefaultDeallocator);
        ctxt->attsDefault = nullptr;
    }
}

// Hands libxml2 the next piece of the text being loaded (a std::string_view that shrinks).
int readPiece(void *context, char *buffer, int length)
{
    auto *rest = static_cast<std::string_view *>(context);
    const std::size_t count = std::min(rest->size(), static_cast<std::size_t>(length));
    std::memcpy(buffer, rest->data(), count);
    rest->remove_prefix(count);
    return static_cast<int>(count);
}

} // namespace

Node Node::attribute(std::string_view name) const noexcept
{
    if (!m_node || m_node->type != XML_ELEMENT_NODE)
        return Node();
    for (xmlAttr *attr = m_node->properties; attr; attr = attr->next) {
        if (!attr->ns && nameIs(attr->name, name))
            return Node(reinterpret_cast<xmlNode *>(attr));
    }
    return Node();
}

Node Node::firstChildElement(std::string_view name) const noexcept
{
    if (!m_node || m_node->type != XML_ELEMENT_NODE)
        return Node();
    for (xmlNode *child = m_node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && !child->ns && nameIs(child->name, name))
            return Node(child);
    }
    return Node();
}

std::string Node::name() const
{
    return m_node && m_node->name ? reinterpret_cast<const char *>(m_node->name) : "";
}

std::string Node::text() const
{
    if (!m_node)
        return {};
    // The usual case, a single text child, needs no copy of the whole content.
    const xmlNode *child = m_node->children;
    if (!child)
        return {};
    if (!child->next && child->type == XML_TEXT_NODE)
        return trimmed(child->content);
    const XmlPtr<xmlChar> content(xmlNodeGetContent(m_node));
    if (!content)
        throw Exception(kOutOfMemory);
    return trimmed(content.get());
}

struct Document::Impl
{
    XmlPtr<xmlParserCtxt> parser;
    XmlPtr<xmlDoc> doc;
    ParseGuard guard;
};

Document::Document() : m_impl(std::make_unique<Impl>())
{
    initialiseLibrary();
    m_impl->parser.reset(xmlNewParserCtxt());
    if (!m_impl->parser)
        throw Exception(std::string(kOutOfMemory) + ", ProgID: \"Microsoft.XMLDOM\"");
    // Errors of this parser go nowhere.
    m_impl->parser->sax->serror = ignoreError;
    m_impl->parser->sax->entityDecl = onEntityDecl;
    m_impl->parser->sax->externalSubset = onInternalSubsetRead;
    m_impl->parser->sax->startElementNs = onStartElement;
}

Document::~Document() = default;

bool Document::loadXml(std::string_view bytes)
{
    m_impl->doc.reset();
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) || hasCrowdedStartTag(bytes))
        return false;
    silenceThread();
    m_impl->guard = ParseGuard();
    m_impl->parser->_private = &m_impl->guard;
    // Read piece by piece rather than from memory: libxml2 copies a memory input whole before it
    // parses, which would hold a large body once more.
    std::string_view rest = bytes;
    XmlPtr<xmlDoc> doc(
        xmlCtxtReadIO(m_impl->parser.get(), readPiece, nullptr, &rest, nullptr, "ISO-8859-1", kParseOptions));
    if (!doc || !m_impl->parser->wellFormed || m_impl->guard.refused)
        return false;
    m_impl->doc = std::move(doc);
    return true;
}

Node Document::documentElement() const noexcept
{
    return m_impl->doc ? Node(xmlDocGetRootElement(m_impl->doc.get())) : Node();
}

std::optional<NodeList> Document::selectNodes(std::string_view xpath) const
{
    if (!m_impl->doc)
        return std::nullopt;
    const XmlPtr<xmlXPathContext> context(xmlXPathNewContext(m_impl->doc.get()));
    if (!context)
        throw Exception(kOutOfMemory);
    context->error = ignoreError;
    silenceThread();
    const std::string expression(xpath);
    const XmlPtr<xmlXPathObject> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expression.c_str()), context.get()));
    if (!result || result->type != XPATH_NODESET)
        return std::nullopt;
    NodeList list;
    if (const xmlNodeSet *nodes = result->nodesetval) {
        list.m_nodes.reserve(static_cast<std::size_t>(nodes->nodeNr));
        for (int i = 0; i < nodes->nodeNr; ++i) {
            // Namespace nodes are not xmlNode structures: they are listed as none.
            xmlNode *node = nodes->nodeTab[i];
            list.m_nodes.push_back(node && node->type != XML_NAMESPACE_DECL ? Node(node) : Node());
        }
    }
    return list;
}

} // namespace platform::xml
