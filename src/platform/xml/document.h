// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// libxml2's node types, declared here so that no public header includes libxml2.
struct _xmlNode;

namespace platform::xml {

/// A node of a loaded Document: an element or an attribute, or none. A plain handle: it stays
/// valid as long as the Document it came from and that document is not loaded again.
class Node
{
public:
    /// No node.
    Node() noexcept = default;

    /// True when this is a node.
    explicit operator bool() const noexcept { return m_node != nullptr; }

    /// The element's attribute `name` (one without a namespace), or none.
    Node attribute(std::string_view name) const noexcept;
    /// The element's first child element named `name` (without a namespace), or none.
    Node firstChildElement(std::string_view name) const noexcept;
    /// The node's name (local part).
    std::string name() const;
    /// The node's whole text content (all descendant text, character references and entities
    /// replaced) with the white space around it (space, tab, CR, LF) removed; inside white space
    /// is kept. UTF-8. Since a document is read one byte per character, each character up to
    /// U+00FF stands for the body's byte of that value; characters above come from character
    /// references. Raises platform::Exception when memory runs out.
    std::string text() const;

private:
    friend class Document;
    friend class NodeList;
    explicit Node(_xmlNode *node) noexcept : m_node(node) {}

    _xmlNode *m_node = nullptr;
};

/// The nodes an XPath selection gave, in document order.
class NodeList
{
public:
    /// Number of nodes.
    std::size_t length() const noexcept { return m_nodes.size(); }
    /// The node at `index` (0-based); none outside the list.
    Node item(std::size_t index) const noexcept { return index < m_nodes.size() ? m_nodes[index] : Node(); }

private:
    friend class Document;
    std::vector<Node> m_nodes;
};

/// An XML document over libxml2. Safe by default: nothing is ever read from a file or the
/// network on the document's behalf (external entities and DTDs load nothing), entity expansion
/// is bounded while parsing (libxml2's own limits, no huge mode), and libxml2 reports nothing on
/// stderr.
class Document
{
public:
    /// A fresh, empty document. Raises platform::Exception with the message
    /// "<reason>, ProgID: \"Microsoft.XMLDOM\"" when the parser cannot be created.
    Document();
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    /// Parses `bytes`, each byte as one character (ISO-8859-1), whatever encoding the document
    /// declares. True on success; on failure the document is empty. Replaces any earlier content.
    bool loadXml(std::string_view bytes);
    /// The root element, or none when nothing is loaded.
    Node documentElement() const noexcept;
    /// Evaluates an XPath expression on the document: the selected nodes in document order (an
    /// empty list when nothing matches), or no list when nothing is loaded, the expression is
    /// invalid or it does not give a node set.
    std::optional<NodeList> selectNodes(std::string_view xpath) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform::xml
