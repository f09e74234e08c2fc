// MSXML2.DOMDocument on libxml2: the document, its nodes, node lists, the
// attribute map and parseError, with XPath 1.0 for selectNodes and
// selectSingleNode. Parsing reads no network and no external entity unless
// the script sets resolveExternals.
//
// The script's node objects point into libxml2's tree, so no node is freed
// while the document lives: nodes removed or made and never inserted are kept
// on the tree's loose list and freed with it, and a reload starts a new tree
// that the node objects of the old one keep alive.

#include "activescript/CommonObjects.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace activescript {

namespace {

using vbscript::raise;
using vbscript::sameName;

// Codes handed to raiseHresult. kFail is fail's default and the code of most DOM errors;
// kInvalidArg is used for arguments of the wrong kind.
constexpr uint32_t kFail = 0x80004005;
constexpr uint32_t kInvalidArg = 0x80070057;

// Views a std::string as a libxml2 xmlChar string. The pointer is valid only while s lives
// unchanged.
const xmlChar* x(const std::string& s)
{
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

// A null libxml2 string reads as empty.
std::string str(const xmlChar* s)
{
    return s ? reinterpret_cast<const char*>(s) : "";
}

// A string libxml2 allocated, freed after the copy.
std::string owned(xmlChar* s)
{
    std::string copy = str(s);
    xmlFree(s);
    return copy;
}

// The settings a document keeps across loads.
struct Settings {
    // Either 3 or 6, from createDomDocument. Version 6 names the document DOMDocument60 and sets
    // other defaults there.
    int version = 3;
    std::string source; // "msxml3.dll"
    // Only stored and read back; neither load nor loadXML consults it.
    bool async = true;
    // When off, parse passes XML_PARSE_NOBLANKS, which drops whitespace-only text nodes.
    bool preserveWhiteSpace = false;
    // When on, parse loads the DTD and substitutes entities. When off, parsing may not use the
    // network.
    bool resolveExternals = false;
    // Only stored and read back; parse does not consult it.
    bool validateOnParse = true;
    // When set, a parsed document with an internal DTD subset is refused.
    bool prohibitDtd = false;
    // Stored by setProperty and read back by getProperty. select evaluates XPath whatever this
    // holds.
    std::string selectionLanguage;
    std::string selectionNamespaces;
    // Parsed from selectionNamespaces and registered in every XPath context that select makes. A
    // default xmlns is not among them.
    std::vector<std::pair<std::string, std::string>> namespaces; // prefix, URI
};

// One parsed libxml2 document and everything freed with it. Node objects, node lists and attribute
// maps each hold a shared pointer to it, so a tree lasts as long as any of them, and a reload
// leaves the old tree alive.
struct Tree {
    xmlDocPtr doc = nullptr;
    std::string declaration; // "<?xml version="1.0"?>" as the text had it
    // The address or path given to load, as the url property reports it. It is empty after
    // loadXML.
    std::string url;
    std::vector<xmlNodePtr> loose; // made or removed: freed with the tree unless in it again
    // Declarations that dropRedundantNamespaces took off elements. They are freed after the
    // document.
    std::vector<xmlNsPtr> looseNamespaces;
    // The same object is shared by every tree one document object loads, so the settings survive
    // reloads.
    std::shared_ptr<Settings> settings;
    // The script's document object. wrap uses it to return the same object for the document node.
    std::weak_ptr<vbscript::Object> document;

    // Frees in a fixed order: loose subtrees first, then the document, then the loose namespace
    // declarations.
    ~Tree()
    {
        // Which loose nodes head a subtree of their own is read before any is freed.
        std::set<xmlNodePtr> roots;
        for (xmlNodePtr n : loose)
            if (!n->parent)
                roots.insert(n);
        for (xmlNodePtr n : roots) {
            // Attributes go through xmlFreeProp and every other node through xmlFreeNode, each
            // taking its subtree with it.
            if (n->type == XML_ATTRIBUTE_NODE)
                xmlFreeProp(reinterpret_cast<xmlAttrPtr>(n));
            else
                xmlFreeNode(n);
        }
        if (doc)
            xmlFreeDoc(doc);
        for (xmlNsPtr ns : looseNamespaces)
            xmlFreeNs(ns);
    }
};

// Raises a script error carrying the document's source name, and never returns.
[[noreturn]] void fail(const Tree& t, const std::string& description, uint32_t hresult = kFail)
{
    raiseHresult(hresult, description, t.settings->source);
}

std::shared_ptr<vbscript::Object> wrap(const std::shared_ptr<Tree>& tree, xmlNodePtr node);
std::shared_ptr<vbscript::Object> newDocument(const std::shared_ptr<Tree>& tree);
xmlNodePtr nodeOf(const Variant& v, const Tree& tree, bool nullable);

// A null node gives Nothing.
Variant wrapped(const std::shared_ptr<Tree>& tree, xmlNodePtr node)
{
    return Variant::object(node ? wrap(tree, node) : nullptr);
}

std::string qualifiedName(xmlNodePtr n)
{
    const std::string local = str(n->name);
    // Example: an element item in a namespace with prefix p is "p:item". With a default namespace,
    // or none, it is "item".
    return n->ns && n->ns->prefix ? str(n->ns->prefix) + ":" + local : local;
}

// Gives the DOM node type number. This is libxml2's own number except where mapped here, so DTD
// nodes report 10 and HTML documents 9.
int domType(xmlNodePtr n)
{
    switch (n->type) {
    case XML_DTD_NODE:
        return 10;
    case XML_DOCUMENT_FRAG_NODE:
        return 11;
    case XML_HTML_DOCUMENT_NODE:
        return 9;
    default:
        return int(n->type);
    }
}

std::string nodeName(xmlNodePtr n)
{
    // Elements and attributes give their qualified name. Text, CDATA, comment, document and
    // fragment nodes give a fixed #name. Other nodes, such as processing instructions, give
    // libxml2's name.
    switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        return qualifiedName(n);
    case XML_TEXT_NODE:
        return "#text";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    case XML_COMMENT_NODE:
        return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return "#document";
    case XML_DOCUMENT_FRAG_NODE:
        return "#document-fragment";
    default:
        return str(n->name);
    }
}

const char* typeString(int type)
{
    // Indexed by DOM type number. 0, and any number outside 1 to 12, gives an empty string.
    // DomDocument's typeNumber reads the same table backwards.
    static const char* const names[] = {"",
                                        "element",
                                        "attribute",
                                        "text",
                                        "cdatasection",
                                        "entityreference",
                                        "entity",
                                        "processinginstruction",
                                        "comment",
                                        "document",
                                        "documenttype",
                                        "documentfragment",
                                        "notation"};
    return type >= 0 && type <= 12 ? names[type] : "";
}

bool hasValue(xmlNodePtr n)
{
    // These are the kinds whose nodeValue is their text. Every other node's nodeValue is Null and
    // cannot be set.
    return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE || n->type == XML_COMMENT_NODE ||
           n->type == XML_PI_NODE || n->type == XML_ATTRIBUTE_NODE;
}

xmlNodePtr rootOf(xmlDocPtr doc)
{
    return xmlDocGetRootElement(doc);
}

// The text of a node and what it holds.
std::string textOf(xmlNodePtr n)
{
    if (n->type == XML_DOCUMENT_NODE) {
        xmlNodePtr root = rootOf(reinterpret_cast<xmlDocPtr>(n));
        // A document has no content of its own, so its text is its root element's, or empty when
        // there is no root.
        return root ? owned(xmlNodeGetContent(root)) : std::string();
    }
    return owned(xmlNodeGetContent(n));
}

// The markup of one node, in UTF-8.
std::string markup(xmlNodePtr n)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    // No declaration is written here. documentMarkup and save add the one the loaded text had.
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    if (n->type == XML_ATTRIBUTE_NODE) {
        // libxml2 writes an attribute with its leading space
        xmlSaveTree(save, n);
        xmlSaveClose(save);
        std::string text = str(xmlBufferContent(buffer));
        xmlBufferFree(buffer);
        // Example: an attribute saved as ' id="1"' comes back as 'id="1"'.
        return text.empty() || text[0] != ' ' ? text : text.substr(1);
    }
    xmlSaveTree(save, n);
    xmlSaveClose(save);
    std::string text = str(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
    return text;
}

std::string documentMarkup(const Tree& t)
{
    // The declaration and each top-level node are each followed by CRLF. A document with a
    // declaration, a comment and a root therefore gives three lines.
    std::string out = t.declaration.empty() ? std::string() : t.declaration + "\r\n";
    for (xmlNodePtr c = t.doc->children; c; c = c->next)
        out += markup(c) + "\r\n";
    return out;
}

// Marks a node to be freed with the tree. The same node may be tracked more than once. A tracked
// node that is linked in again is skipped by ~Tree, because it has a parent.
void track(Tree& t, xmlNodePtr n)
{
    t.loose.push_back(n);
}

// Points every use of from in the element's subtree, on elements and attributes, at to.
// Non-element nodes carry no namespaces and are skipped.
void replaceNamespace(xmlNodePtr n, xmlNsPtr from, xmlNsPtr to)
{
    if (n->type != XML_ELEMENT_NODE)
        return;
    if (n->ns == from)
        n->ns = to;
    for (xmlAttrPtr a = n->properties; a; a = a->next)
        if (a->ns == from)
            a->ns = to;
    for (xmlNodePtr c = n->children; c; c = c->next)
        replaceNamespace(c, from, to);
}

// A declaration an inserted element made for itself goes when its new
// ancestors declare the same prefix for the same namespace.
void dropRedundantNamespaces(Tree& t, xmlNodePtr n)
{
    // link walks the element's own declaration list by address, so a declaration can be cut out in
    // place.
    xmlNsPtr* link = &n->nsDef;
    while (xmlNsPtr d = *link) {
        xmlNsPtr outer =
            n->parent && n->parent->type == XML_ELEMENT_NODE ? xmlSearchNs(t.doc, n->parent, d->prefix) : nullptr;
        // Example: an element made with xmlns:p="urn:x" and inserted under an ancestor that
        // declares xmlns:p="urn:x" loses its own declaration, and its subtree uses the ancestor's
        // from then on. The cut declaration goes to looseNamespaces rather than being freed.
        if (outer && xmlStrEqual(outer->href, d->href)) {
            replaceNamespace(n, d, outer);
            *link = d->next;
            d->next = nullptr;
            t.looseNamespaces.push_back(d);
        } else
            link = &d->next;
    }
}

// Links node under parent before ref (last when ref is null). Done by hand:
// libxml2's own calls merge adjacent text nodes and free one of them, which
// the script may still hold.
void linkChild(Tree& t, xmlNodePtr parent, xmlNodePtr node, xmlNodePtr ref)
{
    // A node that is still linked, in a sibling list or under a parent, leaves its old place
    // first.
    if (node->parent || node->prev || node->next)
        xmlUnlinkNode(node);
    node->parent = parent;
    // Without ref the node becomes the last child. With ref it goes just before ref, and
    // parent->last stays as it was because ref is still after the node.
    if (!ref) {
        node->prev = parent->last;
        node->next = nullptr;
        if (parent->last)
            parent->last->next = node;
        else
            parent->children = node;
        parent->last = node;
    } else {
        node->next = ref;
        node->prev = ref->prev;
        if (ref->prev)
            ref->prev->next = node;
        else
            parent->children = node;
        ref->prev = node;
    }
    // After linking, declarations the new ancestors already make are dropped, and
    // xmlReconciliateNs adds any the subtree still lacks.
    if (node->type == XML_ELEMENT_NODE) {
        dropRedundantNamespaces(t, node);
        xmlReconciliateNs(t.doc, node);
    }
}

// Returns true when n is a or lies under a, found by walking n's parents.
bool isAncestorOrSelf(xmlNodePtr a, xmlNodePtr n)
{
    for (; n; n = n->parent)
        if (n == a)
            return true;
    return false;
}

// Inserts newChild (or a fragment's children) under parent before ref.
xmlNodePtr insert(Tree& t, xmlNodePtr parent, xmlNodePtr child, xmlNodePtr ref)
{
    // The checks run in this order, and each raises: a node from another document, a parent that
    // cannot hold children, an attribute or document as the child, a ref that is not a child of
    // parent, a child that would contain its own parent.
    if (child->doc != t.doc)
        fail(t, "The node to insert is from a different document context.");
    if (parent->type != XML_ELEMENT_NODE && parent->type != XML_DOCUMENT_NODE && parent->type != XML_DOCUMENT_FRAG_NODE)
        fail(t, "This operation can not be performed with a Node of type " + std::string(typeString(domType(parent))) +
                    ".");
    if (child->type == XML_ATTRIBUTE_NODE || child->type == XML_DOCUMENT_NODE)
        fail(t, "Insert position Node must be a Child of the Node to insert under.");
    if (ref && ref->parent != parent)
        fail(t, "Insert position Node must be a Child of the Node to insert under.");
    if (isAncestorOrSelf(child, parent))
        fail(t, "This operation can not be performed on a node that is an ancestor of the parent.");
    // A fragment's children move one at a time. Each insert unlinks the fragment's first child, so
    // the loop ends when the fragment is empty, and the empty fragment is what is returned.
    if (child->type == XML_DOCUMENT_FRAG_NODE) {
        while (xmlNodePtr c = child->children)
            insert(t, parent, c, ref);
        return child;
    }
    // Directly under the document, no text or CDATA is allowed. An element is allowed only when
    // there is no root yet or it is the root itself.
    if (parent->type == XML_DOCUMENT_NODE) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            fail(t, "This operation can not be performed with a Node of type " +
                        std::string(typeString(domType(child))) + ".");
        xmlNodePtr root = rootOf(t.doc);
        if (child->type == XML_ELEMENT_NODE && root && root != child)
            fail(t, "Only one top level element is allowed in an XML document.");
    }
    linkChild(t, parent, child, ref);
    return child;
}

