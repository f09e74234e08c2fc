#include "activescript/CommonObjects.h"

#include "vbscript/Object.h"

#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace activescript {

void raiseHresult(uint32_t hresult, const std::string& description, const std::string& source, const std::string& name)
{
    vbscript::ScriptError e(int(int32_t(hresult)), description, name);
    e.source = source;
    throw e;
}

Variant byteArray(const std::string& bytes)
{
    std::vector<Variant> items(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        items[i].type = vbscript::VarType::Byte;
        items[i].i = static_cast<unsigned char>(bytes[i]);
    }
    Variant array = Variant::array(std::move(items));
    array.arr()->bytes = true;
    return array;
}

std::optional<std::string> bytesOf(const Variant& value)
{
    if (!value.isArray() || value.arr()->dims() != 1)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(value.arr()->count());
    for (const Variant& item : value.arr()->items()) {
        if (!item.isNumeric())
            return std::nullopt;
        const int64_t b = item.toLong();
        if (b < 0 || b > 255)
            return std::nullopt;
        bytes += char(b);
    }
    return bytes;
}

namespace {

std::string hostName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    std::string host = name;
    return host.substr(0, host.find('.'));
}

std::string userName()
{
    if (const passwd* pw = getpwuid(geteuid()))
        return pw->pw_name;
    const char* user = getenv("USER");
    return user ? user : "";
}

// The DNS domain of the machine; a machine in none answers with its own name.
std::string userDomain()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    const char* dot = std::strchr(name, '.');
    return dot && dot[1] ? std::string(dot + 1) : hostName();
}

} // namespace

std::shared_ptr<vbscript::Object> createNetworkObject()
{
    auto network = std::make_shared<MemberObject>("IWshNetwork2");
    network->property("UserName", [](Args&) { return Variant::string(userName()); });
    network->property("ComputerName", [](Args&) { return Variant::string(hostName()); });
    network->property("UserDomain", [](Args&) { return Variant::string(userDomain()); });
    network->defaultMember("ComputerName");
    return network;
}

std::shared_ptr<vbscript::Object> makeCommonObject(const std::string& progId)
{
    using vbscript::sameName;
    for (const char* id :
         {"MSXML2.XMLHTTP", "MSXML2.XMLHTTP.3.0", "MSXML2.XMLHTTP.6.0", "Microsoft.XMLHTTP", "MSXML2.ServerXMLHTTP",
          "MSXML2.ServerXMLHTTP.3.0", "MSXML2.ServerXMLHTTP.6.0", "WinHttp.WinHttpRequest.5.1"})
        if (sameName(progId, id))
            return createHttpRequest(progId);
    if (sameName(progId, "MSXML2.DOMDocument") || sameName(progId, "MSXML2.DOMDocument.3.0") ||
        sameName(progId, "Microsoft.XMLDOM") || sameName(progId, "Microsoft.FreeThreadedXMLDOM") ||
        sameName(progId, "MSXML2.FreeThreadedDOMDocument"))
        return createDomDocument(3);
    if (sameName(progId, "MSXML2.DOMDocument.6.0") || sameName(progId, "MSXML2.FreeThreadedDOMDocument.6.0"))
        return createDomDocument(6);
    if (sameName(progId, "ADODB.Stream"))
        return createAdoStream();
    if (sameName(progId, "WScript.Network"))
        return createNetworkObject();
    return nullptr;
}

} // namespace activescript
