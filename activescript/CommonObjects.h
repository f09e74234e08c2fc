// The common objects of the script host (libquillo-commonobjects.so): HTTP on
// libcurl, XML on libxml2, ADODB.Stream on iconv and WScript.Network. Plain
// C++; loaded the first time a script creates one (CommonObjectsModule.h).
#pragma once

#include "activescript/MemberObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace activescript {

// The object of one of the module's ProgIDs; null for another.
std::shared_ptr<vbscript::Object> makeCommonObject(const std::string& progId);

// Waits up to ms milliseconds (forever when negative) and, on this thread,
// delivers what asynchronous requests reported meanwhile (readyState changes,
// onreadystatechange). Returns at the first delivery when untilEvent; false
// when cancelCommonTransfers ended the wait.
bool waitForCommonEvents(int64_t ms, bool untilEvent);
// Thread-safe: the transfers under way end as canceled and every wait returns
// (a stop of the run).
void cancelCommonTransfers();

// The COM error an object raises: its HRESULT as the number, as Err.Number shows it.
[[noreturn]] void raiseHresult(uint32_t hresult, const std::string& description, const std::string& source,
                               const std::string& name = {});

// A byte array (responseBody, Stream.Read): a zero-based array of Byte values.
Variant byteArray(const std::string& bytes);
// The bytes of an array of numbers 0..255; nothing for another value.
std::optional<std::string> bytesOf(const Variant& value);

// What the objects take from each other (send(stream), send(document), responseXML).
std::optional<std::string> streamContent(vbscript::Object* object);
std::optional<std::string> documentXml(vbscript::Object* object);
// A DOMDocument of bytes received (responseXML); an empty one with parseError when they are not XML.
std::shared_ptr<vbscript::Object> documentFromBytes(const std::string& bytes, const std::string& address);
std::shared_ptr<vbscript::Object> createDomDocument(int version);
std::shared_ptr<vbscript::Object> createHttpRequest(const std::string& progId);
std::shared_ptr<vbscript::Object> createAdoStream();
std::shared_ptr<vbscript::Object> createNetworkObject();

// An HTTP GET for DOMDocument.load of an address: the body, or nothing with error set.
std::optional<std::string> fetchAddress(const std::string& address, std::string& error);

} // namespace activescript