xmlNodePtr remove(Tree& t, xmlNodePtr parent, xmlNodePtr child)
{
    if (child->parent != parent || child->type == XML_ATTRIBUTE_NODE)
        fail(t, "The parameter Node is not a child of this Node.");
    // The node stays alive for the script and is freed with the tree unless it is linked in again.
    xmlUnlinkNode(child);
    track(t, child);
    return child;
}

xmlAttrPtr findAttribute(xmlNodePtr element, const std::string& name)
{
    // Matches the qualified name exactly, so "p:id" finds only an attribute with prefix p.
    // Namespace declarations are not attributes in libxml2, so they are never found here.
    if (element->type != XML_ELEMENT_NODE)
        return nullptr;
    for (xmlAttrPtr a = element->properties; a; a = a->next)
        if (qualifiedName(reinterpret_cast<xmlNodePtr>(a)) == name)
            return a;
    return nullptr;
}

// xmlns and xmlns:p are namespace declarations in libxml2, attributes in the DOM.
std::optional<std::string> namespaceDeclaration(xmlNodePtr element, const std::string& name)
{
    // Example: "xmlns" looks up the default declaration and "xmlns:p" the one for prefix p. Only
    // the element's own declarations count, not inherited ones.
    if (name != "xmlns" && name.rfind("xmlns:", 0) != 0)
        return std::nullopt;
    const std::string prefix = name == "xmlns" ? "" : name.substr(6);
    for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next)
        if (str(ns->prefix) == prefix)
            return str(ns->href);
    return std::nullopt;
}

void setAttribute(Tree& t, xmlNodePtr element, const std::string& name, const std::string& value)
{
    // A name that is not a valid qualified name is refused before anything changes.
    if (xmlValidateQName(x(name), 0) != 0)
        fail(t, "This name may not contain the '" + name + "' character.", kFail);
    if (xmlAttrPtr a = findAttribute(element, name)) {
        // The value in place: the attribute node stays the one the script may hold.
        xmlNodePtr old = a->children;
        // The old text children are unlinked and tracked, not freed, in case the script holds
        // them.
        while (old) {
            xmlNodePtr next = old->next;
            xmlUnlinkNode(old);
            track(t, old);
            old = next;
        }
        xmlNodePtr text = xmlNewDocText(t.doc, x(value));
        linkChild(t, reinterpret_cast<xmlNodePtr>(a), text, nullptr);
        return;
    }
    const size_t colon = name.find(':');
    // A prefixed name whose prefix is declared in scope makes a namespaced attribute. With an
    // undeclared prefix the name falls through and is stored whole, colon included.
    if (colon != std::string::npos && name.substr(0, colon) != "xmlns") {
        if (xmlNsPtr ns = xmlSearchNs(t.doc, element, x(name.substr(0, colon)))) {
            xmlNewNsProp(element, ns, x(name.substr(colon + 1)), x(value));
            return;
        }
    }
    // xmlns and xmlns:p become namespace declarations on the element. When the element already
    // declares that prefix, nothing changes.
    if (name == "xmlns" || name.rfind("xmlns:", 0) == 0) {
        const std::string prefix = name == "xmlns" ? "" : name.substr(6);
        for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next)
            if (str(ns->prefix) == prefix)
                return;
        xmlNewNs(element, x(value), prefix.empty() ? nullptr : x(prefix));
        return;
    }
    xmlNewProp(element, x(name), x(value));
}

// Node lists: childNodes, selectNodes and getElementsByTagName (a snapshot).
class NodeList : public MemberObject {
public:
    // Holds its nodes as a list fixed when it is made, so later changes to the tree do not alter
    // it. The tree itself stays alive through tree_.
    NodeList(std::shared_ptr<Tree> tree, std::vector<xmlNodePtr> nodes, const char* type)
        : MemberObject(type), tree_(std::move(tree)), nodes_(std::move(nodes))
    {
        property("length", [this](Args&) { return Variant::integer(int64_t(nodes_.size())); });
        method("item", [this](Args& a) {
            requireArgs(a, 1, 1);
            const int64_t i = a[0].toLong();
            // An index out of range, negative ones included, gives Nothing.
            return i < 0 || i >= int64_t(nodes_.size()) ? Variant::nothing() : wrapped(tree_, nodes_[size_t(i)]);
        });
        // The cursor for nextNode, independent of item and For Each; reset sets it back to the
        // start.
        method("nextNode",
               [this](Args&) { return next_ < nodes_.size() ? wrapped(tree_, nodes_[next_++]) : Variant::nothing(); });
        method("reset", [this](Args&) {
            next_ = 0;
            return Variant();
        });
        // As the default member, list(0) means list.item(0).
        defaultMember("item");
        // For Each wraps every node afresh, in list order.
        enumerate = [this] {
            std::vector<Variant> items;
            items.reserve(nodes_.size());
            for (xmlNodePtr n : nodes_)
                items.push_back(wrapped(tree_, n));
            return items;
        };
    }

private:
    std::shared_ptr<Tree> tree_;
    std::vector<xmlNodePtr> nodes_;
    size_t next_ = 0;
};

std::vector<xmlNodePtr> children(xmlNodePtr n)
{
    // Only attributes, elements, documents and fragments expose children. For other kinds the list
    // is empty, whatever libxml2 links under them.
    std::vector<xmlNodePtr> list;
    if (n->type == XML_ATTRIBUTE_NODE || n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE ||
        n->type == XML_DOCUMENT_FRAG_NODE)
        for (xmlNodePtr c = n->children; c; c = c->next)
            list.push_back(c);
    return list;
}

// Searches depth first in document order, descendants only, so n itself never matches; "*" matches
// every element. Example: for <a><b><c/></b><c/></a> and "c" searched from a, the inner c comes
// before the outer one.
void elementsNamed(xmlNodePtr n, const std::string& name, std::vector<xmlNodePtr>& out)
{
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) {
            if (name == "*" || qualifiedName(c) == name)
                out.push_back(c);
            elementsNamed(c, name, out);
        }
}

// selectNodes: the node-set the XPath expression gives with node as its context.
std::vector<xmlNodePtr> select(Tree& t, xmlNodePtr node, const std::string& expression)
{
    xmlXPathContextPtr context = xmlXPathNewContext(t.doc);
    // The expression is evaluated relative to node.
    context->node = node;
    for (const auto& [prefix, uri] : t.settings->namespaces)
        xmlXPathRegisterNs(context, x(prefix), x(uri));
    std::string message;
    // Only the first error message is kept. The handler is removed right after evaluation, so
    // later libxml2 errors are not caught here.
    xmlSetStructuredErrorFunc(&message, [](void* user, xmlErrorPtr e) {
        auto* m = static_cast<std::string*>(user);
        if (m->empty() && e && e->message)
            *m = e->message;
    });
    xmlXPathObjectPtr result = xmlXPathEvalExpression(x(expression), context);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlXPathFreeContext(context);
    if (!result) {
        // Trailing line breaks are trimmed and a full stop is added; with no message, a generic
        // text is used. The expression travels with the error.
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
            message.pop_back();
        raiseHresult(kFail, (message.empty() ? "Invalid XPath expression" : message) + ".", t.settings->source,
                     expression);
    }
    std::vector<xmlNodePtr> nodes;
    const bool nodeSet = result->type == XPATH_NODESET;
    if (nodeSet && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNodePtr n = result->nodesetval->nodeTab[i];
            // Namespace nodes from the namespace axis are left out, because they are not DOM
            // nodes.
            if (n->type != XML_NAMESPACE_DECL)
                nodes.push_back(n);
        }
    xmlXPathFreeObject(result);
    // A number, string or boolean result, such as from count(//a), raises once the result has been
    // freed.
    if (!nodeSet)
        raiseHresult(kFail, "Expression does not return a DOM node.", t.settings->source, expression);
    return nodes;
}

class NodeObject : public vbscript::Object {
public:
    // table_ is chosen once, from the node's kind.
    NodeObject(std::shared_ptr<Tree> tree, xmlNodePtr node, const char* type)
        : tree_(std::move(tree)), node_(node), type_(type), table_(&tableFor(node->type))
    {
    }

    std::string typeName() const override { return type_; }
    bool call(std::string_view name, Args& args, Variant& result) override;
    bool put(std::string_view name, Args& args, const Variant& value) override;
    bool isMethod(std::string_view name) const override;

    xmlNodePtr node() const { return node_; }
    // The tree this object reads. For a DomDocument it changes on every load.
    const std::shared_ptr<Tree>& tree() const { return tree_; }

protected:
    // The members of a subclass, looked up first (the document's).
    virtual MemberObject* own() const { return nullptr; }

    std::shared_ptr<Tree> tree_;
    xmlNodePtr node_;

private:
    // One table of members for all nodes of a kind: a node object is only its pointers.
    struct Member {
        // Methods and properties share one getter. isMethod decides in call whether the arguments
        // go to the getter or are applied to the value it returns.
        bool isMethod = false;
        std::function<Variant(NodeObject&, Args&)> get;
        // Empty for read-only properties, so put reports the name as unhandled.
        std::function<void(NodeObject&, Args&, const Variant&)> set;
    };
    using Table = std::map<std::string, Member, std::less<>>;

    static void prop(Table& t, const std::string& name, std::function<Variant(NodeObject&, Args&)> get,
                     std::function<void(NodeObject&, Args&, const Variant&)> set = {})
    {
        // Keys are stored in lower case and find lower-cases the name asked for, so member names
        // match in any case.
        t[lowerName(name)] = {false, std::move(get), std::move(set)};
    }
    static void meth(Table& t, const std::string& name, std::function<Variant(NodeObject&, Args&)> fn)
    {
        t[lowerName(name)] = {true, std::move(fn), {}};
    }
    static std::string lowerName(std::string_view name)
    {
        std::string l(name);
        for (char& c : l)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return l;
    }
    const Member* find(std::string_view name) const
    {
        const auto it = table_->find(lowerName(name));
        return it == table_->end() ? nullptr : &it->second;
    }

    static const Table& tableFor(xmlElementType type)
    {
        // Each table is built once, on first use, and shared by all nodes of its kind.
        static const Table element = [] {
            Table t;
            nodeMembers(t);
            elementMembers(t);
            return t;
        }();
        static const Table attribute = [] {
            Table t;
            nodeMembers(t);
            attributeMembers(t);
            return t;
        }();
        static const Table data = [] {
            Table t;
            nodeMembers(t);
            dataMembers(t);
            return t;
        }();
        static const Table instruction = [] {
            Table t;
            nodeMembers(t);
            dataMembers(t);
            prop(t, "target", [](NodeObject& self, Args&) { return Variant::string(str(self.node_->name)); });
            return t;
        }();
        static const Table other = [] {
            Table t;
            nodeMembers(t);
            return t;
        }();
        // Documents, fragments, DTDs and all other kinds get only the common node members. A
        // DomDocument adds its own through own().
        switch (type) {
        case XML_ELEMENT_NODE:
            return element;
        case XML_ATTRIBUTE_NODE:
            return attribute;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
            return data;
        case XML_PI_NODE:
            return instruction;
        default:
            return other;
        }
    }

    static void nodeMembers(Table& t)
    {
        prop(t, "nodeName", [](NodeObject& self, Args&) { return Variant::string(nodeName(self.node_)); });
        prop(t, "nodeType", [](NodeObject& self, Args&) { return Variant::integer(domType(self.node_)); });
        prop(t, "nodeTypeString",
             [](NodeObject& self, Args&) { return Variant::string(typeString(domType(self.node_))); });
        // nodeValue reads and writes text only for the kinds hasValue allows, and setting it on an
        // element raises.
        prop(
            t, "nodeValue",
            [](NodeObject& self, Args&) {
                return hasValue(self.node_) ? Variant::string(textOf(self.node_)) : Variant::null();
            },
            [](NodeObject& self, Args&, const Variant& v) {
                if (!hasValue(self.node_))
                    fail(*self.tree_, "This operation can not be performed with a Node of type " +
                                          std::string(typeString(domType(self.node_))) + ".");
                self.setText(v.toString());
            });
        prop(
            t, "text", [](NodeObject& self, Args&) { return Variant::string(textOf(self.node_)); },
            [](NodeObject& self, Args&, const Variant& v) { self.setText(v.toString()); });
        // The document's markup includes the declaration the loaded text had; other nodes have
        // none.
        prop(t, "xml", [](NodeObject& self, Args&) {
            return Variant::string(self.node_->type == XML_DOCUMENT_NODE ? documentMarkup(*self.tree_)
                                                                         : markup(self.node_));
        });
        prop(t, "childNodes", [](NodeObject& self, Args&) {
            return Variant::object(std::make_shared<NodeList>(self.tree_, children(self.node_), "IXMLDOMNodeList"));
        });
        // First and last child go through children(), so kinds without DOM children give Nothing.
        prop(t, "firstChild", [](NodeObject& self, Args&) {
            return wrapped(self.tree_, children(self.node_).empty() ? nullptr : self.node_->children);
        });
        prop(t, "lastChild", [](NodeObject& self, Args&) {
            return wrapped(self.tree_, children(self.node_).empty() ? nullptr : self.node_->last);
        });
        // In the DOM an attribute has no parent and no siblings, even though libxml2 links it to
        // its element.
        prop(t, "parentNode", [](NodeObject& self, Args&) {
            return self.node_->type == XML_ATTRIBUTE_NODE ? Variant::nothing()
                                                          : wrapped(self.tree_, self.node_->parent);
        });
        prop(t, "nextSibling", [](NodeObject& self, Args&) {
            return self.node_->type == XML_ATTRIBUTE_NODE ? Variant::nothing() : wrapped(self.tree_, self.node_->next);
        });
        prop(t, "previousSibling", [](NodeObject& self, Args&) {
            return self.node_->type == XML_ATTRIBUTE_NODE ? Variant::nothing() : wrapped(self.tree_, self.node_->prev);
        });
        // Every node reports its tree's document, and the document itself reports Nothing. wrap
        // returns the script's document object while that object still shows this tree.
        prop(t, "ownerDocument", [](NodeObject& self, Args&) {
            return self.node_->type == XML_DOCUMENT_NODE
                       ? Variant::nothing()
                       : wrapped(self.tree_, reinterpret_cast<xmlNodePtr>(self.tree_->doc));
        });
        prop(t, "attributes", [](NodeObject& self, Args&) {
            // Each read makes a new map object over the live attribute list.
            return self.node_->type == XML_ELEMENT_NODE ? Variant::object(self.attributeMap()) : Variant::null();
        });
        prop(t, "baseName", [](NodeObject& self, Args&) {
            return Variant::string(self.node_->type == XML_ELEMENT_NODE || self.node_->type == XML_ATTRIBUTE_NODE
                                       ? str(self.node_->name)
                                       : std::string());
        });
        prop(t, "prefix", [](NodeObject& self, Args&) {
            // Empty for nodes that are neither elements nor attributes, and for nodes with no
            // namespace.
            return Variant::string((self.node_->type == XML_ELEMENT_NODE || self.node_->type == XML_ATTRIBUTE_NODE) &&
                                           self.node_->ns
                                       ? str(self.node_->ns->prefix)
                                       : std::string());
        });
        prop(t, "namespaceURI", [](NodeObject& self, Args&) {
            return Variant::string((self.node_->type == XML_ELEMENT_NODE || self.node_->type == XML_ATTRIBUTE_NODE) &&
                                           self.node_->ns
                                       ? str(self.node_->ns->href)
                                       : std::string());
        });
        meth(t, "hasChildNodes",
             [](NodeObject& self, Args&) { return Variant::boolean(!children(self.node_).empty()); });
        meth(t, "appendChild", [](NodeObject& self, Args& a) {
            requireArgs(a, 1, 1);
            // The argument must be a node object, or nodeOf raises. The inserted node is returned;
            // for a fragment, that is the emptied fragment.
            return wrapped(self.tree_, insert(*self.tree_, self.node_, nodeOf(a[0], *self.tree_, false), nullptr));
        });
        meth(t, "insertBefore", [](NodeObject& self, Args& a) {
            requireArgs(a, 1, 2);
            // A missing, Null or Nothing second argument appends at the end.
            xmlNodePtr ref = a.size() > 1 ? nodeOf(a[1], *self.tree_, true) : nullptr;
            return wrapped(self.tree_, insert(*self.tree_, self.node_, nodeOf(a[0], *self.tree_, false), ref));
        });
        meth(t, "removeChild", [](NodeObject& self, Args& a) {
            requireArgs(a, 1, 1);
            return wrapped(self.tree_, remove(*self.tree_, self.node_, nodeOf(a[0], *self.tree_, false)));
        });
        meth(t, "replaceChild", [](NodeObject& self, Args& a) {
            requireArgs(a, 2, 2);
            xmlNodePtr fresh = nodeOf(a[0], *self.tree_, false);
            xmlNodePtr old = nodeOf(a[1], *self.tree_, false);
            if (old->parent != self.node_)
                fail(*self.tree_, "The parameter Node is not a child of this Node.");
            // fresh goes in before old, then old comes out and is returned. Replacing a node with
            // itself changes nothing.
            if (fresh != old) {
                insert(*self.tree_, self.node_, fresh, old);
                remove(*self.tree_, self.node_, old);
            }
            return wrapped(self.tree_, old);
        });
        meth(t, "cloneNode", [](NodeObject& self, Args& a) {
            requireArgs(a, 1, 1);
            // An attribute is copied with its value but without an owner element. Other nodes go
            // through xmlDocCopyNode, where flag 1 copies the whole subtree and flag 2 copies only
            // the node with its attributes and namespaces. A document cannot be cloned.
            xmlNodePtr copy =
                self.node_->type == XML_ATTRIBUTE_NODE
                    ? reinterpret_cast<xmlNodePtr>(xmlCopyProp(nullptr, reinterpret_cast<xmlAttrPtr>(self.node_)))
                : self.node_->type == XML_DOCUMENT_NODE
                    ? nullptr
                    : xmlDocCopyNode(self.node_, self.tree_->doc, a[0].toBool() ? 1 : 2);
            if (!copy)
                fail(*self.tree_, "This operation can not be performed with a Node of type document.");
            // The copy is loose until it is inserted, and is freed with the tree if it never is.
            track(*self.tree_, copy);
            return wrapped(self.tree_, copy);
        });
        meth(t, "selectNodes", [](NodeObject& self, Args& a) {
            requireArgs(a, 1, 1);
            return Variant::object(std::make_shared<NodeList>(
                self.tree_, select(*self.tree_, self.node_, a[0].toString()), "IXMLDOMSelection"));
        });
        // The first node of the result, or Nothing when nothing matches.
        meth(t, "selectSingleNode", [](NodeObject& self, Args& a) {
            requireArgs(a, 1, 1);
            const auto nodes = select(*self.tree_, self.node_, a[0].toString());
            return wrapped(self.tree_, nodes.empty() ? nullptr : nodes.front());
        });
    }

    static void elementMembers(Table& t)
    {
        prop(t, "tagName", [](NodeObject& self, Args&) { return Variant::string(qualifiedName(self.node_)); });
        meth(t, "getAttribute", [](NodeObject& self, Args& a) {
            requireArgs(a, 1, 1);
            const std::string name = a[0].toString();
            // A missing attribute gives Null. The names xmlns and xmlns:p read the element's own
            // declarations.
            if (xmlAttrPtr attr = findAttribute(self.node_, name))
                return Variant::string(textOf(reinterpret_cast<xmlNodePtr>(attr)));
            if (auto uri = namespaceDeclaration(self.node_, name))
                return Variant::string(*uri);
            return Variant::null();
        });
        meth(t, "setAttribute", [](NodeObject& self, Args& a) {
            requireArgs(a, 2, 2);
            setAttribute(*self.tree_, self.node_, a[0].toString(), a[1].toString());
            return Variant();
        });
        meth(t, "removeAttribute", [](NodeObject& self, Args& a) {
            requireArgs(a, 1, 1);
            // Removing a name that is not there does nothing.
            if (xmlAttrPtr attr = findAttribute(self.node_, a[0].toString())) {
                xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(attr));
                track(*self.tree_, reinterpret_cast<xmlNodePtr>(attr));
            }
            return Variant();
        });
        meth(t, "getAttributeNode", [](NodeObject& self, Args& a) {
            requireArgs(a, 1, 1);
            // Nothing when there is no attribute of that name; namespace declarations are never
            // found.
            return wrapped(self.tree_, reinterpret_cast<xmlNodePtr>(findAttribute(self.node_, a[0].toString())));
        });
        meth(t, "setAttributeNode", [](NodeObject& self, Args& a) {
            requireArgs(a, 1, 1);
            return self.setAttributeNode(nodeOf(a[0], *self.tree_, false));
        });
        meth(t, "getElementsByTagName", [](NodeObject& self, Args& a) {
            requireArgs(a, 1, 1);
            std::vector<xmlNodePtr> found;
            elementsNamed(self.node_, a[0].toString(), found);
            return Variant::object(std::make_shared<NodeList>(self.tree_, std::move(found), "IXMLDOMNodeList"));
        });
    }

    static void attributeMembers(Table& t)
    {
        prop(t, "name", [](NodeObject& self, Args&) { return Variant::string(qualifiedName(self.node_)); });
        prop(
            t, "value", [](NodeObject& self, Args&) { return Variant::string(textOf(self.node_)); },
            [](NodeObject& self, Args&, const Variant& v) { self.setText(v.toString()); });
        // Always true: every attribute here counts as given.
        prop(t, "specified", [](NodeObject&, Args&) { return Variant::boolean(true); });
    }

    static void dataMembers(Table& t)
    {
        prop(
            t, "data", [](NodeObject& self, Args&) { return Variant::string(textOf(self.node_)); },
            [](NodeObject& self, Args&, const Variant& v) { self.setText(v.toString()); });
        // Counts UTF-16 code units from the UTF-8 bytes. Continuation bytes add nothing, lead
        // bytes of four-byte sequences add two, and all other bytes one. Example: é (2 bytes), €
        // (3) and a four-byte emoji give 1 + 1 + 2 = 4.
        prop(t, "length", [](NodeObject& self, Args&) {
            const std::string s = textOf(self.node_);
            int64_t n = 0;
            for (unsigned char c : s)
                n += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0; // UTF-16 units
            return Variant::integer(n);
        });
    }

    Variant setAttributeNode(xmlNodePtr attr)
    {
        // The argument must be an attribute, not attached to another element, and from this
        // document.
        if (attr->type != XML_ATTRIBUTE_NODE)
            fail(*tree_, "The parameter is incorrect.", kInvalidArg);
        if (attr->parent && attr->parent != node_)
            fail(*tree_, "The Attribute node cannot be inserted because it is already an attribute of another "
                         "element.");
        if (attr->doc != tree_->doc)
            fail(*tree_, "The node to insert is from a different document context.");
        // An attribute with the same qualified name is replaced: it is unlinked, tracked and
        // returned. Setting the attribute that is already in place gives Nothing and changes
        // nothing.
        xmlAttrPtr old = findAttribute(node_, qualifiedName(attr));
        if (old == reinterpret_cast<xmlAttrPtr>(attr))
            return Variant::nothing();
        if (old) {
            xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(old));
            track(*tree_, reinterpret_cast<xmlNodePtr>(old));
        }
        xmlAttrPtr a = reinterpret_cast<xmlAttrPtr>(attr);
        // Linked by hand at the end of the attribute list. The node stays on the loose list, but
        // it now has a parent, so ~Tree leaves it to the document.
        a->parent = node_;
        a->next = nullptr;
        a->prev = nullptr;
        if (!node_->properties)
            node_->properties = a;
        else {
            xmlAttrPtr last = node_->properties;
            while (last->next)
                last = last->next;
            last->next = a;
            a->prev = last;
        }
        // The replaced attribute, or Nothing when there was none.
        return wrapped(tree_, reinterpret_cast<xmlNodePtr>(old));
    }

    // text and nodeValue: the children go (kept for the script), one text node comes.
    void setText(const std::string& value)
    {
        // Leaf kinds hold their text directly and are rewritten in place. Other nodes have their
        // children replaced.
        if (node_->type == XML_TEXT_NODE || node_->type == XML_CDATA_SECTION_NODE || node_->type == XML_COMMENT_NODE ||
            node_->type == XML_PI_NODE) {
            xmlNodeSetContent(node_, nullptr);
            xmlNodeAddContent(node_, x(value));
            return;
        }
        if (node_->type == XML_DOCUMENT_NODE)
            fail(*tree_, "This operation can not be performed with a Node of type document.");
        xmlNodePtr c = node_->children;
        while (c) {
            xmlNodePtr next = c->next;
            xmlUnlinkNode(c);
            track(*tree_, c);
            c = next;
        }
        // Setting empty text leaves the node with no children at all.
        if (!value.empty())
            linkChild(*tree_, node_, xmlNewDocText(tree_->doc, x(value)), nullptr);
    }

    std::shared_ptr<vbscript::Object> attributeMap();

    const char* type_;
    const Table* table_;
};

bool NodeObject::call(std::string_view name, Args& args, Variant& result)
{
    // The subclass's members, which are the document's, win over the shared table.
    if (MemberObject* extra = own(); extra && extra->call(name, args, result))
        return true;
    const Member* m = find(name);
    // A name that is not found, or has no getter, is left to the caller to report.
    if (!m || !m->get)
        return false;
    // A method gets the arguments. A property with no arguments is simply read.
    if (m->isMethod || args.empty()) {
        result = m->get(*this, args);
        return true;
    }
    // A property read with arguments applies them to its value.
    Args none;
    // Example: node.childNodes(0) reads childNodes and then calls its default member, item, with
    // 0. A value that is not an object raises 450, and an object without a default member raises
    // 438.
    const Variant value = m->get(*this, none);
    if (value.isObject() && value.obj()) {
        if (!value.obj()->call("", args, result))
            raise(438);
        return true;
    }
    raise(450);
}

bool NodeObject::put(std::string_view name, Args& args, const Variant& value)
{
    if (MemberObject* extra = own(); extra && extra->put(name, args, value))
        return true;
    const Member* m = find(name);
    // Unknown names and read-only properties return false, so the caller reports them.
    if (!m || !m->set)
        return false;
    m->set(*this, args, value);
    return true;
}

bool NodeObject::isMethod(std::string_view name) const
{
    if (MemberObject* extra = own(); extra && extra->isMethod(name))
        return true;
    const Member* m = find(name);
    return m && m->isMethod;
}


class AttributeMap : public MemberObject {
public:
    // Unlike NodeList, the map is live: each member re-reads the element's attribute list, so a
    // removal shows at once in length and item.
    AttributeMap(std::shared_ptr<Tree> tree, xmlNodePtr element)
        : MemberObject("IXMLDOMNamedNodeMap"), tree_(std::move(tree)), element_(element)
    {
        property("length", [this](Args&) { return Variant::integer(int64_t(list().size())); });
        method("item", [this](Args& a) {
            requireArgs(a, 1, 1);
            const auto all = list();
            const int64_t i = a[0].toLong();
            return i < 0 || i >= int64_t(all.size()) ? Variant::nothing() : wrapped(tree_, all[size_t(i)]);
        });
        method("getNamedItem", [this](Args& a) {
            requireArgs(a, 1, 1);
            return wrapped(tree_, reinterpret_cast<xmlNodePtr>(findAttribute(element_, a[0].toString())));
        });
        method("removeNamedItem", [this](Args& a) {
            requireArgs(a, 1, 1);
            xmlAttrPtr attr = findAttribute(element_, a[0].toString());
            if (attr) {
                xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(attr));
                track(*tree_, reinterpret_cast<xmlNodePtr>(attr));
            }
            // The removed attribute, kept alive for the script, or Nothing when there was none.
            return wrapped(tree_, reinterpret_cast<xmlNodePtr>(attr));
        });
        defaultMember("item");
        enumerate = [this] {
            std::vector<Variant> items;
            for (xmlNodePtr n : list())
                items.push_back(wrapped(tree_, n));
            return items;
        };
    }

private:
    std::vector<xmlNodePtr> list() const
    {
        // Namespace declarations are not in the list, only attributes.
        std::vector<xmlNodePtr> all;
        for (xmlAttrPtr a = element_->properties; a; a = a->next)
            all.push_back(reinterpret_cast<xmlNodePtr>(a));
        return all;
    }
    std::shared_ptr<Tree> tree_;
    xmlNodePtr element_;
};

std::shared_ptr<vbscript::Object> NodeObject::attributeMap()
{
    return std::make_shared<AttributeMap>(tree_, node_);
}

// A parse failure as the parseError object reports it. Code 0 with empty text means the last load
// succeeded.
struct ParseError {
    int64_t code = 0;
    std::string reason, srcText, url;
    int64_t line = 0, linepos = 0, filepos = 0;
};

std::shared_ptr<vbscript::Object> parseErrorObject(const ParseError& e)
{
    // Each property captures its own copy of e, so the object keeps the error it was made from
    // whatever later loads do.
    auto p = std::make_shared<MemberObject>("IXMLDOMParseError");
    p->property("errorCode", [e](Args&) { return Variant::longValue(e.code); });
    p->property("reason", [e](Args&) { return Variant::string(e.reason); });
    p->property("line", [e](Args&) { return Variant::longValue(e.line); });
    p->property("linepos", [e](Args&) { return Variant::longValue(e.linepos); });
    p->property("filepos", [e](Args&) { return Variant::longValue(e.filepos); });
    p->property("srcText", [e](Args&) { return Variant::string(e.srcText); });
    p->property("url", [e](Args&) { return Variant::string(e.url); });
    // As the default member, the object itself reads as its errorCode.
    p->defaultMember("errorCode");
    return p;
}

// What libxml2's first error becomes: MSXML's code and text where they are
// known, libxml2's message otherwise.
ParseError parseErrorOf(const xmlError& e, const std::string& text, const std::string& url)
{
    ParseError p;
    p.url = url;
    p.line = e.line;
    // int2 is libxml2's column for the error.
    p.linepos = e.int2;
    std::string message = e.message ? e.message : "";
    // The trailing line breaks and spaces of libxml2's message are trimmed before a full stop is
    // added.
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    // Three errors get fixed codes and texts. Any other error gets kFail with libxml2's message.
    switch (e.code) {
    case XML_ERR_DOCUMENT_EMPTY:
        p.code = int32_t(0xC00CE558);
        p.reason = "XML document must have a top level element.";
        break;
    case XML_ERR_TAG_NAME_MISMATCH:
        p.code = int32_t(0xC00CE56D);
        p.reason = "End tag '" + std::string(e.str2 ? e.str2 : "") + "' does not match the start tag '" +
                   std::string(e.str1 ? e.str1 : "") + "'.";
        break;
    case XML_ERR_DOCUMENT_END:
        p.code = int32_t(0xC00CE555);
        p.reason = "Only one top level element is allowed in an XML document.";
        break;
    default:
        p.code = int32_t(kFail);
        p.reason = message.empty() ? "The document is not well-formed." : message + ".";
    }
    // Every reason ends in CRLF.
    p.reason += "\r\n";
    // The line's text and the error's offset in the whole text.
    size_t start = 0;
    // Moves start to the first byte of line p.line by skipping line - 1 newlines. A line past the
    // end leaves start at npos, srcText empty and filepos 0.
    for (int64_t l = 1; l < p.line && start != std::string::npos; ++l) {
        start = text.find('\n', start);
        if (start != std::string::npos)
            ++start;
    }
    if (start != std::string::npos && start <= text.size()) {
        const size_t end = text.find('\n', start);
        p.srcText = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!p.srcText.empty() && p.srcText.back() == '\r')
            p.srcText.pop_back();
        p.filepos = int64_t(start) + std::max<int64_t>(0, p.linepos - 1);
    }
    return p;
}

std::string declarationOf(const std::string& text)
{
    // A UTF-8 byte order mark at the start is skipped.
    size_t at = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    // <?xml must be followed by white space, so a text that begins with <?xml-stylesheet has no
    // declaration.
    if (text.compare(at, 5, "<?xml") != 0 || at + 5 >= text.size() ||
        !std::isspace(static_cast<unsigned char>(text[at + 5])))
        return {};
    const size_t end = text.find("?>", at);
    // Example: "<?xml version="1.0"?><a/>" gives "<?xml version="1.0"?>". A declaration that is
    // never closed gives an empty string.
    return end == std::string::npos ? std::string() : text.substr(at, end + 2 - at);
}

class DomDocument : public NodeObject {
public:
    // node_ starts at the first tree's document node, and the type name follows the version.
    DomDocument(std::shared_ptr<Tree> tree)
        : NodeObject(tree, reinterpret_cast<xmlNodePtr>(tree->doc),
                     tree->settings->version == 6 ? "DOMDocument60" : "DOMDocument")
    {
        // The settings object comes from the first tree and is handed to every later one.
        settings_ = tree_->settings;
        documentMembers();
    }

    // Parses bytes (a file's, an address's or loadXML's) into a new tree.
    bool parse(const std::string& bytes, const std::string& url, bool fromString)
    {
        // Each parse builds a fresh tree. The old tree is not touched and lives on while node
        // objects of it remain.
        auto fresh = std::make_shared<Tree>();
        fresh->settings = settings_;
        fresh->url = url;
        // This lets wrap find this object for the new tree's document node.
        fresh->document = self_;
        // Names come from the document's dictionary: loose nodes are freed before the document.
        int options = 0;
        // Whitespace-only text is dropped unless it is kept. External DTDs and entities load only
        // with resolveExternals, and otherwise the network is barred. Text from loadXML, or from
        // another document, is read as UTF-8 whatever encoding its declaration names.
        if (!settings_->preserveWhiteSpace)
            options |= XML_PARSE_NOBLANKS;
        if (settings_->resolveExternals)
            options |= XML_PARSE_DTDLOAD | XML_PARSE_NOENT;
        else
            options |= XML_PARSE_NONET;
        if (fromString)
            options |= XML_PARSE_IGNORE_ENC;
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        // The first error is the one to report (and none goes to standard error).
        xmlError first {};
        // Only errors at error level or above are kept, and warnings are ignored. xmlCopyError
        // allocates the copied strings, and xmlResetError frees them below.
        xmlSetStructuredErrorFunc(&first, [](void* user, xmlErrorPtr e) {
            auto* kept = static_cast<xmlError*>(user);
            if (kept->code == XML_ERR_OK && e && e->level >= XML_ERR_ERROR)
                xmlCopyError(e, kept);
        });
        xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), int(bytes.size()), url.empty() ? nullptr : url.c_str(),
                                          fromString ? "UTF-8" : nullptr, options);
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        ParseError error;
        // Any error fails the load, even when libxml2 still produced a document; that document is
        // freed.
        if (!doc || first.code != XML_ERR_OK || ctxt->lastError.code != XML_ERR_OK) {
            error = parseErrorOf(first.code != XML_ERR_OK ? first : ctxt->lastError, bytes, url);
            if (doc)
                xmlFreeDoc(doc);
            doc = nullptr;
        } else if (settings_->prohibitDtd && doc->intSubset) {
            error.code = int32_t(kFail);
            error.reason = "DTD is prohibited.\r\n";
            error.url = url;
            xmlFreeDoc(doc);
            doc = nullptr;
        }
        xmlResetError(&first);
        xmlFreeParserCtxt(ctxt);
        // On failure the document becomes a new empty one, so documentElement is Nothing and xml
        // is empty.
        fresh->doc = doc ? doc : xmlNewDoc(x("1.0"));
        if (doc)
            fresh->declaration = declarationOf(bytes);
        // The switch to the new tree and the new parseError happen for success and failure alike;
        // a success leaves code 0.
        use(fresh);
        parseError_ = error;
        // True only when a document was kept.
        return doc != nullptr;
    }

    // Handles a load that never reached the parser. It gives an empty tree and a parse error with
    // the given code, reason and address.
    void failLoad(const std::string& reason, const std::string& url, uint32_t code)
    {
        auto fresh = std::make_shared<Tree>();
        fresh->settings = settings_;
        fresh->doc = xmlNewDoc(x("1.0"));
        fresh->document = self_;
        use(fresh);
        parseError_ = ParseError {};
        parseError_.code = int32_t(code);
        parseError_.reason = reason + "\r\n";
        parseError_.url = url;
    }

    // Points this object at fresh, while earlier node objects keep their own tree.
    void use(const std::shared_ptr<Tree>& fresh)
    {
        tree_ = fresh;
        node_ = reinterpret_cast<xmlNodePtr>(fresh->doc);
    }

    // Weak, so the document object does not keep itself alive. newDocument and wrap set it right
    // after construction.
    std::weak_ptr<vbscript::Object> self_;

private:
    void documentMembers()
    {
        // Document members live in own_, which is looked up before the node table.
        own_.property(
            "async", [this](Args&) { return Variant::boolean(settings_->async); },
            [this](Args&, const Variant& v) { settings_->async = v.toBool(); });
        own_.property(
            "preserveWhiteSpace", [this](Args&) { return Variant::boolean(settings_->preserveWhiteSpace); },
            [this](Args&, const Variant& v) { settings_->preserveWhiteSpace = v.toBool(); });
        own_.property(
            "resolveExternals", [this](Args&) { return Variant::boolean(settings_->resolveExternals); },
            [this](Args&, const Variant& v) { settings_->resolveExternals = v.toBool(); });
        own_.property(
            "validateOnParse", [this](Args&) { return Variant::boolean(settings_->validateOnParse); },
            [this](Args&, const Variant& v) { settings_->validateOnParse = v.toBool(); });
        // Always 4, because load and loadXML finish before they return.
        own_.property("readyState", [](Args&) { return Variant::integer(4); });
        own_.property("url", [this](Args&) { return Variant::string(tree_->url); });
        own_.property("parseError", [this](Args&) { return Variant::object(parseErrorObject(parseError_)); });
        own_.property(
            "documentElement", [this](Args&) { return wrapped(tree_, rootOf(tree_->doc)); },
            [this](Args&, const Variant& v) {
                xmlNodePtr element = nodeOf(v, *tree_, false);
                if (element->type != XML_ELEMENT_NODE)
                    fail(*tree_, "The parameter is incorrect.", kInvalidArg);
                xmlNodePtr old = rootOf(tree_->doc);
                if (old == element)
                    return;
                if (old) {
                    insertBeside(element, old);
                    remove(*tree_, node_, old);
                } else
                    insert(*tree_, node_, element, nullptr);
            });
        own_.method("loadXML", [this](Args& a) {
            requireArgs(a, 1, 1);
            // The string is parsed as UTF-8, with no address.
            return Variant::boolean(parse(a[0].toString(), {}, true));
        });
        own_.method("load", [this](Args& a) {
            requireArgs(a, 1, 1);
            return Variant::boolean(load(a[0]));
        });
        own_.method("save", [this](Args& a) {
            requireArgs(a, 1, 1);
            save(a[0].toString());
            return Variant();
        });
        own_.method("createElement", [this](Args& a) {
            requireArgs(a, 1, 1);
            // Every created node goes through made, so it is tracked and freed with the tree
            // unless it is inserted.
            return made(newElement(a[0].toString(), {}));
        });
        own_.method("createTextNode", [this](Args& a) {
            requireArgs(a, 1, 1);
            return made(xmlNewDocText(tree_->doc, x(a[0].toString())));
        });
        own_.method("createComment", [this](Args& a) {
            requireArgs(a, 1, 1);
            return made(xmlNewDocComment(tree_->doc, x(a[0].toString())));
        });
        own_.method("createCDATASection", [this](Args& a) {
            requireArgs(a, 1, 1);
            const std::string data = a[0].toString();
            // The CDATA length is counted in bytes of the UTF-8 string.
            return made(xmlNewCDataBlock(tree_->doc, x(data), int(data.size())));
        });
        own_.method("createProcessingInstruction", [this](Args& a) {
            requireArgs(a, 2, 2);
            return made(xmlNewDocPI(tree_->doc, x(checkedName(a[0].toString())), x(a[1].toString())));
        });
        own_.method("createDocumentFragment", [this](Args&) { return made(xmlNewDocFragment(tree_->doc)); });
        own_.method("createAttribute", [this](Args& a) {
            requireArgs(a, 1, 1);
            return made(
                reinterpret_cast<xmlNodePtr>(xmlNewDocProp(tree_->doc, x(checkedName(a[0].toString())), x(""))));
        });
        own_.method("createNode", [this](Args& a) {
            requireArgs(a, 2, 3);
            const Variant& type = a[0];
            // The type is either a number or a type name such as "element", matched through
            // typeString. An unknown name gives 0 and fails.
            const int64_t kind = type.isString() ? typeNumber(type.toString()) : type.toLong();
            const std::string name = a[1].toString();
            const std::string uri = strArg(a, 2);
            // Only elements, attributes, text, CDATA, processing instructions, comments and
            // fragments can be made. Only elements, attributes and instructions use the name, and
            // only elements use the namespace URI.
            switch (kind) {
            case 1:
                return made(newElement(name, uri));
            case 2:
                return made(reinterpret_cast<xmlNodePtr>(xmlNewDocProp(tree_->doc, x(checkedName(name)), x(""))));
            case 3:
                return made(xmlNewDocText(tree_->doc, x("")));
            case 4:
                return made(xmlNewCDataBlock(tree_->doc, x(""), 0));
            case 7:
                return made(xmlNewDocPI(tree_->doc, x(checkedName(name)), nullptr));
            case 8:
                return made(xmlNewDocComment(tree_->doc, x("")));
            case 11:
                return made(xmlNewDocFragment(tree_->doc));
            default:
                fail(*tree_, "The parameter is incorrect.", kInvalidArg);
            }
        });
        own_.method("setProperty", [this](Args& a) {
            requireArgs(a, 2, 2);
            setProperty(a[0].toString(), a[1]);
            return Variant();
        });
        own_.method("getProperty", [this](Args& a) {
            requireArgs(a, 1, 1);
            const std::string name = a[0].toString();
            if (sameName(name, "SelectionLanguage"))
                return Variant::string(settings_->selectionLanguage);
            if (sameName(name, "SelectionNamespaces"))
                return Variant::string(settings_->selectionNamespaces);
            if (sameName(name, "ProhibitDTD"))
                return Variant::boolean(settings_->prohibitDtd);
            // Other known property names read as Empty, and unknown names raise.
            if (knownProperty(name))
                return Variant();
            fail(*tree_, "Property name is invalid.", kInvalidArg);
        });
    }

    // The reverse of typeString: gives a type name's DOM number, or 0.
    static int64_t typeNumber(const std::string& name)
    {
        for (int64_t i = 1; i <= 12; ++i)
            if (sameName(name, typeString(int(i))))
                return i;
        return 0;
    }

    // These names are accepted by setProperty and getProperty; the ones neither method handles are
    // taken and ignored.
    static bool knownProperty(const std::string& name)
    {
        for (const char* known :
             {"SelectionLanguage", "SelectionNamespaces", "ProhibitDTD", "NewParser", "ServerHTTPRequest",
              "AllowDocumentFunction", "AllowXsltScript", "MaxElementDepth", "MaxXMLSize", "ResolveExternals",
              "UseInlineSchema", "ValidateOnParse", "ForcedResync", "NormalizeAttributeValues"})
            if (sameName(name, known))
                return true;
        return false;
    }

    // "xmlns:a='uri' xmlns:b="uri2"" into prefixes and URIs.
    void setProperty(const std::string& name, const Variant& value)
    {
        if (sameName(name, "SelectionLanguage")) {
            const std::string language = value.toString();
            // Only XPath and XSLPattern are accepted. The choice is stored but select does not use
            // it.
            if (!sameName(language, "XPath") && !sameName(language, "XSLPattern"))
                fail(*tree_, "The parameter is incorrect.", kInvalidArg);
            settings_->selectionLanguage = language;
            return;
        }
        if (sameName(name, "SelectionNamespaces")) {
            const std::string text = value.toString();
            std::vector<std::pair<std::string, std::string>> found;
            size_t at = 0;
            // Each pass reads one xmlns or xmlns:p attribute: a name up to =, trimmed, then a
            // value in matching single or double quotes. Example: "xmlns:p = 'u'" gives the name
            // "xmlns:p" and the pair (p, u).
            for (;;) {
                at = text.find_first_not_of(" \t\r\n", at);
                if (at == std::string::npos)
                    break;
                const size_t eq = text.find('=', at);
                if (eq == std::string::npos || text.compare(at, 5, "xmlns") != 0 || eq + 1 >= text.size())
                    fail(*tree_, "SelectionNamespaces property value is invalid. Only well-formed xmlns attributes "
                                 "are allowed.");
                std::string attr = text.substr(at, eq - at);
                while (!attr.empty() && std::isspace(static_cast<unsigned char>(attr.back())))
                    attr.pop_back();
                const size_t q = text.find_first_not_of(" \t", eq + 1);
                const char quote = q == std::string::npos ? 0 : text[q];
                const size_t close = quote == '"' || quote == '\'' ? text.find(quote, q + 1) : std::string::npos;
                // Anything else, such as an unquoted value or a name that only starts with xmlns,
                // raises and leaves the stored settings as they were.
                if (close == std::string::npos || (attr != "xmlns" && attr.rfind("xmlns:", 0) != 0))
                    fail(*tree_, "SelectionNamespaces property value is invalid. Only well-formed xmlns attributes "
                                 "are allowed.");
                // A default xmlns is checked but not registered for XPath.
                if (attr != "xmlns")
                    found.emplace_back(attr.substr(6), text.substr(q + 1, close - q - 1));
                at = close + 1;
            }
            // Both are replaced only after the whole string has parsed.
            settings_->selectionNamespaces = text;
            settings_->namespaces = std::move(found);
            return;
        }
        if (sameName(name, "ProhibitDTD")) {
            settings_->prohibitDtd = value.toBool();
            return;
        }
        if (!knownProperty(name))
            fail(*tree_, "Property name is invalid.", kInvalidArg);
    }

    // Names of processing instructions and attributes are checked without namespace rules.
    std::string checkedName(const std::string& name)
    {
        if (xmlValidateName(x(name), 0) != 0)
            fail(*tree_, "This name may not contain the '" + name + "' character.");
        return name;
    }

    // Example: "p:item" with "urn:x" gives an element item that declares xmlns:p="urn:x" itself,
    // while a plain name with no URI gets no namespace. linkChild drops the declaration on
    // insertion when the new ancestors already make it.
    xmlNodePtr newElement(const std::string& name, const std::string& uri)
    {
        if (xmlValidateQName(x(name), 0) != 0)
            fail(*tree_, "This name may not contain the '" + name + "' character.");
        const size_t colon = name.find(':');
        const std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
        xmlNodePtr element = xmlNewDocNode(tree_->doc, nullptr, x(local), nullptr);
        if (!uri.empty() || colon != std::string::npos) {
            const std::string prefix = colon == std::string::npos ? std::string() : name.substr(0, colon);
            xmlNsPtr ns = xmlNewNs(element, x(uri), prefix.empty() ? nullptr : x(prefix));
            xmlSetNs(element, ns);
        }
        return element;
    }

    Variant made(xmlNodePtr n)
    {
        // libxml2 returns null when it cannot make the node, and that raises error 7.
        if (!n)
            raise(7);
        track(*tree_, n);
        return wrapped(tree_, n);
    }

    // Links element into the document before old, skipping insert's check for a second top-level
    // element.
    void insertBeside(xmlNodePtr element, xmlNodePtr old)
    {
        if (element->doc != tree_->doc)
            fail(*tree_, "The node to insert is from a different document context.");
        linkChild(*tree_, node_, element, old);
    }

    bool load(const Variant& source)
    {
        // An object argument must be either a document, whose markup is reparsed as a string, or
        // something streamContent gives bytes for. Any other object raises.
        if (source.isObject() && source.obj()) {
            // Another document, or a stream's bytes.
            if (auto xml = documentXml(source.obj().get()))
                return parse(*xml, {}, true);
            if (auto bytes = streamContent(source.obj().get()))
                return parse(*bytes, {}, false);
            fail(*tree_, "The parameter is incorrect.", kInvalidArg);
        }
        std::string where = source.toString();
        const std::string lowered = [&] {
            std::string l = where.substr(0, 8);
            for (char& c : l)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return l;
        }();
        if (lowered.rfind("http://", 0) == 0 || lowered.rfind("https://", 0) == 0) {
            std::string error;
            const auto body = fetchAddress(where, error);
            if (!body) {
                // A failed fetch gives false, with the fetch's message in parseError.
                failLoad(error, where, 0x800C0005);
                return false;
            }
            return parse(*body, where, false);
        }
        if (lowered.rfind("file://", 0) == 0)
            where = where.substr(7);
        for (char& c : where)
            if (c == '\\')
                c = '/';
        std::error_code ec;
        std::ifstream in(where, std::ios::binary);
        // A missing or unreadable path, or a directory, gives false and a parse error rather than
        // a script error.
        if (!in || std::filesystem::is_directory(where, ec)) {
            failLoad("The system cannot locate the object specified.", where, 0x800C0006);
            return false;
        }
        // In one read where the size is known (a pipe or /proc file has none).
        std::string bytes;
        const std::streamoff size =
            std::filesystem::is_regular_file(where, ec) ? std::streamoff(std::filesystem::file_size(where, ec)) : 0;
        if (size > 0 && !ec) {
            bytes.resize(size_t(size));
            in.read(bytes.data(), size);
            // Trimmed to what was actually read, in case the file shrank after its size was taken.
            bytes.resize(size_t(in.gcount()));
        } else {
            in.clear();
            std::ostringstream all;
            all << in.rdbuf();
            bytes = all.str();
        }
        return parse(bytes, where, false);
    }

    void save(std::string path)
    {
        for (char& c : path)
            if (c == '\\')
                c = '/';
        // The encoding the declaration names; UTF-8 without one.
        std::string encoding = "UTF-8";
        // The character after encoding= is taken as the quote. Example: encoding="ISO-8859-1" in
        // the declaration makes the file save in ISO-8859-1.
        const size_t enc = tree_->declaration.find("encoding=");
        if (enc != std::string::npos && enc + 10 < tree_->declaration.size()) {
            const char quote = tree_->declaration[enc + 9];
            const size_t close = tree_->declaration.find(quote, enc + 10);
            if (close != std::string::npos)
                encoding = tree_->declaration.substr(enc + 10, close - enc - 10);
        }
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buffer, encoding.c_str(), XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
        // An encoding libxml2 does not know gives no save context, and that raises invalid
        // argument.
        if (!ctxt) {
            xmlBufferFree(buffer);
            fail(*tree_, "The parameter is incorrect.", kInvalidArg);
        }
        for (xmlNodePtr c = tree_->doc->children; c; c = c->next) {
            xmlSaveTree(ctxt, c);
            // The flush puts each node's bytes into the buffer before the CRLF, which is added
            // straight to the buffer and would otherwise come first.
            xmlSaveFlush(ctxt);
            xmlBufferAdd(buffer, x("\r\n"), 2);
        }
        xmlSaveClose(ctxt);
        // The declaration is written as the loaded text had it, ahead of the encoded body.
        std::string text = tree_->declaration.empty() ? std::string() : tree_->declaration + "\r\n";
        text.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
        xmlBufferFree(buffer);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // errno is read right after the open to choose the message: EACCES means access denied,
        // and anything else a missing path.
        const int error = errno;
        if (!out)
            error == EACCES ? fail(*tree_, "Access is denied.", 0x80070005)
                            : fail(*tree_, "The system cannot find the path specified.", 0x80070003);
        out << text;
        out.close();
        // A failure on close, when the buffered data is written, is reported as a full disk.
        if (!out)
            fail(*tree_, "There is not enough space on the disk.", 0x80070070);
    }

    MemberObject* own() const override { return &own_; }

    // The same Settings object as every tree this document loads.
    std::shared_ptr<Settings> settings_;
    ParseError parseError_;
    // mutable because own() is const, but the members it returns are called and set.
    mutable MemberObject own_ {"DOMDocument"};
};

std::shared_ptr<vbscript::Object> newDocument(const std::shared_ptr<Tree>& tree)
{
    // Ties the document to itself and to its tree, so wrap returns it for the document node.
    auto doc = std::make_shared<DomDocument>(tree);
    doc->self_ = doc;
    tree->document = doc;
    return doc;
}

// The type name a node object reports. Kinds not listed here are plain IXMLDOMNode.
const char* typeNameOf(xmlNodePtr n)
{
    switch (n->type) {
    case XML_ELEMENT_NODE:
        return "IXMLDOMElement";
    case XML_ATTRIBUTE_NODE:
        return "IXMLDOMAttribute";
    case XML_TEXT_NODE:
        return "IXMLDOMText";
    case XML_CDATA_SECTION_NODE:
        return "IXMLDOMCDATASection";
    case XML_COMMENT_NODE:
        return "IXMLDOMComment";
    case XML_PI_NODE:
        return "IXMLDOMProcessingInstruction";
    case XML_DOCUMENT_FRAG_NODE:
        return "IXMLDOMDocumentFragment";
    case XML_DTD_NODE:
        return "IXMLDOMDocumentType";
    case XML_ENTITY_REF_NODE:
        return "IXMLDOMEntityReference";
    default:
        return "IXMLDOMNode";
    }
}

std::shared_ptr<vbscript::Object> wrap(const std::shared_ptr<Tree>& tree, xmlNodePtr node)
{
    // The document node of a tree the document has since replaced gets a new document object over
    // that old tree.
    if (node->type == XML_DOCUMENT_NODE) {
        // The script's document object while it still shows this tree.
        if (auto doc = tree->document.lock())
            if (auto* d = dynamic_cast<DomDocument*>(doc.get()); d && d->tree() == tree)
                return doc;
        auto doc = std::make_shared<DomDocument>(tree);
        doc->self_ = doc;
        return doc;
    }
    // Every other node gets a new wrapper on each call, sharing the tree.
    return std::make_shared<NodeObject>(tree, node, typeNameOf(node));
}

xmlNodePtr nodeOf(const Variant& v, const Tree& tree, bool nullable)
{
    // With nullable, Empty, Null and Nothing all mean no node.
    if (nullable && (v.isEmpty() || v.isNull() || (v.isObject() && !v.obj())))
        return nullptr;
    auto* n = v.isObject() ? dynamic_cast<NodeObject*>(v.obj().get()) : nullptr;
    // Objects that are not nodes, and values that are not objects, raise invalid argument. A node
    // of another document passes here, and insert checks its document.
    if (!n)
        fail(tree, "The parameter is incorrect.", kInvalidArg);
    return n->node();
}

} // namespace

// Version 6 gets its own error source name, XPath and a prohibited DTD. Any other number behaves
// as version 3, with XSLPattern.
std::shared_ptr<vbscript::Object> createDomDocument(int version)
{
    auto tree = std::make_shared<Tree>();
    tree->settings = std::make_shared<Settings>();
    tree->settings->version = version;
    tree->settings->source = version == 6 ? "msxml6.dll" : "msxml3.dll";
    tree->settings->selectionLanguage = version == 6 ? "XPath" : "XSLPattern";
    if (version == 6) {
        tree->settings->async = true;
        tree->settings->prohibitDtd = true;
    }
    tree->doc = xmlNewDoc(x("1.0"));
    return newDocument(tree);
}

// The markup of a document object, or no value for any other object.
std::optional<std::string> documentXml(vbscript::Object* object)
{
    auto* doc = dynamic_cast<DomDocument*>(object);
    if (!doc)
        return std::nullopt;
    return documentMarkup(*doc->tree());
}

std::shared_ptr<vbscript::Object> documentFromBytes(const std::string& bytes, const std::string& address)
{
    auto doc = createDomDocument(3);
    // Empty bytes give an empty document without parsing, so parseError stays at code 0. Otherwise
    // a failure shows only in parseError.
    if (!bytes.empty())
        static_cast<DomDocument*>(doc.get())->parse(bytes, address, false);
    return doc;
}

} // namespace activescript
